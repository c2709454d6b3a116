/* The page pixels under one document copied into a canvas of the page's
 * size that the caller painted with the new background. The document is a
 * window of its deskewed frame; each window position maps back to the page
 * and carries the 2 x 2 block there. */
#include <cmath>
#include <cstring>

#include "MCDCommon.h"
#include "MCDInternal.h"

namespace imva {

namespace {
constexpr const char* kSrc = "MCDChangebackground.c";
}

int MCDChangeBackground(const uint8_t* page, unsigned long width, unsigned long height, int x0, int y0, int x1, int y1,
                        int /*docCount*/, double angle, uint8_t* canvas, int /*docIndex*/, int bytesPerPixel) {
    const MCDTimer timer;
    MCDLOG(2, "\n =>In %s <MCDChangBack> \n [%s:%d]  \n", __func__, kSrc, __LINE__);
    const int64_t cosF = int64_t(std::cos(angle) * 2048.0), sinF = int64_t(std::sin(angle) * 2048.0);
    const size_t p = size_t(bytesPerPixel);
    const long w = long(width), h = long(height);
    for (long Y = y0; Y <= long(y1) - 2; ++Y) {
        for (long X = x0; X <= long(x1) - 2; ++X) {
            long ix = X, iy = Y;
            if (angle != 0.0) {
                ix = long((cosF * X - sinF * Y) >> 11);
                iy = long((sinF * X + cosF * Y) >> 11);
            }
            if (ix < 0 || iy < 0 || ix > w - 2 || iy > h - 2) continue;
            const size_t top = (size_t(iy) * width + size_t(ix)) * p, below = top + width * p;
            memcpy(canvas + top, page + top, 2 * p);
            memcpy(canvas + below, page + below, 2 * p);
        }
    }
    MCDLOG(2, "\n <=Out %s <MCDChangBack> \n [%s:%d]  \n", __func__, kSrc, __LINE__);
    MCDLogTime(kSrc, __LINE__, timer);
    return 0;
}

}  // namespace imva
