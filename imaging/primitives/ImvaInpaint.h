/* Filling masked pixels from the nearest unmasked pixels of their row and
 * column. */
#ifndef IMVA_INPAINT_H
#define IMVA_INPAINT_H

#include <cstdint>

namespace imva {

/* Pixel types: 4 one byte, 8 four bytes with bytes 0..2 filled, 16 four
 * bytes with bytes 1..3 filled; 2 is accepted and changes nothing. A
 * masked pixel (mask non-zero) takes the mean of the nearest unmasked pixel
 * up, down, left and right, each weighted by the sum of the other three
 * distances; a pixel with only one such neighbour takes its value, one with
 * none is left as it is. 0, -4003 for a type without a bit of 0x1e, -4001
 * when the work planes cannot be had. */
int ImvaInpaint(uint8_t* image, const uint8_t* mask, int width, int height, int type);

}  // namespace imva

#endif
