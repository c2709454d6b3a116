/*
 * Lays the stored images of a carrier sheet's two sides into one output image, or copies a single
 * side out as it is. For a merge, cdcsGetCSSize first computes the output size and one placement
 * per side, and cdcsGetCSMergeImage then draws from that layout, so info and images must not
 * change between the two calls. A turn is never carried out in a buffer: each placement holds a
 * first source pixel and two byte steps, and DrawSide walks the source with them. The two bands
 * lie side by side or one above the other without overlapping.
 */
#include "CDCSReadData.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "CDC/CDCCommon.h"
#include "core/ImvaHot.h"

namespace imva {
namespace {

constexpr const char* kSrc = "CDCSReadData.c";
// Log levels: entry and exit, failed checks and warnings, and the computed output size.
constexpr uint32_t kIn = 0x80000004u, kErr = 0x80000001u, kSize = 0x80000005u;

// Top left corner and size in pixels; the right and lower ends, x + w and y + h, are exclusive.
struct Rect {
    int x, y, w, h;
};

/* A rectangle on a canvas of cw x ch after a clockwise turn by d. */
Rect Turn(Rect r, int cw, int ch, int d) {
    // For a quarter turn the distance from the bottom becomes the distance from the left: {10, 20,
    // 30, 40} on a canvas of 100 x 200 turned by 90 gives {140, 10, 40, 30}, on a canvas that is
    // then 200 x 100.
    switch (d) {
        case 90: return {ch - r.y - r.h, r.x, r.h, r.w};
        case 180: return {cw - r.x - r.w, ch - r.y - r.h, r.w, r.h};
        case 270: return {r.y, cw - r.x - r.w, r.h, r.w};
        default: return r;
    }
}

/* The placement of one side: band and shown part on the upright canvas,
 * both turned by d, and the source addressing of the total turn t. */
CDCSPlacement Place(Rect band, Rect shown, int cw, int ch, int d, int t, const CDCSImage& side, int B) {
    CDCSPlacement p{};
    const Rect b = Turn(band, cw, ch, d);
    // Turned within its band and not on the canvas, so the result counts from the band's corner. A
    // part 100 high at the top of a band 150 high covers rows 50 to 149 after a half turn.
    const Rect s = Turn(shown, band.w, band.h, d);
    p.nX = b.x, p.nY = b.y, p.nBandWidth = b.w, p.nBandHeight = b.h;
    p.nColBegin = s.x, p.nRowBegin = s.y, p.nColEnd = s.x + s.w, p.nRowEnd = s.y + s.h;
    const int W = side.nWidth, H = side.nHeight, S = side.nBytesPerLine, I = side.nIRBytesPerLine;
    // The first source pixel is the one that lands in the top left corner of the shown part. For
    // 90 that is the bottom left one: a step right in the output goes one source line up (-S), a
    // step down goes one pixel right (B). The infrared steps follow the same path with one byte
    // per pixel.
    switch (t) {
        case 90: p.nSrcCol = 0, p.nSrcRow = H - 1, p.nColStep = -S, p.nRowStep = B, p.nIRColStep = -I, p.nIRRowStep = 1; break;
        case 180: p.nSrcCol = W - 1, p.nSrcRow = H - 1, p.nColStep = -B, p.nRowStep = -S, p.nIRColStep = -1, p.nIRRowStep = -I; break;
        case 270: p.nSrcCol = W - 1, p.nSrcRow = 0, p.nColStep = S, p.nRowStep = -B, p.nIRColStep = I, p.nIRRowStep = -1; break;
        default: p.nSrcCol = 0, p.nSrcRow = 0, p.nColStep = B, p.nRowStep = S, p.nIRColStep = 1, p.nIRRowStep = I; break;
    }
    return p;
}

/* A run of three-byte pixels read backwards from v (a side turned half
 * round), five at a time while a sixth follows: the five are read with the
 * sixth's last byte before them, and the sixteenth byte written lands on
 * the sixth, which is written after. */
IMVA_HOT void CopyBackwards3(uint8_t* o, const uint8_t* v, int count) {
    typedef uint8_t B16 __attribute__((vector_size(16)));
    int c = 0;
    // The sixth pixel must exist because the read starts one byte before the fifth. With a count
    // of 13, blocks start at 0 and 5, and pixels 10 to 12 are left to the loop below.
    for (; c + 6 <= count; c += 5) {
        B16 in;
        memcpy(&in, v - 3 * ptrdiff_t(c + 4) - 1, 16);
        // Byte 0 is the spare one, bytes 13 to 15 are the first pixel of the run. The pixels
        // change their order while the three bytes inside each keep theirs.
        const B16 out = __builtin_shufflevector(in, in, 13, 14, 15, 10, 11, 12, 7, 8, 9, 4, 5, 6, 1, 2, 3, 0);
        memcpy(o + 3 * ptrdiff_t(c), &out, 16);
    }
    for (; c < count; ++c) {
        const uint8_t* p = v - 3 * ptrdiff_t(c);
        o[3 * c] = p[0], o[3 * c + 1] = p[1], o[3 * c + 2] = p[2];
    }
}

/* A run of `count` pixels of `bytes` bytes each, read `step` bytes apart:
 * copied whole when they follow one another, one by one otherwise. */
void CopyRun(uint8_t* o, const uint8_t* v, int count, ptrdiff_t step, int bytes) {
    // A negative count would turn into a huge size in the memcpy below.
    if (count < 1) return;
    if (step == bytes) {
        memcpy(o, v, size_t(count) * size_t(bytes));
    } else if (bytes == 3 && step == -3) {
        CopyBackwards3(o, v, count);
    } else if (bytes == 1) {
        for (int c = 0; c < count; ++c) o[c] = v[ptrdiff_t(c) * step];
    } else if (bytes == 3) {
        for (int c = 0; c < count; ++c, o += 3, v += step) o[0] = v[0], o[1] = v[1], o[2] = v[2];
    } else {
        // Whatever is not 1 or 3 bytes is copied as 4, so callers may pass only 1, 3 or 4.
        for (int c = 0; c < count; ++c, o += 4, v += step) memcpy(o, v, 4);
    }
}

/* One side's band: the IR plane (when asked) and the image, row-parallel.
 * Each band row is the fill, the shown run and the fill again. When the
 * output pixel holds the source pixel's bytes in their own order, the run
 * is copied pixel by pixel (whole when its pixels follow one another in
 * the source) and the fill comes from one prepared line. */
void DrawSide(uint8_t* pDst, int chans, int dstBpl, uint8_t* pIRDst, int irBpl, const CDCSImage& side,
              const CDCSPlacement& p, int B, const int* in, const int* out, const uint8_t fill[4]) {
    const int n = p.nBandHeight, bw = p.nBandWidth;
    // The shown columns cut to the band. When c1 is not above c0 nothing of the side is visible,
    // and each row becomes fill.
    const int c0 = std::max(p.nColBegin, 0), c1 = std::min(p.nColEnd, bw);
    // A side without an infrared plane leaves its band of pIRDst untouched. Where there is a
    // plane, the band around the shown part is filled with 255.
    if (pIRDst && side.pbyIRImage) {
        const uint8_t* ir0 = side.pbyIRImage + ptrdiff_t(p.nSrcRow) * side.nIRBytesPerLine + p.nSrcCol;
#pragma omp parallel for schedule(static)
        for (int r = 0; r < n; ++r) {
            uint8_t* o = pIRDst + ptrdiff_t(p.nY + r) * irBpl + p.nX;
            if (r < p.nRowBegin || r >= p.nRowEnd || c1 <= c0) {
                if (bw > 0) memset(o, 255, size_t(bw));
                continue;
            }
            if (c0 > 0) memset(o, 255, size_t(c0));
            // Starts at the first visible pixel: the column offset is 0 unless nColBegin is
            // negative, in which case the columns cut off on the left are skipped.
            const uint8_t* v = ir0 + ptrdiff_t(c0 - p.nColBegin) * p.nIRColStep + ptrdiff_t(r - p.nRowBegin) * p.nIRRowStep;
            CopyRun(o + c0, v, c1 - c0, p.nIRColStep, 1);
            if (c1 < bw) memset(o + c1, 255, size_t(bw - c1));
        }
    }
    // Address of the source pixel that the placement shows first; the pixel reads below step from
    // here.
    const uint8_t* s0 = side.pbyImage + ptrdiff_t(p.nSrcRow) * side.nBytesPerLine + ptrdiff_t(p.nSrcCol) * B;
    /* The written positions of an output pixel: each of its bytes once. */
    const int written = chans == 1 ? 1 : chans == 4 ? 4 : 3;
    bool permutation = chans == 1 || chans == written;
    // Each position must lie inside the pixel and occur once: {2, 1, 0} passes, {0, 0, 0} with
    // three channels fails at the second entry.
    for (int k = 0; k < written && permutation; ++k) {
        permutation = chans == 1 || (out[k] >= 0 && out[k] < chans);
        for (int j = 0; j < k && permutation; ++j) permutation = out[j] != out[k];
    }
    // Equal pixel sizes and equal byte positions mean that source pixels can be copied without
    // looking at their channels.
    bool same = permutation && B == chans;
    for (int k = 0; k < written && same && chans > 1; ++k) same = in[k] == out[k];
    if (!permutation) {
        /* Positions that overlap or leave the pixel: every byte in its turn. */
#pragma omp parallel for schedule(static)
        for (int r = 0; r < n; ++r) {
            uint8_t* o = pDst + ptrdiff_t(p.nY + r) * dstBpl + ptrdiff_t(p.nX) * chans;
            const bool row = r >= p.nRowBegin && r < p.nRowEnd;
            for (int c = 0; c < bw; ++c, o += chans) {
                if (row && c >= p.nColBegin && c < p.nColEnd) {
                    const uint8_t* v =
                        s0 + ptrdiff_t(c - p.nColBegin) * p.nColStep + ptrdiff_t(r - p.nRowBegin) * p.nRowStep;
                    // The writes keep the order of k, so where two positions coincide the later
                    // channel wins. That is why this case has a loop of its own.
                    for (int k = 0; k < 3; ++k) o[out[k]] = v[in[k]];
                    if (chans == 4) o[out[3]] = v[in[3]];
                } else {
                    for (int k = 0; k < 3; ++k) o[out[k]] = fill[k];
                    if (chans == 4) o[out[3]] = 0;
                }
            }
        }
        return;
    }
    // One fill pixel in the output's byte order. A gray output takes the first fill value alone;
    // in colour the fourth byte is 0.
    uint8_t px[4] = {fill[0], 0, 0, 0};
    if (chans > 1) {
        for (int k = 0; k < 3; ++k) px[out[k]] = fill[k];
        if (chans == 4) px[out[3]] = 0;
    }
    // A band without width gives an empty line here, not a huge allocation.
    std::vector<uint8_t> fillLine(size_t(std::max(bw, 0)) * size_t(chans));
    for (size_t i = 0; i < fillLine.size(); i += size_t(chans)) memcpy(&fillLine[i], px, size_t(chans));
#pragma omp parallel for schedule(static)
    for (int r = 0; r < n; ++r) {
        uint8_t* o = pDst + ptrdiff_t(p.nY + r) * dstBpl + ptrdiff_t(p.nX) * chans;
        if (r < p.nRowBegin || r >= p.nRowEnd || c1 <= c0) {
            // The line is exactly one band wide, so it covers the whole row.
            if (bw > 0) memcpy(o, fillLine.data(), fillLine.size());
            continue;
        }
        if (c0 > 0) memcpy(o, fillLine.data(), size_t(c0) * chans);
        const uint8_t* v = s0 + ptrdiff_t(c0 - p.nColBegin) * p.nColStep + ptrdiff_t(r - p.nRowBegin) * p.nRowStep;
        uint8_t* q = o + ptrdiff_t(c0) * chans;
        const int count = c1 - c0;
        if (same) {
            // For a side that is not turned the step equals the pixel size, and the row becomes a
            // single memcpy.
            CopyRun(q, v, count, p.nColStep, chans);
        } else if (chans == 1) {
            for (int c = 0; c < count; ++c) q[c] = v[ptrdiff_t(c) * p.nColStep];
        } else {
            for (int c = 0; c < count; ++c, q += chans, v += p.nColStep) {
                // Reads a channel at its source position and writes it at its output position:
                // with in {0, 1, 2} and out {2, 1, 0} the first and third bytes change places.
                for (int k = 0; k < 3; ++k) q[out[k]] = v[in[k]];
                if (chans == 4) q[out[3]] = v[in[3]];
            }
        }
        if (c1 < bw) memcpy(o + ptrdiff_t(c1) * chans, fillLine.data() + size_t(c1) * chans, size_t(bw - c1) * chans);
    }
}

}  // namespace

// Computes the canvas upright first and applies the orientation angle to the finished arrangement.
// The placements in pLayout are filled only when the result is 1.
int cdcsGetCSSize(const CDCSInfo* pInfo, const CDCSImage* pFirst, const CDCSImage* pSecond,
                  CDCSMergeLayout* pLayout, int32_t nIsVerticalMerge) {
    IMVA_LOG(kIn, kSrc, "In\n");
    // Cleared first, so each failure below leaves a size of 0 x 0.
    pLayout->nWidth = pLayout->nHeight = 0;
    // With an inverted sheet the first image is the rear side, so the two angles change places
    // with it.
    const bool invert = pInfo->IsCSInvert == 1;
    const int a1 = invert ? pInfo->nRearRotateAngle : pInfo->nFrontRotateAngle;
    const int a2 = invert ? pInfo->nFrontRotateAngle : pInfo->nRearRotateAngle;
    const int d = pInfo->nOrientationAngle;
    int result;
    if (!pFirst->nIsReady || !pSecond->nIsReady) {
        IMVA_LOG(kErr, kSrc, "Warning!! Wait rear side.\n");
        // A positive code that still means no layout: the caller has to compare with 1 and not
        // just with 0.
        result = 104;
    } else if (pFirst->nWidth < 1 || pFirst->nHeight < 1 || pSecond->nWidth < 1 || pSecond->nHeight < 1) {
        IMVA_LOG(kErr, kSrc, "Error!! Wrong parameters.\n");
        result = -7;
    } else if (d != 0 && d != 90 && d != 180 && d != 270) {
        IMVA_LOG(kErr, kSrc, "Error!! Wrong oriented angle.\n");
        result = kCdcNoOutput;
    } else {
        // A side turned by 90 or 270 lies across, so its width and height are exchanged before the
        // bands are laid out.
        const bool across1 = a1 == 90 || a1 == 270, across2 = a2 == 90 || a2 == 270;
        const int w1 = across1 ? pFirst->nHeight : pFirst->nWidth, h1 = across1 ? pFirst->nWidth : pFirst->nHeight;
        const int w2 = across2 ? pSecond->nHeight : pSecond->nWidth, h2 = across2 ? pSecond->nWidth : pSecond->nHeight;
        Rect band1, band2;
        int cw, ch;
        // The bands share the larger extent, and the smaller side is padded with fill. Sides of
        // 800 x 1000 and 790 x 1010 give 800 x 2010 one above the other and 1590 x 1010 next to
        // each other.
        if (nIsVerticalMerge) {
            cw = std::max(w1, w2), ch = h1 + h2;
            band1 = {0, 0, cw, h1}, band2 = {0, h1, cw, h2};
        } else {
            cw = w1 + w2, ch = std::max(h1, h2);
            band1 = {0, 0, w1, ch}, band2 = {w1, 0, w2, ch};
        }
        const int B = pInfo->nSamplesPerPixel;
        // In a vertical merge the first image gets an extra half turn unless nFrontVerticalNoFlip
        // is set. A half turn keeps width and height, so w1 and h1 still hold. With a1 = 90 and d
        // = 270 the sum is 540, which leaves 180.
        const int t1 = (a1 + d + (nIsVerticalMerge && !pInfo->nFrontVerticalNoFlip ? 180 : 0)) % 360;
        const int t2 = (a2 + d) % 360;
        pLayout->First = Place(band1, {0, 0, w1, h1}, cw, ch, d, t1, *pFirst, B);
        pLayout->Second = Place(band2, {0, 0, w2, h2}, cw, ch, d, t2, *pSecond, B);
        // An orientation of 90 or 270 exchanges the canvas sides.
        pLayout->nWidth = d % 180 ? ch : cw;
        pLayout->nHeight = d % 180 ? cw : ch;
        result = 1;
    }
    // Also reached after a wrong orientation angle, whose size is still 0; the not-ready and
    // bad-size results keep their own codes.
    if ((result == 1 || result == kCdcNoOutput) && (pLayout->nWidth < 1 || pLayout->nHeight < 1)) {
        pLayout->nWidth = pLayout->nHeight = 0;
        IMVA_LOG(kErr, kSrc, "Error!! No output image.\n");
        result = kCdcNoOutput;
    }
    IMVA_LOG(kSize, kSrc, "Out: ImageOut->nWidth=%d\n", pLayout->nWidth);
    IMVA_LOG(kSize, kSrc, "Out: ImageOut->nHeight=%d\n", pLayout->nHeight);
    IMVA_LOG(kIn, kSrc, "MSGOut: %d\n", result);
    return result;
}

// Draws both sides into pDst using the layout from cdcsGetCSSize. The checks and the channel
// tables come first, so a failed call writes nothing to the output.
int cdcsGetCSMergeImage(uint8_t* pDst, int32_t nDstChannels, int32_t nDstChannelSeq, int32_t nDstBytesPerLine,
                        uint8_t* pIRDst, int32_t nIRDstBytesPerLine, const CDCSInfo* pInfo, const CDCSImage* pFirst,
                        const CDCSImage* pSecond, const CDCSMergeLayout* pLayout) {
    IMVA_LOG(kIn, kSrc, "In\n");
    int result = 1;
    // The zeros serve gray to gray, which loads no table: its single byte is at position 0.
    int in[4] = {0, 0, 0, 0}, out[4] = {0, 0, 0, 0};
    if ((nDstChannels != 1 && nDstChannels != 3 && nDstChannels != 4) || !pDst ||
        nDstBytesPerLine < (nDstChannels * pInfo->nBitsPerSample * pLayout->nWidth + 7) / 8) {
        IMVA_LOG(kErr, kSrc, "Error!! Wrong parameters.\n");
        result = kCdcWrongParams;
    } else if (nDstChannels == 1 && pInfo->nSamplesPerPixel == 1) {
        if (nDstChannelSeq != 0) {
            IMVA_LOG(kErr, kSrc, "Error!! Wrong parameters.\n");
            result = kCdcUnsupported;
        }
    } else {
        result = cdcGetRGBChannelSequence(pInfo->nSamplesPerPixel, pInfo->nChannelSeq, in);
        // Skipped after a failed source lookup, so that the first error code is the one returned.
        if (result >= 1) result = cdcGetRGBChannelSequence(nDstChannels, nDstChannelSeq, out);
        /* A gray side drawn in colour repeats its one byte: the identity
         * table would read past the pixel. */
        if (pInfo->nSamplesPerPixel == 1) in[0] = in[1] = in[2] = in[3] = 0;
    }
    if (result >= 1) {
        // The infrared output needs both its buffer and a line length; without either the image is
        // still drawn.
        if (!pIRDst || nIRDstBytesPerLine < 1) pIRDst = nullptr;
        const bool invert = pInfo->IsCSInvert == 1;
        const CDCSImage* sides[2] = {pFirst, pSecond};
        const CDCSPlacement* places[2] = {&pLayout->First, &pLayout->Second};
        for (int k = 0; k < 2; ++k) {
            // The band of a side that is not ready keeps what the output buffer held.
            if (sides[k]->nIsReady != 1) continue;
            // Built anew for each side, so the background level of one side does not carry over to
            // the other.
            uint8_t fill[4] = {uint8_t(pInfo->byFillR), uint8_t(pInfo->byFillG), uint8_t(pInfo->byFillB), 0};
            // The first image is the front unless the sheet is inverted.
            const bool front = (k == 0) != invert;
            const int detected = front ? pInfo->nFrontBgDetected : pInfo->nRearBgDetected;
            // The side's detected background level replaces the fill colour as a gray value, but
            // only when no padded colour was requested.
            if (pInfo->nDoSetPaddedColor == 0 && detected)
                fill[0] = fill[1] = fill[2] = uint8_t(front ? pInfo->nFrontBgLevel : pInfo->nRearBgLevel);
            DrawSide(pDst, nDstChannels, nDstBytesPerLine, pIRDst, nIRDstBytesPerLine, *sides[k], *places[k],
                     pInfo->nSamplesPerPixel, in, out, fill);
        }
    }
    IMVA_LOG(kIn, kSrc, "MSGOut: %d\n", result);
    return result;
}

// Copies one side line by line, with no turn and no change of channel order, so it needs no
// layout.
int cdcsGetCSImage(uint8_t* pDst, int32_t nDstBytesPerLine, uint8_t* pIRDst, int32_t nIRDstBytesPerLine,
                   const CDCSInfo* pInfo, const CDCSImage* pInImage) {
    IMVA_LOG(kIn, kSrc, "In\n");
    int result = 1;
    // The infrared output is optional, but when it is given its line length must be too.
    if (!pDst || nDstBytesPerLine < 1 || (pIRDst && nIRDstBytesPerLine < 1) || !pInfo || !pInImage) {
        IMVA_LOG(kErr, kSrc, "Error!! Wrong parameters.\n");
        result = kCdcWrongParams;
    } else if (!pInImage->nIsReady) {
        IMVA_LOG(kErr, kSrc, "Error!! Wrong calling sequence.\n");
        result = kCdcWrongParams;
    } else {
        // The shortest of the pixel bytes and the two line lengths, so a row never runs past its
        // line. With 100 pixels of 3 bytes and output lines of 256 bytes, 256 bytes are copied and
        // the rest is cut off.
        const size_t n = size_t(std::min({pInImage->nWidth * pInfo->nSamplesPerPixel, pInImage->nBytesPerLine,
                                          nDstBytesPerLine}));
        const CDCSImage& s = *pInImage;
#pragma omp parallel for schedule(static)
        for (int32_t i = 0; i < s.nHeight; ++i)
            memcpy(pDst + size_t(i) * nDstBytesPerLine, s.pbyImage + size_t(i) * s.nBytesPerLine, n);
        if (pIRDst && s.pbyIRImage) {
#pragma omp parallel for schedule(static)
            for (int32_t i = 0; i < s.nHeight; ++i)
                memcpy(pIRDst + size_t(i) * nIRDstBytesPerLine, s.pbyIRImage + size_t(i) * s.nIRBytesPerLine,
                       size_t(s.nWidth));
        }
    }
    IMVA_LOG(kIn, kSrc, "MSGOut: %d\n", result);
    return result;
}

}  // namespace imva
