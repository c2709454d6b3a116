/* The emulated ID-card reader: a reader with its security module (SAM) and
 * an ID card on it, answering GA 467 command frames (AA AA AA 96 69, length,
 * command, data, XOR) with GA 467 replies (SW1 SW2 00 00, SW3 the status),
 * and frames of the reader's second framing (a single AA head). It is
 * transport-neutral: ReaderPty and ReaderUsb carry its bytes.
 *
 * Every request is logged as one line of upper-case hex (the whole frame).
 * Frame faults are the card-terminal emulator's (Faults.h), triggered by the
 * request's command bytes (cmd=2001, cmd=3001; the second framing's frames
 * as AA and their byte 3, cmd=AA01). */
#ifndef VEXO_IDREADER_EMU_ID_READER_H
#define VEXO_IDREADER_EMU_ID_READER_H

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "CardData.h"
#include "Faults.h"

namespace vexo_idreader_emu {

using vexo_card_emu::Bytes;
using vexo_card_emu::Fault;
using Clock = std::chrono::steady_clock;

/* The reader's own values (the card's are in CardData.h). */
constexpr const char* kReaderVersion = "VX-ID200 V1.4";                      // B1 01: these bytes
Bytes CardSerial();                                                       // 52 08: 8 bytes
Bytes TypeACardId();                                                      // 52 09: 9 bytes
constexpr uint8_t kStatusOk = 0x90, kFound = 0x9F, kNoCard = 0x80, kNotSelected = 0x81, kNoAppMsg = 0x91;
constexpr uint8_t kBadCheck = 0x10, kUnknownCommand = 0xFE;

/* What lies on the reader. */
struct ReaderSetup {
    bool card = true;              // an ID card lies on the reader (find answers 9F, else 80)
    bool appMsg = true;            // ... with an appended address (else 30 03 answers 91)
    vexo_card_emu::IdHolder holder = vexo_card_emu::ResidentHolder();
    Bytes idText;                  // when not empty, the 256-byte text instead of the holder's
    Bytes photo;                   // the 1,024-byte photo record; empty: the photo encoder's portrait
    Bytes fingerprint = vexo_card_emu::IdFingerprint();
    int fingerprintLength = -1;    // the length the extended reply declares; -1: the data's
    uint8_t samStatus = kStatusOk; // status of the SAM identity query (12 FF)
    Bytes samId = vexo_card_emu::SamId();  // the SAM identity's 16 bytes
};

struct ReaderOptions {
    ReaderSetup setup;
    std::vector<Fault> faults;
    std::string logPath;  // appended to, one request per line; empty: no file
};

/* One write of the reader. */
struct Output {
    Bytes bytes;
    bool hangup = false;  // the reader goes away instead (pty closed, USB device gone)
};

class IdReader {
public:
    explicit IdReader(ReaderOptions options);
    IdReader(const IdReader&) = delete;
    IdReader& operator=(const IdReader&) = delete;

    /* Bytes from the host; bytes before a frame start are dropped. */
    void Receive(const uint8_t* data, size_t size, Clock::time_point now = Clock::now());
    /* What the reader writes by now, in order; *waitMs (when given) is the
     * time until the next scheduled write, -1 when none is. */
    std::vector<Output> Due(Clock::time_point now, int* waitMs = nullptr);
    /* True while a reply is still to be written. */
    bool Pending() const;

    std::vector<std::string> Requests() const;
    void AddFault(const Fault& fault);
    /* The answer to one request frame (status and data), without faults. */
    Bytes Answer(const Bytes& frame);
    const ReaderOptions& options() const { return options_; }

private:
    struct Scheduled {
        Clock::time_point due;
        Output out;
    };
    bool TakeFrame(Bytes& frame, bool& second);
    void Schedule(Bytes reply, const std::vector<Fault>& faults, Clock::time_point at);
    void Log(const Bytes& frame);

    ReaderOptions options_;
    vexo_card_emu::FaultPlan plan_;
    mutable std::mutex mutex_;
    Bytes input_;
    std::vector<Scheduled> queue_;
    std::vector<std::string> requests_;
    bool found_ = false;  // find card came before select
};

/* A reply in the second framing: AA, the request's byte 1, the length L,
 * the status, the data, the XOR of bytes 1 to L + 1, and 0D 0A; L + 5 bytes,
 * so L is the data's length + 2. */
Bytes SecondFramingReply(uint8_t tag, uint8_t status, const Bytes& data);

}  // namespace vexo_idreader_emu

#endif
