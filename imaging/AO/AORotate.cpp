/* Rotation through lookup tables, and the small image routines beside it. */
#include "AORotate.h"

#include <algorithm>
#include <cmath>

#include "Imva/ImvaBuffers.h"

namespace imva {

// Entry k replaces the product k * step in the pixel loops; with n of 0 or less nothing is
// written.
void AOStepTable(int64_t* table, int64_t n, int64_t step) {
    for (int64_t k = 0; k < n; ++k) table[k] = k * step;
}

// Row is the weight and column the pixel value, so a blend reads its products instead of
// multiplying. The rows must already be allocated with columnCount entries each.
void AOProductTable(int64_t** rows, int64_t rowCount, int64_t columnCount) {
    if (rowCount <= 0 || columnCount <= 0) return;
    for (int64_t r = 0; r < rowCount; ++r)
        for (int64_t c = 0; c < columnCount; ++c) rows[r][c] = r * c;
}

// Works in 1/128 pixel: A and B are indexed by output row and column counted from 0, and P needs
// weights 0 to 128, that is 129 rows of 256.
int32_t AORotateBinarize(const int64_t* A, const int64_t* B, const int64_t* rowOffset, int64_t* const* P,
                         const uint8_t* source, uint8_t* destination, int32_t W, int32_t H, int32_t destinationStride,
                         int32_t originRow, int32_t originColumn, int32_t y0, int32_t y1, int32_t x0, int32_t x1,
                         uint8_t threshold) {
    // y1 and x1 are inclusive here, whereas AORotateImage stops before them.
    for (int32_t k = 0; k <= y1 - y0; ++k) {
        uint8_t* out = destination + int64_t(k) * destinationStride;
        for (int32_t j = 0; j <= x1 - x0; ++j) {
            const int64_t u = B[k] - A[j];
            const int64_t v = A[k] + B[j];
            // The shift rounds down and the mask below gives the matching remainder: u = -1
            // becomes row offset -1 with fraction 127.
            const int64_t r = originRow + (u >> 7);
            const int64_t c = originColumn + (v >> 7);
            // The blend also reads row r + 1 and column c + 1, so the last row and column cannot
            // be a start.
            if (r < 0 || r >= H - 1 || c < 0 || c >= W - 1) {
                // A third value beside 0 and 255 that marks pixels from outside the source.
                out[j] = 128;
                continue;
            }
            const int64_t fy = u & 127, fx = v & 127;
            const uint8_t* p = source + rowOffset[r] + c;
            const uint8_t* q = source + rowOffset[r + 1] + c;
            const int64_t top = P[128 - fx][p[0]] + P[fx][p[1]];
            const int64_t bottom = P[128 - fx][q[0]] + P[fx][q[1]];
            // Both weight pairs sum to 128, hence 14 bits: four pixels of 200 give 25600 * 128 >>
            // 14 = 200.
            const int64_t value = (bottom * fy + top * (128 - fy)) >> 14;
            out[j] = value >= threshold ? 255 : 0;
        }
    }
    return 0;
}

// Writes rows of x1 - x0 pixels without padding. The codes -1 (depth) and -1000 (negative size or
// no memory) leave the destination untouched.
int32_t AORotateImage(const uint8_t* source, uint8_t* destination, int32_t bitsPerPixel, int32_t width,
                      int32_t height, int32_t y0, int32_t y1, int32_t x0, int32_t x1, uint8_t fill, double angle) {
    if (bitsPerPixel != 8 && bitsPerPixel != 24) return -1;
    const int32_t channels = bitsPerPixel == 8 ? 1 : 3;
    // The negated angle maps output back to source, about the source's origin. At 90 degrees S is
    // -2048 and C is 0, so output x = 3, y = -5 reads column 5, row 3.
    const double radians = -angle * M_PI / 180.0;
    const int64_t S = int64_t(std::trunc(2048.0 * std::sin(radians)));
    const int64_t C = int64_t(std::trunc(2048.0 * std::cos(radians)));
    // The 0 keeps one entry even when both bounds are negative.
    const int64_t span = std::max<int64_t>({int64_t(y1), int64_t(x1), 0}) + 1;
    const int64_t rowBytes = int64_t(width) * channels;

    int64_t* Tc = nullptr;
    int64_t* Ts = nullptr;
    int64_t* rowOffset = nullptr;
    int64_t** P = nullptr;
    // Exits from here on go through this, also when only some of the tables were obtained.
    auto release = [&](int32_t status) {
        ImvaFreeArray(&Tc);
        ImvaFreeArray(&Ts);
        ImvaFreeArray(&rowOffset);
        ImvaFreeMatrix(&P);
        return status;
    };
    // Weights run from 0 to 2048 inclusive, since a fraction of 0 uses weight 2048; hence 2049
    // rows.
    if (height < 0 || width < 0 || !ImvaAllocArray(uint64_t(span), &Tc) || !ImvaAllocArray(uint64_t(span), &Ts) ||
        !ImvaAllocArray(uint64_t(height) + 1, &rowOffset) || !ImvaAllocMatrix64(2049, 256, &P))
        return release(-1000);
    AOStepTable(Tc, span, C);
    AOStepTable(Ts, span, S);
    AOStepTable(rowOffset, int64_t(height) + 1, rowBytes);
    AOProductTable(P, 2049, 256);
    /* Products with negative coordinates are formed directly. */
    auto times = [&](const int64_t* table, int64_t k, int64_t f) { return k >= 0 ? table[k] : k * f; };

    uint8_t* out = destination;
    for (int32_t y = y0; y < y1; ++y) {
        for (int32_t x = x0; x < x1; ++x, out += channels) {
            const int64_t cv = times(Tc, x, C) + times(Ts, y, S);
            const int64_t rv = times(Tc, y, C) - times(Ts, x, S);
            const int64_t col = cv >> 11, row = rv >> 11;
            // Stops one short of the last row and column, which the blend reads as neighbours;
            // even at angle 0 those come out as fill.
            if (row < 0 || row > height - 2 || col < 0 || col > width - 2) {
                for (int32_t ch = 0; ch < channels; ++ch) out[ch] = fill;
                // The loop header still advances out, so later pixels keep their place.
                continue;
            }
            const int64_t fx = cv - col * 2048, fy = rv - row * 2048;
            const uint8_t* p = source + rowOffset[row] + col * channels;
            const uint8_t* q = source + rowOffset[row + 1] + col * channels;
            for (int32_t ch = 0; ch < channels; ++ch) {
                const int64_t lower = P[2048 - fx][q[ch]] + P[fx][q[ch + channels]];
                const int64_t upper = P[2048 - fx][p[ch]] + P[fx][p[ch + channels]];
                // Two 11-bit weights make 22 bits; the result is truncated and stays within 0 to
                // 255.
                out[ch] = uint8_t((lower * fy + upper * (2048 - fy)) >> 22);
            }
        }
    }
    return release(0);
}

// Right and bottom are exclusive. The outputs are written only on success, and the caller then
// owns the block.
int32_t AOAllocRect(uint8_t** buffer, int32_t* width, int32_t* height, int32_t bitsPerPixel, int32_t top,
                    int32_t bottom, int32_t left, int32_t right) {
    if (right <= left || bottom <= top) return -1002;
    const int64_t w = int64_t(right) - left, h = int64_t(bottom) - top;
    // Any depth other than 8 gets three bytes per pixel; none is refused here.
    const uint64_t bytes = uint64_t(w * h) * (bitsPerPixel == 8 ? 1 : 3);
    uint8_t* block = nullptr;
    if (!ImvaAllocArray(bytes, &block)) return -1001;
    *buffer = block;
    *width = int32_t(w);
    *height = int32_t(h);
    return 0;
}

// Works inwards from both ends of each row up to the first pixel equal to value: with 255, the row
// 0 0 255 7 255 0 becomes 255 255 255 7 255 255. A row without such a pixel is filled completely.
int32_t AOFillMargins(uint8_t* image, int32_t bitsPerPixel, int32_t width, int32_t height, uint8_t value) {
    if (bitsPerPixel != 8 && bitsPerPixel != 24) return -1;
    const int32_t channels = bitsPerPixel == 8 ? 1 : 3;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = image + int64_t(y) * width * channels;
        auto set = [&](int32_t x) {
            for (int32_t ch = 0; ch < channels; ++ch) row[x * channels + ch] = value;
        };
        // Only the first channel is compared, so a 24-bit pixel can stop the fill while its other
        // channels differ.
        for (int32_t x = 0; x < width && row[x * channels] != value; ++x) set(x);
        for (int32_t x = width - 1; x >= 0 && row[x * channels] != value; --x) set(x);
    }
    return 0;
}

}  // namespace imva
