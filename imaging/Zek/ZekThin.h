/* Thinning a binary image (0 object, 255 background) to one-pixel lines by
 * the two alternating sub-iterations of Zhang and Suen. */
#ifndef ZEK_THIN_H
#define ZEK_THIN_H

#include <cstdint>

namespace imva {

/* The output (width x height, a plain library block when *output is null)
 * receives the thinned image; the image may be the output itself. Pixels
 * outside the image count as background. -4 for a null output pointer, -2
 * when memory cannot be had, else 0. */
int ZekThin(const uint8_t* image, int32_t width, int32_t height, uint8_t** output);

}  // namespace imva

#endif
