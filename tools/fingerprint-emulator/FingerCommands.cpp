/* The module's commands: capture, features, matching, the template
 * library, registers, notepad, random numbers and the bulk transfers. */
#include <algorithm>

#include "FingerModule.h"
#include "RidgeImage.h"

namespace vexo_finger_emu {
namespace {

constexpr uint16_t kSystemId = 0x0009;
constexpr size_t kIndexPageTemplates = 256;
const char kInfoText[] = "VEXO-FP1 fingerprint module emulator, firmware 1.0";

Bytes Word(int v) { return {uint8_t(v >> 8), uint8_t(v)}; }

int WordAt(const Bytes& b, size_t at) { return at + 1 < b.size() ? b[at] << 8 | b[at + 1] : 0; }

uint32_t Fnv1a(const Bytes& b) {
    uint32_t h = 2166136261u;
    for (uint8_t v : b) h = (h ^ v) * 16777619u;
    return h;
}

}  // namespace

Bytes FingerModule::MakeFeature(const Bytes& image) const {
    /* "VXFT", the image's identity, then bytes drawn from it. */
    const uint32_t id = Fnv1a(image);
    Bytes f = {'V', 'X', 'F', 'T', uint8_t(id >> 24), uint8_t(id >> 16), uint8_t(id >> 8), uint8_t(id)};
    uint32_t x = id;
    while (f.size() < options_.templateSize) {
        x = x * 1103515245u + 12345u;
        f.push_back(uint8_t(x >> 16));
    }
    f.resize(options_.templateSize);
    return f;
}

uint32_t FingerModule::Identity(const Bytes& feature) const {
    if (feature.size() >= 8 && std::equal(feature.begin(), feature.begin() + 4, "VXFT"))
        return uint32_t(feature[4]) << 24 | uint32_t(feature[5]) << 16 | uint32_t(feature[6]) << 8 | feature[7];
    return Fnv1a(feature);
}

int FingerModule::Find(const Bytes& feature, int start, int count) const {
    if (feature.empty()) return -1;
    const uint32_t id = Identity(feature);
    for (const auto& [page, stored] : library_)
        if (page >= start && page < start + count && Identity(stored) == id) return page;
    return -1;
}

int FingerModule::NextFinger() {
    if (options_.fingers.empty()) return kNoFinger;
    const int f = options_.fingers[std::min(fingerAt_, options_.fingers.size() - 1)];
    ++fingerAt_;
    return f;
}

uint8_t FingerModule::Capture() {
    const int finger = NextFinger();
    if (finger == kNoFinger) return kNoFingerOnSensor;
    image_ = RidgeImage(uint32_t(finger));
    return kOk;
}

void FingerModule::Execute(int number, const Bytes& p) {
    const int b = p.empty() ? 0 : p[0];
    switch (number) {
    case 1:  // GetImage
        Ack(Capture());
        break;
    case 2:  // GenChar
        if (!ValidBuffer(b)) return Ack(kOutOfRange);
        if (image_.empty()) return Ack(kNoImage);
        buffers_[b] = MakeFeature(image_);
        Ack(kOk);
        break;
    case 3: {  // Match
        const bool same = !buffers_[1].empty() && !buffers_[2].empty() && Identity(buffers_[1]) == Identity(buffers_[2]);
        Ack(same ? kOk : kNoMatch, Word(same ? options_.matchScore : 0));
        break;
    }
    case 4:    // Search
    case 27: {  // HighSpeedSearch
        const int start = WordAt(p, 1), count = WordAt(p, 3);
        const int page = ValidBuffer(b) ? Find(buffers_[b], start, count) : -1;
        Bytes data = Word(std::max(page, 0));
        const Bytes score = Word(page >= 0 ? options_.searchScore : 0);
        data.insert(data.end(), score.begin(), score.end());
        Ack(page >= 0 ? kOk : kNotFound, data);
        break;
    }
    case 5: {  // RegModule
        const bool same = !buffers_[1].empty() && Identity(buffers_[1]) == Identity(buffers_[2]);
        if (same) buffers_[2] = buffers_[1];
        Ack(same ? kOk : kCombineFailed);
        break;
    }
    case 6: {  // StoreChar
        const int page = WordAt(p, 1);
        if (!ValidBuffer(b) || page >= options_.capacity) return Ack(kOutOfRange);
        if (buffers_[b].empty()) library_.erase(page);
        else library_[page] = buffers_[b];
        Ack(kOk);
        break;
    }
    case 7: {  // LoadChar
        const int page = WordAt(p, 1);
        if (!ValidBuffer(b) || page >= options_.capacity) return Ack(kOutOfRange);
        const auto it = library_.find(page);
        if (it == library_.end()) return Ack(kEmptyPage);
        buffers_[b] = it->second;
        Ack(kOk);
        break;
    }
    case 8:  // UpChar
        if (options_.channel == Channel::Serial && (!ValidBuffer(b) || buffers_[b].empty())) return Ack(kUploadFailed);
        Upload(ValidBuffer(b) && !buffers_[b].empty() ? buffers_[b] : Bytes(options_.templateSize, 0), true);
        break;
    case 9:  // DownChar
        ExpectDownload(9, b, 0);
        break;
    case 10:  // UpImage
        if (options_.channel == Channel::Serial) {
            if (image_.empty()) return Ack(kImageUploadFailed);
            Upload(PackImage(image_));
        } else {
            Upload(image_.empty() ? Bytes(kImageBytes, 0xFF) : image_);
        }
        break;
    case 11:  // DownImage
        ExpectDownload(11, 0, kImageBytes);
        break;
    case 12: {  // DelChar
        const int page = WordAt(p, 0), count = WordAt(p, 2);
        if (page + count > options_.capacity) return Ack(kDeleteFailed);
        for (int i = page; i < page + count; ++i) library_.erase(i);
        Ack(kOk);
        break;
    }
    case 13:  // Empty
        library_.clear();
        Ack(kOk);
        break;
    case 14: {  // WriteReg
        const int value = p.size() > 1 ? p[1] : -1;
        if (b == 4 && value >= 1 && value <= 12) baud_ = value;
        else if (b == 5 && value >= 1 && value <= 5) level_ = value;
        else if (b == 6 && value >= 0 && value <= 3) sizeCode_ = value;
        else return Ack(b >= 4 && b <= 6 ? kBadRegisterValue : kBadRegister);
        Ack(kOk);
        break;
    }
    case 15: {  // ReadParTable
        Bytes t = {0, 0};
        for (int v : {int(kSystemId), options_.capacity, level_}) {
            const Bytes w = Word(v);
            t.insert(t.end(), w.begin(), w.end());
        }
        const uint32_t a = options_.address;
        t.insert(t.end(), {uint8_t(a >> 24), uint8_t(a >> 16), uint8_t(a >> 8), uint8_t(a)});
        for (int v : {sizeCode_, baud_}) {
            const Bytes w = Word(v);
            t.insert(t.end(), w.begin(), w.end());
        }
        Ack(kOk, t);
        break;
    }
    case 16: {  // Enroll
        const uint8_t captured = Capture();
        if (captured != kOk) return Ack(captured, Word(0));
        int page = 0;
        while (page < options_.capacity && library_.count(page)) ++page;
        if (page == options_.capacity) return Ack(kLibraryFull, Word(0));
        library_[page] = MakeFeature(image_);
        Ack(kOk, Word(page));
        break;
    }
    case 17: {  // Identify
        const uint8_t captured = Capture();
        if (captured != kOk) return Ack(captured, Word(0));
        const int page = Find(MakeFeature(image_), 0, options_.capacity);
        Bytes data = Word(std::max(page, 0));
        const Bytes score = Word(page >= 0 ? options_.searchScore : 0);
        data.insert(data.end(), score.begin(), score.end());
        Ack(page >= 0 ? kOk : kNotFound, data);
        break;
    }
    case 18:  // SetPwd
        password_.assign(p.begin(), p.begin() + long(std::min<size_t>(4, p.size())));
        Ack(kOk);
        break;
    case 19:  // VfyPwd
        Ack(Bytes(p.begin(), p.begin() + long(std::min<size_t>(4, p.size()))) == password_ ? kOk : kWrongPassword);
        break;
    case 20: {  // GetRandomData
        const uint32_t r = rng_();
        Ack(kOk, {uint8_t(r >> 24), uint8_t(r >> 16), uint8_t(r >> 8), uint8_t(r)});
        break;
    }
    case 21:  // SetChipAddr: answered from the old address, then the new one holds
        Ack(kOk);
        if (p.size() >= 4) options_.address = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        break;
    case 22:  // ReadInfPage
        Upload(InfoPage());
        break;
    case 24:  // WriteInfo
        if (size_t(b) >= kNotepadPages || p.size() < 1 + kNotepadPageSize) return Ack(kBadNotepadPage);
        notepad_[b].assign(p.begin() + 1, p.begin() + 1 + long(kNotepadPageSize));
        Ack(kOk);
        break;
    case 25:  // ReadInfo
        if (size_t(b) >= kNotepadPages) return Ack(kBadNotepadPage);
        Ack(kOk, notepad_[b]);
        break;
    case 26:  // BurnCode
        code_.clear();
        codeImage_.clear();
        if (options_.channel == Channel::Serial) {
            download_ = 26;
            Ack(options_.burnAck);
        } else {
            ExpectDownload(26, 0, kImageBytes);
        }
        break;
    case 29:  // TemplateNum
        Ack(kOk, Word(int(library_.size())));
        break;
    case 30:  // DoUserDefine
        Ack(kOk);
        break;
    case 31: {  // ReadIndexTable
        if (size_t(b) * kIndexPageTemplates >= size_t(options_.capacity)) return Ack(kOutOfRange);
        Bytes bits(32, 0);
        for (const auto& entry : library_) {
            const size_t i = size_t(entry.first) - size_t(b) * kIndexPageTemplates;
            if (entry.first >= int(size_t(b) * kIndexPageTemplates) && i < kIndexPageTemplates)
                bits[i / 8] |= uint8_t(1u << (i % 8));
        }
        Ack(kOk, bits);
        break;
    }
    default:
        Ack(kBadPackage);
        break;
    }
}

void FingerModule::FinishDownload() {
    switch (download_) {
    case 9:
        if (ValidBuffer(downloadBuffer_)) buffers_[downloadBuffer_] = downloaded_;
        break;
    case 11:
        image_ = options_.channel == Channel::Serial ? UnpackImage(downloaded_) : downloaded_;
        break;
    case 26:
        code_ = downloaded_;
        break;
    default:
        break;
    }
    download_ = 0;
    downloaded_.clear();
}

Bytes FingerModule::InfoPage() const {
    Bytes page(kInfoPageSize);
    for (size_t i = 0; i < page.size(); ++i) page[i] = uint8_t(i * 7 + 1);
    std::copy(kInfoText, kInfoText + sizeof kInfoText, page.begin());
    return page;
}

void FingerModule::SetFingers(const std::vector<int>& fingers) {
    std::lock_guard<std::mutex> lock(mutex_);
    options_.fingers = fingers;
    fingerAt_ = 0;
}

void FingerModule::SetSearchScore(int score) {
    std::lock_guard<std::mutex> lock(mutex_);
    options_.searchScore = score;
}

Bytes FingerModule::Image() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return image_;
}

Bytes FingerModule::Buffer(int id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ValidBuffer(id) ? buffers_[id] : Bytes{};
}

Bytes FingerModule::Page(int page) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = library_.find(page);
    return it == library_.end() ? Bytes{} : it->second;
}

void FingerModule::StorePage(int page, const Bytes& feature) {
    std::lock_guard<std::mutex> lock(mutex_);
    library_[page] = feature;
}

size_t FingerModule::TemplateCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return library_.size();
}

Bytes FingerModule::Notepad(int page) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return page >= 0 && size_t(page) < kNotepadPages ? notepad_[page] : Bytes{};
}

Bytes FingerModule::Code() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return code_;
}

Bytes FingerModule::CodeImage() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return codeImage_;
}

uint32_t FingerModule::address() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return options_.address;
}

int FingerModule::Register(int reg) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return reg == 4 ? baud_ : reg == 5 ? level_ : reg == 6 ? sizeCode_ : -1;
}

Bytes FingerModule::Password() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return password_;
}

}  // namespace vexo_finger_emu
