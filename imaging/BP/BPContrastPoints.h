/* The contrast points of the histogram route's working image: pixels whose
 * level differs from the right or the lower neighbour's by more than a
 * threshold, away from the whitened background. */
#ifndef BP_CONTRAST_POINTS_H
#define BP_CONTRAST_POINTS_H

#include <cstdint>

#include "BPHistogramRoute.h"

namespace imva {

/* Each pixel (x, y) of the W x h image `work` (rows W apart) inside the
 * margin m (1 or more) is counted in hist. Its horizontal pair (itself and its right
 * neighbour: levels 1 to 254, the other seven neighbours not 255; with
 * `all` any pixel) is a point when the two levels differ by more than th;
 * its vertical pair (the same with the lower neighbour) when it is not
 * already a point by the horizontal pair, or with `all` in any case. Every
 * point is marked 0 in info (rows W apart) and the first keep + 1 go into
 * points (x and y), in row order, the horizontal before the vertical one
 * of a pixel. Returns the number of points. */
int BPContrastPoints(const uint8_t* work, int W, int h, int m, int th, bool all, int keep, InfoPoint* points,
                     uint8_t* info, int32_t hist[256]);

}  // namespace imva

#endif
