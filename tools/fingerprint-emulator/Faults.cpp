#include "Faults.h"

#include <stdexcept>

#include "FaultText.h"

namespace vexo_finger_emu {
namespace {

struct KindName {
    const char* name;
    FaultKind kind;
    bool takesArg;
    bool needsArg;
};

constexpr KindName kKinds[] = {
    {"bad-sum", FaultKind::BadSum, false, false},       {"cut", FaultKind::Cut, true, false},
    {"silence", FaultKind::Silence, false, false},      {"noise", FaultKind::Noise, true, false},
    {"wrong-address", FaultKind::WrongAddress, false, false}, {"code", FaultKind::Code, true, true},
    {"delay", FaultKind::Delay, true, true},            {"ctrl-stall", FaultKind::CtrlStall, false, false},
    {"csw-tag", FaultKind::CswTag, false, false},       {"csw-residue", FaultKind::CswResidue, true, true},
    {"csw-status", FaultKind::CswStatus, true, true},   {"csw-signature", FaultKind::CswSignature, false, false},
    {"hangup", FaultKind::Hangup, false, false},
};

FaultPart Part(const std::string& text, Fault& f, const std::string& whole) {
    if (text == "ack") return FaultPart::Ack;
    if (text == "end") return FaultPart::End;
    const size_t colon = text.find(':');
    const std::string name = text.substr(0, colon);
    if (colon != std::string::npos) {
        f.dataIndex = uint32_t(vexo_pty::FaultNumber(text.substr(colon + 1), 10, whole));
        if (f.dataIndex == 0) throw std::invalid_argument("packages and transfers count from 1 in '" + whole + "'");
    }
    if (name == "in" || name == "out") {
        if (colon == std::string::npos) f.dataIndex = 1;
        return name == "in" ? FaultPart::CswIn : FaultPart::CswOut;
    }
    if (name == "data" && colon != std::string::npos) return FaultPart::Data;
    throw std::invalid_argument("unknown part '" + text + "' in fault '" + whole + "'");
}

}  // namespace

Fault ParseFault(const std::string& text) {
    const vexo_pty::FaultText t = vexo_pty::SplitFault(text, true);
    const KindName& k = vexo_pty::FaultKindRow(kKinds, t.kind);
    Fault f;
    f.kind = k.kind;
    f.arg = vexo_pty::FaultArgument(t, k.takesArg, f.kind == FaultKind::Code ? 16 : 10, text);
    if (f.arg < 0 && k.needsArg) throw std::invalid_argument("fault '" + t.kind + "' needs an argument");
    f.part = f.IsCsw() ? FaultPart::CswIn : FaultPart::Ack;
    if (f.IsCsw()) f.dataIndex = 1;
    if (!t.part.empty()) f.part = Part(t.part, f, text);
    if ((f.part == FaultPart::CswIn || f.part == FaultPart::CswOut) != f.IsCsw())
        throw std::invalid_argument("the parts in and out belong to the csw faults: '" + text + "'");
    static_cast<vexo_pty::FaultTrigger&>(f) = vexo_pty::ParseTrigger(t.trigger, text, "commands");
    if (t.trigger.rfind("cmd=", 0) == 0) f.command = int(vexo_pty::FaultNumber(f.commandText, 16, text));
    return f;
}

std::vector<Fault> FaultPlan::Next(int command) {
    return NextWhere([command](const Fault& f) { return f.command >= 0 && f.command == command; });
}

}  // namespace vexo_finger_emu
