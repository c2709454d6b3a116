/*
 * Prepares page pixels in two independent steps: resampling to 200 dpi and marking ink against the
 * local mean. Scaling precomputes the source coordinate of each output column and row, then blends
 * four neighbours per channel. The threshold first builds a table of running sums, from which a
 * window's total takes four reads whatever its size. Temporary buffers are released on both
 * success and failure.
 */
#include <algorithm>
#include <cstring>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "MRDScale.h"

namespace imva {
namespace {

constexpr uint32_t kLog = 0x80000001;
#define MRD_LOG(fmt, ...) ::imva::MDBG(kLog, "", "", "[%s:%d] " fmt, "MRDMain", __LINE__, ##__VA_ARGS__)

}  // namespace

int32_t MRDScaleImage(const uint8_t* src, uint32_t width, uint32_t height, uint16_t resolution, uint8_t scanMode,
                      uint8_t** scaled, uint32_t* scaledWidth, uint32_t* scaledHeight) {
    if (scanMode != 2 && scanMode != 4) return -4002;
    if (resolution == 0 || width < 2 || height < 2) return -4002;
    // A 400 dpi page gives 0.5, so 3400 columns become 1700.
    const double factor = 200.0 / resolution;
    const double fw = double(width) * factor, fh = double(height) * factor;
    /* A page that scales to fewer than two samples either way has no
       sample spacing, and one too large for a 32-bit buffer no room. */
    if (fw < 2 || fh < 2 || fw * fh * 3 > double(UINT32_MAX)) return -4002;
    const uint32_t w = uint32_t(fw), h = uint32_t(fh);
    const int channels = scanMode == 4 ? 3 : 1;
    auto* xs = static_cast<double*>(AllocateMemory(nullptr, w * sizeof(double), 0));
    auto* ys = static_cast<double*>(AllocateMemory(nullptr, h * sizeof(double), 0));
    auto* out = static_cast<uint8_t*>(AllocateMemory(nullptr, w * h * uint32_t(channels), 0));
    if (!xs || !ys || !out) {
        FreeMemoryBlock(xs);
        FreeMemoryBlock(ys);
        FreeMemoryBlock(out);
        MRD_LOG("Error! Allocate memory fail.\n");
        return -4001;
    }
    // First and last samples land exactly on the first and last source columns: 5 columns scaled
    // to 3 are read at 0, 2 and 4. The division needs w of at least 2, which the size test
    // ensures.
    for (uint32_t i = 0; i < w; ++i) xs[i] = double(i) * (width - 1) / (w - 1);
    for (uint32_t j = 0; j < h; ++j) ys[j] = double(j) * (height - 1) / (h - 1);
    const size_t stride = size_t(width) * channels;
    for (uint32_t j = 0; j < h; ++j) {
        uint32_t y0 = uint32_t(ys[j]);
        // The upper row stops at height - 2 so that the row below it exists; on the last output
        // row fy is then 1 and the lower row supplies the whole value.
        if (y0 >= height - 1) y0 = height - 2;
        const double fy = ys[j] - y0;
        const uint8_t* r0 = src + size_t(y0) * stride;
        const uint8_t* r1 = r0 + stride;
        uint8_t* o = out + size_t(j) * w * channels;
        for (uint32_t i = 0; i < w; ++i) {
            uint32_t x0 = uint32_t(xs[i]);
            if (x0 >= width - 1) x0 = width - 2;
            const double fx = xs[i] - x0;
            for (int c = 0; c < channels; ++c) {
                const size_t a = size_t(x0) * channels + c, b = a + channels;
                const double v = (1 - fy) * (1 - fx) * r0[a] + (1 - fy) * fx * r0[b] + fy * (1 - fx) * r1[a] +
                                 fy * fx * r1[b];
                o[size_t(i) * channels + c] = uint8_t(std::clamp(int(v), 0, 255));
            }
        }
    }
    FreeMemoryBlock(xs);
    FreeMemoryBlock(ys);
    *scaled = out;
    *scaledWidth = w;
    *scaledHeight = h;
    MRD_LOG("MRD scale image finish.\n");
    return 0;
}

int32_t MRDAdaptiveThreshold(const uint8_t* grey, uint8_t* binary, int32_t width, int32_t height) {
    // The table has an extra row and column of zeros at the top and left, so windows touching
    // those edges need no special case. The buffer must therefore be allocated zeroed.
    const size_t iw = size_t(width) + 1;
    auto* sums = static_cast<uint32_t*>(
        AllocateMemory(nullptr, uint32_t(iw * (size_t(height) + 1) * sizeof(uint32_t)), kAllocZero));
    if (!sums) {
        MRD_LOG("Error! Allocate memory fail.\n");
        return -4001;
    }
    for (int32_t y = 0; y < height; ++y) {
        uint32_t row = 0;
        for (int32_t x = 0; x < width; ++x) {
            row += grey[size_t(y) * width + x];
            sums[(y + 1) * iw + x + 1] = sums[y * iw + x + 1] + row;
        }
    }
    for (int32_t y = 0; y < height; ++y) {
        // The upper bound is exclusive, so a full window covers y - 50 to y + 49. At the borders
        // it is cut, and the mean divides by the cells actually covered.
        const int32_t y0 = std::max(y - 50, 0), y1 = std::min(y + 50, height);
        for (int32_t x = 0; x < width; ++x) {
            const int32_t x0 = std::max(x - 50, 0), x1 = std::min(x + 50, width);
            // The sums may wrap on a very large page, but unsigned differences still come out
            // right, as a window totals at most 100 * 100 * 255.
            const uint32_t s = sums[y1 * iw + x1] - sums[y0 * iw + x1] - sums[y1 * iw + x0] + sums[y0 * iw + x0];
            const double mean = double(s) / (double(y1 - y0) * (x1 - x0));
            // The output is inverted, with ink at 255. With a mean of 200, a grey value of 174 is
            // ink and 175 is not.
            binary[size_t(y) * width + x] = grey[size_t(y) * width + x] < mean - 25 ? 255 : 0;
        }
    }
    FreeMemoryBlock(sums);
    return 0;
}

}  // namespace imva
