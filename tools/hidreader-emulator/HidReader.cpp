#include "HidReader.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "Wire.h"

namespace vexo_hidreader_emu {

using vexo_card_emu::HexText;
using vexo_card_emu::Xor;

namespace {

struct KindName {
    const char* name;
    HidFaultKind kind;
    bool hexArg;
};
constexpr KindName kKinds[] = {
    {"empty", HidFaultKind::Empty, false},       {"short-report", HidFaultKind::ShortReport, false},
    {"head", HidFaultKind::Head, false},         {"bad-sum", HidFaultKind::BadSum, false},
    {"beep-answer", HidFaultKind::BeepAnswer, false}, {"length", HidFaultKind::Length, false},
    {"echo", HidFaultKind::Echo, true},          {"status", HidFaultKind::Status, true},
    {"silence", HidFaultKind::Silence, false},   {"set-report", HidFaultKind::SetReport, false},
    {"hangup", HidFaultKind::Hangup, false},
};

constexpr uint8_t kTypeBHead[5] = {0xAA, 0xAA, 0xAA, 0x96, 0x69};
constexpr size_t kShortReport = 10;
constexpr int kEmptyReports = 4;

long Number(const std::string& text, int base, const std::string& whole) {
    char* end = nullptr;
    const long v = text.empty() ? -1 : std::strtol(text.c_str(), &end, base);
    if (text.empty() || *end || v < 0) throw std::invalid_argument("bad number in fault '" + whole + "'");
    return v;
}

bool IsTypeB(const Bytes& p) { return p.size() >= 7 && std::equal(kTypeBHead, kTypeBHead + 5, p.begin()); }
bool IsBeep(const Bytes& p) { return IsTypeB(p) && p[5] == 0xC0 && p[6] == 0xFF; }

Bytes TypeAReply(uint8_t status, const Bytes& data) {
    Bytes r = {0x55, 0xAA, uint8_t(3 + data.size()), status, 0xFF};
    r.insert(r.end(), data.begin(), data.end());
    r.push_back(Xor(r.data(), r.size()));
    return r;
}

Bytes Ack() { return TypeAReply(kAck, {0x00}); }
Bytes Nak() { return TypeAReply(kNak, {0x00}); }

Bytes BeepAnswer(uint8_t flags) {
    Bytes r(kTypeBHead, kTypeBHead + 5);
    r.insert(r.end(), {0xC0, 0xFF, flags});
    r.push_back(Xor(r.data(), r.size()));
    return r;
}

/* The packet rebuilt with length n, its content cut or zero-padded, its
 * checksum right. */
Bytes WithLength(const Bytes& reply, size_t n) {
    if (IsTypeB(reply)) {
        Bytes content(reply.begin() + 7, reply.end() - 1);
        content.resize(n >= 1 ? n - 1 : 0, 0);
        Bytes r(kTypeBHead, kTypeBHead + 5);
        r.push_back(uint8_t(n >> 8));
        r.push_back(uint8_t(n));
        r.insert(r.end(), content.begin(), content.end());
        r.push_back(Xor(&r[5], r.size() - 5));
        return r;
    }
    Bytes content(reply.begin() + 3, reply.end() - 1);
    content.resize(n >= 1 ? n - 1 : 0, 0);
    Bytes r = {0x55, 0xAA, uint8_t(n)};
    r.insert(r.end(), content.begin(), content.end());
    r.push_back(Xor(r.data(), r.size()));
    return r;
}

/* Sets byte at and keeps the checksum right. */
void SetByte(Bytes& reply, size_t at, uint8_t value) {
    if (reply.size() <= at) return;
    reply[at] = value;
    const size_t from = IsTypeB(reply) ? 5 : 0;
    reply.back() = 0;
    reply.back() = Xor(&reply[from], reply.size() - 1 - from);
}

}  // namespace

Bytes M1CardId() { return {0x5A, 0x3C, 0x96, 0x0F}; }

std::array<uint8_t, 16> M1Block(int block) {
    std::array<uint8_t, 16> b;
    b.fill(uint8_t(block));
    if (block % 4 == 3) {
        const uint8_t trailer[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x07,
                                     0x80, 0x69, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        std::copy(trailer, trailer + 16, b.begin());
    }
    return b;
}

Bytes M1Key() { return Bytes(6, 0xFF); }

HidFault ParseHidFault(const std::string& text) {
    const size_t at = text.find('@');
    if (at == std::string::npos) throw std::invalid_argument("fault '" + text + "' has no @TRIGGER");
    std::string kind = text.substr(0, at), arg;
    const std::string trigger = text.substr(at + 1);
    if (const size_t colon = kind.find(':'); colon != std::string::npos) {
        arg = kind.substr(colon + 1);
        kind = kind.substr(0, colon);
    }
    const KindName* found = nullptr;
    for (const KindName& k : kKinds)
        if (kind == k.name) found = &k;
    if (!found) throw std::invalid_argument("unknown fault kind '" + kind + "'");
    HidFault f;
    f.kind = found->kind;
    if (!arg.empty()) f.arg = Number(arg, found->hexArg ? 16 : 10, text);
    if (trigger == "all") {
        f.all = true;
    } else if (trigger.rfind("cmd=", 0) == 0) {
        std::string hex = trigger.substr(4);
        if (const size_t hash = hex.find('#'); hash != std::string::npos) {
            f.occurrence = uint32_t(Number(hex.substr(hash + 1), 10, text));
            hex = hex.substr(0, hash);
        }
        if (hex.empty() || hex.size() % 2) throw std::invalid_argument("bad command bytes in '" + text + "'");
        for (size_t i = 0; i < hex.size(); i += 2) f.prefix.push_back(uint8_t(Number(hex.substr(i, 2), 16, text)));
    } else {
        f.nth = uint32_t(Number(trigger, 10, text));
    }
    return f;
}

HidReader::HidReader(HidReaderOptions options)
    : options_(std::move(options)), card_(options_.card), seen_(options_.faults.size()) {
    for (int b = 0; b < 64; ++b) blocks_[b] = M1Block(b);
}

void HidReader::AddFault(const HidFault& fault) {
    std::lock_guard<std::mutex> lock(mutex_);
    options_.faults.push_back(fault);
    seen_.push_back(0);
}

std::vector<HidFault> HidReader::Next(const Bytes& command) {
    ++packets_;
    std::vector<HidFault> active;
    for (size_t i = 0; i < options_.faults.size(); ++i) {
        const HidFault& f = options_.faults[i];
        bool hit = f.all || (f.nth != 0 && f.nth == packets_);
        if (!f.prefix.empty() && command.size() >= f.prefix.size() &&
            std::equal(f.prefix.begin(), f.prefix.end(), command.begin())) {
            ++seen_[i];
            hit = f.occurrence == 0 || f.occurrence == seen_[i];
        }
        if (hit) active.push_back(f);
    }
    return active;
}

Bytes HidReader::TypeA(const Bytes& p) {
    const uint8_t command = p[3];
    const Bytes parameters(p.begin() + 5, p.end() - 1);
    auto keyOk = [&](size_t at) {
        return parameters.size() >= at + 6 && Bytes(parameters.begin() + long(at), parameters.begin() + long(at + 6)) == M1Key();
    };
    switch (command) {
    case 0x30: return TypeAReply(0x90, {options_.readerType, 0x01, 0x07});
    case 0x01: return TypeAReply(kAck, {0x01});
    case 0x02: return TypeAReply(0x02, M1CardId());
    case 0x16: {
        /* key type, block, a third byte; the key; the card id */
        const bool id = parameters.size() >= 13 && Bytes(parameters.begin() + 9, parameters.begin() + 13) == M1CardId();
        if (parameters.size() < 13 || parameters[1] >= 64 || !keyOk(3) || !id) return Nak();
        authenticated_ = parameters[1] / 4;
        return Ack();
    }
    case 0x17: {
        if (parameters.size() < 2 || parameters[0] >= 64 || parameters[0] / 4 != authenticated_) return Nak();
        const auto& b = blocks_[parameters[0]];
        return TypeAReply(0x17, Bytes(b.begin(), b.end()));
    }
    case 0x18: {
        if (parameters.size() < 18 || parameters[0] >= 64 || parameters[0] / 4 != authenticated_) return Nak();
        std::copy(parameters.begin() + 2, parameters.begin() + 18, blocks_[parameters[0]].begin());
        return Ack();
    }
    case 0x03: {
        if (parameters.size() < 9 || parameters[1] >= 64 || !keyOk(3)) return Nak();
        const auto& b = blocks_[parameters[1]];
        return TypeAReply(0x03, Bytes(b.begin(), b.end()));
    }
    case 0x04: {
        if (parameters.size() < 25 || parameters[1] >= 64 || !keyOk(3)) return Nak();
        std::copy(parameters.begin() + 9, parameters.begin() + 25, blocks_[parameters[1]].begin());
        return TypeAReply(0x04, {0x00});
    }
    default: return Nak();
    }
}

Bytes HidReader::Answer(const Bytes& packet, const std::vector<HidFault>& faults) {
    Bytes reply = IsBeep(packet) ? BeepAnswer(packet[7]) : IsTypeB(packet) ? card_.Answer(packet) : TypeA(packet);
    if (IsBeep(packet)) signals_.push_back(packet[7]);
    for (const HidFault& f : faults) {
        switch (f.kind) {
        case HidFaultKind::Length: reply = WithLength(reply, size_t(std::max(0L, f.arg))); break;
        case HidFaultKind::Status: SetByte(reply, 9, uint8_t(f.arg)); break;
        case HidFaultKind::Echo: SetByte(reply, 3, uint8_t(f.arg)); break;
        case HidFaultKind::BeepAnswer: reply = BeepAnswer(0); break;
        default: break;
        }
    }
    for (const HidFault& f : faults) {
        if (f.kind == HidFaultKind::BadSum) reply.back() ^= 0x5A;
        if (f.kind == HidFaultKind::Head) reply[0] ^= 0xFF;
    }
    return reply;
}

bool HidReader::Output(const uint8_t* report, size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Bytes whole(report, report + size);
    Bytes packet, command;
    if (IsBeep(whole)) {
        packet.assign(whole.begin(), whole.begin() + 9);
        command = {0xC0, 0xFF};
    } else if (IsTypeB(whole)) {
        packet.assign(whole.begin(), whole.begin() + long(std::min(size, size_t(7 + (whole[5] << 8 | whole[6])))));
        command = {whole[7], whole[8]};
    } else if (size >= 3 && whole[0] == 0x55 && whole[1] == 0xAA) {
        packet.assign(whole.begin(), whole.begin() + long(std::min(size, size_t(3 + whole[2]))));
        command = {0x55, whole[3]};
    } else {
        return true;  // not a packet: no answer
    }
    const std::vector<HidFault> faults = Next(command);
    auto has = [&](HidFaultKind k) {
        return std::any_of(faults.begin(), faults.end(), [k](const HidFault& f) { return f.kind == k; });
    };
    if (has(HidFaultKind::SetReport)) return false;
    requests_.push_back(HexText(packet));
    if (has(HidFaultKind::Hangup)) {
        gone_ = true;
        return true;
    }
    if (has(HidFaultKind::Silence)) return true;
    const Bytes reply = Answer(packet, faults);
    for (const HidFault& f : faults)
        if (f.kind == HidFaultKind::Empty)
            for (long i = 0; i < (f.arg >= 0 ? f.arg : kEmptyReports); ++i) reports_.push_back(Bytes(kReport, 0));
    for (size_t at = 0; at < reply.size(); at += kReport) {
        Bytes r(kReport, 0);
        std::copy(reply.begin() + long(at), reply.begin() + long(std::min(reply.size(), at + kReport)), r.begin());
        if (at == kReport && has(HidFaultKind::ShortReport)) r.resize(kShortReport);
        reports_.push_back(std::move(r));
    }
    return true;
}

Bytes HidReader::Input() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (gone_) return {};
    if (reports_.empty()) return Bytes(kReport, 0);
    Bytes r = std::move(reports_.front());
    reports_.pop_front();
    return r;
}

bool HidReader::Gone() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return gone_;
}

std::vector<std::string> HidReader::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

std::vector<uint8_t> HidReader::Signals() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return signals_;
}

std::array<uint8_t, 16> HidReader::Block(int block) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return blocks_.at(size_t(block));
}

}  // namespace vexo_hidreader_emu
