#include "Faults.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace vexo_card_emu {
namespace {

struct KindName {
    const char* name;
    FaultKind kind;
    bool takesArg;
};

constexpr KindName kKinds[] = {
    {"noise", FaultKind::Noise, true},          {"split", FaultKind::Split, true},
    {"short", FaultKind::Short, true},          {"bad-crc", FaultKind::BadCrc, false},
    {"bad-xor", FaultKind::BadXor, false},      {"bad-echo", FaultKind::BadEcho, false},
    {"bad-start", FaultKind::BadStart, false},  {"silence", FaultKind::Silence, false},
    {"trailing", FaultKind::Trailing, true},    {"long-length", FaultKind::LongLength, true},
    {"huge-length", FaultKind::HugeLength, true}, {"endless-noise", FaultKind::EndlessNoise, false},
    {"status", FaultKind::Status, true},        {"hangup", FaultKind::Hangup, false},
};

long Number(const std::string& text, int base, const std::string& whole) {
    char* end = nullptr;
    const long v = text.empty() ? -1 : std::strtol(text.c_str(), &end, base);
    if (text.empty() || *end || v < 0) throw std::invalid_argument("bad number in fault '" + whole + "'");
    return v;
}

std::vector<uint8_t> HexBytes(const std::string& hex, const std::string& whole) {
    if (hex.empty() || hex.size() % 2) throw std::invalid_argument("bad command bytes in fault '" + whole + "'");
    std::vector<uint8_t> b;
    for (size_t i = 0; i < hex.size(); i += 2) b.push_back(uint8_t(Number(hex.substr(i, 2), 16, whole)));
    return b;
}

}  // namespace

Fault ParseFault(const std::string& text) {
    const size_t at = text.find('@');
    if (at == std::string::npos) throw std::invalid_argument("fault '" + text + "' has no @TRIGGER");
    std::string kind = text.substr(0, at), arg;
    const std::string trigger = text.substr(at + 1);
    const size_t colon = kind.find(':');
    if (colon != std::string::npos) {
        arg = kind.substr(colon + 1);
        kind = kind.substr(0, colon);
    }
    Fault f;
    const KindName* found = nullptr;
    for (const KindName& k : kKinds)
        if (kind == k.name) found = &k;
    if (!found) throw std::invalid_argument("unknown fault kind '" + kind + "'");
    f.kind = found->kind;
    if (!arg.empty()) {
        if (!found->takesArg) throw std::invalid_argument("fault '" + kind + "' takes no argument");
        f.arg = Number(arg, f.kind == FaultKind::Status ? 16 : 10, text);
    } else if (f.kind == FaultKind::Status) {
        throw std::invalid_argument("fault 'status' needs a hex status");
    }
    if (trigger == "all") {
        f.all = true;
    } else if (trigger.rfind("cmd=", 0) == 0) {
        std::string hex = trigger.substr(4);
        const size_t hash = hex.find('#');
        if (hash != std::string::npos) {
            f.occurrence = uint32_t(Number(hex.substr(hash + 1), 10, text));
            if (f.occurrence == 0) throw std::invalid_argument("occurrences count from 1 in '" + text + "'");
            hex = hex.substr(0, hash);
        }
        f.prefix = HexBytes(hex, text);
    } else {
        f.nth = uint32_t(Number(trigger, 10, text));
        if (f.nth == 0) throw std::invalid_argument("requests count from 1 in '" + text + "'");
    }
    return f;
}

std::vector<Fault> FaultPlan::Next(const std::vector<uint8_t>& command) {
    ++requests_;
    std::vector<Fault> active;
    for (size_t i = 0; i < faults_.size(); ++i) {
        const Fault& f = faults_[i];
        bool hit = f.all || (f.nth != 0 && f.nth == requests_);
        if (!f.prefix.empty() && command.size() >= f.prefix.size() &&
            std::equal(f.prefix.begin(), f.prefix.end(), command.begin())) {
            ++seen_[i];
            hit = f.occurrence == 0 || f.occurrence == seen_[i];
        }
        if (hit) active.push_back(f);
    }
    return active;
}

}  // namespace vexo_card_emu
