/*
 * Turns the text form of a fault into a Fault and picks, block by block, the stored fault that
 * fires. ParseFault cuts the text at the first '@', reads kind and arguments from the left part
 * and hands the right part to ParseTrigger, which fills the trigger fields of the same Fault.
 * Malformed text ends in std::invalid_argument. FaultSet keeps faults_ and hits_ in step by index,
 * and Match advances the counts, so it has to be called exactly once per command block.
 */
#include "Faults.h"

#include <stdexcept>
#include <vector>

namespace vexo_emu {
namespace {

// Empty parts are kept, so "a,,b" gives three parts and "" gives one empty part; callers may
// therefore use element 0 unchecked. For the last part, at is npos and the huge count is clipped
// by substr.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = s.find(sep, start);
        parts.push_back(s.substr(start, at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

unsigned long Number(const std::string& s, int base, unsigned long max, const std::string& what) {
    if (s.empty()) throw std::invalid_argument("missing " + what);
    size_t used = 0;
    unsigned long v = 0;
    try {
        v = std::stoul(s, &used, base);
    } catch (const std::exception&) {
        // s is not empty here, so 0 cannot equal its size and a failed conversion ends in the same
        // "bad ..." message as trailing characters do ("12x" uses 2 of 3).
        used = 0;
    }
    if (used != s.size() || v > max) throw std::invalid_argument("bad " + what + " '" + s + "'");
    return v;
}

void ParseTrigger(const std::string& text, Fault& f) {
    for (const std::string& item : Split(text, ',')) {
        size_t eq = item.find('=');
        if (eq == std::string::npos) throw std::invalid_argument("bad trigger '" + item + "'");
        std::string key = item.substr(0, eq), value = item.substr(eq + 1);
        if (key == "n") {
            f.nth = Number(value, 10, 0xFFFFFFFFul, "command number");
            if (f.nth == 0) throw std::invalid_argument("command numbers start at 1");
        } else if (key == "op") {
            std::vector<std::string> op = Split(value, '/');
            if (op.size() > 2) throw std::invalid_argument("bad opcode '" + value + "'");
            f.opcode = static_cast<int>(Number(op[0], 16, 0xFF, "opcode"));
            // Without "/TYPE" dataType keeps -1, which matches any type; op=28/00 sets it to 0, a
            // real type.
            if (op.size() == 2) f.dataType = static_cast<int>(Number(op[1], 16, 0xFFFF, "data type"));
        } else if (key == "k") {
            f.occurrence = Number(value, 10, 0xFFFFFFFFul, "occurrence");
            if (f.occurrence == 0) throw std::invalid_argument("occurrences start at 1");
        } else if (key == "sheet") {
            f.sheet = Number(value, 10, 0xFFFFFFFFul, "sheet");
            if (f.sheet == 0) throw std::invalid_argument("sheets start at 1");
        } else {
            throw std::invalid_argument("unknown trigger '" + key + "'");
        }
    }
    // Both sides are equal when neither or both of n= and op= were given, and either case is
    // refused.
    if ((f.nth != 0) == (f.opcode >= 0)) throw std::invalid_argument("trigger needs one of n= or op=");
    if (f.nth != 0 && (f.occurrence != 1 || f.sheet != 0)) throw std::invalid_argument("k= and sheet= go with op=");
}

}  // namespace

Fault ParseFault(const std::string& text) {
    size_t at = text.find('@');
    if (at == std::string::npos) throw std::invalid_argument("fault '" + text + "' has no @trigger");
    std::string head = text.substr(0, at);
    size_t colon = head.find(':');
    std::string kind = head.substr(0, colon);
    std::string args = colon == std::string::npos ? std::string() : head.substr(colon + 1);
    // Tells "stall" from "stall:"; both leave args empty, but the second one is refused.
    bool hasArgs = colon != std::string::npos;

    Fault f;
    if (kind == "check") {
        f.kind = FaultKind::CheckCondition;
        std::vector<std::string> a = Split(args, ',');
        if (!hasArgs || a.size() < 3 || a.size() > 4)
            throw std::invalid_argument("check needs KEY,ASC,ASCQ[,INFO]");
        f.sense.key = static_cast<uint8_t>(Number(a[0], 16, 0x0F, "sense key"));
        f.sense.asc = static_cast<uint8_t>(Number(a[1], 16, 0xFF, "ASC"));
        f.sense.ascq = static_cast<uint8_t>(Number(a[2], 16, 0xFF, "ASCQ"));
        if (a.size() == 4) f.sense.information = Number(a[3], 16, 0xFFFFFFFFul, "information");
    } else if (kind == "short" || kind == "split") {
        f.kind = kind == "short" ? FaultKind::ShortTransfer : FaultKind::Split;
        if (!hasArgs) throw std::invalid_argument(kind + " needs a byte count");
        f.shortBytes = Number(args, 10, 0xFFFFFFFFul, "byte count");
        // short:0 is allowed and ends the phase at once, whereas pieces of at most 0 bytes could
        // not carry the data on.
        if (f.kind == FaultKind::Split && f.shortBytes == 0) throw std::invalid_argument("split needs at least 1 byte");
    } else if (kind == "vanish") {
        f.kind = FaultKind::Vanish;
        if (hasArgs) f.awaySeconds = Number(args, 10, 3600, "time away");
    } else if (kind == "stall" || kind == "timeout" || kind == "oversize" || kind == "ignore" || kind == "endless") {
        if (hasArgs) throw std::invalid_argument(kind + " takes no arguments");
        f.kind = kind == "stall"     ? FaultKind::Stall
                 : kind == "timeout" ? FaultKind::Timeout
                 : kind == "ignore"  ? FaultKind::Ignore
                 : kind == "endless" ? FaultKind::Endless
                                     : FaultKind::Oversize;
    } else {
        throw std::invalid_argument("unknown fault kind '" + kind + "'");
    }
    ParseTrigger(text.substr(at + 1), f);
    return f;
}

std::string FaultName(FaultKind kind) {
    switch (kind) {
    case FaultKind::CheckCondition: return "check";
    case FaultKind::Stall: return "stall";
    case FaultKind::ShortTransfer: return "short";
    case FaultKind::Timeout: return "timeout";
    case FaultKind::Vanish: return "vanish";
    case FaultKind::Split: return "split";
    case FaultKind::Oversize: return "oversize";
    case FaultKind::Ignore: return "ignore";
    case FaultKind::Endless: return "endless";
    }
    return "?";
}

// Both vectors grow together, so hits_[i] counts for faults_[i].
void FaultSet::Add(const Fault& fault) {
    faults_.push_back(fault);
    hits_.push_back(0);
}

// The result points into faults_, so a later Add may invalidate it; null means that nothing fires.
const Fault* FaultSet::Match(uint32_t seq, int opcode, bool typed, int dataType, uint32_t sheetsFed) {
    const Fault* hit = nullptr;
    for (size_t i = 0; i < faults_.size(); ++i) {
        const Fault& f = faults_[i];
        if (f.nth != 0) {
            if (f.nth == seq && !hit) hit = &f;
            continue;
        }
        if (opcode != f.opcode) continue;
        // A block without a data type cannot meet a trigger that names one, and it is not counted
        // for it.
        if (f.dataType >= 0 && (!typed || dataType != f.dataType)) continue;
        if (f.sheet != 0 && sheetsFed != f.sheet) continue;
        // The increment stands first so that it happens even after another fault has won. With
        // op=28 and op=28,k=2 stored, the first 28 block fires the former and raises the latter to
        // 1; the second block fires the latter.
        if (++hits_[i] == f.occurrence && !hit) hit = &f;
    }
    return hit;
}

}  // namespace vexo_emu
