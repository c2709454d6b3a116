/* Horizontal erosion of the framed mark image: a run of foreground pixels
 * loses its last pixel before a background pixel and its first pixel after
 * one; nothing is eroded vertically. */
#include <cstring>

#include "MCDCommon.h"
#include "MCDInternal.h"

namespace imva {

namespace {
constexpr const char* kSrc = "MCDErosion.c";
}

long MCDErosion(const uint8_t* src, long width, long height, uint8_t* dst) {
    const MCDTimer timer;
    MCDLOG(2, "\n =>In %s <MCDEro> \n [%s:%d]  \n", __func__, kSrc, __LINE__);
#pragma omp parallel for schedule(static) if (width * height >= kMcdParallelPixels)
    for (long y = 0; y < height; ++y) {
        const uint8_t* s = src + y * width;
        uint8_t* d = dst + y * width;
        memcpy(d, s, size_t(width));
        if (y < 2 || y > height - 3) continue;
        for (long x = 2; x <= width - 3; ++x) {
            if (s[x] == 255 && s[x + 1] == 0) d[x] = 0;
            if (s[x] == 0 && s[x + 1] == 255) d[x + 1] = 0;
        }
    }
    MCDLOG(2, "\n <=Out %s <MCDEro> \n [%s:%d]  \n", __func__, kSrc, __LINE__);
    MCDLogTime(kSrc, __LINE__, timer);
    return 0;
}

}  // namespace imva
