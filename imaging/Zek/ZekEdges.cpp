/*
 * Marks edge pixels with 255 in an output of the image's size, either from differences inside 2 x
 * 2 blocks or from the Sobel kernels. The two block variants hand their test as a lambda to one
 * shared loop, and all variants first obtain the output through a common helper. Pixels that are
 * no edge are not written, so a caller's own buffer can gather the marks of several calls. Rows
 * are taken as exactly width bytes long.
 */
#include "ZekEdges.h"

#include <cstdlib>

#include "core/ImvaMemory.h"
#include "Zek.h"

namespace imva {

namespace {

int EnsureOutput(int module, int32_t width, int32_t height, uint8_t** output, uint64_t group) {
    if (*output) return Zek_SUCCESS;
    const uint64_t bytes = width > 0 && height > 0 ? uint64_t(width) * uint64_t(height) : 0;
    // The allocator takes the size as 32 bits, so a larger product, like an empty image, is
    // refused before the cast.
    if (bytes == 0 || bytes > UINT32_MAX) return Zek_LOWMEMORY;
    *output = static_cast<uint8_t*>(ZekAllocate(module, nullptr, uint32_t(bytes), kAllocZero, group, __LINE__, __FILE__));
    return *output ? Zek_SUCCESS : Zek_LOWMEMORY;
}

template <typename IsEdge>
int CrossEdges(int module, const uint8_t* image, int32_t width, int32_t height, uint8_t** output, uint64_t group,
               IsEdge isEdge) {
    if (!output || !image) return Zek_PARAERROR;
    if (const int status = EnsureOutput(module, width, height, output, group)) return status;
    // The last row and column start no block, because each block reads one pixel to the right and
    // one below.
    for (int32_t y = 0; y + 1 < height; ++y)
        for (int32_t x = 0; x + 1 < width; ++x) {
            const uint8_t* p = image + int64_t(y) * width + x;
            const int P = p[0], R = p[1], D = p[width], Q = p[width + 1];
            // With P = R = 200 and D = Q = 50 the first value is 300 and the other two are 0.
            if (isEdge(std::abs(P + R - D - Q)) || isEdge(std::abs(P + D - R - Q)) || isEdge(std::abs(P + Q - R - D)))
                (*output)[int64_t(y) * width + x] = 255;
        }
    return Zek_SUCCESS;
}

}  // namespace

int ZekEdgeCrossBand(int module, const uint8_t* image, int32_t width, int32_t height, uint8_t** output, int32_t low,
                     int32_t high, uint64_t group) {
    return CrossEdges(module, image, width, height, output, group,
                      [=](int s) { return s >= low && s <= high; });
}

int ZekEdgeCross(int module, const uint8_t* image, int32_t width, int32_t height, uint8_t** output,
                 int32_t threshold, uint64_t group) {
    return CrossEdges(module, image, width, height, output, group, [=](int s) { return s >= threshold; });
}

int ZekEdgeSobel(int module, const uint8_t* image, int32_t width, int32_t height, uint8_t** output,
                 int32_t threshold, uint64_t group) {
    if (!output) return Zek_PARAERROR;
    if (const int status = EnsureOutput(module, width, height, output, group)) return status;
    const int16_t limit = int16_t(threshold);
    for (int32_t y = 1; y + 1 < height; ++y)
        for (int32_t x = 1; x + 1 < width; ++x) {
            const uint8_t* m = image + int64_t(y) * width + x;
            const uint8_t* t = m - width;
            const uint8_t* b = m + width;
            const int16_t gy = int16_t(t[-1] + 2 * t[0] + t[1] - b[-1] - 2 * b[0] - b[1]);
            const int16_t gx = int16_t(t[-1] + 2 * m[-1] + b[-1] - t[1] - 2 * m[1] - b[1]);
            // Each gradient is at most 4 x 255 = 1020 in size, so the sum, at most 2040, fits 16
            // bits.
            const int16_t sum = int16_t(std::abs(gx) + std::abs(gy));
            if (sum > limit) (*output)[int64_t(y) * width + x] = 255;
        }
    return Zek_SUCCESS;
}

}  // namespace imva
