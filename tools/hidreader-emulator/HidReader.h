/* The emulated HID ID-card reader (USB 0425:8159): the ID-card module with
 * its SAM (type-B packets, the GA 467 frame, answered by the ID-card reader
 * model of tools/idreader-emulator), the reader's beep and LED packet, and
 * a contactless module with an M1 card (type-A packets: 55 AA, length,
 * command, FF, parameters, XOR), all in 64-byte HID reports. It is served
 * on the usbfs bus by HidUsb.
 *
 * Faults, "KIND[:ARG]@TRIGGER" (TRIGGER: N the Nth packet, all, or
 * cmd=HEX[#K]: type B by its two command bytes, type A as 55 and its
 * command byte, the beep packet as C0FF):
 *   empty[:N]       N all-zero reports (4) before the reply
 *   short-report    the first continuation report comes with 10 bytes
 *   head            the reply's first byte is wrong
 *   bad-sum         the reply's checksum is wrong
 *   beep-answer     the 9-byte beep answer in place of the reply
 *   length:N        the length field (type B) or byte (type A) says N
 *   echo:HH         type A: byte 3 of the reply is HH
 *   status:HH       type B: the status byte SW3 is HH
 *   silence         no reply (all-zero reports)
 *   set-report      the SET_REPORT carrying the request stalls
 *   hangup          the reader leaves the bus */
#ifndef VEXO_HIDREADER_EMU_HID_READER_H
#define VEXO_HIDREADER_EMU_HID_READER_H

#include <array>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "IdReader.h"

namespace vexo_hidreader_emu {

using vexo_card_emu::Bytes;

constexpr uint16_t kVendorId = 0x0425, kProductId = 0x8159;
constexpr size_t kReport = 64;
/* Type-A answers: byte 3 of a reply. */
constexpr uint8_t kAck = 0x56, kNak = 0x4E;

/* The M1 card in the field. */
Bytes M1CardId();                               // 4 bytes: what 02 answers
std::array<uint8_t, 16> M1Block(int block);     // initial data of a block
Bytes M1Key();                                  // FF x 6 for every sector

enum class HidFaultKind { Empty, ShortReport, Head, BadSum, BeepAnswer, Length, Echo, Status, Silence, SetReport, Hangup };

struct HidFault {
    HidFaultKind kind = HidFaultKind::Empty;
    long arg = -1;
    uint32_t nth = 0;
    bool all = false;
    Bytes prefix;
    uint32_t occurrence = 0;
};

/* Parses the text form above; throws std::invalid_argument. */
HidFault ParseHidFault(const std::string& text);

struct HidReaderOptions {
    vexo_idreader_emu::ReaderOptions card;  // the ID-card module (its frame faults unused)
    uint8_t readerType = 0x14;              // byte 0 of the version answer
    std::vector<HidFault> faults;
};

/* The reader behind the reports: takes output reports, gives input reports. */
class HidReader {
public:
    explicit HidReader(HidReaderOptions options);

    /* An output report (SET_REPORT); false when it is to stall. */
    bool Output(const uint8_t* report, size_t size);
    /* The next input report (GET_REPORT): 64 bytes, all zero when nothing
     * is due, or fewer for a short report; empty when the reader left. */
    Bytes Input();
    bool Gone() const;

    /* Every request packet, in hex; the beep and LED flags the reader showed. */
    std::vector<std::string> Requests() const;
    std::vector<uint8_t> Signals() const;
    /* An M1 block as the card holds it now. */
    std::array<uint8_t, 16> Block(int block) const;
    void AddFault(const HidFault& fault);

private:
    Bytes Answer(const Bytes& packet, const std::vector<HidFault>& faults);
    Bytes TypeA(const Bytes& packet);
    std::vector<HidFault> Next(const Bytes& command);

    HidReaderOptions options_;
    vexo_idreader_emu::IdReader card_;
    mutable std::mutex mutex_;
    std::deque<Bytes> reports_;
    std::vector<std::string> requests_;
    std::vector<uint8_t> signals_;
    std::vector<uint32_t> seen_;
    uint32_t packets_ = 0;
    std::array<std::array<uint8_t, 16>, 64> blocks_;
    int authenticated_ = -1;  // sector, -1 none
    bool gone_ = false;
};

}  // namespace vexo_hidreader_emu

#endif
