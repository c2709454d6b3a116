/* The region-of-interest mask of the analysis map: everything beyond the
 * found border lines marked as outside, then grown through edge-free paths
 * and, optionally, through dark shadow next to the outside area. */
#ifndef CDC_ROI_BORDERS_H
#define CDC_ROI_BORDERS_H

#include <cstdint>

namespace imva {

/* Marks the mask beyond each flagged border line (found: top, left, right,
 * bottom; X and Y: T, L, R, B). 1 done; 2 disabled (no mask, a size of 0
 * or a resolution below 50); -2 missing arrays; -9 without memory. */
int cdcSetROIBorders(uint8_t edgeMask, uint8_t fill, const uint8_t* edge, int edgeStep, uint8_t* mask,
                     int maskStep, int width, int height, int resolution, const int found[4], const int X[4],
                     const int Y[4], double tan, double margin);

/* Grows the outside area of the mask. 1 done (also without an edge map);
 * 2 disabled as above; -9 without memory. */
int cdcFillROIBorders(uint8_t edgeMask, uint8_t fill, const uint8_t* lum, int lumStep, const uint8_t* edge,
                      int edgeStep, uint8_t* mask, int maskStep, int width, int height, int resolution,
                      double margin, int shadowSwitch, int shadowThreshold, int shadowTop, int shadowLeft,
                      int shadowRight, int shadowBottom);

}  // namespace imva

#endif
