/* Horizontal erosion of the framed mark image: a run of foreground pixels
 * loses its last pixel before a background pixel and its first pixel after
 * one; nothing is eroded vertically. */
#include <cstring>

#include "core/ImvaHot.h"
#include "MCDCommon.h"
#include "MCDInternal.h"

namespace imva {

namespace {

constexpr const char* kSrc = "MCDErosion.c";

/* Columns x0 to x1 - 1, each cleared as the last of a run before a 0 or as
 * the first after a 0, else copied. */
IMVA_HOT void InnerRow(const uint8_t* __restrict s, uint8_t* __restrict d, long x0, long x1) {
    for (long x = x0; x < x1; ++x) {
        const bool last = s[x] == 255 && s[x + 1] == 0, first = s[x - 1] == 0 && s[x] == 255;
        d[x] = last || first ? 0 : s[x];
    }
}

}  // namespace

long MCDErosion(const uint8_t* src, long width, long height, uint8_t* dst) {
    const MCDTimer timer;
    MCDLOG(2, "\n =>In %s <MCDEro> \n [%s:%d]  \n", __func__, kSrc, __LINE__);
#pragma omp parallel for schedule(static) if (width * height >= kMcdParallelPixels)
    for (long y = 0; y < height; ++y) {
        const uint8_t* s = src + y * width;
        uint8_t* d = dst + y * width;
        if (y < 2 || y > height - 3 || width < 5) {
            memcpy(d, s, size_t(width));
            continue;
        }
        /* A run's last pixel is judged from column 2 to width - 3, its first
         * from column 3 to width - 2 (the pixel before it from column 2). */
        d[0] = s[0], d[1] = s[1];
        d[2] = s[2] == 255 && s[3] == 0 ? 0 : s[2];
        InnerRow(s, d, 3, width - 2);
        d[width - 2] = s[width - 3] == 0 && s[width - 2] == 255 ? 0 : s[width - 2];
        d[width - 1] = s[width - 1];
    }
    MCDLOG(2, "\n <=Out %s <MCDEro> \n [%s:%d]  \n", __func__, kSrc, __LINE__);
    MCDLogTime(kSrc, __LINE__, timer);
    return 0;
}

}  // namespace imva
