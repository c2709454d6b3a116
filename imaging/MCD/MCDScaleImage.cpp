/* Scaling of a gray image to the detection resolution (MCDScaleImage) and to
 * a size the caller worked out (MCDScaleImage_300dpi). Both resample with
 * 16.16 fixed-point steps and a truncating average of a 2 x 2 block. */
#include <cstring>

#include "core/ImvaHot.h"
#include "MCDCommon.h"
#include "MCDInternal.h"

namespace imva {

namespace {

constexpr const char* kSrc = "MCDScaleImage.c";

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
    return uint8_t((((a + b) >> 1) + ((c + d) >> 1)) >> 1);
}

inline uint8_t Block(const uint8_t* r0, const uint8_t* r1, long u) {
    return uint8_t((((r0[u] + r0[u + 1]) >> 1) + ((r1[u] + r1[u + 1]) >> 1)) >> 1);
}

/* A whole step of Step source pixels, as from 200, 300 and 600 dpi. */
template <long Step>
IMVA_HOT void WholeStepRow(const uint8_t* __restrict r0, const uint8_t* __restrict r1, uint8_t* __restrict row,
                           long n) {
    for (long x = 0; x < n; ++x) row[x] = Block(r0, r1, Step * x);
}

/* The first n target pixels of a row whose 2 x 2 blocks lie inside the
 * page: source rows r0 and r1, the block's column moving by the 16.16 step. */
void InnerRow(const uint8_t* r0, const uint8_t* r1, int32_t step, uint8_t* row, long n) {
    switch (step) {
        case 2 << 16: return WholeStepRow<2>(r0, r1, row, n);
        case 3 << 16: return WholeStepRow<3>(r0, r1, row, n);
        case 6 << 16: return WholeStepRow<6>(r0, r1, row, n);
        default: break;
    }
    int64_t at = 0;
    for (long x = 0; x < n; ++x, at += step) row[x] = Block(r0, r1, long(at >> 16));
}

long Resample(const uint8_t* src, long width, long height, uint8_t** pDst, long dstWidth, long dstHeight,
              double Ratio_X, double Ratio_Y, long* pMemorySize) {
    if (!*pDst) {
        *pDst = MCDAlloc<uint8_t>(uint64_t(dstWidth) * uint64_t(dstHeight));
        if (!*pDst) return kMcdNoMemory;
        if (pMemorySize) *pMemorySize += dstWidth * dstHeight;
    }
    uint8_t* dst = *pDst;
    if (Ratio_X == 1.0 && Ratio_Y == 1.0) {
        memcpy(dst, src, size_t(dstWidth) * size_t(dstHeight));
        return 0;
    }
    const int32_t ratio_x = int32_t(Ratio_X * 65536);
    const int32_t ratio_y = int32_t(Ratio_Y * 65536);
    MCDLOG(3, "\n [%s:%d]  \n ratio_x: %d\n ratio_y: %d\n", kSrc, __LINE__, ratio_x, ratio_y);
    /* 64-bit products: an index times its step passes 32 bits from 32768 pixels on. */
    /* The columns whose block lies inside the page, from 0 up to the first
     * position past the last column but one (the positions only grow). */
    long inner = 0;
    while (inner < dstWidth && ((int64_t(inner) * ratio_x) >> 16) <= width - 2) ++inner;
#pragma omp parallel for schedule(static) if (dstWidth * dstHeight >= kMcdParallelPixels)
    for (long y = 0; y < dstHeight; ++y) {
        long v = long((int64_t(y) * ratio_y) >> 16);
        if (v > height - 1) v = height - 1;
        uint8_t* row = dst + y * dstWidth;
        long x = 0;
        if (v <= height - 2) InnerRow(src + v * width, src + (v + 1) * width, ratio_x, row, inner), x = inner;
        for (; x < dstWidth; ++x) {
            long u = long((int64_t(x) * ratio_x) >> 16);
            if (u > width - 1) u = width - 1;
            row[x] = Sample(src, width, height, u, v);
        }
    }
    return 0;
}

}  // namespace

long MCDScaleImage(const uint8_t* src, long width, long height, uint16_t XRes, uint16_t YRes, uint8_t** pDst,
                   long* dstWidth, long* dstHeight, double* Ratio_X, double* Ratio_Y, long* pMemorySize) {
    const MCDTimer timer;
    MCDLOG(2, "\n =>In %s <MCDScale> \n [%s:%d]  \n", __func__, kSrc, __LINE__);
    *Ratio_X = XRes > 100 ? XRes / 100.0 : 1.0;
    *Ratio_Y = YRes > 100 ? YRes / 100.0 : 1.0;
    MCDLOG(3, "\n [%s:%d]  \n Ratio_X: %f\n Ratio_Y: %f\n", kSrc, __LINE__, *Ratio_X, *Ratio_Y);
    /* Rounded up to a whole pixel. */
    *dstWidth = long(width / *Ratio_X);
    if (double(*dstWidth) < width / *Ratio_X) ++*dstWidth;
    *dstHeight = long(height / *Ratio_Y);
    if (double(*dstHeight) < height / *Ratio_Y) ++*dstHeight;
    MCDLOG(3, "\n [%s:%d]  \n *dstWidth: %ld\n *dstHeight: %ld\n", kSrc, __LINE__, *dstWidth, *dstHeight);
    const long r = Resample(src, width, height, pDst, *dstWidth, *dstHeight, *Ratio_X, *Ratio_Y, pMemorySize);
    MCDLOG(2, "\n <=Out %s <MCDScale> \n [%s:%d]  \n", __func__, kSrc, __LINE__);
    MCDLogTime(kSrc, __LINE__, timer);
    return r;
}

long MCDScaleImage_300dpi(const uint8_t* src, long width, long height, uint16_t /*XRes*/, uint16_t /*YRes*/,
                          uint8_t** pDst, long dstWidth, long dstHeight, double Ratio_X, double Ratio_Y,
                          long* pMemorySize) {
    const MCDTimer timer;
    MCDLOG(2, "\n =>In %s <MCDScale> \n [%s:%d]  \n", __func__, kSrc, __LINE__);
    MCDLOG(3, "\n [%s:%d]  \n Ratio_X: %f\n Ratio_Y: %f\n", kSrc, __LINE__, Ratio_X, Ratio_Y);
    MCDLOG(3, "\n [%s:%d]  \n *dstWidth: %ld\n *dstHeight: %ld\n", kSrc, __LINE__, dstWidth, dstHeight);
    const long r = Resample(src, width, height, pDst, dstWidth, dstHeight, Ratio_X, Ratio_Y, pMemorySize);
    MCDLOG(2, "\n <=Out %s <MCDScale> \n [%s:%d]  \n", __func__, kSrc, __LINE__);
    MCDLogTime(kSrc, __LINE__, timer);
    return r;
}

}  // namespace imva
