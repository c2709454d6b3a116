/*
 * Whitens sparse black pixels by counting the black ones in a square window around each. The page
 * is first unpacked into a byte plane, a frozen copy for all counting, so the result may overwrite
 * the source. A sum per column slides down the page, and a sum over those columns slides along
 * each row, so the work per pixel does not grow with the window. Scratch buffers are freed on each
 * exit that follows their allocation.
 */
#include "Despeckle.h"

#include <algorithm>

#include "core/ImvaMemory.h"

namespace imva {
namespace {

/* Unpacks the page into one byte per pixel, 1 where the pixel is black. */
void Unpack(uint8_t* black, const uint8_t* src, uint32_t width, uint32_t height, uint32_t bytesPerLine,
            bool zeroIsBlack) {
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = src + uint64_t(y) * bytesPerLine;
        uint8_t* b = black + uint64_t(y) * width;
        for (uint32_t x = 0; x < width; ++x) {
            const int bit = (row[x >> 3] >> (7 - (x & 7))) & 1;
            b[x] = uint8_t(zeroIsBlack ? bit ^ 1 : bit);
        }
    }
}

// Subtraction is applied only to rows added earlier, so the unsigned sums cannot wrap below zero.
void AddRow(uint32_t* colSum, const uint8_t* black, uint32_t width, int sign) {
    if (sign > 0)
        for (uint32_t x = 0; x < width; ++x) colSum[x] += black[x];
    else
        for (uint32_t x = 0; x < width; ++x) colSum[x] -= black[x];
}

/* Writes one result row: a pixel whose window count is at most `dots`
 * becomes white, every other keeps its colour; bits past the width are 0. */
void PackRow(uint8_t* out, const uint8_t* black, const uint32_t* colSum, uint32_t width, uint32_t bytesPerLine,
             uint32_t r, uint32_t dots, bool zeroIsBlack) {
    std::fill(out, out + bytesPerLine, uint8_t(0));
    uint64_t n = 0;
    // Pixel 0 has no columns to its left, so its window is columns 0 to r; width must be at least
    // 1 or width - 1 would wrap.
    const uint32_t first = std::min(width - 1, r);
    for (uint32_t x = 0; x <= first; ++x) n += colSum[x];
    for (uint32_t x = 0; x < width; ++x) {
        if (x > 0) {
            if (uint64_t(x) + r < width) n += colSum[x + r];
            if (x > r) n -= colSum[x - r - 1];
        }
        // A black pixel counts itself: with r = 1 and dots = 1 a lone pixel has n = 1 and turns
        // white, a touching pair has 2 and stays. With dots = 0 nothing is removed.
        const bool isBlack = black[x] && n > dots;
        if (isBlack != zeroIsBlack) out[x >> 3] |= uint8_t(0x80u >> (x & 7));
    }
}

}  // namespace

int32_t DespeckleImage(uint8_t* source, uint8_t** output, uint32_t width, uint32_t height, uint8_t ratio,
                       uint8_t dotsNumber, char kind, int isZeroBlack) {
    if (kind != 'b') return -4;
    const bool zeroIsBlack = (isZeroBlack & 1) != 0;
    const uint32_t bytesPerLine = uint32_t((uint64_t(width) + 7) / 8);
    const uint64_t planeSize = uint64_t(width) * height;
    const uint64_t outSize = uint64_t(bytesPerLine) * height;
    // Allocation sizes are 32-bit, so larger pages are refused before the casts below. outSize
    // never exceeds planeSize and needs no test of its own.
    if (planeSize > UINT32_MAX || uint64_t(width) * sizeof(uint32_t) > UINT32_MAX) return -2;

    auto* black = static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(planeSize), kAllocZero));
    if (!black && planeSize) return -2;
    auto* colSum = static_cast<uint32_t*>(AllocateMemory(nullptr, uint32_t(width * sizeof(uint32_t)), kAllocZero));
    if (!colSum && width) {
        FreeMemoryBlock(black);
        return -2;
    }
    if (planeSize) Unpack(black, source, width, height, bytesPerLine, zeroIsBlack);

    uint8_t* dst = source;
    if (*output != source) {
        dst = static_cast<uint8_t*>(AllocateMemory(*output, uint32_t(outSize), kAllocZero));
        if (!dst && outSize) {
            FreeMemoryBlock(colSum);
            FreeMemoryBlock(black);
            return -2;
        }
        if (dst) *output = dst;
    }

    if (planeSize) {
        /* colSum holds, per column, the black pixels of rows y - r .. y + r. */
        const uint32_t r = ratio;
        for (uint32_t y = 0; y <= std::min(height - 1, r); ++y) AddRow(colSum, black + uint64_t(y) * width, width, 1);
        for (uint32_t y = 0; y < height; ++y) {
            if (y > 0) {
                // With r = 1, moving to y = 2 adds row 3 and drops row 0, leaving rows 1 to 3.
                if (uint64_t(y) + r < height) AddRow(colSum, black + (uint64_t(y) + r) * width, width, 1);
                if (y > r) AddRow(colSum, black + uint64_t(y - r - 1) * width, width, -1);
            }
            PackRow(dst + uint64_t(y) * bytesPerLine, black + uint64_t(y) * width, colSum, width, bytesPerLine, r,
                    dotsNumber, zeroIsBlack);
        }
    }
    FreeMemoryBlock(colSum);
    FreeMemoryBlock(black);
    return 0;
}

}  // namespace imva
