/* Pixel values of the pipeline's page layouts: 1-bit pixels read 0 (clear
 * bit) or 255, gray pixels their byte, colour pixels the luminance
 * (10 R + 19 G + 3 B) / 32. Rows of 8-, 24- and 32-bit pages are packed. */
#ifndef AO_PIXELS_H
#define AO_PIXELS_H

#include <cstdint>

#include "AOTypes.h"

namespace imva {

/* Bytes a pixel of the code takes (0 for 1-bit and unknown codes). */
inline int32_t AOBytesPerPixel(int32_t code) {
    switch (code) {
        case kAOPixel8: return 1;
        case kAOPixel24: return 3;
        case kAOPixelRGBX:
        case kAOPixelXRGB: return 4;
        default: return 0;
    }
}

inline int32_t AOLuminance(const uint8_t* p) { return (10 * p[0] + 19 * p[1] + 3 * p[2]) / 32; }

/* The value of pixel x of a packed row (codes 2, 4, 8 and 16). */
inline int32_t AOPackedValue(const uint8_t* row, int32_t x, int32_t code) {
    switch (code) {
        case kAOPixel8: return row[x];
        case kAOPixel24: return AOLuminance(row + 3 * x);
        case kAOPixelRGBX: return AOLuminance(row + 4 * x);
        default: return AOLuminance(row + 4 * x + 1);
    }
}

/* The bit of pixel x of a 1-bit row: 1 white, 0 black. */
inline int32_t AOBit(const uint8_t* row, int32_t x) { return (row[x / 8] >> (7 - x % 8)) & 1; }

}  // namespace imva

#endif
