/*
 * Convolves one 8-bit channel tap by tap with an integer kernel. ConvolveAtCenter copies the
 * channel into a plane with replicated borders, sums the taps for each output row, then rounds,
 * shifts and clamps. BlurGray calls it with a 12-bit shift and mixes the smoothed samples with the
 * source by a percentage.
 */
#include "ConvolveReference.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace convolve_reference {

namespace {

uint8_t Clamp8(int64_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace

// Reads all of the source before the first write to pDst. Only one sample per pixel step is
// written; the bytes between keep their values.
void ConvolveAtCenter(const uint8_t* pSrc, uint8_t* pDst, const int32_t* pKernel, int32_t lKernelWidth,
                      int32_t lKernelHeight, int32_t lKernelSize, int32_t lPixelStep, int32_t lWidth, int32_t lHeight,
                      int32_t lSrcBytesPerLine, int32_t lDstBytesPerLine, int32_t lShift) {
    const int32_t hx = lKernelWidth / 2, hy = lKernelHeight / 2;
    const int64_t pw = int64_t(lWidth) + 2 * hx, ph = int64_t(lHeight) + 2 * hy;
    std::vector<uint8_t> plane(size_t(pw * ph));
    std::vector<int32_t> acc(static_cast<size_t>(lWidth));
    for (int32_t y = 0; y < lHeight; ++y) {
        const uint8_t* s = pSrc + int64_t(y) * lSrcBytesPerLine;
        uint8_t* d = plane.data() + (hy + int64_t(y)) * pw;
        for (int32_t x = 0; x < lWidth; ++x) d[hx + x] = s[int64_t(x) * lPixelStep];
        std::memset(d, d[hx], size_t(hx));
        std::memset(d + hx + lWidth, d[hx + lWidth - 1], size_t(hx));
    }
    // Runs after the side borders are filled, so the copied rows carry them and the corners repeat
    // the corner samples.
    for (int32_t k = 0; k < hy; ++k) {
        std::memcpy(plane.data() + k * pw, plane.data() + hy * pw, size_t(pw));
        std::memcpy(plane.data() + (hy + int64_t(lHeight) + k) * pw, plane.data() + (hy + int64_t(lHeight) - 1) * pw,
                    size_t(pw));
    }
    const bool reduce = lShift > 8;
    const int32_t shift = reduce ? lShift - 2 : lShift;
    // Half of the final divisor; a shift of 0 needs its own case because 1 << -1 is undefined.
    const int32_t round = reduce ? 1 << (lShift - 3) : lShift ? 1 << (lShift - 1) : 0;
    for (int32_t y = 0; y < lHeight; ++y) {
        std::fill(acc.begin(), acc.end(), 0);
        for (int32_t i = 0; i < lKernelSize; ++i) {
            const int32_t k = pKernel[i];
            if (!k) continue;
            const uint8_t* s = plane.data() + (int64_t(y) + i / lKernelWidth) * pw + i % lKernelWidth;
            // Above a shift of 8 each product is rounded to a quarter before summing, which
            // affects the bytes: products 1 and 1 give 0 + 0, while rounding their sum would give
            // 1.
            for (int32_t x = 0; x < lWidth; ++x) acc[x] += reduce ? (int32_t(s[x]) * k + 2) >> 2 : int32_t(s[x]) * k;
        }
        uint8_t* d = pDst + int64_t(y) * lDstBytesPerLine;
        for (int32_t x = 0; x < lWidth; ++x) d[int64_t(x) * lPixelStep] = Clamp8((int64_t(acc[x]) + round) >> shift);
    }
}

void BlurGray(const uint8_t* pSrc, uint8_t* pDst, int32_t lWidth, int32_t lHeight, int32_t lSrcBytesPerLine,
              int32_t lDstBytesPerLine, const int32_t* pKernel, int32_t lKernelWidth, int32_t lAmount) {
    std::vector<uint8_t> smooth(size_t(lHeight) * size_t(lSrcBytesPerLine));
    ConvolveAtCenter(pSrc, smooth.data(), pKernel, lKernelWidth, lKernelWidth, lKernelWidth * lKernelWidth, 1, lWidth,
                     lHeight, lSrcBytesPerLine, lSrcBytesPerLine, 12);
    // Percent to 4096ths, truncated: 50 gives 2048, so s = 100 and b = 50 blend to 75.
    const int32_t w = int32_t(int64_t(lAmount) * 4096 / 100);
    for (int32_t y = 0; y < lHeight; ++y)
        for (int32_t x = 0; x < lWidth; ++x) {
            const int32_t s = pSrc[int64_t(y) * lSrcBytesPerLine + x], b = smooth[int64_t(y) * lSrcBytesPerLine + x];
            pDst[int64_t(y) * lDstBytesPerLine + x] = Clamp8((b * w + s * (4096 - w) + 2048) >> 12);
        }
}

}  // namespace convolve_reference
