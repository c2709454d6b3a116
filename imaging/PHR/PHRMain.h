/* Entries of punch-hole removal, detection and repair, called by the
 * library's exported punch-hole functions. The nine common arguments: the
 * image (packed rows in the colour mode), width, height, resolution (dpi),
 * colour mode (2, 4, 8, 16), the paper colour R, G, B and the sensitivity
 * (0 .. 100). Statuses: 0, -4001 memory, -4003 bad argument, -4005 a
 * missing box array. */
#ifndef PHR_MAIN_H
#define PHR_MAIN_H

#include <cstdint>

#include "PHRRecords.h"

namespace imva {

/* Finds the page's holes and paints them over in a copy of the image in
 * *output (allocated, width x height x bytes per pixel, when it holds null;
 * left as it was on a failure). */
int PHRRemovalMain(const uint8_t* source, int32_t width, int32_t height, uint16_t resolution, uint8_t mode,
                   uint8_t bgR, uint8_t bgG, uint8_t bgB, int32_t sensitivity, uint8_t** output);
/* Finds the page's holes and hands their boxes, in image pixels widened by
 * the margin, to the caller in four new arrays of 384 entries (the caller's
 * until PHRRepairMain or FreeMemory). The record is untouched on an early
 * failure and cleared on a failure of its arrays. */
int PHRDetectionMain(const uint8_t* source, int32_t width, int32_t height, uint16_t resolution, uint8_t mode,
                     uint8_t bgR, uint8_t bgG, uint8_t bgB, int32_t sensitivity, PHRHoleBoxList* boxes);

/* Working-grid value v in image pixels: (s x v) >> 10 with s = resolution
 * x 1024 / 200. */
inline int32_t PHRToImage(int32_t v, uint16_t resolution) {
    const int64_t s = int64_t(resolution) * 1024 / 200;
    return static_cast<int32_t>((s * v) >> 10);
}
/* The margin around a found hole: 0.5 mm on a dark backing, 1.2 mm on a
 * light one, at least 3 pixels. */
int32_t PHRMargin(uint16_t resolution, uint8_t backgroundGray);

/* Repairs the boxes of `boxes` into a copy of the image in *output
 * (allocated, width x height x bytes per pixel, when it holds null) and then
 * releases the list's four arrays (the pointers are left as they are).
 * -4005 when an array is missing, -4003 for a bad mode, size, zero
 * resolution or a count above 384 (nothing released on either), -4001 when
 * memory runs out. */
int PHRRepairMain(const uint8_t* source, int32_t width, int32_t height, uint16_t resolution, uint8_t mode,
                  uint8_t bgR, uint8_t bgG, uint8_t bgB, int32_t sensitivity, PHRHoleBoxList* boxes,
                  uint8_t** output);

}  // namespace imva

#endif
