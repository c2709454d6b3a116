/* Rectangular regions found from the morphological edges of a plane. */
#ifndef COM_IMAGE_ANALYSIS_H
#define COM_IMAGE_ANALYSIS_H

#include <cstdint>

namespace imva {

struct ComRect {
    int32_t x, y, width, height;
};

/* Finds the regions of `src`, copies them into `dst` (may be null) and
 * reports their boxes widened by `margin` and clipped to the plane. When
 * *list is null a list is allocated (released with ImvaCOMFreeMemory);
 * otherwise *list is the caller's array of `maxCount` rectangles. Lengths
 * in inches, area in square inches, density in 1/1024 of the box. */
int comGetROIFromEdge_C1M(int* count, ComRect** list, int maxCount, const uint8_t* src, uint8_t* dst, int width,
                          int height, int srcStride, int dstStride, int resolution, float mergeDistance,
                          float margin, float minSize, float maxSize, float maxArea, int minDensity);

}  // namespace imva

#endif
