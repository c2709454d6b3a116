/* Rotation resampling of one document: every pixel of a window of the
 * document's deskewed frame maps back into the page by a rotation about the
 * page origin and takes its value by bilinear interpolation with 11-bit
 * fixed-point positions. Window pixels off the page get the fill colour. */
#include <algorithm>

#include "MCDCommon.h"
#include "MCDDeskewKernel.h"
#include "MCDInternal.h"

namespace imva {

namespace {
constexpr const char* kSrc = "MCDDeskew.c";
}

MCDPixelLayout MCDLayoutOf(NIDATA* pNi, int bytesPerPixel) {
    MCDPixelLayout l;
    switch (pNi->InImage.ScanMode & 0x7F) {
        case 4: l.inBytes = 3, l.first = 0; break;
        case 8: l.inBytes = 4, l.first = 0; break;
        case 16: l.inBytes = 4, l.first = 1; break;
        default: l.inBytes = 1, l.first = 0; break;
    }
    if (l.inBytes == 4) bytesPerPixel = 4;
    /* The only place where the record is written. */
    if (pNi->OutImage.OutMode == 0) pNi->OutImage.OutMode = pNi->InImage.ScanMode;
    l.outMode = pNi->OutImage.OutMode;
    switch (l.outMode & 0x7F) {
        case 4: l.outBytes = 3; break;
        case 8:
        case 16: l.outBytes = 4; break;
        default: l.outBytes = 0; break;
    }
    /* A gray page is resampled as gray whatever the pixel size says. */
    l.colour = (bytesPerPixel == 3 || bytesPerPixel == 4) && l.inBytes > 1;
    return l;
}

int MCDDeskew(const uint8_t* input_image, unsigned long width, unsigned long height, int x0, int y0, int x1, int y1,
              int /*docCount*/, double angle, uint8_t* output_image, int /*docIndex*/, int bytesPerPixel,
              uint8_t back_R, uint8_t back_G, uint8_t back_B, uint8_t back_gray_out, NIDATA* pNi) {
    const MCDTimer timer;
    MCDLOG(2, "\n =>In %s <MCDDeskew> \n [%s:%d]  \n", __func__, kSrc, __LINE__);
    if (!input_image) {
        MCDLOG(2, "\n %s <MCDDeskew> ERR_NOTSUPPORT!(input_image == NULL)\n [%s:%d]  \n", __func__, kSrc, __LINE__);
        return -4002;
    }
    const MCDPixelLayout l = MCDLayoutOf(pNi, bytesPerPixel);
    const MCDRotation rot(angle);
    const uint8_t fill[4] = {back_R, back_G, back_B, back_gray_out};
    const size_t pixel = l.colour ? size_t(l.outBytes) : 1, line = x1 > x0 ? size_t(x1 - x0) * pixel : 0;
#pragma omp parallel for schedule(static)
    for (int Y = y0; Y < y1; Y += kMcdBandRows)
        MCDResampleBand(input_image, width, height, l, rot, x0, x1, Y, std::min(y1, Y + kMcdBandRows),
                        output_image + size_t(Y - y0) * line, line, fill);
    MCDLOG(2, "\n <=Out %s <MCDDeskew> \n [%s:%d]  \n", __func__, kSrc, __LINE__);
    MCDLogTime(kSrc, __LINE__, timer);
    return 0;
}

}  // namespace imva
