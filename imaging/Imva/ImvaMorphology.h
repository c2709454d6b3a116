/* 3 x 3 morphology of two-level 8-bit images (levels 0 and 255) and the
 * five-tap smoothing of a 256-bin histogram. */
#ifndef IMVA_MORPHOLOGY_H
#define IMVA_MORPHOLOGY_H

#include <cstdint>

namespace imva {

/* Both first fill the destination's dstWidth x dstHeight bytes with the
 * value byte, then write the source grid (rows `width` bytes apart):
 * ImvaDilate3x3 grows the value (255: a 0 pixel with a 255 neighbour becomes
 * 255; 0: a 255 pixel with a 0 neighbour becomes 0), ImvaErode3x3 grows the
 * other level. Neighbours outside the image do not count; levels other than
 * 0 and 255 are copied. 0, or -4002 for a value other than 0 and 255 or a
 * destination smaller than the source. */
int ImvaDilate3x3(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst, uint32_t dstWidth,
                  uint32_t dstHeight, uint32_t value);
int ImvaErode3x3(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst, uint32_t dstWidth,
                 uint32_t dstHeight, uint32_t value);

/* New bin i = (h[i-2] + 4 h[i-1] + 6 h[i] + 4 h[i+1] + h[i+2]) >> 4 from the
 * counts before the call, bins outside 0-255 left out. Returns 0. */
int ImvaSmoothHistogram(int32_t histogram[256]);

}  // namespace imva

#endif
