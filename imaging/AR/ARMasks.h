/* Mask and dump routines of the resolution analysis. An output whose
 * pointer is null is allocated as a zero-filled toolkit block of the
 * resolution module (then filled with 255 unless said otherwise). Each
 * returns -4 for a null output pointer, -2 when the output cannot be had,
 * else 0. */
#ifndef AR_MASKS_H
#define AR_MASKS_H

#include <cstdint>

namespace imva {

/* The image with its n lowest bits cleared (n = 0 copies). */
int ARQuantize(const uint8_t* image, int32_t width, int32_t height, uint8_t** output, int32_t n, uint64_t group);
/* The image pixel where the mask is 255; other pixels keep their value. */
int ARCopyMasked(const uint8_t* image, const uint8_t* mask, uint8_t** output, int32_t width, int32_t height,
                 uint64_t group);
/* 255 where any of the three masks is non-zero; other pixels keep their
 * value (a new output is zero-filled only). */
int ARUnionMasks(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t** output, int32_t width,
                 int32_t height, uint64_t group);
/* Writes an 8-bit (bits 8) or 24-bit page as an uncompressed TIFF named
 * "%s\%d\%d.tif" from the debug folder, the resolution and a counter that
 * grows by one per call (nothing is written while no debug folder is set).
 * 0. */
int ARDumpImage(const uint8_t* image, int32_t width, int32_t height, int32_t resolution, int32_t bitsPerPixel);

}  // namespace imva

#endif
