/* Draws an analysis window into the 600 x 600 working raster at the
 * sampling step, marking the pixels of the foreground range, after a check
 * on the window's histogram that the range selects neither too few nor too
 * many samples. */
#include <cstring>

#include "AOPixels.h"
#include "AOPreprocess.h"
#include "core/ImvaHot.h"

namespace imva {
namespace {

/* One raster row of a gray page at step 1: the open range (low, high) as
 * the closed byte range [lo, lo + span], compared without branches so that
 * the loop runs on vector lanes (32 a step in the AVX2 build). */
IMVA_HOT void GrayRow(const uint8_t* in, uint8_t* out, int32_t columns, uint8_t lo, uint8_t span, uint8_t mark,
             uint8_t fill) {
    for (int32_t c = 0; c < columns; ++c) out[c] = uint8_t(in[c] - lo) <= span ? mark : fill;
}

/* Rows read ahead of the one drawn. */
constexpr int32_t kAhead = 4;

}  // namespace

int32_t AOPBinarizeWindow(const uint8_t* image, int32_t width, int32_t height, int32_t pixelCode,
                          int32_t bytesPerLine, int32_t step, int32_t left, int32_t top, int32_t right,
                          int32_t bottom, uint8_t* raster, int32_t low, int32_t high, const int32_t* histogram,
                          uint8_t invert) {
    int64_t selected = 0, total = 0;
    for (int32_t v = 0; v < 256; ++v) {
        total += histogram[v];
        const bool inside = low < v && v < high;
        if (invert ? (v <= low || v >= high) : inside) selected += histogram[v];
    }
    if (selected <= 9 || total - selected <= 9) return 3;
    const uint8_t mark = invert ? 0 : 255, fill = invert ? 255 : 0;
    const int32_t x0 = left > 0 ? left : 0, y0 = top > 0 ? top : 0;
    const int32_t x1 = right < width - 1 ? right : width - 1, y1 = bottom < height - 1 ? bottom : height - 1;
    int32_t columns = (x1 - x0 + 1) / step, rows = (y1 - y0 + 1) / step;
    if (columns > kAORaster) columns = kAORaster;
    if (rows > kAORaster) rows = kAORaster;
    if (columns < 0) columns = 0;
    if (rows < 0) rows = 0;
    /* The raster value of every pixel value. */
    uint8_t drawn[256];
    for (int32_t v = 0; v < 256; ++v) drawn[v] = low < v && v < high ? mark : fill;
    const int32_t lo = low + 1 > 0 ? low + 1 : 0, hi = high - 1 < 255 ? high - 1 : 255;
    const int32_t bpp = AOBytesPerPixel(pixelCode);
    const int64_t stride = pixelCode == kAOPixel1 ? bytesPerLine : int64_t(width) * bpp;
    for (int32_t r = 0; r < rows; ++r) {
        const uint8_t* row = image + int64_t(y0 + r * step) * stride;
        uint8_t* out = raster + r * kAORaster;
        if (pixelCode == kAOPixel1) {
            for (int32_t c = 0; c < columns; ++c) out[c] = AOBit(row, x0 + c * step) ? fill : mark;
        } else if (pixelCode == kAOPixel8 && step == 1) {
            /* Each raster row comes from a page row far from the last:
             * the one kAhead rows down is fetched meanwhile, so that
             * drawing it does not wait on memory. */
            if (r + kAhead < rows)
                for (int32_t c = 0; c < columns; c += 64) __builtin_prefetch(row + kAhead * stride + x0 + c);
            if (lo <= hi)
                GrayRow(row + x0, out, columns, uint8_t(lo), uint8_t(hi - lo), mark, fill);
            else
                memset(out, fill, size_t(columns));
        } else if (pixelCode == kAOPixel8) {
            for (int32_t c = 0; c < columns; ++c) out[c] = drawn[row[x0 + c * step]];
        } else {
            for (int32_t c = 0; c < columns; ++c) out[c] = drawn[AOPackedValue(row, x0 + c * step, pixelCode)];
        }
        memset(out + columns, fill, size_t(kAORaster - columns));
    }
    memset(raster + rows * kAORaster, fill, size_t(kAORaster - rows) * kAORaster);
    memset(raster, 0, kAORaster);
    memset(raster + (kAORaster - 1) * kAORaster, 0, kAORaster);
    for (int32_t r = 0; r < kAORaster; ++r) raster[r * kAORaster] = raster[r * kAORaster + kAORaster - 1] = 0;
    return 0;
}

}  // namespace imva
