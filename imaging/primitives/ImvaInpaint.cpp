/*
 * Fills masked pixels in two passes. The first stores, in four zero-filled planes, how far each
 * masked pixel is from the nearest unmasked one in each direction; the second turns those
 * distances into source positions and weights and writes the weighted mean into the image. Only
 * unmasked pixels are read as sources and only masked ones are written, so filling in place does
 * not depend on the visiting order.
 */
#include "ImvaInpaint.h"

#include "core/ImvaMemory.h"

namespace imva {

namespace {

enum { kUp, kDown, kLeft, kRight };

}  // namespace

int ImvaInpaint(uint8_t* image, const uint8_t* mask, int width, int height, int type) {
    // The type is tested before the size, so a bad type gives -4003 even for an empty image.
    if ((type & 0x1e) == 0) return -4003;
    if (width <= 0 || height <= 0) return 0;
    const uint64_t n = uint64_t(width) * uint64_t(height);
    int32_t* planes[4] = {};
    for (auto& p : planes) {
        // Zero filling matters: a distance of 0 means that no unmasked pixel exists in that
        // direction, and real distances start at 1.
        p = n * 4 <= UINT32_MAX ? static_cast<int32_t*>(AllocateMemory(nullptr, uint32_t(n * 4), kAllocZero)) : nullptr;
        if (!p) {
            // The array starts out null, so entries not yet allocated are passed on as null and
            // not as stray pointers.
            for (int32_t* q : planes) FreeMemoryInternal(q);
            return -4001;
        }
    }
    /* Distances to the nearest unmasked pixel along the column and the row. */
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int64_t i = int64_t(y) * width + x;
            if (!mask[i]) continue;
            for (int k = y - 1; k >= 0; --k)
                if (!mask[int64_t(k) * width + x]) {
                    planes[kUp][i] = y - k;
                    break;
                }
            for (int k = y + 1; k < height; ++k)
                if (!mask[int64_t(k) * width + x]) {
                    planes[kDown][i] = k - y;
                    break;
                }
            for (int k = x - 1; k >= 0; --k)
                if (!mask[int64_t(y) * width + k]) {
                    planes[kLeft][i] = x - k;
                    break;
                }
            for (int k = x + 1; k < width; ++k)
                if (!mask[int64_t(y) * width + k]) {
                    planes[kRight][i] = k - x;
                    break;
                }
        }
    int bytes = 1, first = 0, channels = 1;
    // The comparison is with whole values: a combination such as 12 passes the bit test above but
    // ends with channels 0 and changes nothing.
    if (type == 8) bytes = 4, first = 0, channels = 3;
    else if (type == 16) bytes = 4, first = 1, channels = 3;
    else if (type != 4) channels = 0;
    for (int y = 0; channels && y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int64_t i = int64_t(y) * width + x;
            if (!mask[i]) continue;
            const int32_t d[4] = {planes[kUp][i], planes[kDown][i], planes[kLeft][i], planes[kRight][i]};
            // A distance of 0 makes the source the masked pixel itself; the loop below skips that
            // direction.
            const int64_t source[4] = {i - int64_t(d[kUp]) * width, i + int64_t(d[kDown]) * width, i - d[kLeft],
                                       i + d[kRight]};
            // Near neighbours weigh more. With up at distance 1 (value 100) and down at 3 (value
            // 200) alone, total is 4, the weights are 3 and 1, and the result is 500 / 4 = 125.
            const int32_t total = d[0] + d[1] + d[2] + d[3];
            int present = 0;
            for (int32_t v : d) present += v > 0;
            if (present == 0) continue; /* no unmasked pixel in any direction: nothing to take */
            for (int ch = first; ch < first + channels; ++ch) {
                int64_t sum = 0, weights = 0;
                for (int dir = 0; dir < 4; ++dir) {
                    if (d[dir] == 0) continue;
                    /* A lone neighbour has no other distances to weigh it: it gets weight 1. */
                    const int64_t w = present == 1 ? 1 : total - d[dir];
                    sum += w * image[source[dir] * bytes + ch];
                    weights += w;
                }
                // The divisor is never 0: with two or more neighbours each weight is at least 1,
                // and a lone one has weight 1. The division truncates.
                image[i * bytes + ch] = uint8_t(sum / weights);
            }
        }
    for (int32_t* p : planes) FreeMemoryInternal(p);
    return 0;
}

}  // namespace imva
