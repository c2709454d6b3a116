/* Faults the fingerprint-module emulator injects into its answers.
 *
 * Text form (command line and code):  KIND[:ARG]@TRIGGER[/PART]
 *   KIND  bad-sum          the package's sum is one too high
 *         cut[:N]          only the first N bytes (default: half) of the package
 *                          leave, then nothing more for this request (a time-out
 *                          in the middle of a package)
 *         silence          the package and what would follow it stay unsent
 *         noise[:N]        N bytes (default 16) without a package head before it
 *         wrong-address    the package carries another chip address
 *         code:HH          the acknowledge's confirmation code is HH (hex)
 *         delay:MS         the package leaves MS milliseconds late
 *         ctrl-stall       USB: the control requests announcing the read of the
 *                          package stall
 *         csw-tag          mass storage: the status block's tag differs
 *         csw-residue:N    mass storage: its residue field is N
 *         csw-status:N     mass storage: its status byte is N
 *         csw-signature    mass storage: it starts "USBX"
 *         hangup           the module goes away: the pty master closes, the
 *                          USB device leaves the bus
 *   TRIGGER  N             the Nth command package received (1-based)
 *            all           every command
 *            cmd=HH[#K]    commands of number HH (hex, without the mode base);
 *                          with #K only the Kth of them
 *   PART  ack (default)    the acknowledge package
 *         data:K           the Kth data package of an upload (USB and mass
 *                          storage: K=1 is the raw data)
 *         end              the last data package of an upload
 *         in[:K] (default for csw-*), out[:K]
 *                          mass storage: the status block of the Kth transfer
 *                          (default 1) of the command that reads from the module
 *                          (in) or writes to it (out; the first is the one that
 *                          carried the command)
 * Examples: bad-sum@cmd=1D   cut:5@2   delay:1200@cmd=08/end   csw-tag@all */
#ifndef VEXO_FINGER_EMU_FAULTS_H
#define VEXO_FINGER_EMU_FAULTS_H

#include <cstdint>
#include <string>
#include <vector>

#include "FaultText.h"

namespace vexo_finger_emu {

enum class FaultKind {
    BadSum, Cut, Silence, Noise, WrongAddress, Code, Delay, CtrlStall,
    CswTag, CswResidue, CswStatus, CswSignature, Hangup
};

enum class FaultPart { Ack, Data, End, CswIn, CswOut };

/* The trigger (nth, all, occurrence) is the shared one; cmd= names the
 * command's number. */
struct Fault : vexo_pty::FaultTrigger {
    FaultKind kind = FaultKind::BadSum;
    long arg = -1;            // -1: the kind's default
    int command = -1;         // commands of this number
    FaultPart part = FaultPart::Ack;
    uint32_t dataIndex = 0;   // Data: the Kth data package; CswIn, CswOut: the Kth transfer (1-based)

    bool IsCsw() const { return kind >= FaultKind::CswTag && kind <= FaultKind::CswSignature; }
};

/* Parses the text form above; throws std::invalid_argument with a message. */
Fault ParseFault(const std::string& text);

/* Decides which faults apply to each command, counting commands and matches. */
class FaultPlan : public vexo_pty::FaultPlan<Fault> {
public:
    using vexo_pty::FaultPlan<Fault>::FaultPlan;
    /* The faults of the next command, of number command. */
    std::vector<Fault> Next(int command);
};

}  // namespace vexo_finger_emu

#endif
