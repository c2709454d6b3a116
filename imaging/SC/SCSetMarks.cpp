/*
 * Recycles a contour set by its counts alone, and paints both contour lists through one shared
 * loop.
 */
#include "SCSetMarks.h"

namespace imva {

namespace {

void Mark(uint8_t* image, int32_t stride, const SCContour* contours, int64_t count, const int32_t colour[3]) {
    for (int64_t c = 0; c < count; ++c)
        for (int64_t k = 0; k < contours[c].numPoints; ++k) {
            const SCPoint& p = contours[c].points[k];
            // With stride 100, point (2, 1) starts at byte 3 * (2 + 100) = 306.
            uint8_t* px = image + 3 * (int64_t(p.x) + int64_t(p.y) * stride);
            // ORing makes a repeated point harmless; a pixel on both lists ends with the bits of
            // both colours.
            for (int i = 0; i < 3; ++i) px[i] |= uint8_t(colour[i]);
        }
}

}  // namespace

int64_t SCResetContours(SCContourSet* set) {
    set->numPoints = 0;
    set->numOuter = 0;
    set->numInner = 0;
    set->numChildren = 0;
    return 0;
}

void SCMarkContours(uint8_t* image, int32_t stride, int32_t, const int32_t first[3], const int32_t second[3],
                    const SCContourSet* set) {
    Mark(image, stride, set->outer, set->numOuter, first);
    Mark(image, stride, set->inner, set->numInner, second);
}

}  // namespace imva
