/* The 24-bit BMP of a decoded picture. */
#ifndef WELKOR_BITMAP_H
#define WELKOR_BITMAP_H

#include <cstdint>

#include "Build.h"

WELKOR_NS_BEGIN

constexpr int kBmpHeaderSize = 54;
/* Bytes of a BMP row: 3 x width rounded up to a multiple of 4. */
inline int BmpStride(int width) { return ((width * 24 + 31) / 32) * 4; }
inline int BmpSize(int width, int height) { return kBmpHeaderSize + height * BmpStride(width); }

/* Writes the BMP of a picture (rows of R, G, B, top row first) into out
 * (BmpSize bytes): the 54-byte header, then the rows bottom row first, each
 * pixel B, G, R. The bytes that pad a row are zeroed, or left as out held
 * them. */
void WriteBmp(int width, int height, const uint8_t* const* rows, uint8_t* out, bool zeroPadding = true);

WELKOR_NS_END

#endif
