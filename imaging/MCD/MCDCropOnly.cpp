/* A document's axis-parallel box copied out of the page. */
#include <cstring>

#include "MCDCommon.h"
#include "MCDInternal.h"

namespace imva {

namespace {
constexpr const char* kSrc = "MCDCropOnly.c";
}

int MCDCropOnly(const uint8_t* page, unsigned long width, unsigned long height, int x0, int y0, int x1, int y1,
                int /*docCount*/, uint8_t* output_image, int /*docIndex*/, int bytesPerPixel) {
    const MCDTimer timer;
    MCDLOG(2, "\n =>In %s <MCDCropOnly> \n [%s:%d]  \n", __func__, kSrc, __LINE__);
    const long w = long(x1) - x0, h = long(y1) - y0;
    if (w > 0 && h > 0 && (bytesPerPixel == 1 || bytesPerPixel == 3)) {
        const size_t p = size_t(bytesPerPixel);
        /* Only the part of the rectangle on the page is read; the rest stays zero. */
        const long cx0 = x0 < 0 ? 0 : x0, cx1 = long(x1) > long(width) ? long(width) : long(x1);
        for (long i = 0; i < h; ++i) {
            const long y = long(y0) + i;
            if (y < 0 || y >= long(height) || cx1 <= cx0) continue;
            memcpy(output_image + p * (size_t(w) * size_t(i) + size_t(cx0 - x0)),
                   page + p * (size_t(y) * width + size_t(cx0)), p * size_t(cx1 - cx0));
        }
    }
    MCDLOG(2, "\n <=Out %s <MCDCropOnly> \n [%s:%d]  \n", __func__, kSrc, __LINE__);
    MCDLogTime(kSrc, __LINE__, timer);
    return 0;
}

}  // namespace imva
