#include "CDCSReadData.h"

#include <algorithm>
#include <cstring>

#include "CDCCommon.h"

namespace imva {
namespace {

constexpr const char* kSrc = "CDCSReadData.c";
constexpr uint32_t kIn = 0x80000004u, kErr = 0x80000001u, kSize = 0x80000005u;

struct Rect {
    int x, y, w, h;
};

/* A rectangle on a canvas of cw x ch after a clockwise turn by d. */
Rect Turn(Rect r, int cw, int ch, int d) {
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
    const Rect s = Turn(shown, band.w, band.h, d);
    p.nX = b.x, p.nY = b.y, p.nBandWidth = b.w, p.nBandHeight = b.h;
    p.nColBegin = s.x, p.nRowBegin = s.y, p.nColEnd = s.x + s.w, p.nRowEnd = s.y + s.h;
    const int W = side.nWidth, H = side.nHeight, S = side.nBytesPerLine, I = side.nIRBytesPerLine;
    switch (t) {
        case 90: p.nSrcCol = 0, p.nSrcRow = H - 1, p.nColStep = -S, p.nRowStep = B, p.nIRColStep = -I, p.nIRRowStep = 1; break;
        case 180: p.nSrcCol = W - 1, p.nSrcRow = H - 1, p.nColStep = -B, p.nRowStep = -S, p.nIRColStep = -1, p.nIRRowStep = -I; break;
        case 270: p.nSrcCol = W - 1, p.nSrcRow = 0, p.nColStep = S, p.nRowStep = -B, p.nIRColStep = I, p.nIRRowStep = -1; break;
        default: p.nSrcCol = 0, p.nSrcRow = 0, p.nColStep = B, p.nRowStep = S, p.nIRColStep = 1, p.nIRRowStep = I; break;
    }
    return p;
}

/* One side's band: the IR plane (when asked) and the image, row-parallel. */
void DrawSide(uint8_t* pDst, int chans, int dstBpl, uint8_t* pIRDst, int irBpl, const CDCSImage& side,
              const CDCSPlacement& p, int B, const int* in, const int* out, const uint8_t fill[4]) {
    const int n = p.nBandHeight;
    if (pIRDst && side.pbyIRImage) {
        const uint8_t* ir0 = side.pbyIRImage + ptrdiff_t(p.nSrcRow) * side.nIRBytesPerLine + p.nSrcCol;
#pragma omp parallel for schedule(static)
        for (int r = 0; r < n; ++r) {
            uint8_t* o = pIRDst + ptrdiff_t(p.nY + r) * irBpl + p.nX;
            const bool row = r >= p.nRowBegin && r < p.nRowEnd;
            for (int c = 0; c < p.nBandWidth; ++c)
                o[c] = row && c >= p.nColBegin && c < p.nColEnd
                           ? ir0[ptrdiff_t(c - p.nColBegin) * p.nIRColStep + ptrdiff_t(r - p.nRowBegin) * p.nIRRowStep]
                           : 255;
        }
    }
    const uint8_t* s0 = side.pbyImage + ptrdiff_t(p.nSrcRow) * side.nBytesPerLine + ptrdiff_t(p.nSrcCol) * B;
#pragma omp parallel for schedule(static)
    for (int r = 0; r < n; ++r) {
        uint8_t* o = pDst + ptrdiff_t(p.nY + r) * dstBpl + ptrdiff_t(p.nX) * chans;
        const bool row = r >= p.nRowBegin && r < p.nRowEnd;
        for (int c = 0; c < p.nBandWidth; ++c, o += chans) {
            if (row && c >= p.nColBegin && c < p.nColEnd) {
                const uint8_t* v =
                    s0 + ptrdiff_t(c - p.nColBegin) * p.nColStep + ptrdiff_t(r - p.nRowBegin) * p.nRowStep;
                if (chans == 1) {
                    o[0] = v[0];
                } else {
                    for (int k = 0; k < 3; ++k) o[out[k]] = v[in[k]];
                    if (chans == 4) o[out[3]] = v[in[3]];
                }
            } else if (chans == 1) {
                o[0] = fill[0];
            } else {
                for (int k = 0; k < 3; ++k) o[out[k]] = fill[k];
                if (chans == 4) o[out[3]] = 0;
            }
        }
    }
}

}  // namespace

int cdcsGetCSSize(const CDCSInfo* pInfo, const CDCSImage* pFirst, const CDCSImage* pSecond,
                  CDCSMergeLayout* pLayout, int32_t nIsVerticalMerge) {
    IMVA_LOG(kIn, kSrc, "In\n");
    pLayout->nWidth = pLayout->nHeight = 0;
    const bool invert = pInfo->IsCSInvert == 1;
    const int a1 = invert ? pInfo->nRearRotateAngle : pInfo->nFrontRotateAngle;
    const int a2 = invert ? pInfo->nFrontRotateAngle : pInfo->nRearRotateAngle;
    const int d = pInfo->nOrientationAngle;
    int result;
    if (!pFirst->nIsReady || !pSecond->nIsReady) {
        IMVA_LOG(kErr, kSrc, "Warning!! Wait rear side.\n");
        result = 104;
    } else if (pFirst->nWidth < 1 || pFirst->nHeight < 1 || pSecond->nWidth < 1 || pSecond->nHeight < 1) {
        IMVA_LOG(kErr, kSrc, "Error!! Wrong parameters.\n");
        result = -7;
    } else if (d != 0 && d != 90 && d != 180 && d != 270) {
        IMVA_LOG(kErr, kSrc, "Error!! Wrong oriented angle.\n");
        result = kCdcNoOutput;
    } else {
        const bool across1 = a1 == 90 || a1 == 270, across2 = a2 == 90 || a2 == 270;
        const int w1 = across1 ? pFirst->nHeight : pFirst->nWidth, h1 = across1 ? pFirst->nWidth : pFirst->nHeight;
        const int w2 = across2 ? pSecond->nHeight : pSecond->nWidth, h2 = across2 ? pSecond->nWidth : pSecond->nHeight;
        Rect band1, band2;
        int cw, ch;
        if (nIsVerticalMerge) {
            cw = std::max(w1, w2), ch = h1 + h2;
            band1 = {0, 0, cw, h1}, band2 = {0, h1, cw, h2};
        } else {
            cw = w1 + w2, ch = std::max(h1, h2);
            band1 = {0, 0, w1, ch}, band2 = {w1, 0, w2, ch};
        }
        const int B = pInfo->nSamplesPerPixel;
        const int t1 = (a1 + d + (nIsVerticalMerge && !pInfo->nFrontVerticalNoFlip ? 180 : 0)) % 360;
        const int t2 = (a2 + d) % 360;
        pLayout->First = Place(band1, {0, 0, w1, h1}, cw, ch, d, t1, *pFirst, B);
        pLayout->Second = Place(band2, {0, 0, w2, h2}, cw, ch, d, t2, *pSecond, B);
        pLayout->nWidth = d % 180 ? ch : cw;
        pLayout->nHeight = d % 180 ? cw : ch;
        result = 1;
    }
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

int cdcsGetCSMergeImage(uint8_t* pDst, int32_t nDstChannels, int32_t nDstChannelSeq, int32_t nDstBytesPerLine,
                        uint8_t* pIRDst, int32_t nIRDstBytesPerLine, const CDCSInfo* pInfo, const CDCSImage* pFirst,
                        const CDCSImage* pSecond, const CDCSMergeLayout* pLayout) {
    IMVA_LOG(kIn, kSrc, "In\n");
    int result = 1;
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
        if (result >= 1) result = cdcGetRGBChannelSequence(nDstChannels, nDstChannelSeq, out);
        /* A gray side drawn in colour repeats its one byte: the identity
         * table would read past the pixel. */
        if (pInfo->nSamplesPerPixel == 1) in[0] = in[1] = in[2] = in[3] = 0;
    }
    if (result >= 1) {
        if (!pIRDst || nIRDstBytesPerLine < 1) pIRDst = nullptr;
        const bool invert = pInfo->IsCSInvert == 1;
        const CDCSImage* sides[2] = {pFirst, pSecond};
        const CDCSPlacement* places[2] = {&pLayout->First, &pLayout->Second};
        for (int k = 0; k < 2; ++k) {
            if (sides[k]->nIsReady != 1) continue;
            uint8_t fill[4] = {uint8_t(pInfo->byFillR), uint8_t(pInfo->byFillG), uint8_t(pInfo->byFillB), 0};
            const bool front = (k == 0) != invert;
            const int detected = front ? pInfo->nFrontBgDetected : pInfo->nRearBgDetected;
            if (pInfo->nDoSetPaddedColor == 0 && detected)
                fill[0] = fill[1] = fill[2] = uint8_t(front ? pInfo->nFrontBgLevel : pInfo->nRearBgLevel);
            DrawSide(pDst, nDstChannels, nDstBytesPerLine, pIRDst, nIRDstBytesPerLine, *sides[k], *places[k],
                     pInfo->nSamplesPerPixel, in, out, fill);
        }
    }
    IMVA_LOG(kIn, kSrc, "MSGOut: %d\n", result);
    return result;
}

int cdcsGetCSImage(uint8_t* pDst, int32_t nDstBytesPerLine, uint8_t* pIRDst, int32_t nIRDstBytesPerLine,
                   const CDCSInfo* pInfo, const CDCSImage* pInImage) {
    IMVA_LOG(kIn, kSrc, "In\n");
    int result = 1;
    if (!pDst || nDstBytesPerLine < 1 || (pIRDst && nIRDstBytesPerLine < 1) || !pInfo || !pInImage) {
        IMVA_LOG(kErr, kSrc, "Error!! Wrong parameters.\n");
        result = kCdcWrongParams;
    } else if (!pInImage->nIsReady) {
        IMVA_LOG(kErr, kSrc, "Error!! Wrong calling sequence.\n");
        result = kCdcWrongParams;
    } else {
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
