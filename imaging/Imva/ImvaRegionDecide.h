/* Binarising with the ratio of black to white pixels, and filling a region
 * by its share of black pixels. */
#ifndef IMVA_REGION_DECIDE_H
#define IMVA_REGION_DECIDE_H

#include <cstdint>

namespace imva {

/* A pixel below the threshold becomes 0 and any other 255 (the other way
 * round with invert); *ratio = 0 pixels / 255 pixels, 1.0 without a 255
 * pixel or rows. 0. */
int ImvaBinarizeRatio(const uint8_t* image, int32_t width, int32_t height, uint8_t* out, int32_t unused1,
                      int32_t unused2, int32_t threshold, int32_t invert, double* ratio);

/* Region rows top..bottom - 1, columns left..right - 1 of a 0 / 255 image.
 * Mode 8: filled with 128. Otherwise, when it holds white and at most 3 %
 * black, it is filled white (and the mode becomes 1 if there was black);
 * else it is filled black and *flag set to 1. *flag starts at 0. 0. */
int ImvaRegionDecide(uint8_t* image, int32_t bytesPerLine, int32_t unused, int32_t left, int32_t top, int32_t right,
                     int32_t bottom, int32_t* flag, int32_t* mode);

}  // namespace imva

#endif
