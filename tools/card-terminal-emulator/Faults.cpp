/*
 * Turns the text form of a fault into a Fault and picks the faults that apply to a request.
 * ParseFault() looks the kind up in kKinds, and the shared trigger code handles the rest; a cmd=
 * trigger also fills prefix, which FaultPlan::Next() compares with the start of each command.
 */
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
    // Empty text is refused too, since Next() takes an empty prefix to mean that the fault has no
    // command trigger.
    if (hex.empty() || hex.size() % 2) throw std::invalid_argument("bad command bytes in fault '" + whole + "'");
    std::vector<uint8_t> b;
    for (size_t i = 0; i < hex.size(); i += 2) b.push_back(uint8_t(vexo_pty::FaultNumber(hex.substr(i, 2), 16, whole)));
    return b;
}

}  // namespace

Fault ParseFault(const std::string& text) {
    const vexo_pty::FaultText t = vexo_pty::SplitFault(text, false);
    const KindName& k = vexo_pty::FaultKindRow(kKinds, t.kind);
    Fault f;
    f.kind = k.kind;
    f.arg = vexo_pty::FaultArgument(t, k.takesArg, f.kind == FaultKind::Status ? 16 : 10, text);
    // A negative argument means that none was given, and a status has no default.
    if (f.arg < 0 && f.kind == FaultKind::Status) throw std::invalid_argument("fault 'status' needs a hex status");
    // Assigns the base part alone, so kind and arg set above survive.
    static_cast<vexo_pty::FaultTrigger&>(f) = vexo_pty::ParseTrigger(t.trigger, text, "requests");
    if (t.trigger.rfind("cmd=", 0) == 0) f.prefix = HexBytes(f.commandText, text);
    return f;
}

std::vector<Fault> FaultPlan::Next(const std::vector<uint8_t>& command) {
    return NextWhere([&command](const Fault& f) {
        // The size test must precede std::equal, which would read past a command shorter than the
        // prefix.
        return !f.prefix.empty() && command.size() >= f.prefix.size() &&
               std::equal(f.prefix.begin(), f.prefix.end(), command.begin());
    });
}

}  // namespace vexo_card_emu
