/* Dilation of the framed mark image: every interior foreground pixel sets
 * itself and its four neighbours; the outer two pixels on every side only
 * pass through, except where an interior neighbour reaches them. */
#include "MCDCommon.h"
#include "MCDInternal.h"

namespace imva {

namespace {
constexpr const char* kSrc = "MCDDilation.c";
}

long MCDDilation(const uint8_t* src, long width, long height, uint8_t* dst) {
    const MCDTimer timer;
    MCDLOG(2, "\n =>In %s <MCDDil> \n [%s:%d]  \n", __func__, kSrc, __LINE__);
    const auto interior = [&](long x, long y) { return x >= 2 && x <= width - 3 && y >= 2 && y <= height - 3; };
    const auto sets = [&](long x, long y) { return interior(x, y) && src[y * width + x] == 255; };
#pragma omp parallel for schedule(static)
    for (long y = 0; y < height; ++y) {
        for (long x = 0; x < width; ++x) {
            const bool on = sets(x, y) || sets(x - 1, y) || sets(x + 1, y) || sets(x, y - 1) || sets(x, y + 1);
            if (on)
                dst[y * width + x] = 255;
            else
                dst[y * width + x] = interior(x, y) ? 0 : src[y * width + x];
        }
    }
    MCDLOG(2, "\n <=Out %s <MCDDil> \n [%s:%d]  \n", __func__, kSrc, __LINE__);
    MCDLogTime(kSrc, __LINE__, timer);
    return 0;
}

}  // namespace imva
