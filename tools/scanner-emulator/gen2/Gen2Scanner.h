/* The emulated scanner of the second protocol generation, neutral to the
 * transport: one exchange is a 12-byte command block, a data phase (in or
 * out) and a 3-byte status that repeats the block's control id. It answers
 * INQUIRY (the version-2 record, in two steps), REQUEST SENSE (44 bytes),
 * SET WINDOW (96 bytes), MEDIA CHECK, RESERVE/RELEASE, and READ/SEND of the
 * 16-bit data type codes of NVM (v100 or v200, whole and tags), the general
 * operation's tags, buttons, raw data and shading, calibration, imprinter,
 * host clock and image sending. Faults of Faults.h apply to it (16-bit data
 * types). It keeps a command log. Not thread-safe: the front serialises.
 * The scanning side (Gen2Scan.cpp) feeds the sheets of its feeder and reads
 * their sides as raster or JPEG in the duplex arrangement of its profile. */
#ifndef VEXO_EMU_GEN2_SCANNER_H
#define VEXO_EMU_GEN2_SCANNER_H

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Faults.h"
#include "Gen2Profile.h"
#include "PageSource.h"
#include "SheetCounter.h"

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
    uint8_t compression = 0, compressionForm = 0;
    bool continuous = false;
    ColourFilter filter = ColourFilter::Mix;
    Bytes raw;
};

/* One sheet in the feeder and what its scan brings. */
struct FeederSheet {
    unsigned lengthInch100 = 1100;
    bool multiFeed = false;       // reported with the end of the front side
    unsigned jamAtPermille = 0;   // the paper jams after this share of the front
    bool skew = false;            // reported with the first block of the front
    bool blank = false;           // the front's end is reported as a blank page
    bool hardwareCancel = false;  // the user presses cancel in the middle of the front
};

/* A lie the scanner tells about one page, counted as the host counts its
 * pages from 1 (a duplex sheet gives two, front first). */
struct SideFault {
    enum Kind {
        Lines,      // its end reports `count` lines; its data come as usual
        Negative,   // its end reports width, lines and size of 0x80000000
        Empty,      // it sends no data: its first READ ends it, of 0 lines
        Endless,    // it never ends: every image READ is answered GOOD, with data
        Width,      // its end reports a width of `count` (and lines of that width); its data are the window's
        Size,       // its data are `count` bytes: its own, cut there or filled past them; its end as usual
        Short,      // a raw side of its first `count` lines: its data end there and its end reports them
    };
    Kind kind = Lines;
    unsigned page = 1;
    unsigned count = 0;
};
/* "KIND@PAGE", KIND lines:N, negative, empty, endless, width:PIXELS, size:BYTES or short:N;
 * throws std::invalid_argument. */
SideFault ParseSideFault(const std::string& text);

/* What the end of a side reported, for the tests. */
struct SideRecord {
    unsigned sheet = 0;
    int side = 0;
    uint64_t bytes = 0;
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
    /* The USB device that left the bus is plugged in again once the time of
     * its vanish fault is up; false before. */
    bool PluggedIn();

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

    /* The feeder: without a load every feed takes a sheet of the profile's
     * length and the feeder never runs empty. */
    void LoadFeeder(const std::vector<FeederSheet>& sheets);
    /* Every sheet carries this generated document instead of the text page. */
    void SetDocument(const scangen::PageSpec& document) { document_ = document; }
    size_t FeederLeft() const { return feeder_.size(); }
    unsigned SheetsFed() const { return sheetsFed_; }
    /* The sheets fed from the feeder, per client connection. */
    SheetCounter& sheetCounter() { return sheetCounter_; }
    /* The page a side of a fed sheet (0-based) shows, as the host should
     * receive it for a raster window: the geometry of the window. */
    PageGeometry SideGeometry(const FeederSheet& sheet) const;
    /* The infrared plane of a sheet's front is the gray page of the sheet
     * in this geometry (one byte a pixel), its ultraviolet plane the same
     * inverted; the channel page carries three bytes a pixel: 0, infrared,
     * ultraviolet. */
    static Bytes ChannelPage(const PageGeometry& gray, unsigned sheet);
    /* Delay of every image READ, to make a slow device. */
    void SetReadDelay(unsigned ms) { readDelayMs_ = ms; }
    void AddSideFault(const SideFault& fault) { sideFaults_.push_back(fault); }
    /* The duplex information (0xB2) answers this mode and interleave unit,
     * whatever the scanner does (its profile's mode and unit). */
    void SetDuplexReply(uint8_t mode, uint16_t lines) { duplexReply_ = {mode, lines}; }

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
    /* Scanning (Gen2Scan.cpp). */
    void ParseWindow();
    bool FeedSheet();
    Bytes QuantisationBlock();
    void ReadImage(uint32_t length);
    int SideToRead();
    /* wholeSheet: the end of an interleaved stream of both sides. */
    void EndOfSide(int side, uint32_t valid, uint8_t ascq, bool wholeSheet);
    void Release(uint8_t link);
    /* A continuous scan feeds on: the block that ends a sheet (simplex), a
     * side of it (duplex mode 0) or its interleaved stream (mode 1) goes on
     * with the next sheet's. */
    void ContinueWithNextSheet(Bytes& block, uint32_t valid);
    void ContinueSideWithNextSheet(int side, Bytes& block, uint32_t valid);
    void ContinueStreamWithNextSheet(Bytes& block, uint32_t valid);
    /* A window that asks for infrared and ultraviolet keeps each sheet after
     * its visible page for its channel page, which a window of the channel
     * image type then reads. */
    bool ChannelRequested() const { return (window_.imageType >> 24) != 0; }
    bool ChannelWindow() const { return window_.imageType == 0x02000400u; }
    void StartChannelPage();
    /* A sheet in the device with a page still to read counts as paper. */
    bool PaperInFeeder() const {
        return !feederLoaded_ || !feeder_.empty() || nextSheet_ ||
               (sheet_ && (sheet_->channelPending || !sheet_->sides[0].ended || !sheet_->sides[1].ended));
    }

    struct SideStream {
        std::unique_ptr<PageSource> raster;
        Bytes bytes;  // JPEG data
        bool fromBytes = false;
        /* What the side sends; past its source (an endless side) it sends fill. */
        uint64_t size = 0, pos = 0;
        uint32_t pixels = 0, lines = 0;
        bool ended = false;
        std::optional<SideFault> fault;
        size_t Take(size_t n, Bytes& out);
        /* The side's first bytes into the rest of a block that another side
         * ended at `valid`, short of the side's end (one end a block). */
        void TakeInto(Bytes& block, uint32_t valid);
    };
    struct ActiveSheet {
        FeederSheet spec;
        unsigned number = 0;
        SideStream sides[2];
        int turn = 0;  // the side of the next READ where the sides alternate
        bool jammed = false, cancelled = false, skewReported = false;
        bool channelPending = false;  // its channel page is still to be read
        uint64_t unitPos = 0;  // interleaved modes: bytes of the current unit
    };
    std::unique_ptr<ActiveSheet> NextSheet();
    /* Up to n bytes of a sheet's interleaved stream (duplex modes 1 to 3). */
    void TakeInterleaved(ActiveSheet& a, size_t n, Bytes& out);

    Profile profile_;
    FaultSet faults_;
    Phase phase_ = Phase::Idle;
    Absence away_;  // while Gone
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

    std::deque<FeederSheet> feeder_;
    bool feederLoaded_ = false;
    unsigned sheetsFed_ = 0;
    SheetCounter sheetCounter_;
    std::unique_ptr<ActiveSheet> sheet_;
    /* Continuous duplex mode 0: the sheet whose front began in the block
     * that ended the front of sheet_, until sheet_'s rear has ended too. */
    std::unique_ptr<ActiveSheet> nextSheet_;
    std::optional<scangen::PageSpec> document_;
    unsigned readDelayMs_ = 0;
    std::vector<SideFault> sideFaults_;
    struct DuplexReply {
        uint8_t mode;
        uint16_t lines;
    };
    std::optional<DuplexReply> duplexReply_;
    /* The image information of the last end of a side, for the sense data. */
    uint32_t senseImage_[6] = {};
};

}  // namespace vexo_emu::gen2

#endif
