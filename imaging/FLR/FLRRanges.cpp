/*
 * Appends inclusive position pairs to toolkit chunk lists and converts a length along a skewed
 * line into its extent along the nearer axis.
 */
#include "FLRRanges.h"

#include <cmath>
#include <cstdlib>

#include "Imva/ImvaNumeric.h"
#include "Zek/Zek.h"

namespace imva {

namespace {
constexpr int32_t kRangeChunk = 64;
}

int FLRAppendRange(zek_s_ChunkList* list, int32_t start, int32_t end) {
    int status = Zek_SUCCESS;
    uint8_t* p = ZekChunkListAppend(kZekModuleFormLines, list, 1, kRangeChunk, &status);
    if (p == nullptr) return status != Zek_SUCCESS ? status : Zek_LOWMEMORY;
    const FLRRange r{start, end};
    std::memcpy(p, &r, sizeof(r));
    return Zek_SUCCESS;
}

int32_t FLRScaleLengthByAngle(int32_t length, int32_t angle) {
    angle %= 180000;
    if (angle < 0) angle += 180000;
    // Near-vertical angles are measured from the vertical, 92000 becoming 2000. From 135000 the
    // cosine is negative, which abs undoes.
    if (angle >= 45000 && angle <= 134999) angle -= 90000;
    return std::abs(int32_t(std::fma(double(length), ImvaCosDeg(angle / 1000.0), 0.5)));
}

}  // namespace imva
