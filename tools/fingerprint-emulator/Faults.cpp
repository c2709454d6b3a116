#include "Faults.h"

#include <cstdlib>
#include <stdexcept>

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

long Number(const std::string& text, int base, const std::string& whole) {
    char* end = nullptr;
    const long v = text.empty() ? -1 : std::strtol(text.c_str(), &end, base);
    if (text.empty() || *end || v < 0) throw std::invalid_argument("bad number in fault '" + whole + "'");
    return v;
}

FaultPart Part(const std::string& text, Fault& f, const std::string& whole) {
    if (text == "ack") return FaultPart::Ack;
    if (text == "end") return FaultPart::End;
    const size_t colon = text.find(':');
    const std::string name = text.substr(0, colon);
    if (colon != std::string::npos) {
        f.dataIndex = uint32_t(Number(text.substr(colon + 1), 10, whole));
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
    const size_t at = text.find('@');
    if (at == std::string::npos) throw std::invalid_argument("fault '" + text + "' has no @TRIGGER");
    std::string kind = text.substr(0, at), arg, trigger = text.substr(at + 1), part;
    const size_t colon = kind.find(':');
    if (colon != std::string::npos) {
        arg = kind.substr(colon + 1);
        kind = kind.substr(0, colon);
    }
    const size_t slash = trigger.find('/');
    if (slash != std::string::npos) {
        part = trigger.substr(slash + 1);
        trigger = trigger.substr(0, slash);
    }
    Fault f;
    const KindName* found = nullptr;
    for (const KindName& k : kKinds)
        if (kind == k.name) found = &k;
    if (!found) throw std::invalid_argument("unknown fault kind '" + kind + "'");
    f.kind = found->kind;
    if (!arg.empty()) {
        if (!found->takesArg) throw std::invalid_argument("fault '" + kind + "' takes no argument");
        f.arg = Number(arg, f.kind == FaultKind::Code ? 16 : 10, text);
    } else if (found->needsArg) {
        throw std::invalid_argument("fault '" + kind + "' needs an argument");
    }
    f.part = f.IsCsw() ? FaultPart::CswIn : FaultPart::Ack;
    if (f.IsCsw()) f.dataIndex = 1;
    if (!part.empty()) f.part = Part(part, f, text);
    if ((f.part == FaultPart::CswIn || f.part == FaultPart::CswOut) != f.IsCsw())
        throw std::invalid_argument("the parts in and out belong to the csw faults: '" + text + "'");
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
        f.command = int(Number(hex, 16, text));
    } else {
        f.nth = uint32_t(Number(trigger, 10, text));
        if (f.nth == 0) throw std::invalid_argument("commands count from 1 in '" + text + "'");
    }
    return f;
}

std::vector<Fault> FaultPlan::Next(int command) {
    ++requests_;
    std::vector<Fault> out;
    for (size_t i = 0; i < faults_.size(); ++i) {
        const Fault& f = faults_[i];
        bool hit = f.all || (f.nth && f.nth == requests_);
        if (f.command >= 0 && f.command == command) hit = !f.occurrence || ++seen_[i] == f.occurrence;
        if (hit) out.push_back(f);
    }
    return out;
}

}  // namespace vexo_finger_emu
