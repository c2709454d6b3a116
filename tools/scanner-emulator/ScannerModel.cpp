/*
 * Interprets command blocks for an emulated scanner as a small state machine: a command opens an
 * exchange, an optional data phase moves bytes in or out, and a single status byte closes it. A
 * matching fault may replace the command's work or mark the exchange before that work runs.
 * Commands that answer the host prepare their whole reply at once, while those that take data wait
 * until its last byte has arrived. A failed command leaves sense data for the host's next REQUEST
 * SENSE. Device state such as the NVM, the flash and the calibration outlives single exchanges.
 * The models differ only in the profile that a scanner copies when it is built.
 */
#include "ScannerModel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "ByteFields.h"
#include "OvrVendor.h"

namespace vexo_emu {
namespace {

// Fills the whole field with pad first, so a short text needs no padding of its own: "VEXO" in 8
// bytes becomes the four letters and four pads. A longer text is cut at size, and then no
// terminator follows it.
void PutText(uint8_t* p, size_t size, const std::string& text, char pad) {
    std::memset(p, pad, size);
    std::memcpy(p, text.data(), std::min(size, text.size()));
}

// Copies as many bytes as both sides have and never resizes dst. What lies beyond a short source
// keeps its value, which for a READ answer is zero.
template <typename Src>
void CopyInto(std::vector<uint8_t>& dst, const Src& src) {
    std::copy_n(src.begin(), std::min(dst.size(), size_t(src.size())), dst.begin());
}

ModelProfile MakeRm140() {
    ModelProfile p;
    p.name = "CRm140";
    p.vendorId = kOvrVendorId;
    p.productId = 0x2C73;
    p.manufacturer = "VEXO";
    p.product = "Rm140";
    p.serial = "RM140EMU0001";

    uint8_t* q = p.inquiry.data();
    q[0] = 0x06;  // scanner
    q[2] = 0x02;
    q[3] = 0x02;
    // The length byte counts what follows byte 4: 165 - 5 = 160.
    q[4] = kInquirySize - 5;
    PutText(q + 8, 8, "VEXO", ' ');
    PutText(q + 16, 16, "Rm140", ' ');
    PutText(q + 32, 4, "1.00", ' ');
    q[36] = 0x50;  // colour
    q[38] = 6;     // 600 dpi
    q[39] = 0xA0;  // no transparency unit; resolutions in 40-47
    for (int i = 0; i < 4; ++i) Put16(q + 40 + 2 * i, 600);
    q[50] = 0x46;  // buttons, gamma and window kept between jobs
    q[54] = 1;
    q[55] = 1;
    q[56] = 2;
    q[57] = 8;
    q[58] = 8;
    q[59] = 8;
    q[60] = 0x43;  // one and three channels; scanning modes present
    q[61] = 0x90;  // 1 and 8 bits per channel
    q[62] = 0xC4;  // flatbed, feeder, duplex
    q[64] = 1;
    Put16(q + 75, 240);
    Put16(q + 81, 2550);
    Put16(q + 83, 3508);
    // The feeder width in pixels at 300 dpi, 2550 for 8.5 inches; WidenFeeder rewrites this same
    // word.
    Put16(q + 85, 2550);
    Put16(q + 87, 0xFFFF);
    Put16(q + 89, 600);
    q[92] = 2;     // buttons
    q[128] = 0x08; // tagged data
    q[157] = 0x01; // keeps date and time

    // The words at offsets 70 and 122 below are start values only: SEND types 0xA2 and 0xA9
    // overwrite them in the scanner's own copy of this record.
    uint8_t* n = p.nvm.data();
    Put32(n + 4, 120);
    Put32(n + 12, 35);
    Put16(n + 28, 3);
    Put16(n + 30, 14);
    Put16(n + 32, 2024);
    Put16(n + 34, 4);
    Put16(n + 36, 2);
    Put16(n + 38, 2024);
    Put16(n + 40, 1000);
    Put16(n + 42, 1000);
    n[44] = 1;
    // The field spans bytes 46 to 69 and so ends right before the word at 70.
    PutText(n + 46, 24, p.serial, '\0');
    Put16(n + 70, 15);
    Put32(n + 73, 120);
    Put32(n + 77, 2);
    Put32(n + 81, 1);
    PutText(n + 102, 16, p.product, '\0');
    n[121] = 2;
    Put16(n + 122, 240);

    p.feederSheets = 3;
    p.sheetLengthInch100 = 1100;
    p.calibrationPixels = 5100;
    p.calibrationBytesPerSample = 1;
    p.calibrationLines = 6;       // two rows of each colour
    p.calibrationFlags = 0x01;    // the three colour gain tables are sent one by one
    p.calibrationTargets = {230, 226, 234};
    // After a calibration start, two busy reads answer 2 and 1, and the third answers 0.
    p.calibrationBusyReads = 2;
    // One byte for each of the 5100 sensor pixels in three colours, 15300 in all; WidenFeeder
    // keeps this ratio.
    p.flashSize = 5100 * 3;
    p.scanToTestSize = 64;
    p.scanProfileCapacity = 4096;
    return p;
}

/* The same scanner with its JPEG engine on: colour and gray pages come as
 * JPEG, the rear page of a duplex sheet after its front page. */
ModelProfile MakeRm140Jpeg() {
    ModelProfile p = MakeRm140();
    p.name = "CRm140J";
    p.inquiry[129] |= 0x08;
    return p;
}

// The list is built on the first call and lives until the program ends, so pointers into it, as
// FindProfile returns them, stay valid.
const std::vector<ModelProfile>& Profiles() {
    static const std::vector<ModelProfile> profiles = {MakeRm140(), MakeRm140Jpeg()};
    return profiles;
}

/* Data types whose content is the host's own: kept as sent, read back as kept. */
const std::set<uint8_t> kStoredReads = {0x46, 0x50, 0x51, 0x6E, 0x8B, 0x8D,
                                        0xA7, 0xAA, 0xAC, 0xB3, 0xD2};
// The two sets differ on purpose of the protocol: type 0x81 is accepted by SEND but refused by
// READ, and type 0x99 is stored here while its READ is answered from the control raw data instead.
const std::set<uint8_t> kStoredSends = {0x50, 0x6E, 0x81, 0x82, 0x83, 0x88, 0x8B, 0x8C, 0x8D,
                                        0x95, 0x96, 0x97, 0x99, 0xA3, 0xA5, 0xA7, 0xAA,
                                        0xAB, 0xAC, 0xB3, 0xC3, 0xD2};
// With one of these qualifiers a SEND of type 0x85 replaces the whole NVM record; the READ that
// returns the record uses qualifier 0x0A0D.
const std::set<uint16_t> kNvmWriteQualifiers = {0x00, 0x02, 0x11, 0x12, 0x13, 0x14};

/* Spaced hex of at most max bytes, for the readable log. */
std::string Dump(const uint8_t* p, size_t n, size_t max) {
    std::string s;
    // Room for a space, two hex digits and the terminator.
    char b[4];
    for (size_t i = 0; i < std::min(n, max); ++i) {
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", p[i]);
        s += b;
    }
    if (n > max) s += " ...";
    return s;
}

}  // namespace

const ModelProfile* FindProfile(const std::string& name) {
    for (const ModelProfile& p : Profiles())
        if (p.name == name) return &p;
    return nullptr;
}

// Hundredths of an inch times 3 are pixels at 300 dpi. A width of 1200 gives an inquiry word of
// 3600 and 7200 sensor pixels, so a 5100-pixel sensor grows and the flash becomes 21600 bytes; a
// width of 850 gives exactly 5100 and leaves the sensor alone. Call it before the Scanner is
// built, because the constructor copies the profile and sizes its flash from it.
void WidenFeeder(ModelProfile& p, unsigned inch100) {
    Put16(p.inquiry.data() + 85, inch100 * 3);
    const uint32_t sensor = inch100 * 6;  // pixels at 600 dpi
    if (sensor > p.calibrationPixels) {
        p.calibrationPixels = uint16_t(sensor);
        p.flashSize = sensor * 3;
    }
}

std::vector<std::string> ProfileNames() {
    std::vector<std::string> names;
    for (const ModelProfile& p : Profiles()) names.push_back(p.name);
    return names;
}

// The NVM is copied out of the profile so that writes by the host change this scanner's record and
// not the profile's. The flash starts zeroed, and the feeder starts with identical sheets of the
// profile's length.
Scanner::Scanner(const ModelProfile& profile) : profile_(profile), nvm_(profile.nvm), flash_(profile.flashSize, 0) {
    SheetSpec sheet;
    sheet.lengthInch100 = profile.sheetLengthInch100;
    feeder_.assign(profile.feederSheets, sheet);
}

void Scanner::LoadFeeder(const std::vector<SheetSpec>& sheets) { feeder_.assign(sheets.begin(), sheets.end()); }

void Scanner::AddFault(const Fault& fault) { faults_.Add(fault); }

// Runs after Command has counted and stored the block, so the first command is matched as number
// 1. Byte 2 is flagged as a data type only for READ and SEND, since in other blocks it has no such
// meaning.
const Fault* Scanner::MatchFault() {
    return faults_.Match(seq_, block_[0], block_[0] == kRead || block_[0] == kSend, block_[2], uint32_t(scanned_.size()));
}

// Counts what is left of the prepared answer, without regard to a short-transfer limit that may
// end the phase earlier.
size_t Scanner::PendingIn() const { return phase_ == Phase::DataIn ? in_.size() - inPos_ : 0; }
size_t Scanner::PendingOut() const { return phase_ == Phase::DataOut ? outWanted_ - out_.size() : 0; }

/* Length of the data-in phase the block asks for (what the device has, for
 * INQUIRY and REQUEST SENSE). */
static size_t InLength(const Block& b) {
    switch (b[0]) {
    case kRequestSense: return std::min<size_t>(b[4], kSenseSize);
    case kInquiry: return std::min<size_t>(b[4], kInquirySize);
    case kMediaCheck: return b[4];
    case kRead: return Get24(&b[6]);
    default: return 0;
    }
}

static size_t OutLength(const Block& b) {
    return b[0] == kSetWindow || b[0] == kSend ? Get24(&b[6]) : 0;
}

// Starts an exchange and leaves phase_ at the step the transport must do next. A device that is
// gone or stalled ignores the block altogether: it is neither counted nor logged. A hung one
// accepts it, so a new command ends the hang.
void Scanner::Command(const uint8_t* block, size_t size) {
    if (phase_ == Phase::Gone || phase_ == Phase::Stalled) return;
    // A block shorter than 10 bytes is completed with zeros, and a longer one is cut.
    block_.fill(0);
    std::copy_n(block, std::min(size, kBlockSize), block_.begin());
    ++seq_;
    LogEntry entry;
    entry.seq = seq_;
    entry.block = block_;
    // The entry must be in the log before the steps below, because Current() is the last entry.
    log_.push_back(entry);
    in_.clear();
    inPos_ = 0;
    inLimit_.reset();
    splitBytes_ = 0;
    oversize_ = false;
    out_.clear();
    outWanted_ = 0;
    discardOut_ = false;
    status_ = kStatusGood;
    // The two keys tell whether this command repeats the opcode and data type of the one before
    // it, which is how flash transfers continue. Any other command in between, even a REQUEST
    // SENSE, breaks the run.
    prevKey_ = curKey_;
    curKey_ = {block_[0], block_[0] == kRead || block_[0] == kSend ? block_[2] : uint8_t(0)};
    // Sense data survives REQUEST SENSE, which must still read it, and INQUIRY; any other command
    // drops it.
    if (block_[0] != kRequestSense && block_[0] != kInquiry) sense_.reset();

    // Some faults end the command here, so its work never runs. Short, split, oversize and endless
    // faults only set a mark and then let the command run as usual.
    if (const Fault* f = MatchFault()) {
        Current().fault = FaultName(f->kind);
        switch (f->kind) {
        case FaultKind::Vanish:
            phase_ = Phase::Gone;
            away_.Begin(*f);
            return;
        case FaultKind::Timeout:
            phase_ = Phase::Hung;
            return;
        case FaultKind::Stall:
            phase_ = Phase::Stalled;
            return;
        case FaultKind::CheckCondition:
            sense_ = f->sense;
            status_ = kStatusCheckCondition;
            // A command with outgoing data still takes all of it before the failure shows in the
            // status; discardOut_ keeps WriteData from acting on it.
            if (size_t out = OutLength(block_)) {
                outWanted_ = out;
                discardOut_ = true;
                phase_ = Phase::DataOut;
            } else if (block_[0] == kRequestSense) {
                /* A REQUEST SENSE that ends in a check condition still
                 * delivers its sense: the fault's. */
                std::vector<uint8_t> sense = SenseBytes();
                sense.resize(InLength(block_));
                sense_.reset();
                Deliver(std::move(sense));
            } else {
                Deliver(std::vector<uint8_t>(InLength(block_), 0));
            }
            return;
        case FaultKind::ShortTransfer:
            // Applied by ReadData, which ends the data phase after this many bytes although the
            // full answer was prepared.
            inLimit_ = f->shortBytes;
            break;
        case FaultKind::Split:
            splitBytes_ = f->shortBytes;
            break;
        case FaultKind::Oversize:
            oversize_ = true;
            break;
        case FaultKind::Ignore:
            // The status follows at once with no data phase, even for a READ or SEND that
            // announced a length.
            return FinishCommand(kStatusGood);
        case FaultKind::Endless:
            // The mark belongs to the sheet and so lasts beyond this command; without a sheet
            // under the sensor the fault has no effect.
            if (sheet_) sheet_->endless = true;
            break;
        }
    }
    Execute();
}

// Leaves status_ as it is, so the same path serves good answers and failed ones. An empty answer
// has no data phase and goes straight to the status.
void Scanner::Deliver(std::vector<uint8_t> data) {
    in_ = std::move(data);
    inPos_ = 0;
    phase_ = in_.empty() ? Phase::Status : Phase::DataIn;
}

void Scanner::FinishCommand(uint8_t status) {
    status_ = status;
    phase_ = Phase::Status;
}

// Fails the current command: records the sense for a later REQUEST SENSE and sets the check
// condition status. After a SEND the fill length is 0, so only the status remains to be read.
void Scanner::Check(uint8_t key, uint8_t asc, uint8_t ascq) {
    Sense s;
    s.key = key;
    s.asc = asc;
    s.ascq = ascq;
    sense_ = s;
    status_ = kStatusCheckCondition;
    /* A failed data-in command still fills the transfer the host waits for. */
    Deliver(std::vector<uint8_t>(InLength(block_), 0));
}

void Scanner::Execute() {
    switch (block_[0]) {
    case kTestUnitReady:
    case kReserveUnit:
    case kObjectPosition:
        FinishCommand(kStatusGood);
        return;
    case kRequestSense: {
        std::vector<uint8_t> s = SenseBytes();
        s.resize(InLength(block_));
        // The sense is reported once; it has to be serialised before it is cleared.
        sense_.reset();
        Deliver(std::move(s));
        return;
    }
    case kInquiry:
        if (block_[1] >> 5) return Check(5, 0x25, 0x00);  // no such unit
        Deliver(std::vector<uint8_t>(profile_.inquiry.begin(), profile_.inquiry.begin() + InLength(block_)));
        return;
    case kMediaCheck: {
        std::vector<uint8_t> d(InLength(block_), 0);
        /* Paper is there while the feeder holds a sheet, or while a
         * continuous scan still delivers one. */
        if (!d.empty()) d[0] = !feeder_.empty() || (streaming_ && sheet_) ? 1 : 0;
        Deliver(std::move(d));
        return;
    }
    case kReleaseUnit:
        // Ends the scan job only. The window, the stored data and the calibration stay, and the
        // background reads start again with the front side.
        sheet_.reset();
        streaming_ = false;
        pageEnds_.clear();
        backgroundReads_ = 0;
        FinishCommand(kStatusGood);
        return;
    case kScan:
        StartScan();
        return;
    case kRead:
        ExecuteRead(block_[2], uint16_t(Get16(&block_[4])), Get24(&block_[6]));
        return;
    case kSetWindow:
    case kSend:
        // Only the length is noted here; WriteData runs the command once that many bytes have
        // come. A length of 0 is refused, as no last byte would ever set it off.
        outWanted_ = OutLength(block_);
        if (outWanted_ == 0) return Check(5, 0x1A, 0x00);
        phase_ = Phase::DataOut;
        return;
    default:
        Check(5, 0x20, 0x00);  // unknown operation code
        return;
    }
}

// A type that was never sent gets an empty entry on first use, which a READ then delivers as
// zeros.
std::vector<uint8_t>& Scanner::Store(uint8_t type, uint16_t qualifier) {
    /* Reads carry 0x0A0D where the matching SEND carries 0. */
    return store_[{type, qualifier == 0x0A0D ? uint16_t(0) : qualifier}];
}

// Starts from length zero bytes and lets each case overwrite what it knows, so a short record is
// padded with zeros and a long one is cut. Cases that write to a fixed position check the size
// first, because the host may ask for any length, including 0.
void Scanner::ExecuteRead(uint8_t type, uint16_t qualifier, uint32_t length) {
    std::vector<uint8_t> d(length, 0);
    switch (type) {
    case 0x00:  // image data of the page being scanned
        return ReadImage(length);
    case 0x42:  // the page ends of the last block, one at a time, then 0
        // A read of fewer than 4 bytes gets zeros and leaves the queue alone, so no page end is
        // lost.
        if (d.size() >= 4 && !pageEnds_.empty()) {
            Put32(d.data(), pageEnds_.front());
            pageEnds_.pop_front();
        }
        break;
    case 0x9B: {  // background lines of the window, front then rear
        if (!window_) return Check(5, 0x2C, 0x02);
        // The counter's parity picks the side: the first read after a release is the front, the
        // second the rear.
        const Side side = backgroundReads_++ % 2 ? Side::Rear : Side::Front;
        // At least 1, because the line count below divides by it. The count is rounded up and the
        // surplus cut: 1000 bytes at 300 per line take 4 lines, 1200 bytes, of which 1000 remain.
        const uint32_t bpl = std::max<uint32_t>(window_->bytesPerLine, 1);
        d = BackgroundLines(window_->format, bpl, (length + bpl - 1) / bpl, side);
        d.resize(length);
        break;
    }
    case 0x69:  // NVM records
        if (qualifier == 0x0A0D) CopyInto(d, nvm_);
        else if (qualifier == 0xF0) CopyInto(d, brand_);
        else if (qualifier == 0) CopyInto(d, endorser_);
        else return Check(5, 0x26, 0x00);
        break;
    case 0xA0:  // light status: 1 ready, 0 off
        if (!d.empty()) d[0] = lamp_ ? 1 : 0;
        break;
    case 0x64:  // accessory state: feeder attached
        if (!d.empty()) d[0] = 1;
        break;
    case 0x60: {  // calibration information
        uint8_t info[32] = {};
        Put16(info, profile_.calibrationPixels);
        info[2] = profile_.calibrationBytesPerSample;
        info[3] = profile_.calibrationLines;
        // 2 once a calibration has finished, 1 before that and while one is running.
        info[4] = calibrated_ ? 2 : 1;
        info[5] = profile_.calibrationFlags;
        for (int c = 0; c < 3; ++c) Put16(info + 9 + 2 * c, profile_.calibrationTargets[size_t(c)]);
        std::copy_n(info, std::min<size_t>(length, sizeof info), d.begin());
        break;
    }
    case 0x61:
    case 0x62:  // calibration samples: a white strip with a slow ripple
        // Each value holds for 7 bytes and runs from 224 to 239, so the pattern repeats after 112
        // bytes.
        for (size_t i = 0; i < d.size(); ++i) d[i] = uint8_t(224 + (i / 7) % 16);
        break;
    case 0x6D:  // calibration busy countdown
        // Reports the count before lowering it. The read that answers 1 brings it to 0 and
        // completes the calibration, so the next read answers 0. The test for zero keeps the
        // unsigned count from wrapping on further reads.
        if (!d.empty()) d[0] = uint8_t(calibrationBusy_);
        if (calibrationBusy_ && --calibrationBusy_ == 0) calibrated_ = true;
        break;
    case 0x6A: {  // flash information
        uint8_t info[40] = {};
        info[0] = profile_.calibrationBytesPerSample;
        Put32(info + 6, profile_.flashSize);
        std::copy_n(info, std::min<size_t>(length, sizeof info), d.begin());
        break;
    }
    case 0x70: {  // calibration format
        uint8_t info[32] = {};
        Put16(info, profile_.calibrationPixels);
        info[2] = profile_.calibrationBytesPerSample;
        std::copy_n(info, std::min<size_t>(length, sizeof info), d.begin());
        break;
    }
    case 0x6B:  // flash data, consecutive reads continue where the last ended
        // The key holds only opcode and data type, so consecutive reads may differ in length and
        // still continue. At the end of the flash the position wraps to its start.
        if (prevKey_ != curKey_) flashReadPos_ = 0;
        for (uint8_t& b : d) {
            if (flash_.empty()) break;
            b = flash_[flashReadPos_];
            flashReadPos_ = (flashReadPos_ + 1) % flash_.size();
        }
        break;
    case 0x99: {  // raw-data format of the last control raw data
        uint8_t info[32] = {};
        Put16(info, profile_.calibrationPixels);
        Put16(info + 2, controlRawData_[10]);
        Put16(info + 4, controlRawData_[8] >= 3 && controlRawData_[8] <= 4 ? 3 : 1);
        std::copy_n(info, std::min<size_t>(length, sizeof info), d.begin());
        break;
    }
    case 0x9A:  // raw sensor data
        for (size_t i = 0; i < d.size(); ++i) d[i] = uint8_t(200 + i % 40);
        break;
    case 0xA1:  // LED number
        if (d.size() > 6) d[6] = led_;
        break;
    case 0x9C:  // ultrasonic sensor samples: a steady single-sheet echo with a ripple
        for (size_t i = 0; i < d.size(); ++i) d[i] = uint8_t(0x60 + (i * 5) % 32);
        break;
    case 0xA6:  // scan profile list: 0 its information, 1 the list
        if (qualifier == 0) {
            uint8_t info[12];
            Put32(info, uint32_t(scanProfiles_.size()));
            Put32(info + 4, profile_.scanProfileCapacity);
            Put32(info + 8, scanProfileWrites_);
            std::copy_n(info, std::min<size_t>(length, sizeof info), d.begin());
        } else if (qualifier == 1) {
            std::copy_n(scanProfiles_.begin(), std::min(d.size(), scanProfiles_.size()), d.begin());
        } else {
            return Check(5, 0x26, 0x00);
        }
        break;
    case 0xA8: {  // scan-to-test information
        uint8_t info[4];
        Put32(info, profile_.scanToTestSize);
        std::copy_n(info, std::min<size_t>(length, 4), d.begin());
        break;
    }
    case 0xA9:  // scan-to-test data
        // The bytes count up from 0; beyond the profile's size the answer stays zero.
        for (size_t i = 0; i < d.size() && i < profile_.scanToTestSize; ++i) d[i] = uint8_t(i);
        break;
    case 0xAD:  // calibration data record; 4: skew angle; 5: a word
        // Qualifiers 4 and 5 are accepted and answered with zeros, others are refused.
        if (qualifier == 0x0A0D) {
            if (d.size() > 25) d[25] = calibrated_ ? 1 : 0;
        } else if (qualifier != 4 && qualifier != 5) {
            return Check(5, 0x26, 0x00);
        }
        break;
    default:
        if (!kStoredReads.count(type)) return Check(5, 0x26, 0x00);
        CopyInto(d, Store(type, qualifier));
        break;
    }
    Deliver(std::move(d));
}

// Runs from WriteData when the whole payload is in out_. Payloads are checked before stored data
// is changed, so a refused SEND leaves the old contents; a case that breaks out of the switch ends
// with good status.
void Scanner::ExecuteSendData() {
    const uint8_t type = block_[2];
    const uint16_t qualifier = uint16_t(Get16(&block_[4]));
    const std::vector<uint8_t>& d = out_;
    switch (type) {
    case 0x85:  // NVM records
        // The NVM record is taken only whole. The brand record may come as 160 bytes, which leaves
        // its last 16 bytes as they were.
        if (kNvmWriteQualifiers.count(qualifier) && d.size() == kNvmSize)
            std::copy(d.begin(), d.end(), nvm_.begin());
        else if (qualifier == 0xF0 && (d.size() == 160 || d.size() == kBrandSize))
            std::copy(d.begin(), d.end(), brand_.begin());
        else
            return Check(5, 0x26, 0x00);
        break;
    case 0xD1: {  // endorser record: offset, length, bytes
        if (d.size() < 8) return Check(5, 0x1A, 0x00);
        uint32_t offset = Get32(&d[0]), length = Get32(&d[4]);
        // The offset is tested before it is subtracted, so the unsigned difference cannot wrap. At
        // offset 120 a length of 8 just fits the 128 bytes, and 9 is refused.
        if (length != d.size() - 8 || offset > kEndorserSize || length > kEndorserSize - offset)
            return Check(5, 0x26, 0x00);
        std::copy(d.begin() + 8, d.end(), endorser_.begin() + offset);
        break;
    }
    case 0xA0:  // lamp: 0 off, 1 on, 5 dim
        // The value is kept as sent, but a READ of this type answers 1 for both on and dim.
        if (d.size() != 1 || (d[0] != 0 && d[0] != 1 && d[0] != 5)) return Check(5, 0x26, 0x00);
        lamp_ = d[0];
        break;
    case 0xA2:  // power-saving time, kept in the NVM record
    case 0xA9:  // automatic power-off time
        if (d.size() != 2) return Check(5, 0x1A, 0x00);
        // The two bytes go into the NVM in the order sent, so a READ of the NVM record shows the
        // new time.
        std::copy(d.begin(), d.end(), nvm_.begin() + (type == 0xA2 ? 70 : 122));
        break;
    case 0xA8:  // date and time
        if (d.size() != 9) return Check(5, 0x1A, 0x00);
        // Month, day, hour, minute and second are tested against fixed ranges; a second of 60 is
        // allowed, as in a leap second.
        if (d[4] < 1 || d[4] > 12 || d[5] < 1 || d[5] > 31 || d[6] > 23 || d[7] > 59 || d[8] > 60)
            return Check(5, 0x26, 0x00);
        dateTime_ = d;
        break;
    case 0x60:  // start the calibration
        // The payload is not looked at. A profile without busy reads is calibrated at once;
        // otherwise the READs of type 0x6D bring the calibration to its end.
        calibrationBusy_ = profile_.calibrationBusyReads;
        calibrated_ = calibrationBusy_ == 0;
        break;
    case 0x86:  // flash write, consecutive sends continue where the last ended
        // Writes do not wrap as reads do. With 15300 bytes of flash, three sends of 5100 in a row
        // fill it and a fourth is refused. The position never passes the flash size, so the
        // subtraction below cannot wrap.
        if (prevKey_ != curKey_) flashWritePos_ = 0;
        if (flash_.empty() || d.size() > flash_.size() - flashWritePos_) return Check(5, 0x26, 0x00);
        std::copy(d.begin(), d.end(), flash_.begin() + flashWritePos_);
        flashWritePos_ += d.size();
        break;
    case 0x93:  // control raw data
        if (d.size() != controlRawData_.size()) return Check(5, 0x1A, 0x00);
        std::copy(d.begin(), d.end(), controlRawData_.begin());
        break;
    case 0xA4:  // LED number
        if (d.empty()) return Check(5, 0x1A, 0x00);
        led_ = d[0];
        break;
    case 0xA6:  // scan profile list: 1 the list, 2 clears it
        if (qualifier == 1 && d.size() <= profile_.scanProfileCapacity) {
            scanProfiles_ = d;
            ++scanProfileWrites_;
        } else if (qualifier == 2) {
            scanProfiles_.clear();
            scanProfileWrites_ = 0;
        } else {
            return Check(5, 0x26, 0x00);
        }
        break;
    default:
        if (!kStoredSends.count(type)) return Check(5, 0x26, 0x00);
        Store(type, qualifier) = d;
        break;
    }
    FinishCommand(kStatusGood);
}

// Builds the full 32-byte record and leaves sense_ untouched; the callers cut it to the length
// asked for and clear the sense.
std::vector<uint8_t> Scanner::SenseBytes() const {
    std::vector<uint8_t> s(kSenseSize, 0);
    if (!sense_) return s;  // nothing to report
    // The top bit marks the information field as valid, and is set only when that field is not
    // zero.
    s[0] = sense_->information ? 0xF0 : 0x70;
    s[2] = sense_->key & 0x0F;
    Put32(&s[3], sense_->information);
    // Counts the bytes after byte 7: 32 - 8 = 24.
    s[7] = kSenseSize - 8;
    s[12] = sense_->asc;
    s[13] = sense_->ascq;
    Put24(&s[22], sense_->ext[0]);
    Put24(&s[25], sense_->ext[1]);
    Put32(&s[28], sense_->ext[2]);
    return s;
}

// Delivers the next transfer of the prepared answer. A split only shortens the single transfer:
// 100 bytes split at 30 arrive as 30, 30, 30 and 10. A short-transfer limit ends the phase: with a
// limit of 50 the other 50 bytes are never sent and the status follows.
std::vector<uint8_t> Scanner::ReadData(size_t max) {
    if (phase_ != Phase::DataIn) return {};
    if (splitBytes_) max = std::min(max, splitBytes_);
    size_t n = std::min(max, in_.size() - inPos_);
    // The comparison guards an unsigned subtraction; a limit already reached gives 0 bytes.
    if (inLimit_) n = std::min(n, *inLimit_ > inPos_ ? *inLimit_ - inPos_ : 0);
    std::vector<uint8_t> d(in_.begin() + inPos_, in_.begin() + inPos_ + n);
    inPos_ += n;
    Current().dataIn.insert(Current().dataIn.end(), d.begin(), d.end());
    if (inPos_ == in_.size() || (inLimit_ && inPos_ >= *inLimit_)) phase_ = Phase::Status;
    return d;
}

// Takes no more than the command announced and returns the count taken, so the caller can tell
// what was left over. The data may come in pieces; the last byte runs the command inside this
// call, after which the phase has moved on.
size_t Scanner::WriteData(const uint8_t* data, size_t size) {
    if (phase_ != Phase::DataOut) return 0;
    size_t take = std::min(size, outWanted_ - out_.size());
    out_.insert(out_.end(), data, data + take);
    Current().dataOut.insert(Current().dataOut.end(), data, data + take);
    if (out_.size() == outWanted_) {
        if (discardOut_) phase_ = Phase::Status;
        else if (block_[0] == kSetWindow) ExecuteSetWindow();
        else ExecuteSendData();
    }
    return take;
}

// Returns 0xFF and changes nothing when no status is due. Until this call the log entry keeps -1,
// so an exchange whose status was never fetched shows as having none.
uint8_t Scanner::ReadStatus() {
    if (phase_ != Phase::Status) return 0xFF;
    phase_ = Phase::Idle;
    Current().status = status_;
    return status_;
}

// Also ends a hang. Unlike Reset it keeps the sense data, so the host can still ask why a command
// failed.
void Scanner::ClearHalt() {
    if (phase_ == Phase::Gone || phase_ == Phase::Idle) return;
    /* A pipe reset ends what the device was in: a stall, or an exchange
     * whose host went away (its data, its status). The job and the sheet in
     * the paper path stay. */
    in_.clear();
    out_.clear();
    phase_ = Phase::Idle;
}

// Drops the exchange, the sense and the sheet under the sensor. The feeder, the window and the
// stored records stay. A device off the bus cannot be reset.
void Scanner::Reset() {
    if (phase_ == Phase::Gone) return;
    phase_ = Phase::Idle;
    in_.clear();
    out_.clear();
    sense_.reset();
    sheet_.reset();
    streaming_ = false;
}

bool Scanner::PluggedIn() {
    if (phase_ != Phase::Gone || !away_.Over()) return false;
    // Must come before Reset, which does nothing while the phase is Gone.
    phase_ = Phase::Idle;
    Reset();
    return true;
}

// Needs a command in the log, since it marks the last entry as having no status.
void Scanner::Abort() {
    Current().status = -1;
    in_.clear();
    phase_ = Phase::Idle;
}

// If out is shorter than the command announced, the phase stays at DataOut and the result has
// status -1. The loop ends because each read either delivers bytes or closes the data phase, also
// under split and short transfers. A completed exchange reports Idle, as reading the status has
// moved the phase on.
ExchangeResult Scanner::Exchange(const Block& block, const std::vector<uint8_t>& out) {
    ExchangeResult r;
    Command(block.data(), block.size());
    if (phase_ == Phase::DataOut) WriteData(out.data(), out.size());
    while (phase_ == Phase::DataIn) {
        std::vector<uint8_t> d = ReadData(SIZE_MAX);
        r.data.insert(r.data.end(), d.begin(), d.end());
    }
    if (phase_ == Phase::Status) r.status = ReadStatus();
    r.endPhase = phase_;
    return r;
}

void Scanner::PushButton(const ButtonReport& report) { buttons_.push_back(report); }

std::optional<ButtonReport> Scanner::TakeButton() {
    if (buttons_.empty()) return std::nullopt;
    ButtonReport r = buttons_.front();
    buttons_.pop_front();
    return r;
}

// One line per command, in order. The block is shown whole; each data phase shows its full byte
// count but at most 64 bytes of content.
std::string Scanner::FormatLog() const {
    constexpr size_t kDump = 64;
    std::string s;
    char head[32];
    for (const LogEntry& e : log_) {
        std::snprintf(head, sizeof head, "#%u CMD ", e.seq);
        s += head + Dump(e.block.data(), e.block.size(), kBlockSize);
        if (!e.dataOut.empty())
            s += " | OUT " + std::to_string(e.dataOut.size()) + ": " + Dump(e.dataOut.data(), e.dataOut.size(), kDump);
        if (!e.dataIn.empty())
            s += " | IN " + std::to_string(e.dataIn.size()) + ": " + Dump(e.dataIn.data(), e.dataIn.size(), kDump);
        s += e.status < 0 ? std::string(" | NO STATUS") : " | STATUS " + std::to_string(e.status);
        if (!e.fault.empty()) s += " | FAULT " + e.fault;
        s += '\n';
    }
    return s;
}

}  // namespace vexo_emu
