/* Fixed smoothing kernels, the JFIF YCbCr conversion and the convolution of
 * one sample plane, in fixed point. */
#include <omp.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Filter.h"
#include "FilterLog.h"
#include "core/ImvaHot.h"
#include "core/ImvaMemory.h"

namespace imva {
namespace {

constexpr const char* kSrc = "FInfoSettings.c";

constexpr int32_t kGauss5[5][5] = {
    {2, 7, 12, 7, 2}, {7, 31, 52, 31, 7}, {12, 52, 127, 52, 12}, {7, 31, 52, 31, 7}, {2, 7, 12, 7, 2}};

/* Byte positions of R, G, B and of the byte the back conversion clears (-1 none). */
struct Order {
    int32_t r, g, b, clear;
};
Order OrderOf(int32_t seq) {
    switch (seq) {
        case 2: return {0, 1, 2, 3};
        case 3: return {2, 1, 0, -1};
        case 4: return {2, 1, 0, 3};
        case 5: return {1, 2, 3, 0};
        default: return {0, 1, 2, -1};
    }
}
bool NeedsFourBytes(int32_t seq) { return seq == 2 || seq == 4 || seq == 5; }

/* c x 2^shift truncated toward zero. */
int32_t Scaled(double c, int32_t shift) { return int32_t(c * double(int64_t(1) << shift)); }
uint8_t Clamp8(int64_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

int32_t ConversionChecks(const char* fn, const uint8_t* pSrc, uint8_t* pDst, int32_t seq, int32_t bits, int32_t step,
                         int32_t w, int32_t sbpl, int32_t dbpl, int32_t shift) {
    if (!pSrc || !pDst) {
        F_LOG(kFilterLogError, "Error!! Wrong parameters!!\n");
        return kFilterNull;
    }
    const int64_t line = int64_t(step) * w;
    if (bits != 8 || line > dbpl || line > sbpl || shift < 0 || shift > 16 ||
        (step > 1 && step < 4 && NeedsFourBytes(seq))) {
        F_LOG(kFilterLogError, "Error!! Wrong parameters!!\n");
        return kFilterWrongParam;
    }
    return kFilterOk;
}

void CopyLines(const uint8_t* src, uint8_t* dst, int32_t bytes, int32_t h, int32_t sbpl, int32_t dbpl) {
    if (src == dst) return;
#pragma omp parallel for schedule(static)
    for (int32_t y = 0; y < h; ++y) std::memmove(dst + int64_t(y) * dbpl, src + int64_t(y) * sbpl, size_t(bytes));
}

/* One tap over a row of the padded plane. */
IMVA_HOT void TapReduced(int32_t* __restrict acc, const uint8_t* __restrict s, int32_t n, int32_t k) {
    for (int32_t x = 0; x < n; ++x) acc[x] += (int32_t(s[x]) * k + 2) >> 2;
}
IMVA_HOT void TapPlain(int32_t* __restrict acc, const uint8_t* __restrict s, int32_t n, int32_t k) {
    for (int32_t x = 0; x < n; ++x) acc[x] += int32_t(s[x]) * k;
}
IMVA_HOT void UntapReduced(int32_t* __restrict acc, const uint8_t* __restrict s, int32_t n, int32_t k) {
    for (int32_t x = 0; x < n; ++x) acc[x] -= (int32_t(s[x]) * k + 2) >> 2;
}
IMVA_HOT void UntapPlain(int32_t* __restrict acc, const uint8_t* __restrict s, int32_t n, int32_t k) {
    for (int32_t x = 0; x < n; ++x) acc[x] -= int32_t(s[x]) * k;
}
/* acc[x] = col[x] + ... + col[x + kw - 1]. */
IMVA_HOT void SumAcross(int32_t* __restrict acc, const int32_t* __restrict col, int32_t n, int32_t kw) {
    std::copy(col, col + n, acc);
    for (int32_t c = 1; c < kw; ++c)
        for (int32_t x = 0; x < n; ++x) acc[x] += col[x + c];
}

/* d[x] = (acc[x] + round) >> shift clamped to a byte, for sums far from the int32 limits. */
IMVA_HOT void StoreRow(uint8_t* __restrict d, const int32_t* __restrict acc, int32_t n, int32_t round, int32_t shift) {
    for (int32_t x = 0; x < n; ++x) {
        const int32_t v = (acc[x] + round) >> shift;
        d[x] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
    }
}

/* One output row of a 3 x 3 kernel whose corners weigh a, its top and bottom
 * centres b, its left and right centres c and its centre d, from the padded
 * plane rows p0, p1, p2: acc = O(p0) + M(p1) + O(p2), O a row's a, b, a taps
 * and M its c, d, c taps, each tap's term as the tap-by-tap sum takes it.
 * The O of p2 goes to o2 for the row two further down, where it is that
 * row's O(p0); o0 holds O(p0) when `have0`, else it is computed. */
template <bool kReduce>
inline __attribute__((always_inline)) void SymmetricRow(int32_t* __restrict acc, int32_t* __restrict o0,
                                                        int32_t* __restrict o2, const uint8_t* __restrict p0,
                                                        const uint8_t* __restrict p1, const uint8_t* __restrict p2,
                                                        int32_t n, int32_t a, int32_t b, int32_t c, int32_t d,
                                                        bool have0) {
    auto T = [](int32_t s, int32_t k) { return kReduce ? (s * k + 2) >> 2 : s * k; };
    if (!have0)
        for (int32_t x = 0; x < n; ++x) o0[x] = T(p0[x], a) + T(p0[x + 1], b) + T(p0[x + 2], a);
    for (int32_t x = 0; x < n; ++x) {
        const int32_t o = T(p2[x], a) + T(p2[x + 1], b) + T(p2[x + 2], a);
        o2[x] = o;
        acc[x] = o0[x] + (T(p1[x], c) + T(p1[x + 1], d) + T(p1[x + 2], c)) + o;
    }
}
IMVA_HOT void SymmetricRowReduced(int32_t* acc, int32_t* o0, int32_t* o2, const uint8_t* p0, const uint8_t* p1,
                                  const uint8_t* p2, int32_t n, const int32_t* k, bool have0) {
    SymmetricRow<true>(acc, o0, o2, p0, p1, p2, n, k[0], k[1], k[3], k[4], have0);
}
IMVA_HOT void SymmetricRowPlain(int32_t* acc, int32_t* o0, int32_t* o2, const uint8_t* p0, const uint8_t* p1,
                                const uint8_t* p2, int32_t n, const int32_t* k, bool have0) {
    SymmetricRow<false>(acc, o0, o2, p0, p1, p2, n, k[0], k[1], k[3], k[4], have0);
}

/* A full 3 x 3 kernel the same mirrored left to right and top to bottom. */
bool Symmetric3(const int32_t* k, int32_t w, int32_t h, int32_t size) {
    return w == 3 && h == 3 && size == 9 && k[0] == k[2] && k[0] == k[6] && k[0] == k[8] && k[1] == k[7] &&
           k[3] == k[5];
}

/* Whether every one of the kernel's w x h taps has the same weight. */
bool Uniform(const int32_t* k, int32_t size, int32_t taps) {
    return size == taps && std::all_of(k, k + size, [&](int32_t v) { return v == k[0]; });
}

}  // namespace

int32_t fGetFixedFilter(int32_t* pKernel, int32_t* plKernelWidth, int32_t* plKernelHeight, int32_t* plKernelSize,
                        int32_t lFilterType, int32_t lRadius, int32_t lShift) {
    static const char* const fn = "fGetFixedFilter";
    F_LOG(kFilterLogKernel, "In\n");
    auto sizes = [&](int32_t w, int32_t h, int32_t n) {
        if (plKernelWidth) *plKernelWidth = w;
        if (plKernelHeight) *plKernelHeight = h;
        if (plKernelSize) *plKernelSize = n;
    };
    int32_t result = kFilterOk;
    if (!pKernel || !plKernelWidth || !plKernelHeight || !plKernelSize) {
        F_LOG(kFilterLogError, "Error!! Wrong parameters!!\n");
        sizes(0, 0, 0);
        result = kFilterNull;
    } else if (lRadius < 1 || lRadius > 7 || lShift < 0 || lShift > 12) {
        F_LOG(kFilterLogError, "Error!! Wrong parameters!!\n");
        sizes(0, 0, 0);
        result = kFilterWrongParam;
    } else {
        const int32_t s = 2 * lRadius + 1, n = s * s;
        if (lFilterType == 1) {
            std::fill(pKernel, pKernel + n, 1);
        } else if (lFilterType == 2 && lRadius == 1) {
            static constexpr int32_t k3[9] = {1, 2, 1, 2, 4, 2, 1, 2, 1};
            std::copy(k3, k3 + 9, pKernel);
        } else if (lFilterType == 2 && lRadius == 2) {
            for (int32_t r = 0; r < 5; ++r) std::copy(kGauss5[r], kGauss5[r] + 5, pKernel + 5 * r);
        } else if (lFilterType == 2) {
            int32_t grid[17][17] = {}, next[17][17];
            for (int32_t r = 0; r < 5; ++r)
                for (int32_t c = 0; c < 5; ++c) grid[lRadius - 1 + r][lRadius - 1 + c] = kGauss5[r][c];
            for (int32_t pass = 0; pass < lRadius - 2; ++pass) {
                std::memset(next, 0, sizeof next);
                int32_t top = 0;
                for (int32_t r = 1; r <= 15; ++r)
                    for (int32_t c = 1; c <= 15; ++c) {
                        const int32_t v = grid[r - 1][c - 1] + 2 * grid[r - 1][c] + grid[r - 1][c + 1] +
                                          2 * grid[r][c - 1] + 4 * grid[r][c] + 2 * grid[r][c + 1] +
                                          grid[r + 1][c - 1] + 2 * grid[r + 1][c] + grid[r + 1][c + 1];
                        next[r][c] = v;
                        top = std::max(top, v);
                    }
                while (top > 1024) {
                    top = 0;
                    for (int32_t r = 1; r <= 15; ++r)
                        for (int32_t c = 1; c <= 15; ++c) top = std::max(top, next[r][c] = (next[r][c] + 1) / 2);
                }
                std::memcpy(grid, next, sizeof grid);
            }
            for (int32_t r = 0; r < s; ++r)
                for (int32_t c = 0; c < s; ++c) pKernel[r * s + c] = grid[1 + r][1 + c];
        } else {
            F_LOG(kFilterLogError, "Error!! Wrong parameters!!\n");
            sizes(s, s, n);
            result = kFilterWrongParam;
        }
        if (result == kFilterOk) {
            int64_t sum = 0;
            for (int32_t i = 0; i < n; ++i) sum += pKernel[i];
            for (int32_t i = 0; i < n; ++i) pKernel[i] = int32_t((int64_t(pKernel[i]) << lShift) / sum);
            sizes(s, s, n);
        }
    }
    F_LOG(kFilterLogKernel, "MSGOut: %d\n", result);
    return result;
}

int32_t fConvertRGBToYCbCr_8u_C3(const uint8_t* pSrc, uint8_t* pDst, int32_t lChannelSeq, int32_t lBitsPerSample,
                                 int32_t lPixelStep, int32_t lWidth, int32_t lHeight, int32_t lSrcBytesPerLine,
                                 int32_t lDstBytesPerLine, int32_t lShift) {
    static const char* const fn = "fConvertRGBToYCbCr_8u_C3";
    F_LOG(kFilterLogKernel, "In\n");
    int32_t result = ConversionChecks(fn, pSrc, pDst, lChannelSeq, lBitsPerSample, lPixelStep, lWidth,
                                      lSrcBytesPerLine, lDstBytesPerLine, lShift);
    if (result == kFilterOk && lWidth > 0 && lHeight > 0) {
        if (lPixelStep == 1) {
            CopyLines(pSrc, pDst, lWidth, lHeight, lSrcBytesPerLine, lDstBytesPerLine);
        } else {
            const int32_t F = 1 << lShift, h = lShift ? 1 << (lShift - 1) : 0;
            int32_t t[9][256];
            const double c[9] = {0.299, 0.587, 0.114, -0.16874, -0.33126, 0.5, 0.5, -0.41869, -0.08131};
            for (int32_t j = 0; j < 9; ++j) {
                const int32_t cs = Scaled(c[j], lShift);
                for (int32_t i = 0; i < 256; ++i) t[j][i] = i * cs;
            }
            for (int32_t i = 0; i < 256; ++i) t[5][i] += 128 * F, t[8][i] += 128 * F;
            const Order o = OrderOf(lChannelSeq);
#pragma omp parallel for schedule(static)
            for (int32_t y = 0; y < lHeight; ++y) {
                const uint8_t* s = pSrc + int64_t(y) * lSrcBytesPerLine;
                uint8_t* d = pDst + int64_t(y) * lDstBytesPerLine;
                for (int32_t x = 0; x < lWidth; ++x, s += lPixelStep, d += lPixelStep) {
                    const uint8_t R = s[o.r], G = s[o.g], B = s[o.b];
                    d[0] = Clamp8((t[0][R] + t[1][G] + t[2][B] + h) >> lShift);
                    d[1] = Clamp8((t[3][R] + t[4][G] + t[5][B] + h) >> lShift);
                    d[2] = Clamp8((t[6][R] + t[7][G] + t[8][B] + h) >> lShift);
                }
            }
        }
    }
    F_LOG(kFilterLogKernel, "MSGOut: %d\n", result);
    return result;
}

int32_t fConvertYCbCrToRGB_8u_C3(const uint8_t* pSrc, uint8_t* pDst, int32_t lChannelSeq, int32_t lBitsPerSample,
                                 int32_t lPixelStep, int32_t lWidth, int32_t lHeight, int32_t lSrcBytesPerLine,
                                 int32_t lDstBytesPerLine, int32_t lShift) {
    static const char* const fn = "fConvertYCbCrToRGB_8u_C3";
    F_LOG(kFilterLogKernel, "In\n");
    int32_t result = ConversionChecks(fn, pSrc, pDst, lChannelSeq, lBitsPerSample, lPixelStep, lWidth,
                                      lSrcBytesPerLine, lDstBytesPerLine, lShift);
    if (result == kFilterOk && lWidth > 0 && lHeight > 0) {
        if (lPixelStep == 1) {
            CopyLines(pSrc, pDst, lWidth, lHeight, lSrcBytesPerLine, lDstBytesPerLine);
        } else {
            const int32_t F = 1 << lShift, h = lShift ? 1 << (lShift - 1) : 0;
            const int32_t cr_r = Scaled(1.402, lShift), cb_g = Scaled(-0.34414, lShift),
                          cr_g = Scaled(-0.71414, lShift), cb_b = Scaled(1.772, lShift);
            int32_t tCrR[256], tCbG[256], tCrG[256], tCbB[256];
            for (int32_t i = 0; i < 256; ++i) {
                tCrR[i] = (i - 128) * cr_r, tCbG[i] = (i - 128) * cb_g;
                tCrG[i] = (i - 128) * cr_g, tCbB[i] = (i - 128) * cb_b;
            }
            const Order o = OrderOf(lChannelSeq);
#pragma omp parallel for schedule(static)
            for (int32_t y = 0; y < lHeight; ++y) {
                const uint8_t* s = pSrc + int64_t(y) * lSrcBytesPerLine;
                uint8_t* d = pDst + int64_t(y) * lDstBytesPerLine;
                for (int32_t x = 0; x < lWidth; ++x, s += lPixelStep, d += lPixelStep) {
                    const int32_t Y = s[0] * F + h, Cb = s[1], Cr = s[2];
                    if (o.clear >= 0) d[o.clear] = 0;
                    d[o.r] = Clamp8((Y + tCrR[Cr]) >> lShift);
                    d[o.g] = Clamp8((Y + tCbG[Cb] + tCrG[Cr]) >> lShift);
                    d[o.b] = Clamp8((Y + tCbB[Cb]) >> lShift);
                }
            }
        }
    }
    F_LOG(kFilterLogKernel, "MSGOut: %d\n", result);
    return result;
}

int32_t fConvolveAtCenter_8u(const uint8_t* pSrc, uint8_t* pDst, const int32_t* pKernel, int32_t lKernelWidth,
                             int32_t lKernelHeight, int32_t lKernelSize, int32_t lBitsPerSample, int32_t lPixelStep,
                             int32_t lWidth, int32_t lHeight, int32_t lSrcBytesPerLine, int32_t lDstBytesPerLine,
                             int32_t lShift) {
    static const char* const fn = "fConvolveAtCenter_8u";
    F_LOG(kFilterLogKernel, "In\n");
    auto out = [&](int32_t r) {
        F_LOG(kFilterLogKernel, "MSGOut: %d\n", r);
        return r;
    };
    if (!pDst || !pKernel || !pSrc) {
        F_LOG(kFilterLogError, "Error!! Wrong parameters!!\n");
        return out(kFilterNull);
    }
    const int64_t line = int64_t(lPixelStep) * lWidth;
    /* Kernels beyond 15 x 15, or asking for more taps than they hold, are refused. */
    if (lKernelWidth <= 0 || lKernelHeight <= 0 || lKernelSize <= 0 || lBitsPerSample != 8 || lPixelStep <= 0 ||
        line > lSrcBytesPerLine || line > lDstBytesPerLine || lShift < 0 || lShift > 12 ||
        int64_t(lKernelWidth) * lKernelHeight > kMaxKernel || lKernelSize > lKernelWidth * lKernelHeight) {
        F_LOG(kFilterLogError, "Error!! Wrong parameters!!\n");
        return out(kFilterWrongParam);
    }
    if (lWidth <= 0 || lHeight <= 0) return out(kFilterOk);
    const int32_t hx = lKernelWidth / 2, hy = lKernelHeight / 2;
    const int64_t pw = int64_t(lWidth) + 2 * hx, ph = int64_t(lHeight) + 2 * hy;
    const int32_t threads = std::max(1, omp_get_max_threads());
    const int64_t planeBytes = (pw * ph + 15) & ~int64_t(15);
    /* A kernel of one weight (the box) adds the same term of a sample for
     * every tap: the window's sum is the sum of kw column sums of kh rows,
     * and a thread's next row moves its column sums down by one line. */
    const bool box = Uniform(pKernel, lKernelSize, lKernelWidth * lKernelHeight);
    /* A mirrored 3 x 3 kernel shares each row's outer taps between the two
     * output rows it serves: a thread keeps them for three rows. */
    const bool mirrored = !box && Symmetric3(pKernel, lKernelWidth, lKernelHeight, lKernelSize);
    const int32_t cols = box ? lWidth + lKernelWidth - 1 : mirrored ? 3 * lWidth : 0;
    const int64_t bytes = planeBytes + int64_t(threads) * (lWidth + cols) * 4;
    uint8_t* work = bytes <= UINT32_MAX ? static_cast<uint8_t*>(AllocateMemoryInternal(nullptr, uint32_t(bytes), 0))
                                        : nullptr;
    if (!work) {
        F_LOG(kFilterLogError, "Error!!\n");
        return out(kFilterNoMemory);
    }
    uint8_t* plane = work;
    auto* accs = reinterpret_cast<int32_t*>(work + planeBytes);
    /* Planes of fewer than about a million taps stay on one thread:
     * starting a team costs more than their taps, and on a busy machine far
     * more. The colour detection's planes, a few hundred pixels a side with
     * a larger kernel, are past it: on one thread the page's other threads
     * would wait for them. The rows are independent either way. */
    const bool team = int64_t(lWidth) * lHeight * lKernelSize > (int64_t(1) << 20);
    /* Image lines with their side fill, then the lines above and below. */
#pragma omp parallel for schedule(static) if (team)
    for (int32_t y = 0; y < lHeight; ++y) {
        const uint8_t* s = pSrc + int64_t(y) * lSrcBytesPerLine;
        uint8_t* d = plane + (hy + int64_t(y)) * pw;
        if (lPixelStep == 1)
            std::memcpy(d + hx, s, size_t(lWidth));
        else
            for (int32_t x = 0; x < lWidth; ++x) d[hx + x] = s[int64_t(x) * lPixelStep];
        std::memset(d, d[hx], size_t(hx));
        std::memset(d + hx + lWidth, d[hx + lWidth - 1], size_t(hx));
    }
    for (int32_t k = 0; k < hy; ++k) {
        std::memcpy(plane + k * pw, plane + hy * pw, size_t(pw));
        std::memcpy(plane + (hy + int64_t(lHeight) + k) * pw, plane + (hy + int64_t(lHeight) - 1) * pw, size_t(pw));
    }
    const bool reduce = lShift > 8;
    const int32_t shift = reduce ? lShift - 2 : lShift;
    const int32_t round = reduce ? 1 << (lShift - 3) : lShift ? 1 << (lShift - 1) : 0;
    /* Sums that stay well inside int32 are rounded without widening, which vectorises. */
    int64_t weight = 0;
    for (int32_t i = 0; i < lKernelSize; ++i) weight += std::abs(int64_t(pKernel[i]));
    const bool narrow = lPixelStep == 1 && weight * 256 + lKernelSize < (int64_t(1) << 30);
#pragma omp parallel num_threads(threads) if (team)
    {
        int32_t* acc = accs + int64_t(omp_get_thread_num()) * (lWidth + cols);
        int32_t* col = acc + lWidth;
        int32_t last = -2, run = 0;
#pragma omp for schedule(static)
        for (int32_t y = 0; y < lHeight; ++y) {
            if (mirrored) {
                /* Row y + 2's outer taps were kept by this thread's row y - 2. */
                if (y != last + 1) run = y;
                last = y;
                const uint8_t* top = plane + int64_t(y) * pw;
                int32_t* o0 = col + (y % 3) * lWidth;
                int32_t* o2 = col + ((y + 2) % 3) * lWidth;
                (reduce ? SymmetricRowReduced : SymmetricRowPlain)(acc, o0, o2, top, top + pw, top + 2 * pw, lWidth,
                                                                   pKernel, y >= run + 2);
            } else if (box) {
                const int32_t k = pKernel[0];
                const uint8_t* top = plane + int64_t(y) * pw;
                if (y == last + 1) {
                    const uint8_t* below = top + int64_t(lKernelHeight - 1) * pw;
                    reduce ? UntapReduced(col, top - pw, cols, k) : UntapPlain(col, top - pw, cols, k);
                    reduce ? TapReduced(col, below, cols, k) : TapPlain(col, below, cols, k);
                } else {
                    std::fill(col, col + cols, 0);
                    for (int32_t r = 0; r < lKernelHeight; ++r)
                        reduce ? TapReduced(col, top + r * pw, cols, k) : TapPlain(col, top + r * pw, cols, k);
                }
                last = y;
                SumAcross(acc, col, lWidth, lKernelWidth);
            } else {
                std::fill(acc, acc + lWidth, 0);
                for (int32_t i = 0; i < lKernelSize; ++i) {
                    const int32_t k = pKernel[i];
                    if (!k) continue;
                    const uint8_t* s = plane + (int64_t(y) + i / lKernelWidth) * pw + i % lKernelWidth;
                    if (reduce)
                        TapReduced(acc, s, lWidth, k);
                    else
                        TapPlain(acc, s, lWidth, k);
                }
            }
            uint8_t* d = pDst + int64_t(y) * lDstBytesPerLine;
            if (narrow)
                StoreRow(d, acc, lWidth, round, shift);
            else
                for (int32_t x = 0; x < lWidth; ++x)
                    d[int64_t(x) * lPixelStep] = Clamp8((int64_t(acc[x]) + round) >> shift);
        }
    }
    FreeMemoryInternal(work);
    return out(kFilterOk);
}

}  // namespace imva
