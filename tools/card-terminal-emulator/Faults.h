/* Faults the card-terminal emulator injects into its replies.
 *
 * Text form (command line and code):  KIND[:ARG]@TRIGGER
 *   KIND  noise[:N]         N bytes (default 16) without a frame start before the reply
 *         split[:N]         the reply leaves in pieces of N bytes (default 3), 2 ms apart
 *         short[:N]         only the first N bytes of the reply (default: half) are sent
 *         bad-crc           the CRC of a terminal frame is wrong
 *         bad-xor           the XOR byte of a GA 467 frame is wrong
 *         bad-echo          the command echo of a terminal frame is not inverted
 *         bad-start         byte 5 of a terminal frame is 01 (GA 467: the preamble ends 96 68)
 *         silence           no reply at all
 *         trailing[:N]      N bytes (default 3) behind the frame
 *         long-length[:N]   the length field claims N (default 100) more bytes than follow
 *         huge-length[:N]   the length field is N (default 200000: more than any receive
 *                           buffer); the bytes behind it are sent as they are
 *         endless-noise     bytes without a frame start, streamed until the next request
 *                           arrives (at most 30 s)
 *         status:HH         the status byte (SW3 of GA 467) is HH; APDU terminal: the
 *                           closing status word becomes HHHH (4 hex digits)
 *         hangup            instead of the reply, the terminal goes away: the pty master
 *                           is closed, the USB device leaves the bus
 *   TRIGGER  N              the Nth request the terminal received (1-based)
 *            all            every request
 *            cmd=HEX[#K]    requests whose command begins with HEX: the 2 command bytes of
 *                           either frame (cmd=1302, cmd=2001), or the leading bytes of an
 *                           APDU (cmd=FF1032; cmd=FF0045 is the length announcement);
 *                           with #K only the Kth of them (1-based), else all of them
 * Example: noise:40@cmd=7F01   bad-xor@2   split:1@all */
#ifndef VEXO_CARD_EMU_FAULTS_H
#define VEXO_CARD_EMU_FAULTS_H

#include <cstdint>
#include <string>
#include <vector>

#include "FaultText.h"

namespace vexo_card_emu {

enum class FaultKind {
    Noise, Split, Short, BadCrc, BadXor, BadEcho, BadStart, Silence, Trailing,
    LongLength, HugeLength, EndlessNoise, Status, Hangup
};

/* The trigger (nth, all, occurrence) is the shared one; cmd= names the
 * leading command bytes. */
struct Fault : vexo_pty::FaultTrigger {
    FaultKind kind = FaultKind::Noise;
    long arg = -1;                // -1: the kind's default
    std::vector<uint8_t> prefix;  // requests whose command begins with these bytes
};

/* Parses the text form above; throws std::invalid_argument with a message. */
Fault ParseFault(const std::string& text);

/* Decides which faults apply to each request, counting requests and matches. */
class FaultPlan : public vexo_pty::FaultPlan<Fault> {
public:
    using vexo_pty::FaultPlan<Fault>::FaultPlan;
    /* The faults of the next request, whose command bytes are given. */
    std::vector<Fault> Next(const std::vector<uint8_t>& command);
};

}  // namespace vexo_card_emu

#endif
