/*
 * Copies rectangles and resizes 8-bit gray images with integer arithmetic. The resize first deals
 * with equal sizes by a copy or a conversion to 1 bit. Otherwise it tabulates source positions
 * once and blends up to four neighbours per output pixel.
 */
#include "ImvaResizeGray.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/ImvaConvert.h"

namespace imva {

// rowLength is both the bytes copied and the distance between destination rows, so the destination
// has no padding. The rectangle is not checked against the source.
int ImvaCopyRect(int32_t left, int32_t bytesPerLine, int32_t, uint8_t* destination, int32_t rowLength,
                 int32_t rowCount, const uint8_t* source, int32_t top) {
    for (int32_t r = 0; r < rowCount; ++r)
        std::memcpy(destination + int64_t(r) * rowLength, source + int64_t(top + r) * bytesPerLine + left,
                    size_t(rowLength));
    return 0;
}

int64_t ImvaResizeGray(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, uint8_t* destination,
                       int32_t destWidth, int32_t destHeight, int mode) {
    if (sourceWidth == destWidth && sourceHeight == destHeight) {
        if (mode == 1) {
            std::memcpy(destination, source, size_t(sourceWidth) * size_t(sourceHeight));
            return 0;
        }
        return Gray2BW(destination, source, uint32_t(sourceHeight), uint32_t(sourceWidth),
                       uint32_t((sourceWidth + 7) / 8), 128, 255);
    }
    if (mode != 1 || destWidth <= 0 || destHeight <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return 0;
    // Going from 100 to 40 columns gives 2560, or 2.5 in 1024ths. Output 3 then stands at 7680:
    // index 7, fraction 512.
    const int64_t step = (int64_t(sourceWidth) << 10) / destWidth;
    // The tables are shared by rows and columns, so they must cover the longer side.
    const int32_t n = std::max(destWidth, destHeight);
    std::vector<int32_t> index, fraction;
    try {
        index.resize(size_t(n));
        fraction.resize(size_t(n));
    } catch (const std::bad_alloc&) {
        return -4001;
    }
    for (int32_t k = 0; k < n; ++k) {
        index[size_t(k)] = int32_t((k * step) >> 10);
        fraction[size_t(k)] = int32_t((k * step) & 1023);
    }
    /* One step serves rows and columns alike; a source row or column it
     * maps beyond the source reads the last one. */
    auto at = [&](int64_t y, int64_t x) {
        // The clamp is needed for the + 1 neighbours, and for rows when the height shrinks less
        // than the width.
        return int64_t(source[std::min<int64_t>(y, sourceHeight - 1) * sourceWidth + std::min<int64_t>(x, sourceWidth - 1)]);
    };
    const uint8_t last = source[int64_t(sourceHeight) * sourceWidth - 1];
    for (int32_t y = 0; y < destHeight; ++y)
        for (int32_t x = 0; x < destWidth; ++x) {
            const int64_t sx = index[size_t(x)], fx = fraction[size_t(x)];
            const int64_t sy = index[size_t(y)], fy = fraction[size_t(y)];
            // The last two rows blend only sideways and the last two columns only downwards. An
            // output of at most 2 x 2 is therefore filled with the last source pixel.
            const bool lastRows = y >= destHeight - 2, lastColumns = x >= destWidth - 2;
            int64_t v;
            if (lastRows && lastColumns)
                v = last;
            else if (lastRows)
                v = (at(sy, sx) * (1024 - fx) + at(sy, sx + 1) * fx) >> 10;
            else if (lastColumns)
                v = (at(sy, sx) * (1024 - fy) + at(sy + 1, sx) * fy) >> 10;
            else
                v = (at(sy, sx) * (1024 - fx) * (1024 - fy) + at(sy, sx + 1) * fx * (1024 - fy) +
                     at(sy + 1, sx) * (1024 - fx) * fy + at(sy + 1, sx + 1) * fx * fy) >>
                    20;
            // The weights add up to 1024 or, for four neighbours, 1024 * 1024, so after the shift
            // the value is at most 255.
            destination[int64_t(y) * destWidth + x] = uint8_t(v);
        }
    return 0;
}

}  // namespace imva
