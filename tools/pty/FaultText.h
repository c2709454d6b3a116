#pragma once
/* The text form of the faults the serial-port emulators inject,
 * KIND[:ARG]@TRIGGER[/PART], and the trigger every one of them shares:
 *   TRIGGER  N           the Nth request (1-based)
 *            all         every request
 *            cmd=HEX[#K] requests of that command, with #K only the Kth of them
 * Each emulator keeps its own kinds, arguments and parts. */
#include <cstdint>
#include <string>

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

}  // namespace vexo_pty
