/* The deskew of a whole page into a canvas the caller painted: the window
 * walks the rotated page shifted by the offsets, and pixels that map off the
 * page keep the canvas's background. */
#include <algorithm>

#include "MCDCommon.h"
#include "MCDDeskewKernel.h"
#include "MCDInternal.h"

namespace imva {

namespace {
constexpr const char* kSrc = "MCDDeskewOnly.c";
}

int MCDDeskewOnly(const uint8_t* input_image, unsigned long width, unsigned long height, int x0, int y0, int x1,
                  int y1, double angle, uint8_t* output_image, int bytesPerPixel, int offX, int offY, NIDATA* pNi) {
    const MCDTimer timer;
    MCDLOG(2, "\n =>In %s <MCDDesOnly> \n [%s:%d]  \n", __func__, kSrc, __LINE__);
    const MCDPixelLayout l = MCDLayoutOf(pNi, bytesPerPixel);
    const MCDRotation rot(angle);
    const size_t pixel = l.colour ? size_t(l.outBytes) : 1, line = x1 > x0 ? size_t(x1 - x0) * pixel : 0;
    for (int Y = y0 + offY; Y < y1 + offY; Y += kMcdBandRows)
        MCDResampleBand(input_image, width, height, l, rot, x0 + offX, x1 + offX, Y,
                        std::min(y1 + offY, Y + kMcdBandRows), output_image + size_t(Y - y0 - offY) * line, line,
                        nullptr);
    MCDLOG(2, "\n <=Out %s <MCDDesOnly> \n [%s:%d]  \n", __func__, kSrc, __LINE__);
    MCDLogTime(kSrc, __LINE__, timer);
    return 0;
}

}  // namespace imva
