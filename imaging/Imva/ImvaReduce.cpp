/*
 * Shrinks or converts page images by reading one source pixel per output pixel, with no averaging.
 * The entry points work out a grid of output rows and columns, then pass a small callback to one
 * of two shared loops, one filling a flat image and the other a matrix of 0/1 bytes. The loops
 * choose the source row and column, and the callback does the pixel conversion. Output pointers
 * and sizes are set only after the loop has succeeded.
 */
#include "ImvaReduce.h"

#include "ImvaBuffers.h"

namespace imva {
namespace {

struct Grid {
    uint64_t rows = 0, cols = 0;
};

// The division drops an incomplete block: 10 rows at step 3 give 3. A step of 0 or less gives an
// empty grid, which also avoids dividing by zero.
Grid GridOf(uint64_t height, uint64_t width, int64_t vStep, int64_t hStep) {
    if (vStep <= 0 || hStep <= 0) return {};
    return {height / static_cast<uint64_t>(vStep), width / static_cast<uint64_t>(hStep)};
}

/* Source row or column of output index i: bottom-right or top-left block. */
inline uint64_t BottomRight(uint64_t size, uint64_t outSize, uint64_t i, uint64_t step) {
    // Size 10, step 3 and 3 outputs read 3, 6 and 9, so the leftover line is at index 0. It needs
    // i < outSize and outSize = size / step, or the unsigned subtraction wraps.
    return size - 1 - (outSize - 1 - i) * step;
}

/* Below this many output pixels a team costs more than it saves. */
constexpr uint64_t kReduceTeamCells = uint64_t(1) << 16;

/* Fills a new image of g.rows x g.cols pixels of `bytes` bytes each;
 * pixel(dst, row, col) writes one output pixel from source (row, col). */
template <typename Pixel>
int ReduceToImage(Grid g, uint64_t height, uint64_t width, int64_t step, bool bottomRight, uint64_t bytes,
                  uint8_t** out, Pixel pixel) {
    const uint64_t cells = g.rows * g.cols;
    uint8_t* image = nullptr;
    // Dividing first catches a byte count that would wrap to a small block. The caller's pointer
    // is untouched on failure.
    if (cells > UINT64_MAX / bytes || !ImvaAllocArray(cells * bytes, &image)) return 0;
    // A step of 0 or less arrives with an empty grid, so the substitute 1 never selects a pixel.
    const uint64_t s = static_cast<uint64_t>(step > 0 ? step : 1);
    /* Each output pixel is one read of a sparse grid of the page, which
     * waits on memory: a page's rows are shared over the team. */
#pragma omp parallel for schedule(static) if (cells >= kReduceTeamCells)
    for (uint64_t i = 0; i < g.rows; ++i) {
        const uint64_t row = bottomRight ? BottomRight(height, g.rows, i, s) : i * s;
        // Each iteration owns one output row. The callback may run on several threads at once, so
        // it must write nothing but the pixel it is handed.
        uint8_t* dst = image + i * g.cols * bytes;
        for (uint64_t j = 0; j < g.cols; ++j) {
            const uint64_t col = bottomRight ? BottomRight(width, g.cols, j, s) : j * s;
            pixel(dst + j * bytes, row, col);
        }
    }
    *out = image;
    return 1;
}

// The counterpart of ReduceToImage for bit matrices: rows are reached through a pointer table, the
// two directions have their own steps, and the callback returns a truth value that is stored as
// one byte, 0 or 1.
template <typename Bit>
int ReduceToBits(Grid g, uint64_t height, uint64_t width, uint16_t vStep, uint16_t hStep, bool bottomRight,
                 uint8_t*** out, Bit bit) {
    uint8_t** m = nullptr;
    if (!ImvaAllocMatrix8u(g.rows, g.cols, &m)) return 0;
    for (uint64_t i = 0; i < g.rows; ++i) {
        const uint64_t row = bottomRight ? BottomRight(height, g.rows, i, vStep) : i * vStep;
        for (uint64_t j = 0; j < g.cols; ++j) {
            const uint64_t col = bottomRight ? BottomRight(width, g.cols, j, hStep) : j * hStep;
            m[i][j] = bit(row, col) ? 1 : 0;
        }
    }
    *out = m;
    return 1;
}

/* Bit x of a packed row: bits at or beyond the row's bytes read as clear. */
inline bool BitOf(const uint8_t* row, uint64_t bytesPerLine, uint64_t x) {
    // Pixel 10 is in byte 1 and is moved down by 5 places. The bound is tested before the read, so
    // a width larger than the row's bytes never reads into the next row.
    const uint64_t byte = x >> 3;
    return byte < bytesPerLine && ((row[byte] >> (7 - (x & 7))) & 1);
}

// The parameter bytes is the size of a source pixel and offset the position of its red byte, which
// lets one routine serve 3-byte and 4-byte layouts.
int ScaleDownRgbToGray(const uint8_t* image, uint8_t** out, uint64_t width, uint64_t height, uint64_t* outWidth,
                       uint64_t* outHeight, int32_t step, uint64_t bytes, uint64_t offset) {
    const Grid g = GridOf(height, width, step, step);
    // Rows follow each other without padding, so a padded image would shear.
    const uint64_t stride = width * bytes;
    if (!ReduceToImage(g, height, width, step, true, 1, out, [&](uint8_t* d, uint64_t r, uint64_t c) {
            *d = ImvaGrayOf(image + r * stride + c * bytes + offset);
        }))
        return 0;
    *outWidth = g.cols;
    *outHeight = g.rows;
    return 1;
}

}  // namespace

int ImvaScaleDownColor(const uint8_t* image, uint64_t height, uint64_t width, uint8_t** out, uint64_t* outHeight,
                       uint64_t* outWidth, int32_t step) {
    const Grid g = GridOf(height, width, step, step);
    if (!ReduceToImage(g, height, width, step, true, 3, out, [&](uint8_t* d, uint64_t r, uint64_t c) {
            // The three bytes are copied in their stored order, so the channel order does not
            // matter here.
            const uint8_t* s = image + (r * width + c) * 3;
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }))
        return 0;
    *outHeight = g.rows;
    *outWidth = g.cols;
    return 1;
}

int ImvaScaleDownGray(const uint8_t* image, uint64_t height, uint64_t width, uint8_t** out, uint64_t* outHeight,
                      uint64_t* outWidth, int32_t step) {
    const Grid g = GridOf(height, width, step, step);
    if (!ReduceToImage(g, height, width, step, true, 1, out,
                       [&](uint8_t* d, uint64_t r, uint64_t c) { *d = image[r * width + c]; }))
        return 0;
    // This must follow the reduction, since it overwrites the sample just taken for the top-left
    // corner. With a single output column the second pixel is the start of the next row.
    if (g.rows * g.cols >= 2) (*out)[0] = (*out)[1];
    *outHeight = g.rows;
    *outWidth = g.cols;
    return 1;
}

int ImvaColorToGray(const uint8_t* image, uint8_t** out, int32_t width, int32_t height) {
    // A width or height of 0 or less counts as no pixels. Both sides are widened before
    // multiplying, so large pages do not overflow 32 bits.
    const uint64_t n = width > 0 && height > 0 ? uint64_t(width) * uint64_t(height) : 0;
    uint8_t* gray = nullptr;
    if (!ImvaAllocArray(n, &gray)) return 0;
    for (uint64_t i = 0; i < n; ++i) gray[i] = ImvaGrayOf(image + 3 * i);
    *out = gray;
    return 1;
}

int ImvaScaleDownColorToGray(const uint8_t* image, uint8_t** out, uint64_t width, uint64_t height,
                             uint64_t* outWidth, uint64_t* outHeight, int32_t step) {
    return ScaleDownRgbToGray(image, out, width, height, outWidth, outHeight, step, 3, 0);
}

int ImvaScaleDownScanModeToGray(const uint8_t* image, uint8_t** out, uint64_t width, uint64_t height,
                                uint64_t* outWidth, uint64_t* outHeight, int32_t step, const NIDATA* ni) {
    // A null record counts as mode 0 and ends in -4002. That value is nonzero too, so success has
    // to be tested as 1.
    switch (ni ? ni->InImage.ScanMode : 0) {
        case 4: return ScaleDownRgbToGray(image, out, width, height, outWidth, outHeight, step, 3, 0);
        case 8: return ScaleDownRgbToGray(image, out, width, height, outWidth, outHeight, step, 4, 0);
        // The ignored byte comes first in this layout, so red starts at offset 1.
        case 16: return ScaleDownRgbToGray(image, out, width, height, outWidth, outHeight, step, 4, 1);
        default: return -4002;
    }
}

int ImvaBWToGray(const uint8_t* image, uint64_t bytesPerLine, uint8_t** out, int32_t width, int32_t height) {
    const uint64_t w = width > 0 ? uint64_t(width) : 0, h = height > 0 ? uint64_t(height) : 0;
    // Step 1 makes the grid the page itself, where both ways of sampling would pick the same
    // pixels.
    return ReduceToImage(Grid{h, w}, h, w, 1, false, 1, out, [&](uint8_t* d, uint64_t r, uint64_t c) {
        *d = BitOf(image + r * bytesPerLine, bytesPerLine, c) ? 0 : 255;
    });
}

// Set bits become dark here, the opposite polarity to ImvaScaleDownBWToGray.
int ImvaScaleDownBWToGrayInverse(const uint8_t* image, uint64_t bytesPerLine, uint8_t** out, uint64_t width,
                                 uint64_t height, uint64_t* outWidth, uint64_t* outHeight, int32_t step) {
    const Grid g = GridOf(height, width, step, step);
    if (!ReduceToImage(g, height, width, step, false, 1, out, [&](uint8_t* d, uint64_t r, uint64_t c) {
            *d = BitOf(image + r * bytesPerLine, bytesPerLine, c) ? 0 : 255;
        }))
        return 0;
    *outWidth = g.cols;
    *outHeight = g.rows;
    return 1;
}

int ImvaScaleDownBWToGray(const uint8_t* image, uint8_t** out, uint64_t width, uint64_t height,
                          uint64_t bytesPerLine, uint64_t* outWidth, uint64_t* outHeight, int32_t step) {
    // Only whole bytes of a row count: width 21 becomes 16, and step 5 then gives 3 columns
    // instead of 4. The full width passed on below has no effect, because top-left sampling does
    // not use it.
    const Grid g = GridOf(height, width & ~uint64_t{7}, step, step);
    if (!ReduceToImage(g, height, width, step, false, 1, out, [&](uint8_t* d, uint64_t r, uint64_t c) {
            *d = BitOf(image + r * bytesPerLine, bytesPerLine, c) ? 255 : 0;
        }))
        return 0;
    *outWidth = g.cols;
    *outHeight = g.rows;
    return 1;
}

int ImvaScaleDownBWToBits(const uint8_t* image, uint64_t bytesPerLine, uint8_t*** out, uint64_t width,
                          uint64_t height, uint16_t vStep, uint16_t hStep) {
    // The row and column steps may differ, and a 0 in either gives an empty grid.
    return ReduceToBits(GridOf(height, width, vStep, hStep), height, width, vStep, hStep, true, out,
                        [&](uint64_t r, uint64_t c) { return BitOf(image + r * bytesPerLine, bytesPerLine, c); });
}

int ImvaScaleDownGrayToBits(const uint8_t* image, uint8_t*** out, uint64_t width, uint64_t height,
                            uint8_t threshold, uint16_t vStep, uint16_t hStep) {
    // Because 0 stands for automatic, it cannot be used as a real level. The choice uses the same
    // steps as the reduction and must be made before the callback compares pixels.
    if (threshold == 0) threshold = static_cast<uint8_t>(ImvaAutoThresholdGray(image, width, height, vStep, hStep));
    // The comparison is strict, so a pixel equal to the threshold gives 0.
    return ReduceToBits(GridOf(height, width, vStep, hStep), height, width, vStep, hStep, false, out,
                        [&](uint64_t r, uint64_t c) { return image[r * width + c] > threshold; });
}

int ImvaScaleDownColorToBits(const uint8_t* image, uint8_t*** out, uint64_t width, uint64_t height,
                             uint8_t threshold, uint16_t vStep, uint16_t hStep) {
    if (threshold == 0) threshold = static_cast<uint8_t>(ImvaAutoThresholdColor(image, width, height, vStep, hStep));
    return ReduceToBits(GridOf(height, width, vStep, hStep), height, width, vStep, hStep, false, out,
                        [&](uint64_t r, uint64_t c) {
                            const uint8_t* p = image + (r * width + c) * 3;
                            // The plain mean differs from the weighted gray of ImvaGrayOf. The sum
                            // is formed as int, so it cannot overflow a byte: 200, 100 and 50 give
                            // 116, which is not above a threshold of 116.
                            return (p[0] + p[1] + p[2]) / 3 > threshold;
                        });
}

}  // namespace imva
