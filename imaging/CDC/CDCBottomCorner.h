/* The bottom corners of the document found along its bottom border line. */
#ifndef CDC_BOTTOM_CORNER_H
#define CDC_BOTTOM_CORNER_H

#include <cstdint>

#include "CDCRecords.h"

namespace imva {

/* Walks the bottom line (through the bottom point, slope `k` per column, in
 * fixed point of `shiftBits`), looks within `halfHeight` rows of it for
 * edge pixels of `mask` and moves the left and right border x to the ends
 * of the run longer than `run` columns. With `cut` given, cut[0] and cut[1]
 * tell whether the run's left and right end lie where the line leaves the
 * image's marked rows (the corner may lie further out, below the image).
 * 1, or -9 without memory. */
int cdcDetectBottomCorner(uint8_t mask, CDC_INFO* info, int found[4], const uint8_t* edge, int width, int height,
                          int step, double k, int shiftBits, int halfHeight, int run, int cut[2] = nullptr);

}  // namespace imva

#endif
