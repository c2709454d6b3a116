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
