/* Range lists of form-line removal: toolkit chunk lists whose entries hold
 * an inclusive {start, end} pair. */
#ifndef FLR_RANGES_H
#define FLR_RANGES_H

#include <cstdint>
#include <cstring>

#include "Zek/Zek.h"

namespace imva {

struct FLRRange {
    int32_t start;
    int32_t end;
};

inline FLRRange FLRRangeOf(const zek_s_Entry* e) {
    FLRRange r;
    std::memcpy(&r, e->payload, sizeof(r));
    return r;
}

/* Appends [start, end]: 0 or the list's failure status. */
int FLRAppendRange(zek_s_ChunkList* list, int32_t start, int32_t end);

/* Scales a minimum length to the extent a line of that length covers along
 * its axis at the skew angle (thousandths of a degree). */
int32_t FLRScaleLengthByAngle(int32_t length, int32_t angle);

}  // namespace imva

#endif
