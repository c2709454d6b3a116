/* The row kernel shared by the two rotation resamplers: the pixel layouts
 * of the page and of the output, and the fixed-point bilinear samples of
 * one window row. */
#ifndef IMVA_MCD_DESKEW_KERNEL_H
#define IMVA_MCD_DESKEW_KERNEL_H

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "ImvaRecords.h"

namespace imva {

struct MCDPixelLayout {
    int inBytes = 1;  /* bytes of an input pixel (1: gray) */
    int first = 0;    /* first colour byte inside it */
    int outBytes = 0; /* bytes of a colour output pixel (0: none written) */
    uint16_t outMode = 0;
    bool colour = false;
};

/* Input layout by InImage.ScanMode, output layout by OutImage.OutMode (set
 * to the scan mode when it is 0). */
MCDPixelLayout MCDLayoutOf(NIDATA* pNi, int bytesPerPixel);

/* cos and sin of the angle in 11-bit fixed point, truncated toward zero. */
struct MCDRotation {
    bool zero;
    int64_t cosF, sinF;
    explicit MCDRotation(double angle)
        : zero(angle == 0.0), cosF(int64_t(std::cos(angle) * 2048.0)), sinF(int64_t(std::sin(angle) * 2048.0)) {}
};

/* Rows of frame rows taken together: a band's short column pieces map to
 * a small patch of the page, which stays in the cache while the band's
 * rows pass over it. */
constexpr int kMcdBandRows = 32;

/* Writes the window pixels X0 <= X < X1 of the frame rows Y0 <= Y < Y1 into
 * out, line bytes a row (the pixel (X0, Y0) first): interpolated from the
 * page, or the fill colour (R, G, B, gray) where they map off the page;
 * with a null fill such pixels are left as they are. */
void MCDResampleBand(const uint8_t* in, unsigned long width, unsigned long height, const MCDPixelLayout& l,
                     const MCDRotation& r, int64_t X0, int64_t X1, int64_t Y0, int64_t Y1, uint8_t* out, size_t line,
                     const uint8_t* fill);

}  // namespace imva

#endif
