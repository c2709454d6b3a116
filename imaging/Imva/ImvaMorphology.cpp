#include "ImvaMorphology.h"

#include <cstring>

namespace imva {
namespace {

/* Grows level `grow` into pixels of the other level that touch it. */
void Grow(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst, uint8_t grow) {
    const uint8_t other = grow ? 0 : 255;
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t y0 = y > 0 ? y - 1 : 0, y1 = y + 1 < height ? y + 1 : y;
        const uint8_t* row = src + size_t(y) * width;
        uint8_t* out = dst + size_t(y) * width;
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t v = row[x];
            out[x] = v;
            if (v != other) continue;
            const uint32_t x0 = x > 0 ? x - 1 : 0, x1 = x + 1 < width ? x + 1 : x;
            bool touches = false;
            for (uint32_t yy = y0; yy <= y1 && !touches; ++yy) {
                const uint8_t* n = src + size_t(yy) * width;
                for (uint32_t xx = x0; xx <= x1; ++xx)
                    if (n[xx] == grow) {
                        touches = true;
                        break;
                    }
            }
            if (touches) out[x] = grow;
        }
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
