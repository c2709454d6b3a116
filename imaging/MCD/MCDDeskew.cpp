/* Rotation resampling of documents: every pixel of a window of a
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

namespace {

/* Documents k < n of one page into out[k], window [x0[k], x1[k]) x
 * [y0[k], y1[k]) at angle[k]; all their bands in one thread team, each
 * document's rows shared among the threads without waiting between
 * documents. */
void ResampleDocuments(const uint8_t* in, unsigned long width, unsigned long height, const MCDPixelLayout& l, int n,
                       const int* x0, const int* y0, const int* x1, const int* y1, const double* angle,
                       uint8_t* const* out, const uint8_t* fill) {
    const size_t pixel = l.colour ? size_t(l.outBytes) : 1;
#pragma omp parallel
    for (int k = 0; k < n; ++k) {
        const MCDRotation rot(angle[k]);
        const size_t line = x1[k] > x0[k] ? size_t(x1[k] - x0[k]) * pixel : 0;
#pragma omp for schedule(static) nowait
        for (int Y = y0[k]; Y < y1[k]; Y += kMcdBandRows)
            MCDResampleBand(in, width, height, l, rot, x0[k], x1[k], Y, std::min(y1[k], Y + kMcdBandRows),
                            out[k] + size_t(Y - y0[k]) * line, line, fill);
    }
}

}  // namespace

int MCDDeskew(const uint8_t* input_image, unsigned long width, unsigned long height, int x0, int y0, int x1, int y1,
              int /*docCount*/, double angle, uint8_t* output_image, int /*docIndex*/, int bytesPerPixel,
              uint8_t back_R, uint8_t back_G, uint8_t back_B, uint8_t back_gray_out, NIDATA* pNi) {
    return MCDDeskewDocuments(input_image, width, height, 1, &x0, &y0, &x1, &y1, &angle, &output_image, bytesPerPixel,
                              back_R, back_G, back_B, back_gray_out, pNi);
}

int MCDDeskewDocuments(const uint8_t* input_image, unsigned long width, unsigned long height, int n, const int* x0,
                       const int* y0, const int* x1, const int* y1, const double* angle, uint8_t* const* output,
                       int bytesPerPixel, uint8_t back_R, uint8_t back_G, uint8_t back_B, uint8_t back_gray_out,
                       NIDATA* pNi) {
    const MCDTimer timer;
    MCDLOG(2, "\n =>In %s <MCDDeskew> \n [%s:%d]  \n", "MCDDeskew", kSrc, __LINE__);
    if (!input_image) {
        MCDLOG(2, "\n %s <MCDDeskew> ERR_NOTSUPPORT!(input_image == NULL)\n [%s:%d]  \n", "MCDDeskew", kSrc, __LINE__);
        return -4002;
    }
    const MCDPixelLayout l = MCDLayoutOf(pNi, bytesPerPixel);
    const uint8_t fill[4] = {back_R, back_G, back_B, back_gray_out};
    ResampleDocuments(input_image, width, height, l, n, x0, y0, x1, y1, angle, output, fill);
    MCDLOG(2, "\n <=Out %s <MCDDeskew> \n [%s:%d]  \n", "MCDDeskew", kSrc, __LINE__);
    MCDLogTime(kSrc, __LINE__, timer);
    return 0;
}

}  // namespace imva
