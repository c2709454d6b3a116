#pragma once
/* The text form of the faults the serial-port emulators inject,
 * KIND[:ARG]@TRIGGER[/PART], and the trigger every one of them shares:
 *   TRIGGER  N           the Nth request (1-based)
 *            all         every request
 *            cmd=HEX[#K] requests of that command, with #K only the Kth of them
 * Each emulator keeps its own kinds, arguments and parts. */
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vexo_pty {

struct FaultText {
    std::string kind;
    std::string arg;      // empty: none given
    std::string trigger;
    std::string part;     // empty: none given (only where parts are taken)
};

/* Splits the text; withPart takes a "/PART" behind the trigger. Throws
 * std::invalid_argument when there is no "@". */
FaultText SplitFault(const std::string& text, bool withPart);

/* The row of the emulator's table of kinds (rows with a name) named by
 * kind; throws std::invalid_argument for an unknown kind. */
template <class Row, size_t N>
const Row& FaultKindRow(const Row (&rows)[N], const std::string& kind) {
    for (const Row& r : rows)
        if (kind == r.name) return r;
    throw std::invalid_argument("unknown fault kind '" + kind + "'");
}

/* The fault's argument in the base, -1 when none is given; throws
 * std::invalid_argument when one is given to a kind that takes none. */
long FaultArgument(const FaultText& fault, bool takesArg, int base, const std::string& whole);

/* A number of the fault's text, not negative; throws std::invalid_argument
 * naming the whole fault. */
long FaultNumber(const std::string& text, int base, const std::string& whole);

struct FaultTrigger {
    uint32_t nth = 0;         // by sequence number when not 0
    bool all = false;         // every request
    std::string commandText;  // else the command's hex text (cmd=)
    uint32_t occurrence = 0;  // ... only the Kth match when not 0
};

/* Parses a trigger; requests names what the emulator counts ("requests",
 * "commands") in its messages. Throws std::invalid_argument. */
FaultTrigger ParseTrigger(const std::string& trigger, const std::string& whole, const char* requests);

/* Whether a fault's trigger hits the request of sequence number request:
 * every one, the Nth, or (matches: the request is of the trigger's command)
 * the Kth match, counted in *seen. */
bool TriggerHits(const FaultTrigger& t, uint32_t request, bool matches, uint32_t* seen);

/* An emulator's faults with their counts: the requests so far and each
 * fault's matches. A Fault is a FaultTrigger with the emulator's own kind. */
template <class Fault>
class FaultPlan {
public:
    explicit FaultPlan(std::vector<Fault> faults = {}) : faults_(std::move(faults)), seen_(faults_.size()) {}
    void Add(const Fault& f) {
        faults_.push_back(f);
        seen_.push_back(0);
    }

protected:
    /* The faults of the next request; matches(fault) tells whether the
     * request is of the fault's command. */
    template <class Matches>
    std::vector<Fault> NextWhere(Matches matches) {
        ++requests_;
        std::vector<Fault> active;
        for (size_t i = 0; i < faults_.size(); ++i)
            if (TriggerHits(faults_[i], requests_, matches(faults_[i]), &seen_[i])) active.push_back(faults_[i]);
        return active;
    }

private:
    std::vector<Fault> faults_;
    std::vector<uint32_t> seen_;  // matches so far, per fault
    uint32_t requests_ = 0;
};

}  // namespace vexo_pty
