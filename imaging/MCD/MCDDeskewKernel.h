/* The per-pixel kernel shared by the two rotation resamplers: the pixel
 * layouts of the page and of the output, and the fixed-point bilinear
 * sample of one window pixel. */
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

/* Writes output pixel i for the frame position (X, Y): interpolated from the
 * page, or the fill colour (R, G, B, gray) when it maps off the page; with a
 * null fill such a pixel is left as it is. */
inline void MCDResamplePixel(const uint8_t* in, unsigned long width, unsigned long height, const MCDPixelLayout& l,
                             const MCDRotation& r, int64_t X, int64_t Y, uint8_t* out, size_t i,
                             const uint8_t* fill) {
    int64_t px, py;
    if (r.zero) {
        px = X * 2048;
        py = Y * 2048;
    } else {
        px = r.cosF * X - r.sinF * Y;
        py = r.sinF * X + r.cosF * Y;
    }
    const int64_t ix = px >> 11, iy = py >> 11;
    const int64_t fx = px - ix * 2048, fy = py - iy * 2048;
    const bool off = ix < 0 || iy < 0 || ix > int64_t(width) - 2 || iy > int64_t(height) - 2;
    if (!l.colour) {
        if (off) {
            if (fill) out[i] = fill[3];
            return;
        }
        const uint8_t* s = in + size_t(iy) * width + size_t(ix);
        int64_t v = (2048 - fx) * (2048 - fy) * s[0] + fx * (2048 - fy) * s[1];
        if (fy) v += (2048 - fx) * fy * s[width] + fx * fy * s[width + 1];
        out[i] = uint8_t(v >> 22);
        return;
    }
    uint8_t rgb[3];
    if (off) {
        if (!fill) return;
        rgb[0] = fill[0], rgb[1] = fill[1], rgb[2] = fill[2];
    } else {
        const size_t step = size_t(l.inBytes), line = width * step;
        const uint8_t* s = in + (size_t(iy) * width + size_t(ix)) * step + l.first;
        for (int k = 0; k < 3; ++k) {
            int64_t v = (2048 - fx) * (2048 - fy) * s[k] + fx * (2048 - fy) * s[k + step];
            if (fy) v += (2048 - fx) * fy * s[k + line] + fx * fy * s[k + line + step];
            rgb[k] = uint8_t(v >> 22);
        }
    }
    uint8_t* o = out + i * size_t(l.outBytes);
    switch (l.outMode) {
        case 4: o[0] = rgb[0], o[1] = rgb[1], o[2] = rgb[2]; break;
        case 8: o[0] = rgb[0], o[1] = rgb[1], o[2] = rgb[2], o[3] = 0; break;
        case 16: o[0] = 0, o[1] = rgb[0], o[2] = rgb[1], o[3] = rgb[2]; break;
        default: break;
    }
}

}  // namespace imva

#endif
