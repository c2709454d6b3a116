/* The first version of the engine's per-pixel stages, held here as the
 * faster ones are checked against it: the rotation resampling of a
 * document (a window and a whole page), the colour to gray rule, the
 * dilation and erosion of the mark image and the scaling to the working
 * resolutions. */
#include "McdReference.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "MCD/MCDCommon.h"
#include "MCD/MCDInternal.h"

namespace imva_reference {

namespace {

// Describes how one pixel is read and written: inBytes and first locate the three colour bytes in
// the source, outBytes and outMode place them in the output. The gray path uses neither of the
// output fields.
struct MCDPixelLayout {
    int inBytes = 1;  /* bytes of an input pixel (1: gray) */
    int first = 0;    /* first colour byte inside it */
    int outBytes = 0; /* bytes of a colour output pixel (0: none written) */
    uint16_t outMode = 0;
    bool colour = false;
};

// Works from the low seven bits of the scan mode; mode 16, for example, has four bytes with colour
// starting at byte 1. It may write OutMode into the caller's record, so it is called once before
// the pixel loops and not from their threads.
MCDPixelLayout MCDLayoutOf(NIDATA* pNi, int bytesPerPixel) {
    MCDPixelLayout l;
    switch (pNi->InImage.ScanMode & 0x7F) {
        case 4: l.inBytes = 3, l.first = 0; break;
        case 8: l.inBytes = 4, l.first = 0; break;
        case 16: l.inBytes = 4, l.first = 1; break;
        default: l.inBytes = 1, l.first = 0; break;
    }
    // Four-byte input overrides the caller's pixel size, so such a page is handled as colour even
    // if another size was passed.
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

// Sine and cosine in fixed point with 11 fraction bits, cut towards zero: an angle of 0.1 gives
// 2037 and 204. The zero flag lets an unrotated page use exact whole positions.
struct MCDRotation {
    bool zero;
    int64_t cosF, sinF;
    explicit MCDRotation(double angle)
        : zero(angle == 0.0), cosF(int64_t(std::cos(angle) * 2048.0)), sinF(int64_t(std::sin(angle) * 2048.0)) {}
};

// Works backwards from output to source: (X, Y) is turned about the page origin and the four
// source pixels around the result are blended by distance. i is the index of the output pixel,
// counted in pixels. With a null fill, a position outside the source leaves the output pixel as it
// was.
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
    // The shift rounds down for negative positions too: px = -1 gives ix = -1 and fx = 2047, so
    // the point is seen as outside. A division would round it to column 0.
    const int64_t ix = px >> 11, iy = py >> 11;
    const int64_t fx = px - ix * 2048, fy = py - iy * 2048;
    // The last source column and row count as outside, because the blend also needs the pixel to
    // the right and the one below. This holds for an unrotated page too.
    const bool off = ix < 0 || iy < 0 || ix > int64_t(width) - 2 || iy > int64_t(height) - 2;
    if (!l.colour) {
        if (off) {
            if (fill) out[i] = fill[3];
            return;
        }
        const uint8_t* s = in + size_t(iy) * width + size_t(ix);
        // The four weights add up to 2048 * 2048 = 2^22, which the shift by 22 takes out again.
        // Halfway between 100 and 200 (fx = 1024, fy = 0) the result is 150.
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
            // The same blend for each colour byte, with neighbours one pixel (step) and one row
            // (line) further on.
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

}  // namespace

// Fills the window from (x0, y0) up to but not including (x1, y1), rows packed without padding.
// Positions off the page take the back colour, or back_gray_out on a gray page. A null input gives
// -4002 before pNi is touched.
int MCDDeskew(const uint8_t* input_image, unsigned long width, unsigned long height, int x0, int y0, int x1, int y1,
              int /*docCount*/, double angle, uint8_t* output_image, int /*docIndex*/, int bytesPerPixel,
              uint8_t back_R, uint8_t back_G, uint8_t back_B, uint8_t back_gray_out, NIDATA* pNi) {
    if (!input_image) return -4002;
    const MCDPixelLayout l = MCDLayoutOf(pNi, bytesPerPixel);
    const MCDRotation rot(angle);
    const uint8_t fill[4] = {back_R, back_G, back_B, back_gray_out};
#pragma omp parallel for schedule(static)
    for (int Y = y0; Y < y1; ++Y) {
        // The row offset is computed from Y rather than carried along, so the threads write
        // separate rows.
        const size_t row = size_t(Y - y0) * size_t(x1 - x0);
        for (int X = x0; X < x1; ++X)
            MCDResamplePixel(input_image, width, height, l, rot, X, Y, output_image, row + size_t(X - x0), fill);
    }
    return 0;
}

// Like MCDDeskew, but the window is moved by offX and offY, and output pixels that fall off the
// page are left unwritten. The caller's buffer should therefore hold its background beforehand.
int MCDDeskewOnly(const uint8_t* input_image, unsigned long width, unsigned long height, int x0, int y0, int x1,
                  int y1, double angle, uint8_t* output_image, int bytesPerPixel, int offX, int offY, NIDATA* pNi) {
    const MCDPixelLayout l = MCDLayoutOf(pNi, bytesPerPixel);
    const MCDRotation rot(angle);
    for (int Y = y0 + offY; Y < y1 + offY; ++Y) {
        // The offset is taken off again, so the output starts at index 0: with x0 = 10 and offX =
        // 5, source column 15 goes to output column 0.
        const size_t row = size_t(Y - y0 - offY) * size_t(x1 - x0);
        for (int X = x0 + offX; X < x1 + offX; ++X)
            MCDResamplePixel(input_image, width, height, l, rot, X, Y, output_image, row + size_t(X - x0 - offX),
                             nullptr);
    }
    return 0;
}

/* The colour to gray rule. */
namespace gray {

struct Layout {
    int bytes;  /* a pixel */
    int first;  /* first colour byte */
};

// Any mode other than 8 and 16 is read as three bytes a pixel, so this is meant for colour input
// only.
Layout LayoutOf(uint8_t scanMode) {
    switch (scanMode & 0x7F) {
        case 8: return {4, 0};
        case 16: return {4, 1};
        default: return {3, 0};
    }
}

// Takes the brightest channel, and lifts dark but clearly coloured pixels by 20: (39, 10, 12) has
// a spread of 29 and becomes 59, while (40, 10, 12) stays 40. The lifted value is at most 59, so
// it can't overflow.
inline uint8_t MaxRule(const uint8_t* p) {
    int hi = p[0], lo = p[0];
    for (int k = 1; k < 3; ++k) {
        if (p[k] > hi) hi = p[k];
        if (p[k] < lo) lo = p[k];
    }
    if (hi - lo >= 26 && hi <= 39) return uint8_t(hi + 20);
    return uint8_t(hi);
}

// Takes the darkest channel, which sets coloured areas off from a light background: (250, 240, 90)
// becomes 90.
inline uint8_t MinRule(const uint8_t* p) {
    int lo = p[0];
    if (p[1] < lo) lo = p[1];
    if (p[2] < lo) lo = p[2];
    return uint8_t(lo);
}

void ConvertRows(const uint8_t* src, long width, long rows, uint8_t* gray, Layout l, bool minimum) {
#pragma omp parallel for schedule(static)
    for (long r = 0; r < rows; ++r) {
        const uint8_t* s = src + size_t(r) * size_t(width) * size_t(l.bytes) + l.first;
        uint8_t* g = gray + size_t(r) * size_t(width);
        for (long c = 0; c < width; ++c, s += l.bytes) g[c] = minimum ? MinRule(s) : MaxRule(s);
    }
}

}  // namespace gray

long MCDRGBToGray(const uint8_t* src, long width, long height, uint8_t* pGray, const NIDATA* pNi, int option,
                  const MULTIBANDIMAGE* pMultiBand, long BandNum) {
    const gray::Layout l = gray::LayoutOf(pNi->InImage.ScanMode);
    // The minimum rule needs both option 20 and a background level of 200 or more; otherwise the
    // maximum rule applies.
    const bool minimum = option == 20 && pNi->InImage.BackgroundColor >= 200;
    if (BandNum <= 0) {
        gray::ConvertRows(src, width, height, pGray, l, minimum);
    } else {
        size_t row = 0;
        // The bands are laid one below the other, row counting the lines already written. src and
        // height aren't used here, so pGray must have room for the lines of all the bands
        // together.
        for (long k = 0; k < BandNum; ++k) {
            gray::ConvertRows(pMultiBand[k].pBand, width, long(pMultiBand[k].dwLines), pGray + row * size_t(width),
                              l, minimum);
            row += pMultiBand[k].dwLines;
        }
    }
    return 0;
}

// Sets a pixel when it or one of its four direct neighbours is 255. Neighbours are read from src
// while dst is written, so the two must be different buffers, or the growth would spread along the
// scan.
long MCDDilation(const uint8_t* src, long width, long height, uint8_t* dst) {
    const auto interior = [&](long x, long y) { return x >= 2 && x <= width - 3 && y >= 2 && y <= height - 3; };
    // interior is tested first, which also keeps the neighbour reads inside the image. Pixels of
    // the two-pixel border never spread, though a border pixel beside a set interior one is
    // switched on.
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
    return 0;
}

// Peels one pixel off both ends of each horizontal run; vertical neighbours aren't compared. The
// row 0 255 255 255 0 keeps only its middle pixel. Comparisons use src, so a run doesn't shrink
// further as the scan moves on.
long MCDErosion(const uint8_t* src, long width, long height, uint8_t* dst) {
#pragma omp parallel for schedule(static)
    for (long y = 0; y < height; ++y) {
        const uint8_t* s = src + y * width;
        uint8_t* d = dst + y * width;
        memcpy(d, s, size_t(width));
        // The two outermost rows at the top and bottom are copied only.
        if (y < 2 || y > height - 3) continue;
        for (long x = 2; x <= width - 3; ++x) {
            if (s[x] == 255 && s[x + 1] == 0) d[x] = 0;
            if (s[x] == 0 && s[x + 1] == 255) d[x + 1] = 0;
        }
    }
    return 0;
}

/* The scaling to the working resolutions. */
namespace scale {

/* The target pixel at (x, y): the 2 x 2 block at the source position, moved
 * back by one at the last column or row; at the last column and row at
 * once, the single pixel there. */
inline uint8_t Sample(const uint8_t* src, long width, long height, long u, long v) {
    const bool lastColumn = u > width - 2;
    const bool lastRow = v > height - 2;
    if (lastColumn && lastRow) return src[v * width + u];
    /* A source one pixel wide or high has no second column or row. */
    const long u0 = lastColumn ? (width > 1 ? u - 1 : u) : u;
    const long u1 = lastColumn ? u : u + 1;
    const long v0 = lastRow ? (height > 1 ? v - 1 : v) : v;
    const long v1 = lastRow ? v : v + 1;
    const int a = src[v0 * width + u0], b = src[v0 * width + u1];
    const int c = src[v1 * width + u0], d = src[v1 * width + u1];
    // Each halving drops its fraction, so the result can lie below the true mean: 1, 2, 2, 3 gives
    // 1, not 2. A single rounding at the end would give other pixels.
    return uint8_t((((a + b) >> 1) + ((c + d) >> 1)) >> 1);
}

long Resample(const uint8_t* src, long width, long height, uint8_t** pDst, long dstWidth, long dstHeight,
              double Ratio_X, double Ratio_Y, long* pMemorySize) {
    // A buffer passed in is reused and must hold dstWidth * dstHeight bytes. Memory use is added
    // up only when the buffer is allocated here, and it then belongs to the caller.
    if (!*pDst) {
        *pDst = imva::MCDAlloc<uint8_t>(uint64_t(dstWidth) * uint64_t(dstHeight));
        if (!*pDst) return imva::kMcdNoMemory;
        if (pMemorySize) *pMemorySize += dstWidth * dstHeight;
    }
    uint8_t* dst = *pDst;
    // The plain copy relies on the target having the same width and height as the source.
    if (Ratio_X == 1.0 && Ratio_Y == 1.0) {
        memcpy(dst, src, size_t(dstWidth) * size_t(dstHeight));
        return 0;
    }
    // Steps in 16.16 fixed point: a ratio of 1.5 becomes 98304, and target column 3 reads source
    // column 294912 >> 16 = 4.
    const int32_t ratio_x = int32_t(Ratio_X * 65536);
    const int32_t ratio_y = int32_t(Ratio_Y * 65536);
    /* 64-bit products: an index times its step passes 32 bits from 32768 pixels on. */
#pragma omp parallel for schedule(static)
    for (long y = 0; y < dstHeight; ++y) {
        long v = long((int64_t(y) * ratio_y) >> 16);
        // Holds the position in the source when the caller's target size and ratio reach past its
        // last row; columns are treated alike.
        if (v > height - 1) v = height - 1;
        uint8_t* row = dst + y * dstWidth;
        for (long x = 0; x < dstWidth; ++x) {
            long u = long((int64_t(x) * ratio_x) >> 16);
            if (u > width - 1) u = width - 1;
            row[x] = Sample(src, width, height, u, v);
        }
    }
    return 0;
}

}  // namespace scale

// Scales down to about 100 dpi and hands back the ratios and target size it used. 200 dpi gives
// ratio 2.0; 100 dpi or less gives 1.0, so a page is never enlarged. The axes are treated
// separately.
long MCDScaleImage(const uint8_t* src, long width, long height, uint16_t XRes, uint16_t YRes, uint8_t** pDst,
                   long* dstWidth, long* dstHeight, double* Ratio_X, double* Ratio_Y, long* pMemorySize) {
    *Ratio_X = XRes > 100 ? XRes / 100.0 : 1.0;
    *Ratio_Y = YRes > 100 ? YRes / 100.0 : 1.0;
    /* Rounded up to a whole pixel. */
    *dstWidth = long(width / *Ratio_X);
    // The cast cuts the fraction off, and the comparison adds a pixel only if there was one: 1001
    // / 2 gives 501, 1000 / 2 stays 500.
    if (double(*dstWidth) < width / *Ratio_X) ++*dstWidth;
    *dstHeight = long(height / *Ratio_Y);
    if (double(*dstHeight) < height / *Ratio_Y) ++*dstHeight;
    const long r = scale::Resample(src, width, height, pDst, *dstWidth, *dstHeight, *Ratio_X, *Ratio_Y, pMemorySize);
    return r;
}

// Takes the target size and ratios from the caller and ignores the resolutions, so the size and
// the ratios have to match each other.
long MCDScaleImage_300dpi(const uint8_t* src, long width, long height, uint16_t /*XRes*/, uint16_t /*YRes*/,
                          uint8_t** pDst, long dstWidth, long dstHeight, double Ratio_X, double Ratio_Y,
                          long* pMemorySize) {
    const long r = scale::Resample(src, width, height, pDst, dstWidth, dstHeight, Ratio_X, Ratio_Y, pMemorySize);
    return r;
}

}  // namespace imva_reference
