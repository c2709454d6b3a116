/* The emulated scanner: a transport-neutral interpreter of the 10-byte command
 * protocol (command block, optional data phase, one status byte), with its
 * device state, a command log and fault injection. */
#ifndef VEXO_EMU_SCANNER_MODEL_H
#define VEXO_EMU_SCANNER_MODEL_H

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Faults.h"
#include "PageCache.h"
#include "PageSource.h"
#include "SheetCounter.h"

namespace vexo_emu {

enum Opcode : uint8_t {
    kTestUnitReady = 0x00,
    kRequestSense = 0x03,
    kMediaCheck = 0x08,
    kInquiry = 0x12,
    kReserveUnit = 0x16,
    kReleaseUnit = 0x17,
    kScan = 0x1B,
    kSetWindow = 0x24,
    kRead = 0x28,
    kSend = 0x2A,
    kObjectPosition = 0x31,
};

constexpr uint8_t kStatusGood = 0;
constexpr uint8_t kStatusCheckCondition = 2;
constexpr size_t kBlockSize = 10;
constexpr size_t kInquirySize = 165;
constexpr size_t kSenseSize = 32;
constexpr size_t kNvmSize = 128;
constexpr size_t kBrandSize = 176;
constexpr size_t kEndorserSize = 128;
constexpr size_t kButtonReportSize = 8;
constexpr size_t kWindowHeaderSize = 8;
constexpr size_t kWindowDescriptorSize = 71;

using Block = std::array<uint8_t, kBlockSize>;
using ButtonReport = std::array<uint8_t, kButtonReportSize>;

/* What one model of the family answers. */
struct ModelProfile {
    std::string name;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    std::string manufacturer;  // USB string 1
    std::string product;       // USB string 2
    std::string serial;        // USB string 3, also the NVM serial number
    std::array<uint8_t, kInquirySize> inquiry{};
    std::array<uint8_t, kNvmSize> nvm{};  // device byte order
    unsigned feederSheets = 0;            // sheets in the feeder at power-on
    unsigned sheetLengthInch100 = 0;      // sheet length, 1/100 inch
    uint16_t calibrationPixels = 0;       // pixels per line of the sensor
    uint8_t calibrationBytesPerSample = 0;
    /* Lines of white the shading data holds; three-channel data lays them
     * out as lines / 3 rows of red, green and blue samples. */
    uint8_t calibrationLines = 0;
    uint8_t calibrationFlags = 0;                    // byte 5 of the calibration information
    std::array<uint16_t, 3> calibrationTargets{};   // white targets of red, green and blue
    unsigned calibrationBusyReads = 0;    // busy answers after a calibration start
    uint32_t flashSize = 0;
    uint32_t scanToTestSize = 0;
    uint32_t scanProfileCapacity = 0;     // bytes the scan profile list may hold
};

/* The profile of a model by name (case-sensitive), or null. */
const ModelProfile* FindProfile(const std::string& name);
/* The feeder made inch100 / 100 inches wide (its inquiry word, at 300 dpi),
 * the sensor widened with it where it is narrower. */
void WidenFeeder(ModelProfile& p, unsigned inch100);
std::vector<std::string> ProfileNames();

/* Where an exchange stands, as seen from the transport. */
enum class Phase {
    Idle,     // waiting for a command block
    DataIn,   // device -> host data pending
    DataOut,  // host -> device data expected
    Status,   // status byte pending
    Stalled,  // endpoint halted until clear-halt or reset
    Hung,     // the device does not answer this exchange
    Gone,     // the device has left the bus
};

/* One command with its data phase and status, as the device saw it. */
struct LogEntry {
    uint32_t seq = 0;
    Block block{};
    std::vector<uint8_t> dataIn;   // bytes the device delivered
    std::vector<uint8_t> dataOut;  // bytes the host wrote
    int status = -1;               // -1: no status was sent
    std::string fault;             // fault applied to this command, if any
};

/* Result of a whole exchange run through Scanner::Exchange. */
struct ExchangeResult {
    std::vector<uint8_t> data;
    int status = -1;  // -1 when the exchange did not reach its status
    Phase endPhase = Phase::Idle;
};

class Scanner {
public:
    explicit Scanner(const ModelProfile& profile);

    const ModelProfile& profile() const { return profile_; }
    void AddFault(const Fault& fault);
    /* Replaces the sheets in the feeder. */
    void LoadFeeder(const std::vector<SheetSpec>& sheets);
    /* Every sheet carries this generated document instead of the text page. */
    void SetDocument(const scangen::PageSpec& document) { document_ = document; }
    /* The document's pages are rendered once into this cache and read back
     * from it when scanned again. */
    void SetPageCache(const PageCache& cache) { pageCache_ = cache; }
    /* A slow sensor: every READ of image data takes this long. */
    void SetImageReadDelay(unsigned milliseconds) { imageReadDelayMs_ = milliseconds; }
    /* A continuous scan leaves this many lines of dark backing between two
     * sheets (cut short where a block ends) and reports a block's page ends
     * each with the start of the page after it ("multiple SOP and EOP"). */
    void SetPageStarts(unsigned gapLines) { pageStarts_ = true, gapLines_ = gapLines; }
    /* The sheets scanned so far, in feeding order (the last is the sheet
     * under the sensor). */
    const std::vector<SheetSpec>& scannedSheets() const { return scanned_; }
    /* The sheets fed, per client connection. */
    SheetCounter& sheetCounter() { return sheetCounter_; }

    /* Transport steps of one exchange. */
    void Command(const uint8_t* block, size_t size);
    Phase phase() const { return phase_; }
    /* The data-in phase of the exchange holds more than the host asked for;
     * the transport reports the overflow and ends the exchange with Abort. */
    bool Oversized() const { return oversize_ && phase_ == Phase::DataIn; }
    void Abort();
    size_t PendingIn() const;
    size_t PendingOut() const;
    std::vector<uint8_t> ReadData(size_t max);
    size_t WriteData(const uint8_t* data, size_t size);
    uint8_t ReadStatus();
    /* A halt cleared on a bulk pipe: the pipe starts afresh, waiting for a
     * command block. */
    void ClearHalt();
    void Reset();
    /* Once the time of its vanish fault is up, the device that left the bus
     * is plugged in again: a new device for the host, the scanner as a
     * reset leaves it (the sheet in its paper path gone). False before. */
    bool PluggedIn();

    /* Block, data phase (out data, or all in data) and status in one call. */
    ExchangeResult Exchange(const Block& block, const std::vector<uint8_t>& out = {});

    /* Buttons: reports delivered on the interrupt pipe, oldest first. */
    void PushButton(const ButtonReport& report);
    std::optional<ButtonReport> TakeButton();

    const std::vector<LogEntry>& log() const { return log_; }
    std::string FormatLog() const;

    const std::array<uint8_t, kNvmSize>& nvm() const { return nvm_; }
    uint8_t lamp() const { return lamp_; }
    unsigned sheetsLeft() const { return unsigned(feeder_.size()); }
    const std::vector<uint8_t>& dateTime() const { return dateTime_; }

private:
    struct Window {
        uint16_t xres = 0, yres = 0;
        uint32_t bytesPerLine = 0;
        uint32_t lines = 0;  // per side; 0 or 0xFFFFFF: the sheet's length
        PixelFormat format = PixelFormat::Gray8;
        ColourFilter filter = ColourFilter::Mix;
        bool adf = false;
        bool duplex = false, rear = false;
        bool jpeg = false;
        int sampling = 0;  // of the JPEG pages
        bool continuous = false;
        bool background = false;  // a scan of the background alone
        uint8_t backgroundLines = 0;
    };
    /* One side of the sheet under the sensor: raster or JPEG bytes. */
    struct SideStream {
        std::unique_ptr<PageSource> raster;
        std::vector<uint8_t> bytes;  // the JPEG data, or a background
        bool fromBytes = false;
        uint64_t pos = 0;
        uint64_t size = 0;
        uint32_t pixels = 0, lines = 0;
        bool ended = false;
        size_t Take(size_t n, std::vector<uint8_t>& out);
    };
    struct ActiveSheet {
        SheetSpec spec;
        SideStream sides[2];
        int next = 0;  // the side the next READ delivers
        bool jammed = false;
        bool endless = false;  // its page never ends (the endless fault)
    };

    void Execute();
    void ExecuteRead(uint8_t type, uint16_t qualifier, uint32_t length);
    void ExecuteSendData();
    void ExecuteSetWindow();
    void StartScan();
    /* READ of image data: one side of the sheet, or the continuous stream. */
    void ReadImage(uint32_t length);
    void ReadContinuous(uint32_t length);
    /* The sheet (or background) the next page comes from; false when the
     * feeder is empty. */
    bool FeedSheet(bool consume);
    void CountSheet(const SheetSpec& sheet, bool duplex);
    void EndOfPageSense(const SideStream& side, size_t valid, bool multiFeed);
    const std::vector<uint8_t>& QuantisationTables();
    void FinishCommand(uint8_t status);
    void Check(uint8_t key, uint8_t asc, uint8_t ascq);
    void Deliver(std::vector<uint8_t> data);
    const Fault* MatchFault();
    std::vector<uint8_t>& Store(uint8_t type, uint16_t qualifier);
    std::vector<uint8_t> SenseBytes() const;
    LogEntry& Current() { return log_.back(); }

    ModelProfile profile_;
    FaultSet faults_;

    Phase phase_ = Phase::Idle;
    Absence away_;  // while Gone
    Block block_{};
    std::vector<uint8_t> in_;
    size_t inPos_ = 0;
    std::optional<size_t> inLimit_;  // short transfer: bytes before the phase ends
    size_t splitBytes_ = 0;          // split transfer: bytes per transfer
    bool oversize_ = false;
    std::vector<uint8_t> out_;
    size_t outWanted_ = 0;
    bool discardOut_ = false;
    uint8_t status_ = kStatusGood;
    std::pair<uint8_t, uint8_t> prevKey_{0xFF, 0xFF}, curKey_{0xFF, 0xFF};  // opcode, data type

    std::optional<Sense> sense_;
    std::vector<LogEntry> log_;
    uint32_t seq_ = 0;

    std::array<uint8_t, kNvmSize> nvm_{};
    std::array<uint8_t, kBrandSize> brand_{};
    std::array<uint8_t, kEndorserSize> endorser_{};
    std::map<std::pair<uint8_t, uint16_t>, std::vector<uint8_t>> store_;
    std::vector<uint8_t> flash_;
    size_t flashReadPos_ = 0, flashWritePos_ = 0;
    std::vector<uint8_t> dateTime_;
    std::array<uint8_t, 16> controlRawData_{};
    uint8_t lamp_ = 0;
    uint8_t led_ = 0;
    std::vector<uint8_t> scanProfiles_;
    uint32_t scanProfileWrites_ = 0;
    unsigned calibrationBusy_ = 0;
    bool calibrated_ = false;

    std::optional<Window> window_;
    std::deque<SheetSpec> feeder_;
    std::optional<scangen::PageSpec> document_;
    std::optional<PageCache> pageCache_;
    std::vector<SheetSpec> scanned_;
    SheetCounter sheetCounter_;
    std::optional<ActiveSheet> sheet_;
    bool streaming_ = false;              // a continuous scan runs
    std::deque<uint32_t> pageEnds_;       // positions of a block with several page ends (and starts)
    bool pageStarts_ = false;             // page starts are reported with the page ends
    unsigned gapLines_ = 0;               // lines of backing between two sheets then
    unsigned backgroundReads_ = 0;
    unsigned imageReadDelayMs_ = 0;
    unsigned pageNumber_ = 0;
    std::deque<ButtonReport> buttons_;
};

}  // namespace vexo_emu

#endif
