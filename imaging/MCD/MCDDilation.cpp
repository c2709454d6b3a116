/* Dilation of the framed mark image: every interior foreground pixel sets
 * itself and its four neighbours; the outer two pixels on every side only
 * pass through, except where an interior neighbour reaches them. */
#include "core/ImvaHot.h"
#include "MCDCommon.h"
#include "MCDInternal.h"

namespace imva {

namespace {

constexpr const char* kSrc = "MCDDilation.c";

/* Columns x0 to x1 - 1 of a row whose pixels and four neighbours all lie
 * inside the frame: 255 where any of the five is 255, else 0. */
IMVA_HOT void DeepRun(const uint8_t* __restrict up, const uint8_t* __restrict row, const uint8_t* __restrict down,
                      uint8_t* __restrict d, long x0, long x1) {
    for (long x = x0; x < x1; ++x) {
        const bool on = (row[x - 1] == 255) | (row[x] == 255) | (row[x + 1] == 255) | (up[x] == 255) |
                        (down[x] == 255);
        d[x] = on ? 255 : 0;
    }
}

}  // namespace

long MCDDilation(const uint8_t* src, long width, long height, uint8_t* dst) {
    const MCDTimer timer;
    MCDLOG(2, "\n =>In %s <MCDDil> \n [%s:%d]  \n", __func__, kSrc, __LINE__);
    const auto interior = [&](long x, long y) { return x >= 2 && x <= width - 3 && y >= 2 && y <= height - 3; };
    const auto sets = [&](long x, long y) { return interior(x, y) && src[y * width + x] == 255; };
    const auto pixel = [&](long x, long y) {
        const bool on = sets(x, y) || sets(x - 1, y) || sets(x + 1, y) || sets(x, y - 1) || sets(x, y + 1);
        return on ? uint8_t(255) : interior(x, y) ? uint8_t(0) : src[y * width + x];
    };
#pragma omp parallel for schedule(static) if (width * height >= kMcdParallelPixels)
    for (long y = 0; y < height; ++y) {
        uint8_t* d = dst + y * width;
        /* Rows and columns 3 to size - 4 see only interior pixels. */
        const bool deep = y >= 3 && y <= height - 4 && width >= 7;
        const long x0 = deep ? 3 : width, x1 = deep ? width - 3 : width;
        for (long x = 0; x < x0; ++x) d[x] = pixel(x, y);
        if (deep) DeepRun(src + (y - 1) * width, src + y * width, src + (y + 1) * width, d, x0, x1);
        for (long x = x1; x < width; ++x) d[x] = pixel(x, y);
    }
    MCDLOG(2, "\n <=Out %s <MCDDil> \n [%s:%d]  \n", __func__, kSrc, __LINE__);
    MCDLogTime(kSrc, __LINE__, timer);
    return 0;
}

}  // namespace imva
