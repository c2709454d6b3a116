/*
 * Emulates a scanner at the level of its command blocks, each exchange going through a command, an
 * optional data phase and a status. Command logs the block, looks for an injected fault and runs
 * Execute, which either prepares a reply in in_ or sets how many bytes out_ has to collect.
 * ReadData, WriteData and ReadStatus then move the bytes, and phase_ decides which of them may
 * act, so the calls have to come in that order. Settings, NVM, button reports and sense data live
 * in the object and carry over from one command to the next. Exchange runs one whole round in a
 * single call.
 */
#include "Gen2Scanner.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ByteFields.h"

namespace vexo_emu::gen2 {

namespace {

// Byte 0 of the command block. kRead and kSend carry a further 16-bit code in bytes 3 and 4 that
// selects what is transferred.
enum Opcode : uint8_t {
    kInquiry = 0xE2,
    kRequestSense = 0xE3,
    kSetWindow = 0xE4,
    kReserveUnit = 0xE6,
    kReleaseUnit = 0xE7,
    kMediaCheck = 0xE8,
    kRead = 0xA8,
    kSend = 0xAA,
};

/* The NVM fields the tags address: offset in the record (from the start of
 * the shared fields when below 1000, absolute in the version-2 record
 * otherwise) and width. */
struct TagField {
    uint32_t offset;
    uint32_t width;
};
// Indexed by tag - 1, so the order is part of the protocol: codes 0x0100 to 0x0115 are tags 1 to
// 22. Tag 1 {86, 16} sits at byte 90 of a generation 1 record and at 91 otherwise, while tag 11
// {1133, 4} sits at byte 133.
const TagField kTagFields[22] = {
    {86, 16},  {102, 16}, {34, 6},    {0, 4},     {73, 4},    {70, 2},    {122, 2},   {119, 1},
    {120, 1},  {77, 4},   {1133, 4},  {1137, 4},  {1141, 4},  {1145, 4},  {1149, 4},  {1153, 2},
    {1155, 4}, {1159, 4}, {1163, 4},  {1167, 1},  {1168, 4},  {121, 1},
};

// Prints at most max bytes, then "..." if some were left out.
std::string Hex(const Bytes& b, size_t max) {
    std::string s;
    char t[4];
    for (size_t i = 0; i < b.size() && i < max; ++i) {
        std::snprintf(t, sizeof t, "%02X", b[i]);
        s += t;
    }
    if (b.size() > max) s += "...";
    return s;
}

}  // namespace

Scanner::Scanner(const Profile& profile) : profile_(profile), nvm_(profile.nvm) {
    imprinterNvm_.assign(profile.imprinterNvmLength, 0);
    // A counting pattern, so a reader can tell which offset a byte came from; it starts again at 0
    // after 256 bytes.
    for (size_t i = 0; i < imprinterNvm_.size(); ++i) imprinterNvm_[i] = uint8_t(i);
}

void Scanner::AddFault(const Fault& fault) { faults_.Add(fault); }

const Fault* Scanner::MatchFault() {
    // The third argument tells whether the command is a read or a send, since bytes 3 and 4 hold a
    // transfer code just for those two.
    return faults_.Match(seq_, block_[0], block_[0] == kRead || block_[0] == kSend, int(Get16(&block_[3])));
}

// Records the sense data and the status but leaves phase_ alone. A caller can therefore still
// deliver data after it, and the condition shows up in the status that follows.
void Scanner::Check(uint8_t key, uint8_t asc, uint8_t ascq, uint32_t info) {
    Sense s;
    s.key = key;
    s.asc = asc;
    s.ascq = ascq;
    s.information = info;
    sense_ = s;
    status_ = kCheckCondition;
    // The image words belong to the previous condition and would otherwise turn up in SenseBytes
    // next to the new one.
    std::fill(std::begin(senseImage_), std::end(senseImage_), 0u);
}

// Without a pending condition the reply is zero except for byte 4. The last word ends at byte 40,
// so kSenseSize must be at least 41.
Bytes Scanner::SenseBytes() const {
    Bytes b(kSenseSize, 0);
    b[4] = 0x70;
    if (sense_) {
        b[5] = sense_->key;
        b[7] = sense_->asc;
        b[8] = sense_->ascq;
        Put32(&b[9], sense_->information);
        Put32(&b[19], senseImage_[0]);
        Put32(&b[23], senseImage_[1]);
        Put32(&b[27], senseImage_[2]);
        // The one image word sent in 16 bits; the next one starts two bytes further on.
        Put16(&b[31], senseImage_[3]);
        Put32(&b[33], senseImage_[4]);
        Put32(&b[37], senseImage_[5]);
    }
    return b;
}

// Queues a reply for ReadData. A read gets exactly the length its block asks for, cut or padded
// with zeros, while other commands get the data as long as the caller made it. With withControlId
// the first two bytes are overwritten by bytes 1 and 2 of the block, so replies keep their content
// from byte 2 on.
void Scanner::Deliver(Bytes data, bool withControlId) {
    const uint32_t wanted = block_[0] == kRead ? Get32(&block_[7]) : uint32_t(data.size());
    data.resize(wanted, 0);
    if (withControlId && data.size() >= 2) {
        data[0] = block_[1];
        data[1] = block_[2];
    }
    in_ = std::move(data);
    inPos_ = 0;
    phase_ = in_.empty() ? Phase::Status : Phase::DataIn;
}

void Scanner::Finish(uint8_t status) {
    status_ = status;
    phase_ = Phase::Status;
}

void Scanner::Command(const uint8_t* block, size_t size) {
    // A device that is gone or stalled neither logs nor counts the command. PluggedIn or ClearHalt
    // has to bring it back first.
    if (phase_ == Phase::Gone || phase_ == Phase::Stalled) return;
    // A short block is padded with zeros, so later code can read each field without checking the
    // size.
    block_.fill(0);
    std::copy_n(block, std::min(size, kBlockSize), block_.begin());
    ++seq_;
    LogEntry entry;
    entry.seq = seq_;
    entry.block = block_;
    log_.push_back(entry);
    // Good is the starting point; Execute or a fault may change it, and Deliver keeps whatever is
    // set.
    status_ = kGood;
    inLimit_.reset();
    in_.clear();
    out_.clear();
    outWanted_ = 0;
    const Fault* fault = MatchFault();
    if (fault) Current().fault = FaultName(fault->kind);
    // Vanish, Timeout and Ignore act before Execute, so the command has no effect on the scanner's
    // state. The other kinds run it first and then alter the outcome.
    if (fault && fault->kind == FaultKind::Vanish) {
        phase_ = Phase::Gone;
        away_.Begin(*fault);
        return;
    }
    if (fault && fault->kind == FaultKind::Timeout) {
        // In this phase ReadData, WriteData and ReadStatus all return nothing. Reset ends it, and
        // so does the next command.
        phase_ = Phase::Hung;
        return;
    }
    if (fault && fault->kind == FaultKind::Ignore) return Finish(kGood);
    Execute();
    if (fault && fault->kind == FaultKind::CheckCondition) {
        // Set after Execute so that the injected sense replaces any the command left, and so that
        // it survives a request sense, which clears sense_.
        sense_ = fault->sense;
        status_ = kCheckCondition;
    }
    if (fault && fault->kind == FaultKind::ShortTransfer) inLimit_ = fault->shortBytes;
    if (fault && fault->kind == FaultKind::Stall) phase_ = Phase::Stalled;
}

void Scanner::Execute() {
    switch (block_[0]) {
    case kInquiry:
        Deliver(Inquiry(Get16(&block_[9])), false);
        break;
    case kRequestSense: {
        // The sense is taken before the reset, because reading it also clears it: a second request
        // in a row finds no condition.
        Bytes sense = SenseBytes();
        sense.resize(std::min<size_t>(block_[10], kSenseSize));
        sense_.reset();
        Deliver(std::move(sense), false);
        break;
    }
    case kSetWindow:
    case kSend:
        outWanted_ = block_[0] == kSetWindow ? Get24(&block_[8]) : Get32(&block_[7]);
        phase_ = outWanted_ ? Phase::DataOut : Phase::Status;
        // With no bytes to wait for, WriteData would never get to run the send, so it runs here.
        if (!outWanted_ && block_[0] == kSend) ExecuteSend(uint16_t(Get16(&block_[3])));
        break;
    case kReserveUnit:
        reserved_ = true;
        Finish(kGood);
        break;
    case kReleaseUnit:
        Release(block_[11]);
        Finish(kGood);
        break;
    case kMediaCheck:
        // Selector 2 takes data from the host, which is only logged. Selector 3 answers with the
        // selection number in byte 4, and other values with the feeder bits, where bit 0 tells
        // whether paper is present.
        if (block_[9] == 2) {
            outWanted_ = block_[10];
            phase_ = outWanted_ ? Phase::DataOut : Phase::Status;
        } else {
            Bytes answer(block_[10], 0);
            if (answer.size() > 4)
                answer[4] = block_[9] == 3 ? profile_.selectionNumber
                                           : uint8_t(profile_.feederStatusBits | (PaperInFeeder() ? 0x01 : 0x00));
            Deliver(std::move(answer), false);
        }
        break;
    case kRead:
        ExecuteRead(uint16_t(Get16(&block_[3])), Get32(&block_[7]));
        break;
    default:
        // Illegal request, invalid command operation code.
        Check(5, 0x20, 0x00);
        Finish(kCheckCondition);
        break;
    }
}

Bytes Scanner::Inquiry(uint32_t length) const {
    Bytes record(profile_.inquiry.begin(), profile_.inquiry.end());
    record.resize(std::min<size_t>(length, record.size()));
    return record;
}

// Reply layout: byte 2 is 1, byte 3 the field width, the value from byte 4. The tag must be 1 to
// 22, which ExecuteRead ensures. A short length cuts the value, and a field past the end of nvm_
// reads as zero.
Bytes Scanner::ReadTag(uint32_t tag, uint32_t length) const {
    Bytes r(length, 0);
    const TagField& f = kTagFields[tag - 1];
    const uint32_t at = f.offset >= 1000 ? f.offset - 1000 : f.offset + (profile_.nvmGeneration == 1 ? 4 : 5);
    if (r.size() >= 4) {
        r[2] = 1;
        r[3] = uint8_t(f.width);
    }
    for (uint32_t i = 0; i < f.width && 4 + i < r.size() && at + i < nvm_.size(); ++i) r[4 + i] = nvm_[at + i];
    return r;
}

// Builds the reply for one read code in r, which starts as zeros. Cases that break go to the
// Deliver at the end, which stamps the control id; those that return have already dealt with their
// data. A code without a case answers zeros and good status.
void Scanner::ExecuteRead(uint16_t code, uint32_t length) {
    if (code == 0x0069) {
        Deliver(Bytes(nvm_.begin(), nvm_.begin() + std::min<size_t>(length, nvm_.size())), true);
        return;
    }
    if (code >= 0x0100 && code <= 0x0115) {
        const uint32_t tag = code - 0x0100u + 1;
        if (profile_.nvmGeneration == 1 && tag >= 11) {
            // The refusal still sends a full-length block of zeros, and the check condition
            // follows in the status.
            Check(5, 0x26, 0x00);
            Deliver(Bytes(length, 0), true);
            return;
        }
        Deliver(ReadTag(tag, length), true);
        return;
    }
    Bytes r(length, 0);
    switch (code) {
    case 0x00A1: {
        std::array<uint8_t, 8> state = buttonState_;
        // Queued reports go out one per read, oldest first; with none waiting the steady state is
        // repeated.
        if (!buttons_.empty()) {
            state = buttons_.front();
            buttons_.pop_front();
        }
        if (r.size() >= 11) {
            r[2] = 200;
            std::memcpy(&r[4], state.data(), 7);
        }
        break;
    }
    case 0x0099:
        for (int i = 0; i < 5 && 4 + 2 * i + 2 <= int(r.size()); ++i) Put16(&r[4 + 2 * i], profile_.rawDataFormat[i]);
        break;
    case 0x009A:
        // Delivered without the control id, which would overwrite the first two bytes of the
        // pattern.
        for (size_t i = 0; i < r.size(); ++i) r[i] = uint8_t(i % 251);
        Deliver(std::move(r), false);
        return;
    case 0x009B: {
        /* The scanner's background lines, each side a raster of its own
         * (bytes i % 251 of the side). The split duplex modes read both
         * sides at once in the mode's units, a side's lines alone in a unit
         * longer than they are. */
        const uint8_t mode = profile_.duplexMode;
        const bool both = window_.method == 4 && (mode == 1 || mode == 2 || mode == 3 || mode == 5);
        const size_t half = r.size() / 2;
        size_t unit = half;
        // Mode 1 alternates blocks of demuxLines lines. In the other split modes the unit is half
        // the reply, one side after the other.
        if (mode == 1) unit = std::min<size_t>(size_t(profile_.demuxLines) * window_.bytesPerLine, half);
        for (size_t i = 0; i < r.size(); ++i)
            r[i] = uint8_t((both && unit ? i / (2 * unit) * unit + i % unit : i) % 251);
        Deliver(std::move(r), false);
        return;
    }
    case 0x009C:
        for (size_t i = 2; i < r.size(); ++i) r[i] = uint8_t(i * 7);
        break;
    case 0x006F:
        if (r.size() >= 8) Put32(&r[4], profile_.calibrationSteps);
        break;
    case 0x006D:
        // A send of code 0x0060 loads the counter. With calibrationBusyReads at 2, two reads
        // return the busy word and the third returns 0.
        if (r.size() >= 8) Put32(&r[4], calibrationBusy_ > 0 ? profile_.calibrationBusyWord : 0);
        if (calibrationBusy_ > 0) --calibrationBusy_;
        break;
    case 0x0200:
        if (r.size() > 7) r[7] = profile_.imprinter ? 0x03 : 0x00;
        for (size_t i = 14; i < 34 && i < r.size(); ++i) r[i] = uint8_t(0x40 + i);
        break;
    case 0x0201:
        std::copy_n(profile_.imprinterInfo.begin(), std::min(r.size(), profile_.imprinterInfo.size()), r.begin());
        break;
    case 0x020B:
        std::copy_n(imprinterNvm_.begin(), std::min(r.size(), imprinterNvm_.size()), r.begin());
        break;
    case 0x009D:
        if (r.size() >= 7) {
            Put16(&r[4], 0x0102);
            r[6] = 3;
        }
        break;
    case 0x00E0:
        if (r.size() >= 20) {
            Put32(&r[4], 0x01020304);
            Put16(&r[8], 0x0506);
            for (size_t i = 10; i < 20; ++i) r[i] = uint8_t(i);
        }
        break;
    // Only whole records are filled: a 0xE1 read of 265 bytes holds one, of 525 bytes two, and a
    // partial one at the end stays zero.
    case 0x00E1:
    case 0x00E2:
        /* Table records of 260 bytes from byte 5 (0xE1) or 7 (0xE2). */
        for (size_t at = code == 0x00E1 ? 5 : 7; at + 260 <= r.size(); at += 260) {
            Put16(&r[at], 4050);
            r[at + 2] = 1;
            r[at + 3] = 4;
            Put16(&r[at + 6], 0x1111);
            Put16(&r[at + 8], 0x2222);
        }
        break;
    case 0x00F0:
        // The length word counts the 7 header bytes too, here 39 in total, unless the profile sets
        // a different value.
        if (r.size() >= 7) Put32(&r[3], profile_.listLengthWord ? profile_.listLengthWord : 7 + 32);
        for (size_t i = 7; i < r.size(); ++i) r[i] = uint8_t(i);
        break;
    case 0x00D5:
        for (int i = 0; i < 14 && 4 + 2 * i + 2 <= int(r.size()); ++i) Put16(&r[4 + 2 * i], uint32_t(1000 + i));
        break;
    case 0x020F:
        if (r.size() >= 9) {
            r[7] = 1;
            r[8] = 2;
        }
        break;
    case 0x0210:
        if (r.size() >= 11) Put32(&r[7], 123456);
        break;
    case 0x009E:
    case 0x008D:
        for (size_t i = 4; i < 8 && i < r.size(); ++i) r[i] = uint8_t(0xA0 + i);
        break;
    case 0x008E: {
        /* A nested list: one group of one entry of two pairs. */
        const Bytes list = {1, 1, 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4};
        // The list has 19 bytes, so the length word is 26 by default. A read of just 7 bytes
        // learns that length, and the list itself is copied only when it fits whole.
        if (r.size() >= 7) Put32(&r[3], profile_.listLengthWord ? profile_.listLengthWord : uint32_t(7 + list.size()));
        if (r.size() >= 7 + list.size()) std::copy(list.begin(), list.end(), r.begin() + 7);
        break;
    }
    case 0x0000:
        ReadImage(length);
        // Returns instead of breaking, so that the zeroed r is not delivered after ReadImage.
        return;
    case 0x00A0:
        if (r.size() >= 5) r[4] = 1;  // the lamp is ready
        break;
    case 0x0060:
        /* Shading measured over calibrationPixels pixels, one byte per
         * sample, six lines; three tables sent one by one. */
        if (r.size() >= 19) {
            Put16(&r[4], profile_.calibrationPixels);
            r[6] = 1;
            r[7] = 6;
            r[9] = 0x09;
            Put16(&r[13], 230);
            Put16(&r[15], 225);
            Put16(&r[17], 220);
        }
        break;
    case 0x0061:
    case 0x0062:
        // A ripple between 170 and 192; byte 5, for example, is 170 + 35 % 23 = 182.
        for (size_t i = 5; i < r.size(); ++i) r[i] = uint8_t(170 + (i * 7) % 23);
        break;
    case 0x00B2:
        if (r.size() >= 7) {
            // An override in duplexReply_ changes this answer, while the 0x009B lines go by the
            // profile's mode.
            r[4] = duplexReply_ ? duplexReply_->mode : profile_.duplexMode;
            Put16(&r[5], duplexReply_ ? duplexReply_->lines : profile_.demuxLines);
        }
        break;
    case 0x008B: {
        const Bytes q = QuantisationBlock();
        std::copy_n(q.begin(), std::min(r.size(), q.size()), r.begin());
        break;
    }
    default:
        break;
    }
    Deliver(std::move(r), true);
}

// Byte 2 of the block names the generation and must match the profile; a block too short to have
// one counts as 0. Generation 1 copies 128 bytes to nvm_ from byte 4, generation 2 copies 256 from
// byte 5, so nvm_ must hold at least 132 or 261 bytes.
void Scanner::WriteNvmRecord(const Bytes& block) {
    const uint8_t generation = block.size() > 2 ? block[2] : 0;
    if (generation != profile_.nvmGeneration) {
        Check(5, 0x26, 0x00);
        return;
    }
    if (generation == 1 && block.size() >= 134) std::copy(block.begin() + 6, block.begin() + 134, nvm_.begin() + 4);
    if (generation == 2 && block.size() >= 263) std::copy(block.begin() + 7, block.begin() + 263, nvm_.begin() + 5);
}

// Mirror of ReadTag: same address rule, with the value taken from byte 4 of the data. Missing
// bytes leave the rest of the field as it was.
void Scanner::WriteTag(uint32_t tag, const Bytes& data) {
    if (profile_.nvmGeneration == 1 && tag >= 11) {
        Check(5, 0x26, 0x00);
        return;
    }
    const TagField& f = kTagFields[tag - 1];
    const uint32_t at = f.offset >= 1000 ? f.offset - 1000 : f.offset + (profile_.nvmGeneration == 1 ? 4 : 5);
    for (uint32_t i = 0; i < f.width && 4 + i < data.size() && at + i < nvm_.size(); ++i) nvm_[at + i] = data[4 + i];
}

void Scanner::ExecuteSend(uint16_t code) {
    const Bytes& data = out_;
    // Keeps the last data sent under each code for Sent, even when the write below is refused.
    sent_[code] = data;
    if (code == 0x00A8) clock_ = data;
    else if (code == 0x0085) WriteNvmRecord(data);
    else if (code >= 0x0100 && code <= 0x0115) WriteTag(code - 0x0100u + 1, data);
    else if (code == 0x0060) {
        calibrationStarted_ = true;
        calibrationBusy_ = profile_.calibrationBusyReads;
    } else if (code == 0x020B) {
        imprinterNvm_ = data;
    }
}

// Hands out the reply in pieces of at most max bytes. A short-transfer limit ends it early: with
// 100 bytes queued, a limit of 40 and max 32, the calls return 32 and then 8 bytes, and the phase
// moves to status.
Bytes Scanner::ReadData(size_t max) {
    if (phase_ != Phase::DataIn) return {};
    size_t end = in_.size();
    if (inLimit_ && *inLimit_ < end) end = *inLimit_;
    const size_t n = std::min(max, end > inPos_ ? end - inPos_ : 0);
    Bytes chunk(in_.begin() + long(inPos_), in_.begin() + long(inPos_ + n));
    inPos_ += n;
    Current().dataIn.insert(Current().dataIn.end(), chunk.begin(), chunk.end());
    if (inPos_ >= end) phase_ = Phase::Status;
    return chunk;
}

// Collects data over as many calls as it takes and acts only once outWanted_ bytes are there.
// Bytes beyond that are not taken, which the returned count shows.
size_t Scanner::WriteData(const uint8_t* data, size_t size) {
    if (phase_ != Phase::DataOut) return 0;
    const size_t n = std::min(size, outWanted_ - out_.size());
    out_.insert(out_.end(), data, data + n);
    Current().dataOut.insert(Current().dataOut.end(), data, data + n);
    if (out_.size() < outWanted_) return n;
    // A check condition injected by Command is already in status_ and must outlast whatever the
    // steps below do to it.
    const uint8_t status = status_;
    if (block_[0] == kSetWindow) {
        window_.raw = out_;
        // The last field read ends at byte 44. A shorter window keeps the previous values and only
        // replaces raw.
        if (out_.size() >= 45) {
            window_.xres = uint16_t(Get16(&out_[23]));
            window_.yres = uint16_t(Get16(&out_[25]));
            window_.pixels = Get32(&out_[27]);
            window_.lines = Get32(&out_[31]);
            window_.bytesPerLine = Get32(&out_[35]);
            window_.imageType = Get32(&out_[39]);
            window_.method = uint16_t(Get16(&out_[43]));
        }
        ParseWindow();
    } else if (block_[0] == kSend) {
        ExecuteSend(uint16_t(Get16(&block_[3])));
    }
    phase_ = Phase::Status;
    if (status == kCheckCondition) status_ = status;
    return n;
}

// Answers once per command with the two control id bytes and the status, then goes idle.
Bytes Scanner::ReadStatus() {
    if (phase_ != Phase::Status) return {};
    Current().status = status_;
    phase_ = Phase::Idle;
    return {block_[1], block_[2], status_};
}

void Scanner::ClearHalt() {
    if (phase_ == Phase::Stalled) phase_ = Phase::Idle;
}

void Scanner::Reset() {
    // A reset cannot bring back an unplugged device, and it leaves sense data, NVM and window
    // untouched.
    if (phase_ != Phase::Gone) phase_ = Phase::Idle;
}

// True just once per absence: the first call after it is over returns the phase to idle, and later
// calls return false.
bool Scanner::PluggedIn() {
    if (phase_ != Phase::Gone || !away_.Over()) return false;
    phase_ = Phase::Idle;
    return true;
}

// If out is shorter than the command wants, or a fault blocks the exchange, no status arrives and
// r.status keeps its initial value.
Scanner::Result Scanner::Exchange(const Block& block, const Bytes& out) {
    Result r;
    Command(block.data(), block.size());
    if (phase_ == Phase::DataOut) WriteData(out.data(), out.size());
    while (phase_ == Phase::DataIn) {
        Bytes chunk = ReadData(1 << 20);
        // A short-transfer limit of 0 yields an empty chunk.
        if (chunk.empty()) break;
        r.data.insert(r.data.end(), chunk.begin(), chunk.end());
    }
    const Bytes status = ReadStatus();
    if (status.size() == 3) r.status = status[2];
    return r;
}

void Scanner::PushButton(const std::array<uint8_t, 8>& report) { buttons_.push_back(report); }

// Takes the oldest report from the same queue that read code 0x00A1 empties, so each report goes
// to one of the two.
std::optional<std::array<uint8_t, 8>> Scanner::TakeButton() {
    if (buttons_.empty()) return std::nullopt;
    std::array<uint8_t, 8> r = buttons_.front();
    buttons_.pop_front();
    return r;
}

// Null if nothing was sent under the code. A later send of the same code changes the data pointed
// to.
const Bytes* Scanner::Sent(uint16_t code) const {
    auto it = sent_.find(code);
    return it == sent_.end() ? nullptr : &it->second;
}

std::string Scanner::FormatLog() const {
    std::string s;
    for (const LogEntry& e : log_) {
        // One line per command: the whole block, then the byte counts with the first 32 bytes of
        // each direction.
        s += std::to_string(e.seq) + " " + Hex(Bytes(e.block.begin(), e.block.end()), kBlockSize);
        s += " in=" + std::to_string(e.dataIn.size()) + ":" + Hex(e.dataIn, 32);
        s += " out=" + std::to_string(e.dataOut.size()) + ":" + Hex(e.dataOut, 32);
        s += " status=" + std::to_string(e.status);
        if (!e.fault.empty()) s += " fault=" + e.fault;
        s += "\n";
    }
    return s;
}

}  // namespace vexo_emu::gen2
