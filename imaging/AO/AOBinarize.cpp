/* Draws an analysis window into the 600 x 600 working raster at the
 * sampling step, marking the pixels of the foreground range, after a check
 * on the window's histogram that the range selects neither too few nor too
 * many samples. */
#include <cstring>

#include "AOPixels.h"
#include "AOPreprocess.h"

namespace imva {
namespace {

/* One raster row: pixels of the open range (low, high) get the mark, the
 * others the background. `value(c)` reads sample c of the row; the range
 * test is one unsigned comparison, so that the loop has no branch. */
template <typename Value>
void MarkRow(uint8_t* out, int32_t columns, int32_t low, int32_t high, uint8_t mark, uint8_t background,
             Value value) {
    const uint32_t span = high - low - 1 > 0 ? uint32_t(high - low - 1) : 0;
    for (int32_t c = 0; c < columns; ++c) out[c] = uint32_t(value(c) - low - 1) < span ? mark : background;
}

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
    const uint8_t mark = invert ? 0 : 255, background = invert ? 255 : 0;
    memset(raster, background, kAORasterBytes);
    const int32_t x0 = left > 0 ? left : 0, y0 = top > 0 ? top : 0;
    const int32_t x1 = right < width - 1 ? right : width - 1, y1 = bottom < height - 1 ? bottom : height - 1;
    int32_t columns = (x1 - x0 + 1) / step, rows = (y1 - y0 + 1) / step;
    if (columns > kAORaster) columns = kAORaster;
    if (rows > kAORaster) rows = kAORaster;
    const int32_t bpp = AOBytesPerPixel(pixelCode);
    const int64_t stride = pixelCode == kAOPixel1 ? bytesPerLine : int64_t(width) * bpp;
    for (int32_t r = 0; r < rows; ++r) {
        const uint8_t* row = image + int64_t(y0 + r * step) * stride;
        uint8_t* out = raster + r * kAORaster;
        if (pixelCode == kAOPixel1) {
            for (int32_t c = 0; c < columns; ++c)
                if (!AOBit(row, x0 + c * step)) out[c] = mark;
        } else if (pixelCode == kAOPixel8 && step == 1) {
            MarkRow(out, columns, low, high, mark, background, [&](int32_t c) { return int32_t(row[x0 + c]); });
        } else {
            MarkRow(out, columns, low, high, mark, background,
                    [&](int32_t c) { return AOPackedValue(row, x0 + c * step, pixelCode); });
        }
    }
    memset(raster, 0, kAORaster);
    memset(raster + (kAORaster - 1) * kAORaster, 0, kAORaster);
    for (int32_t r = 0; r < kAORaster; ++r) raster[r * kAORaster] = raster[r * kAORaster + kAORaster - 1] = 0;
    return 0;
}

}  // namespace imva
