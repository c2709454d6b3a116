/* Turning an 8-bit image about its centre into a buffer that holds the
 * whole turned image, with bilinear sampling. */
#ifndef IMVA_MRD_ROTATE_H
#define IMVA_MRD_ROTATE_H

#include <cstdint>

namespace imva {

/* 0 with the caller's new buffer of newWidth x newHeight, or -4001 when
 * it cannot be allocated (or would not fit 32 bits). Outside the turned
 * source the result is 0. */
int32_t MRDRotateImage(const uint8_t* source, uint8_t** destination, int32_t width, int32_t height,
                       int32_t* newWidth, int32_t* newHeight, double angle);

}  // namespace imva

#endif
