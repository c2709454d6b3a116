/* The carrier sheet's own edges: erased from the engine's edge map so the
 * border searches find the document inside the transparent sheet, and the
 * background test beside the side border points. */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "CDC/CDCCommon.h"
#include "CDCSCropDeskew.h"

namespace imva {

static const char* const kSrc = "CDCSCropDeskew";

namespace {

/* Offset of a skewed line `d` columns (or rows) from its anchor, 12-bit
 * fixed-point slope, rounded down. */
inline int LineOffset(int d, int v) { return (d * v + 2048) >> 12; }

void ZeroSpan(uint8_t* edges, int stride, int y, int x0, int x1) {
    if (x1 >= x0) std::memset(edges + ptrdiff_t(y) * stride + x0, 0, size_t(x1 - x0 + 1));
}

/* Clears everything on or beyond a skewed top (bottom) line: the rows that
 * lie wholly beyond it and the wedge between them and the line. */
void ClearBeyondLine(uint8_t* edges, int width, int height, int stride, int ax, int ay, int v, bool bottom,
                     bool leftPart) {
    auto y = [&](int x) { return ay + LineOffset(x - ax, v); };
    const int y0 = y(0), y1 = y(width - 1);
    if (!bottom) {
        const int last = std::min(std::min(y0, y1), height - 1);
        for (int r = 0; r <= last; ++r) ZeroSpan(edges, stride, r, 0, width - 1);
    } else {
        for (int r = std::max(std::max(y0, y1) - 1, 0); r < height; ++r) ZeroSpan(edges, stride, r, 0, width - 1);
    }
    for (int k = 0; k < (width + 1) / 2; ++k) {
        const int cols[2] = {k, width - 1 - k};
        for (int col : cols) {
            const int r = y(col);
            if (r < 0 || r >= height) continue;
            if (leftPart)
                ZeroSpan(edges, stride, r, 0, col);
            else
                ZeroSpan(edges, stride, r, col, width - 1);
        }
    }
}

/* Drops the colour-edge kinds of bytes whose luminance is the background's. */
void ClearBackgroundEdges(const uint8_t* lumRow, uint8_t* edgeRow, int from, int to, int level, int tolerance) {
    for (int x = from; x <= to; ++x)
        if ((edgeRow[x] & 0x30) && std::abs(lumRow[x] - level) < tolerance) edgeRow[x] &= 0xCF;
}

}  // namespace

void cdcsCSRemoveEdge(const uint8_t* lum, uint8_t* edges, int width, int height, int lumStride, int edgeStride,
                      int resolution, int cropLeft, int cropRight, int bottomAtSheetEnd, double angle,
                      const int X[4], const int Y[4], int refLeftX, int refLeftY, int refRightX, int refRightY,
                      int clearBackgroundEdges, int backgroundLevel, int tolerance) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    const int a4 = int(0.04 * resolution + 0.5), a8 = int(0.08 * resolution + 0.5),
              a20 = int(0.2 * resolution + 0.5);
    const int v = int(0.5 - std::tan(angle * 0.01745329) * 4096);
    /* The four bands may overlap, and a zeroing band and the bit clearing of
     * a side band would then race on the same bytes; both only clear bits,
     * so running them one after another gives the same map in any order. */
    ClearBeyondLine(edges, width, height, edgeStride, X[0], Y[0] + a4, v, false, angle > 0);

    int x0 = refLeftX - LineOffset(Y[1] - refLeftY, v);
    if (x0 < X[1]) x0 = X[1];
    const int cutL = cropLeft ? x0 + a8 : x0 - a20;
#pragma omp parallel for schedule(static)
    for (int y = 0; y < height; ++y) {
        const int c = cutL - LineOffset(y - Y[1], v);
        uint8_t* row = edges + ptrdiff_t(y) * edgeStride;
        if (c >= 0) ZeroSpan(edges, edgeStride, y, 0, std::min(c, width - 1));
        if (clearBackgroundEdges)
            ClearBackgroundEdges(lum + ptrdiff_t(y) * lumStride, row, std::max(c + 1, 0), width / 2 - 1,
                                 backgroundLevel, tolerance);
    }

    x0 = refRightX - LineOffset(Y[2] - refRightY, v);
    if (x0 > X[2]) x0 = X[2];
    const int cutR = cropRight ? x0 - a8 : x0 + a20;
#pragma omp parallel for schedule(static)
    for (int y = 0; y < height; ++y) {
        int c = cutR - LineOffset(y - Y[2], v);
        if (c < 0) c = 0;
        uint8_t* row = edges + ptrdiff_t(y) * edgeStride;
        if (c < width) ZeroSpan(edges, edgeStride, y, c, width - 1);
        if (clearBackgroundEdges)
            ClearBackgroundEdges(lum + ptrdiff_t(y) * lumStride, row, width / 2, std::min(c - 1, width - 1),
                                 backgroundLevel, tolerance);
    }

    if (bottomAtSheetEnd)
        ClearBeyondLine(edges, width, height, edgeStride, X[3], Y[3] - a4, v, true, angle <= 0);
    IMVA_LOG(kCdcL5, kSrc, "Out\n");
}

void cdcsCheckCSBackground(const CDC_INFO* info, int enable, int backgroundLevel, int tolerance, int* left,
                           int* right, int* outLeft, int* outRight, int gap, int stripWidth) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    if (!enable) return;
    const uint8_t* roi = info->pROIOrigin && info->nROIStep > 0 ? info->pROIOrigin : nullptr;
    const int W = info->nWidth, H = info->nHeight;
    auto measure = [&](int px, int py, int dir, int* flag, int* outFlag) {
        long inSum = 0, outSum = 0;
        int inCount = 0, outCount = 0;
        for (int y = py; y < py + 5; ++y) {
            if (y < 0 || y >= H) continue;
            const uint8_t* l = info->pSmpImageLum + ptrdiff_t(y) * info->nSmpStep;
            const uint8_t* m = roi ? roi + ptrdiff_t(y) * info->nROIStep : nullptr;
            for (int k = 0; k < stripWidth; ++k) {
                const int xi = px + dir * (gap + k), xo = px - dir * (gap + k);
                if (xi >= 0 && xi < W && (!m || m[xi])) {
                    inSum += l[xi];
                    ++inCount;
                }
                if (xo >= 0 && xo < W && (!m || m[xo])) {
                    outSum += l[xo];
                    ++outCount;
                }
            }
        }
        if (inCount && std::abs(backgroundLevel - int(inSum / inCount)) >= tolerance) *flag = 0;
        if (outCount && outFlag && std::abs(backgroundLevel - int(outSum / outCount)) >= tolerance) *outFlag = 0;
    };
    if (left && *left) measure(info->nBorderPos_L_X, info->nBorderPos_L_Y, 1, left, outLeft);
    if (right && *right) measure(info->nBorderPos_R_X, info->nBorderPos_R_Y, -1, right, outRight);
    IMVA_LOG(kCdcL5, kSrc, "Out\n");
}

}  // namespace imva
