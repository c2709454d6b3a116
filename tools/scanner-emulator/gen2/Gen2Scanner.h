/* The emulated scanner of the second protocol generation, neutral to the
 * transport: one exchange is a 12-byte command block, a data phase (in or
 * out) and a 3-byte status that repeats the block's control id. It answers
 * INQUIRY (the version-2 record, in two steps), REQUEST SENSE (44 bytes),
 * SET WINDOW (96 bytes), MEDIA CHECK, RESERVE/RELEASE, and READ/SEND of the
 * 16-bit data type codes of NVM (v100 or v200, whole and tags), the general
 * operation's tags, buttons, raw data and shading, calibration, imprinter,
 * host clock and image sending. Faults of Faults.h apply to it (16-bit data
 * types). It keeps a command log. Not thread-safe: the front serialises. */
#ifndef VEXO_EMU_GEN2_SCANNER_H
#define VEXO_EMU_GEN2_SCANNER_H

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Faults.h"
#include "Gen2Profile.h"

namespace vexo_emu::gen2 {

constexpr size_t kBlockSize = 12;
constexpr size_t kSenseSize = 44;
constexpr size_t kWindowSize = 96;
constexpr uint8_t kGood = 0;
constexpr uint8_t kCheckCondition = 2;

using Block = std::array<uint8_t, kBlockSize>;
using Bytes = std::vector<uint8_t>;

enum class Phase { Idle, DataIn, DataOut, Status, Stalled, Hung, Gone };

struct LogEntry {
    uint32_t seq = 0;
    Block block{};
    Bytes dataIn;
    Bytes dataOut;
    int status = -1;
    std::string fault;
};

/* The window the host set last, as the device reads it. */
struct Window {
    uint16_t xres = 0, yres = 0;
    uint32_t pixels = 0, lines = 0, bytesPerLine = 0, imageType = 0;
    uint16_t method = 0;
    Bytes raw;
};

class Scanner {
public:
    explicit Scanner(const Profile& profile);

    const Profile& profile() const { return profile_; }
    void AddFault(const Fault& fault);

    /* The steps of one exchange as the transport sees them. */
    void Command(const uint8_t* block, size_t size);
    Phase phase() const { return phase_; }
    size_t PendingIn() const { return phase_ == Phase::DataIn ? in_.size() - inPos_ : 0; }
    size_t PendingOut() const { return phase_ == Phase::DataOut ? outWanted_ - out_.size() : 0; }
    Bytes ReadData(size_t max);
    size_t WriteData(const uint8_t* data, size_t size);
    /* The 3-byte status; the exchange ends. */
    Bytes ReadStatus();
    void ClearHalt();
    void Reset();

    /* A whole exchange at once: the data in (or out) and the status byte. */
    struct Result {
        Bytes data;
        int status = -1;
    };
    Result Exchange(const Block& block, const Bytes& out = {});

    /* Buttons: 8-byte reports for the interrupt pipe, and the state a bulk
     * READ 0xA1 answers. */
    void PushButton(const std::array<uint8_t, 8>& report);
    std::optional<std::array<uint8_t, 8>> TakeButton();

    const std::vector<LogEntry>& log() const { return log_; }
    std::string FormatLog() const;
    const Bytes& nvm() const { return nvm_; }
    const Window& window() const { return window_; }
    const Bytes& hostClock() const { return clock_; }
    /* What the host sent with a data type code, last first kept. */
    const Bytes* Sent(uint16_t code) const;
    bool reserved() const { return reserved_; }

private:
    void Execute();
    void ExecuteRead(uint16_t code, uint32_t length);
    void ExecuteSend(uint16_t code);
    Bytes Inquiry(uint32_t length) const;
    Bytes SenseBytes() const;
    void Check(uint8_t key, uint8_t asc, uint8_t ascq, uint32_t info = 0);
    void Deliver(Bytes data, bool withControlId);
    void Finish(uint8_t status);
    const Fault* MatchFault();
    void WriteNvmRecord(const Bytes& block);
    void WriteTag(uint32_t tag, const Bytes& data);
    Bytes ReadTag(uint32_t tag, uint32_t length) const;
    LogEntry& Current() { return log_.back(); }

    Profile profile_;
    FaultSet faults_;
    Phase phase_ = Phase::Idle;
    Block block_{};
    Bytes in_;
    size_t inPos_ = 0;
    std::optional<size_t> inLimit_;
    Bytes out_;
    size_t outWanted_ = 0;
    uint8_t status_ = kGood;
    std::optional<Sense> sense_;
    std::vector<LogEntry> log_;
    uint32_t seq_ = 0;

    Bytes nvm_;
    Bytes imprinterNvm_;
    Bytes clock_;
    Window window_;
    std::map<uint16_t, Bytes> sent_;
    std::deque<std::array<uint8_t, 8>> buttons_;
    std::array<uint8_t, 8> buttonState_{};
    uint32_t calibrationBusy_ = 0;
    bool calibrationStarted_ = false;
    bool reserved_ = false;
};

}  // namespace vexo_emu::gen2

#endif
