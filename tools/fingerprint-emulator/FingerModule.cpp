/* The module's transport side: packages in, the output queue with its
 * faults, the log. The commands are in FingerCommands.cpp. */
#include "FingerModule.h"

#include <algorithm>
#include <fstream>

namespace vexo_finger_emu {
namespace {

constexpr size_t kDefaultNoise = 16;
constexpr uint32_t kOtherAddress = 0x0BADF00D;

}  // namespace

size_t PackageSize(int code) {
    static const size_t kSizes[] = {32, 64, 128, 256};
    return code >= 0 && code <= 3 ? kSizes[code] : 128;
}

FingerModule::FingerModule(ModuleOptions options)
    : options_(std::move(options)), plan_(options_.faults), rng_(options_.seed), sizeCode_(options_.packageSizeCode) {
    for (Bytes& page : notepad_) page.assign(kNotepadPageSize, 0);
}

void FingerModule::Line(const std::string& line) {
    log_.push_back(line);
    if (!options_.logPath.empty()) {
        std::ofstream f(options_.logPath, std::ios::app);
        f << line << "\n";
    }
}

void FingerModule::Note(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    Line(line);
}

std::vector<std::string> FingerModule::Log() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
}

std::vector<std::string> FingerModule::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void FingerModule::Receive(const uint8_t* data, size_t n) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (rawExpected_ > 0 || rawAwaitsCount_) {
        /* A raw data phase (USB, mass storage): the whole transfer is data. */
        if (rawAwaitsCount_) {
            rawAwaitsCount_ = false;
            rawExpected_ = n;
        }
        const size_t take = std::min(n, rawExpected_ - raw_.size());
        raw_.insert(raw_.end(), data, data + take);
        if (raw_.size() == rawExpected_) FinishRaw();
        return;
    }
    parser_.Add(data, n);
    for (const Package& p : parser_.Take()) Handle(p);
}

void FingerModule::Announce(size_t n) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (rawAwaitsCount_) {
        rawAwaitsCount_ = false;
        rawExpected_ = n;
        return;
    }
    if (out_.empty()) return;
    Out& head = out_.front();
    if (head.fitToRead) {
        head.bytes.resize(n, 0);
        head.fitToRead = false;
    } else if (head.package && head.whole && head.bytes.size() < n) {
        head.bytes.resize(n, 0);
    }
}

Bytes FingerModule::Take(size_t max, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    Bytes got;
    while (!out_.empty() && got.size() < max && out_.front().due <= now) {
        Out& head = out_.front();
        if (head.hangup) {
            hungUp_ = true;
            out_.clear();
            break;
        }
        const size_t n = std::min(max - got.size(), head.bytes.size());
        got.insert(got.end(), head.bytes.begin(), head.bytes.begin() + long(n));
        head.bytes.erase(head.bytes.begin(), head.bytes.begin() + long(n));
        if (head.bytes.empty()) out_.pop_front();
    }
    return got;
}

Clock::time_point FingerModule::NextDue() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return out_.empty() ? Clock::time_point::max() : out_.front().due;
}

bool FingerModule::HungUp() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return hungUp_;
}

bool FingerModule::ControlStalls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return !out_.empty() && out_.front().ctrlStall;
}

uint32_t FingerModule::RequestCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
}

std::vector<Fault> FingerModule::CswFaults(bool read, uint32_t index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Fault> out;
    for (const Fault& f : faults_)
        if (f.part == (read ? FaultPart::CswIn : FaultPart::CswOut) && f.dataIndex == index) out.push_back(f);
    return out;
}

void FingerModule::Handle(const Package& p) {
    Line("> " + Hex(p.wire));
    requests_.push_back(Hex(p.wire));
    if (p.address != options_.address) return;  // another module's
    if (p.id == kCommand && !p.sumOk) {
        StartRequest({});
        Ack(kBadPackage);
        return;
    }
    if (p.id == kCommand && !p.content.empty()) {
        StartRequest(p.content);
    } else if ((p.id == kData || p.id == kEndData) && download_ && p.sumOk) {
        downloaded_.insert(downloaded_.end(), p.content.begin(), p.content.end());
        if (p.id == kEndData) FinishDownload();
    }
}

void FingerModule::StartRequest(const Bytes& content) {
    /* A new command ends whatever the last one left unsent or unfinished. */
    out_.clear();
    lastDue_ = {};
    download_ = 0;
    downloaded_.clear();
    rawExpected_ = 0;
    rawAwaitsCount_ = false;
    raw_.clear();
    dataSent_ = 0;
    stopped_ = false;
    if (content.empty()) {
        faults_.clear();
        return;
    }
    const int number = content[0] > 0x30 ? content[0] - 0x30 : content[0];
    faults_ = plan_.Next(number);
    ++commands_;
    Execute(number, Bytes(content.begin() + 1, content.end()));
}

std::vector<Fault> FingerModule::FaultsOf(Part part, uint32_t index, bool last) const {
    std::vector<Fault> out;
    for (const Fault& f : faults_) {
        const bool hit = part == Part::Ack ? f.part == FaultPart::Ack
                                           : (f.part == FaultPart::Data && f.dataIndex == index) ||
                                                 (f.part == FaultPart::End && last);
        if (hit) out.push_back(f);
    }
    return out;
}

void FingerModule::Emit(uint8_t id, Bytes content, Part part, bool last) {
    if (stopped_) return;
    if (part == Part::Data) ++dataSent_;
    const std::vector<Fault> faults = FaultsOf(part, dataSent_, last);
    Out o;
    o.due = std::max(Clock::now(), lastDue_);
    uint32_t address = options_.address;
    size_t noise = 0;
    long cut = -1;
    bool cutting = false, badSum = false;
    for (const Fault& f : faults) {
        switch (f.kind) {
        case FaultKind::Code:
            if (part == Part::Ack && !content.empty()) content[0] = uint8_t(f.arg);
            break;
        case FaultKind::WrongAddress: address = kOtherAddress; break;
        case FaultKind::BadSum: badSum = true; break;
        case FaultKind::Noise: noise = f.arg < 0 ? kDefaultNoise : size_t(f.arg); break;
        case FaultKind::Cut:
            cutting = true;
            cut = f.arg;
            break;
        case FaultKind::Delay: o.due += std::chrono::milliseconds(f.arg); break;
        case FaultKind::CtrlStall: o.ctrlStall = true; break;
        case FaultKind::Silence: stopped_ = true; return;
        case FaultKind::Hangup:
            o.hangup = true;
            out_.push_back(o);
            stopped_ = true;
            return;
        default:
            break;
        }
    }
    Bytes wire = WirePackage(address, id, content);
    if (badSum) ++wire.back();
    for (size_t i = 0; i < noise; ++i) o.bytes.push_back(uint8_t(0x20 + i % 0x50));
    o.bytes.insert(o.bytes.end(), wire.begin(), wire.end());
    if (cutting) {
        o.bytes.resize(cut >= 0 ? std::min(size_t(cut), o.bytes.size()) : o.bytes.size() / 2);
        o.whole = false;
        stopped_ = true;
    }
    Line("< " + Hex(o.bytes));
    lastDue_ = o.due;
    out_.push_back(std::move(o));
}

void FingerModule::EmitRaw(Bytes data, bool fitToRead) {
    if (stopped_) return;
    ++dataSent_;
    Out o;
    o.package = false;
    o.fitToRead = fitToRead;
    o.due = std::max(Clock::now(), lastDue_);
    o.bytes = std::move(data);
    for (const Fault& f : FaultsOf(Part::Data, dataSent_, true)) {
        if (f.kind == FaultKind::Cut) {
            o.bytes.resize(f.arg >= 0 ? std::min(size_t(f.arg), o.bytes.size()) : o.bytes.size() / 2);
            o.fitToRead = false;
            stopped_ = true;
        } else if (f.kind == FaultKind::Delay) {
            o.due += std::chrono::milliseconds(f.arg);
        } else if (f.kind == FaultKind::Silence) {
            stopped_ = true;
            return;
        }
    }
    Line("raw< " + std::to_string(o.bytes.size()));
    lastDue_ = o.due;
    out_.push_back(std::move(o));
}

void FingerModule::Ack(uint8_t code, const Bytes& data) {
    Bytes content = {code};
    content.insert(content.end(), data.begin(), data.end());
    Emit(kAck, std::move(content), Part::Ack, false);
}

void FingerModule::Upload(const Bytes& data, bool fitToRead) {
    if (options_.channel != Channel::Serial) {
        EmitRaw(data, fitToRead);
        return;
    }
    Ack(kOk);
    const size_t size = PackageSize(sizeCode_);
    for (size_t at = 0; at < data.size() || at == 0; at += size) {
        const bool last = at + size >= data.size();
        Emit(last ? kEndData : kData,
             Bytes(data.begin() + long(at), data.begin() + long(std::min(data.size(), at + size))), Part::Data, last);
        if (last) break;
    }
}

void FingerModule::ExpectDownload(int number, int buffer, size_t rawBytes) {
    download_ = number;
    downloadBuffer_ = buffer;
    downloaded_.clear();
    if (options_.channel == Channel::Serial) {
        Ack(kOk);
    } else if (rawBytes) {
        rawExpected_ = rawBytes;
    } else {
        rawAwaitsCount_ = true;
    }
}

void FingerModule::FinishRaw() {
    Line("raw> " + std::to_string(raw_.size()));
    Bytes data;
    data.swap(raw_);
    rawExpected_ = 0;
    if (download_ == 26) {
        /* The image phase of a code download; the code then follows in packages. */
        codeImage_ = std::move(data);
        Ack(options_.burnAck);
        return;
    }
    downloaded_ = std::move(data);
    FinishDownload();
}

}  // namespace vexo_finger_emu
