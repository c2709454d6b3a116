#include "Faults.h"

#include <algorithm>
#include <stdexcept>

#include "FaultText.h"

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

std::vector<uint8_t> HexBytes(const std::string& hex, const std::string& whole) {
    if (hex.empty() || hex.size() % 2) throw std::invalid_argument("bad command bytes in fault '" + whole + "'");
    std::vector<uint8_t> b;
    for (size_t i = 0; i < hex.size(); i += 2) b.push_back(uint8_t(vexo_pty::FaultNumber(hex.substr(i, 2), 16, whole)));
    return b;
}

}  // namespace

Fault ParseFault(const std::string& text) {
    const vexo_pty::FaultText t = vexo_pty::SplitFault(text, false);
    Fault f;
    const KindName* found = nullptr;
    for (const KindName& k : kKinds)
        if (t.kind == k.name) found = &k;
    if (!found) throw std::invalid_argument("unknown fault kind '" + t.kind + "'");
    f.kind = found->kind;
    if (!t.arg.empty()) {
        if (!found->takesArg) throw std::invalid_argument("fault '" + t.kind + "' takes no argument");
        f.arg = vexo_pty::FaultNumber(t.arg, f.kind == FaultKind::Status ? 16 : 10, text);
    } else if (f.kind == FaultKind::Status) {
        throw std::invalid_argument("fault 'status' needs a hex status");
    }
    static_cast<vexo_pty::FaultTrigger&>(f) = vexo_pty::ParseTrigger(t.trigger, text, "requests");
    if (t.trigger.rfind("cmd=", 0) == 0) f.prefix = HexBytes(f.commandText, text);
    return f;
}

std::vector<Fault> FaultPlan::Next(const std::vector<uint8_t>& command) {
    ++requests_;
    std::vector<Fault> active;
    for (size_t i = 0; i < faults_.size(); ++i) {
        const Fault& f = faults_[i];
        const bool matches = !f.prefix.empty() && command.size() >= f.prefix.size() &&
                             std::equal(f.prefix.begin(), f.prefix.end(), command.begin());
        if (vexo_pty::TriggerHits(f, requests_, matches, &seen_[i])) active.push_back(f);
    }
    return active;
}

}  // namespace vexo_card_emu
