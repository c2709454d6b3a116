/* The numbering of the ten patch-code types and the vote over readings. */
#include "PCR.h"
#include "core/ImvaLifecycle.h"

namespace imva {

int32_t PCRTypeNumber(uint32_t pattern) {
    for (int n = 0; n < 10; ++n)
        if (kPCRPatterns[n] == pattern) return -1025 - n;
    return 0;
}

uint32_t PCRPatternOfType(int32_t typeNumber) {
    if (typeNumber > -1025 || typeNumber < -1034) return 0;
    return kPCRPatterns[-1025 - typeNumber];
}

bool PCRVoteReading(PCRVote* vote, uint32_t pattern) {
    const int32_t count = ++vote->counters[pattern & 15];
    if (pattern == vote->lastPattern) {
        ++vote->runCount;
    } else {
        vote->lastPattern = pattern;
        vote->runCount = 1;
    }
    if (count > 3 || vote->runCount > 1) vote->found = pattern;
    return vote->found != 0;
}

void pcrRun() {}
void pcrStop() {}

namespace {
/* The module reset runs the patch-code stop hook. */
const LifecycleSteps kLifecycle{{LifecycleStep::PatchCodeStop, &pcrStop}};
}  // namespace

}  // namespace imva
