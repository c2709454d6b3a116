/* Projections of a rectangle of an 8-bit image along a skew angle: along
 * the steep direction (within 45 degrees of vertical, columns' sums) and
 * the flat direction (rows' sums), with the offset at which each line or
 * column was counted. */
#ifndef ZEK_PROJECTION_H
#define ZEK_PROJECTION_H

#include <cstdint>

#include "ZekRecords.h"

namespace imva {

struct zek_s_Rect {
    int32_t iLeft;
    int32_t iRight;
    int32_t iTop;
    int32_t iBottom;
};

constexpr int kZekProjectSteep = 1;
constexpr int kZekProjectFlat = 2;

/* Angle in thousandths of a degree; lines step by the image's iWidth.
 * Mode 1 counts pixels p with p & mask, 2 those without, any other none.
 * `which` bit 0 fills the steep projection (w + spread counters) and the
 * line offsets (h), bit 1 the flat projection (h + spread) and the column
 * offsets (w); buffers grow tracked in their groups. 0, or -2 when a buffer
 * cannot grow (its cpBuf is then null). */
int ZekSkewProjection(int module, const zek_s_Image* image, const zek_s_Rect* rect, int32_t angle, uint8_t mask,
                      int mode, zek_s_Buf* steep, zek_s_Buf* lineOffsets, zek_s_Buf* flat, zek_s_Buf* columnOffsets,
                      int which);

/* Offset of index i for a step of s / 100000 pixel: i x s / 100000 rounded
 * half up (s >= 0). */
inline int32_t ZekStepOffset(int64_t i, int64_t s) {
    const int64_t p = i * s;
    return static_cast<int32_t>(p / 100000 + (p % 100000 > 49999 ? 1 : 0));
}

/* An angle in [0, 180000): the remainder by 180000, plus 180000 when
 * negative. */
inline int32_t ZekNormalizeAngle(int32_t angle) {
    int32_t a = angle % 180000;
    return a < 0 ? a + 180000 : a;
}

}  // namespace imva

#endif
