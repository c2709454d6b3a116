/*
 * Allocates the pixel block for a crop rectangle, and paints the ends of image rows inward with a
 * given value until a pixel already holding it.
 */
#include "AOCropBuffer.h"

#include "core/ImvaMemory.h"

namespace imva {

int ImvaFillRowEnds(uint8_t* image, int depth, int width, int height, uint8_t value) {
    if (depth != 8 && depth != 24) return -1;
    const int bpp = depth / 8;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = image + int64_t(y) * width * bpp;
        auto fill = [&](int x) {
            for (int c = 0; c < bpp; ++c) row[x * bpp + c] = value;
        };
        // Only a pixel's first byte is compared. A row without the value is filled whole here,
        // which leaves the right-hand pass nothing to do.
        for (int x = 0; x < width && row[x * bpp] != value; ++x) fill(x);
        for (int x = width - 1; x >= 0 && row[x * bpp] != value; --x) fill(x);
    }
    return 0;
}

int ImvaAllocCropBuffer(uint8_t** out, int* width, int* height, int depth, int top, int bottom, int left, int right) {
    if (left >= right || top >= bottom) return -1002;
    const int64_t w = int64_t(right) - left, h = int64_t(bottom) - top;
    const uint64_t bytes = uint64_t(w) * uint64_t(h) * (depth == 8 ? 1u : 3u);
    // The size is computed in 64 bits and checked before narrowing.
    void* block = bytes <= UINT32_MAX ? AllocateMemory(nullptr, uint32_t(bytes), kAllocZero) : nullptr;
    if (!block) return -1001;
    *out = static_cast<uint8_t*>(block);
    *width = int(w);
    *height = int(h);
    return 0;
}

}  // namespace imva
