#include "ImvaMorphology.h"

#include <cstring>
#include <vector>

#include "core/ImvaHot.h"

namespace imva {
namespace {

/* A pixel of the level `other` touched by `grow` takes `grow`. */
inline uint8_t Grown(uint8_t v, uint8_t other, uint8_t touches, uint8_t grow) {
    return (v == other) & touches ? grow : v;
}

/* Grows level `grow` into pixels of the other level that touch it (the
 * clamped 3 x 3 neighbourhood holds `grow`). Row by row: which columns hold
 * `grow` in the rows above, at and below, then their horizontal spread,
 * in plain loops over bytes the compiler turns into vector code. */
IMVA_HOT void Grow(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst, uint8_t grow) {
    const uint8_t other = grow ? 0 : 255;
    std::vector<uint8_t> column(width);
    uint8_t* hit = column.data();
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* above = src + size_t(y > 0 ? y - 1 : 0) * width;
        const uint8_t* row = src + size_t(y) * width;
        const uint8_t* below = src + size_t(y + 1 < height ? y + 1 : y) * width;
        uint8_t* out = dst + size_t(y) * width;
        for (uint32_t x = 0; x < width; ++x)
            hit[x] = uint8_t((above[x] == grow) | (row[x] == grow) | (below[x] == grow));
        /* touches: `grow` in the columns x - 1 .. x + 1 inside the row */
        const uint32_t last = width - 1;
        out[0] = Grown(row[0], other, hit[0] | hit[last > 0 ? 1 : 0], grow);
        for (uint32_t x = 1; x < last; ++x) out[x] = Grown(row[x], other, hit[x - 1] | hit[x] | hit[x + 1], grow);
        if (last > 0) out[last] = Grown(row[last], other, hit[last - 1] | hit[last], grow);
    }
}

int Morph(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst, uint32_t dstWidth,
          uint32_t dstHeight, uint32_t value, bool dilate) {
    memset(dst, static_cast<int>(value & 0xFF), size_t(dstWidth) * dstHeight);
    if (value != 0 && value != 255) return -4002;
    if (uint64_t(dstWidth) * dstHeight < uint64_t(width) * height) return -4002;
    const uint8_t grow = (dilate == (value == 255)) ? 255 : 0;
    Grow(src, width, height, dst, grow);
    return 0;
}

}  // namespace

int ImvaDilate3x3(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst, uint32_t dstWidth,
                  uint32_t dstHeight, uint32_t value) {
    return Morph(src, width, height, dst, dstWidth, dstHeight, value, true);
}

int ImvaErode3x3(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst, uint32_t dstWidth,
                 uint32_t dstHeight, uint32_t value) {
    return Morph(src, width, height, dst, dstWidth, dstHeight, value, false);
}

int ImvaSmoothHistogram(int32_t h[256]) {
    static const int32_t kTaps[5] = {1, 4, 6, 4, 1};
    int32_t smoothed[256];
    for (int i = 0; i < 256; ++i) {
        int32_t sum = 0;
        for (int k = -2; k <= 2; ++k) {
            const int j = i + k;
            if (j >= 0 && j < 256) sum += kTaps[k + 2] * h[j];
        }
        smoothed[i] = sum >> 4;
    }
    memcpy(h, smoothed, sizeof smoothed);
    return 0;
}

}  // namespace imva
