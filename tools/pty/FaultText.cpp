/*
 * Turns a fault's text into its parts and decides for each request whether the fault applies.
 * SplitFault cuts the text, FaultArgument and ParseTrigger interpret the pieces, and both read
 * numbers through FaultNumber. TriggerHits then works on the parsed trigger and a match count that
 * the caller keeps. Malformed text ends in std::invalid_argument, so a returned trigger has a form
 * TriggerHits can use.
 */
#include "FaultText.h"

#include <cstdlib>
#include <stdexcept>

namespace vexo_pty {

// The text "x:5@cmd=20#2/b" gives kind x, argument 5, trigger cmd=20#2 and part b; without
// withPart the "/b" stays in the trigger.
FaultText SplitFault(const std::string& text, bool withPart) {
    const size_t at = text.find('@');
    if (at == std::string::npos) throw std::invalid_argument("fault '" + text + "' has no @TRIGGER");
    FaultText f;
    f.kind = text.substr(0, at);
    f.trigger = text.substr(at + 1);
    const size_t colon = f.kind.find(':');
    if (colon != std::string::npos) {
        f.arg = f.kind.substr(colon + 1);
        f.kind = f.kind.substr(0, colon);
    }
    const size_t slash = withPart ? f.trigger.find('/') : std::string::npos;
    if (slash != std::string::npos) {
        f.part = f.trigger.substr(slash + 1);
        f.trigger = f.trigger.substr(0, slash);
    }
    return f;
}

long FaultArgument(const FaultText& fault, bool takesArg, int base, const std::string& whole) {
    // -1 cannot be mistaken for a given argument, since FaultNumber rejects negative ones.
    if (fault.arg.empty()) return -1;
    if (!takesArg) throw std::invalid_argument("fault '" + fault.kind + "' takes no argument");
    return FaultNumber(fault.arg, base, whole);
}

long FaultNumber(const std::string& text, int base, const std::string& whole) {
    char* end = nullptr;
    const long v = text.empty() ? -1 : std::strtol(text.c_str(), &end, base);
    // The empty test must come first: end is still null then. "12x" fails because end stops at the
    // x.
    if (text.empty() || *end || v < 0) throw std::invalid_argument("bad number in fault '" + whole + "'");
    return v;
}

FaultTrigger ParseTrigger(const std::string& trigger, const std::string& whole, const char* requests) {
    FaultTrigger t;
    if (trigger == "all") {
        t.all = true;
    } else if (trigger.rfind("cmd=", 0) == 0) {
        t.commandText = trigger.substr(4);
        const size_t hash = t.commandText.find('#');
        if (hash != std::string::npos) {
            t.occurrence = uint32_t(FaultNumber(t.commandText.substr(hash + 1), 10, whole));
            if (t.occurrence == 0) throw std::invalid_argument("occurrences count from 1 in '" + whole + "'");
            t.commandText = t.commandText.substr(0, hash);
        }
    } else {
        t.nth = uint32_t(FaultNumber(trigger, 10, whole));
        // Zero is refused because it marks an unset nth.
        if (t.nth == 0) throw std::invalid_argument(std::string(requests) + " count from 1 in '" + whole + "'");
    }
    return t;
}

bool TriggerHits(const FaultTrigger& t, uint32_t request, bool matches, uint32_t* seen) {
    // For a trigger without a command, matches must be false; otherwise its occurrence of 0 would
    // hit.
    if (!matches) return t.all || (t.nth != 0 && t.nth == request);
    // Each match counts, hit or not: with occurrence 2, only the second one hits.
    ++*seen;
    return t.occurrence == 0 || t.occurrence == *seen;
}

}  // namespace vexo_pty
