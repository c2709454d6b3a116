/*
 * Translates the engine's core results into the library's status and return pairs, and writes the
 * entries' arguments and outputs to the log at level 2.
 */
#include "CDCEntryStatus.h"

#include "CDCCommon.h"
#include "CDCRecords.h"

namespace imva {

CdcStatusPair cdcStripStatus(int core) {
    switch (core) {
        case kCdcTooSmall:
        case kCdcNoEdge: return {-1024, 0};
        case -2: return {-1007, -4003};
        case -3: return {-1015, -4004};
        case -4: return {-1014, -4002};
        case -9: return {-1012, -4001};
        case -10: return {-1013, -4003};
        // Any result of 1 or more is a success; a failure without its own case gets -1007 with
        // -4000.
        default: return core >= 1 ? CdcStatusPair{0, 0} : CdcStatusPair{-1007, -4000};
    }
}

void cdcLogEntryValue(const char* src, const char* function, const char* what, const char* name, long value) {
    IMVA_LOG_AS(kCdcL2, src, function, "%s: %s=%ld\n", what, name, value);
}

void cdcLogEntryPointer(const char* src, const char* function, const char* what, const char* name,
                        const void* value) {
    IMVA_LOG_AS(kCdcL2, src, function, "%s: %s=%p\n", what, name, value);
}

}  // namespace imva
