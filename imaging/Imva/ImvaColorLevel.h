/* The paper level of each channel of a small 24-bit image. */
#ifndef IMVA_COLOR_LEVEL_H
#define IMVA_COLOR_LEVEL_H

#include <cstdint>

namespace imva {

/* No counted pixel of the channel had a level from 21 to 254. */
constexpr int32_t kNoColorLevel = -10000;

/* Analyses the columns firstColumn .. endColumn - 1 over all rows of an R, G,
 * B image (rows width x 3 bytes apart). With useMask set, pixels whose byte
 * in mask (rows width bytes apart) is 255 are left out and the most frequent
 * levels are the answer. Writes the three levels (or kNoColorLevel);
 * returns 0. */
int32_t ImvaColorLevelAnalysis(const uint8_t* image, int32_t width, int32_t height, int32_t* red, int32_t* green,
                               int32_t* blue, int32_t firstColumn, int32_t endColumn, const uint8_t* mask,
                               int32_t useMask);

}  // namespace imva

#endif
