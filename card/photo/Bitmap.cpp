/*
 * Builds a BMP in the caller's buffer, header first and then the flipped rows. Numbers are stored
 * byte by byte, lowest byte first, so the result does not depend on the machine's byte order or
 * alignment.
 */
#include "Bitmap.h"

#include <cstring>

WELKOR_NS_BEGIN

namespace {

void Put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

}  // namespace

void WriteBmp(int width, int height, const uint8_t* const* rows, uint8_t* out, bool zeroPadding) {
    const int stride = BmpStride(width);
    // Header fields not set below rely on this zero fill.
    std::memset(out, 0, kBmpHeaderSize);
    out[0] = 'B';
    out[1] = 'M';
    Put32(out + 2, static_cast<uint32_t>(BmpSize(width, height)));
    Put32(out + 10, kBmpHeaderSize);
    Put32(out + 14, 40);
    Put32(out + 18, static_cast<uint32_t>(width));
    // A positive height marks the rows as stored bottom row first, matching the loop below.
    Put32(out + 22, static_cast<uint32_t>(height));
    Put16(out + 26, 1);
    Put16(out + 28, 24);
    for (int i = 0; i < height; ++i) {
        const uint8_t* row = rows[height - 1 - i];
        uint8_t* line = out + kBmpHeaderSize + static_cast<size_t>(i) * stride;
        for (int c = 0; c < width; ++c) {
            line[3 * c] = row[3 * c + 2];
            line[3 * c + 1] = row[3 * c + 1];
            line[3 * c + 2] = row[3 * c];
        }
        // A width of 102 gives 306 pixel bytes in a 308-byte row, so 2 bytes are cleared.
        if (zeroPadding) std::memset(line + 3 * width, 0, static_cast<size_t>(stride - 3 * width));
    }
}

WELKOR_NS_END
