/* Morphology of one-byte-a-pixel masks (cross-shaped dilation, fill of one
 * value, pattern erosion) and the check that clears a foreground mask of the
 * pixels that cannot belong to the colours a detection mode looks for. */
#include <algorithm>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif
#include <cstdlib>
#include <cstring>

#include "BGP.h"
#include "BGPLog.h"
#include "core/ImvaHot.h"
#include "core/ImvaMemory.h"

namespace imva {
namespace {

constexpr const char* kSrc = "BGPInfoSettings.c";

/* Copies `width` pixels of a mask line into a work line with one guard byte
 * on each side repeating the first and the last pixel. */
void CopyGuarded(uint8_t* work, const uint8_t* line, int32_t width) {
    std::memcpy(work + 1, line, size_t(width));
    work[0] = line[0];
    work[width + 1] = line[width - 1];
}

/* One dilation pass over the lines y0 .. y1 - 1. `prev` holds the unchanged
 * line before y0 and `below` the unchanged line after y1 - 1 (guarded
 * copies); the rolling lines keep the lines around y as they were on entry. */
void DilateHalf(uint8_t* mask, int32_t width, int32_t bpl, int32_t y0, int32_t y1, uint8_t* prev,
                const uint8_t* below, uint8_t* cur, uint8_t* next, uint8_t value) {
    CopyGuarded(cur, mask + int64_t(y0) * bpl, width);
    for (int32_t y = y0; y < y1; ++y) {
        if (y + 1 < y1)
            CopyGuarded(next, mask + int64_t(y + 1) * bpl, width);
        else
            std::memcpy(next, below, size_t(width) + 2);
        uint8_t* line = mask + int64_t(y) * bpl;
        /* Without branches, so that the compiler can take many pixels at once. */
        for (int32_t x = 0; x < width; ++x) {
            const int32_t g = x + 1;
            const bool hit = (prev[g] == value) | (next[g] == value) | (cur[g - 1] == value) | (cur[g + 1] == value);
            line[x] = hit ? value : line[x];
        }
        uint8_t* t = prev;
        prev = cur, cur = next, next = t;
    }
}

/* The pixels of a detection mode's rule marked in the mask: mode 4 to 6 a
 * channel near another, 7 all three near each other, 8 all three dark. The
 * mode is fixed for the loop, which then needs no branch per pixel; a pixel
 * already marked keeps its mark either way. */
template <int kMode>
void MarkCOI(const uint8_t* src, int32_t srcBpl, int32_t spp, int32_t r0, int32_t g0, int32_t b0, int32_t t,
             uint8_t* mask, int32_t mw, int32_t mh, int32_t mbpl, uint8_t mark, bool standBy) {
    auto near = [t](int32_t a, int32_t b) { return std::abs(a - b) <= t; };
#pragma omp parallel for schedule(static) if (!standBy)
    for (int32_t y = 0; y < mh; ++y) {
        uint8_t* m = mask + int64_t(y) * mbpl;
        const uint8_t* s = src + int64_t(y) * srcBpl;
        for (int32_t x = 0; x < mw; ++x) {
            const uint8_t* p = s + int64_t(x) * spp;
            const int32_t R = p[r0], G = p[g0], B = p[b0];
            bool hit;
            if (kMode == 4) hit = near(R, G) || near(R, B);
            else if (kMode == 5) hit = near(G, B) || near(G, R);
            else if (kMode == 6) hit = near(B, R) || near(B, G);
            else if (kMode == 7) hit = near(R, G) && near(G, B) && near(B, R);
            else hit = R <= t && G <= t && B <= t;
            m[x] = hit ? mark : m[x];
        }
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
/* DarkLine for 3-byte pixels, sixteen a step on AVX2 while a pixel follows
 * the step: the brightest of bytes i, i + 1, i + 2 at every byte i of the
 * step's 48 (three overlapping 16-byte reads, the last ending two bytes into
 * the next pixel), then each pixel's byte 3j picked out. Returns the first
 * pixel it left. */
__attribute__((target("avx2"))) int32_t DarkRun3(uint8_t* __restrict m, const uint8_t* __restrict s, int32_t mw,
                                                 int32_t t, uint8_t mark) {
    if (t < 0 || t > 255) return 0;
    const __m128i pa = _mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i pb = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1);
    const __m128i pc = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13);
    const __m128i tv = _mm_set1_epi8(char(t)), mk = _mm_set1_epi8(char(mark));
    auto at = [s](int64_t i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)); };
    int32_t x = 0;
    for (; x + 16 < mw; x += 16) {
        const int64_t i = 3 * int64_t(x);
        const __m128i a = _mm_max_epu8(_mm_max_epu8(at(i), at(i + 1)), at(i + 2));
        const __m128i b = _mm_max_epu8(_mm_max_epu8(at(i + 16), at(i + 17)), at(i + 18));
        const __m128i c = _mm_max_epu8(_mm_max_epu8(at(i + 32), at(i + 33)), at(i + 34));
        const __m128i v =
            _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, pa), _mm_shuffle_epi8(b, pb)), _mm_shuffle_epi8(c, pc));
        const __m128i dark = _mm_cmpeq_epi8(_mm_min_epu8(v, tv), v);
        __m128i* q = reinterpret_cast<__m128i*>(m + x);
        _mm_storeu_si128(q, _mm_blendv_epi8(_mm_loadu_si128(q), mk, dark));
    }
    return x;
}

const bool kDarkAvx2 = __builtin_cpu_supports("avx2");
#endif

/* Mode 8 on one line of pixels of kSpp bytes whose three channels are the
 * three bytes from s on in some order: the order does not matter to "all three
 * dark", so the bytes are read at fixed places, many pixels at once. */
template <int kSpp>
inline __attribute__((always_inline)) void DarkLine(uint8_t* __restrict m, const uint8_t* __restrict s, int32_t mw,
                                                    int32_t t, uint8_t mark) {
    int32_t x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (kSpp == 3 && kDarkAvx2) x = DarkRun3(m, s, mw, t, mark);
#endif
    for (; x < mw; ++x) {
        const uint8_t* p = s + x * kSpp;
        const uint8_t v = std::max(std::max(p[0], p[1]), p[2]);
        m[x] = v <= t ? mark : m[x];
    }
}

IMVA_HOT void MarkDark(const uint8_t* src, int32_t srcBpl, int32_t spp, int32_t first, int32_t t, uint8_t* mask,
                       int32_t mw, int32_t mh, int32_t mbpl, uint8_t mark) {
#pragma omp parallel for schedule(static)
    for (int32_t y = 0; y < mh; ++y) {
        uint8_t* m = mask + int64_t(y) * mbpl;
        const uint8_t* s = src + int64_t(y) * srcBpl + first;
        if (spp == 3) DarkLine<3>(m, s, mw, t, mark);
        else DarkLine<4>(m, s, mw, t, mark);
    }
}

}  // namespace

int32_t bgpMaskDilation(uint8_t* pMask, int32_t lWidth, int32_t lHeight, int32_t lBytesPerLine, uint8_t byValue) {
    BGP_LOG(kBgpLogTable, "In\n");
    if (!pMask || lWidth < 1 || lBytesPerLine < lWidth || lHeight < 3) {
        BGP_WRONG_PARAM();
        BGP_LOG(kBgpLogTable, "MSGOut: %d\n", kBgpWrongParam);
        return kBgpWrongParam;
    }
    const uint64_t line = uint64_t(lBytesPerLine) + 2;
    const uint64_t bytes = 8 * line;
    auto* work = bytes <= UINT32_MAX ? static_cast<uint8_t*>(bgpAllocateMemoryInternal(nullptr, uint32_t(bytes)))
                                     : nullptr;
    if (!work) {
        BGP_NO_MEMORY(bytes);
        BGP_LOG(kBgpLogTable, "MSGOut: %d\n", kBgpNoMemory);
        return kBgpNoMemory;
    }
    auto L = [&](int k) { return work + k * line; };
    const int32_t h = lHeight / 2;
    /* Lines 0-2 roll through the upper half, 3, 4 and 6 through the lower
     * one; 5 is the last line and 6 and 7 the seam lines h - 1 and h, all
     * copied before either half writes. The line above line 0 is line 0. */
    CopyGuarded(L(0), pMask, lWidth);
    CopyGuarded(L(5), pMask + int64_t(lHeight - 1) * lBytesPerLine, lWidth);
    CopyGuarded(L(6), pMask + int64_t(h - 1) * lBytesPerLine, lWidth);
    CopyGuarded(L(7), pMask + int64_t(h) * lBytesPerLine, lWidth);
#pragma omp parallel sections
    {
#pragma omp section
        DilateHalf(pMask, lWidth, lBytesPerLine, 0, h, L(0), L(7), L(1), L(2), byValue);
#pragma omp section
        DilateHalf(pMask, lWidth, lBytesPerLine, h, lHeight, L(6), L(5), L(3), L(4), byValue);
    }
    FreeMemoryInternal(work);
    BGP_LOG(kBgpLogTable, "MSGOut: %d\n", kBgpOk);
    return kBgpOk;
}

int32_t bgpMaskFillValue(const uint8_t* pSrc, uint8_t* pDst, int32_t lWidth, int32_t lHeight,
                         int32_t lSrcBytesPerLine, int32_t lDstBytesPerLine, uint8_t byValue, uint8_t byFill) {
    BGP_LOG(kBgpLogTable, "In\n");
    if (!pSrc || !pDst || lWidth < 1 || lHeight < 1 || lSrcBytesPerLine < lWidth || lDstBytesPerLine < lWidth) {
        BGP_WRONG_PARAM();
        BGP_LOG(kBgpLogTable, "MSGOut: %d\n", kBgpWrongParam);
        return kBgpWrongParam;
    }
#pragma omp parallel for schedule(static)
    for (int32_t y = 0; y < lHeight; ++y) {
        const uint8_t* s = pSrc + int64_t(y) * lSrcBytesPerLine;
        uint8_t* d = pDst + int64_t(y) * lDstBytesPerLine;
        for (int32_t x = 0; x < lWidth; ++x)
            if (s[x] == byValue) d[x] = byFill;
    }
    BGP_LOG(kBgpLogTable, "MSGOut: %d\n", kBgpOk);
    return kBgpOk;
}

namespace {

/* One erosion pass reading s (lines sBpl apart) and writing d. */
void ErodeOnce(const uint8_t* s, int32_t sBpl, uint8_t* d, int32_t dBpl, int32_t w, int32_t h, uint8_t fill,
               uint8_t value) {
    std::memset(d, fill, size_t(w));
    std::memset(d + int64_t(h - 1) * dBpl, fill, size_t(w));
#pragma omp parallel for schedule(static)
    for (int32_t y = 1; y < h - 1; ++y) {
        uint8_t* o = d + int64_t(y) * dBpl;
        const uint8_t* c = s + int64_t(y) * sBpl;
        const uint8_t* up = c - sBpl;
        const uint8_t* dn = c + sBpl;
        std::memset(o, fill, size_t(w));
        for (int32_t x = 1; x < w - 1; ++x)
            if (c[x] != fill && c[x - 1] == value && c[x + 1] == value && up[x] == value && dn[x] == value)
                o[x] = value;
    }
}

void CopyArea(const uint8_t* s, int32_t sBpl, uint8_t* d, int32_t dBpl, int32_t w, int32_t h) {
#pragma omp parallel for schedule(static)
    for (int32_t y = 0; y < h; ++y) std::memcpy(d + int64_t(y) * dBpl, s + int64_t(y) * sBpl, size_t(w));
}

}  // namespace

int32_t bgpPatternErosion(const uint8_t* pSrc, uint8_t* pDst, int32_t lWidth, int32_t lHeight,
                          int32_t lSrcBytesPerLine, int32_t lDstBytesPerLine, uint8_t byFill, uint8_t byValue,
                          int32_t lIterations) {
    BGP_LOG(kBgpLogResult, "In\n");
    if (!pSrc || !pDst || lWidth <= 0 || lHeight <= 0 || lSrcBytesPerLine <= 0 || lDstBytesPerLine <= 0) {
        BGP_WRONG_PARAM();
        BGP_LOG(kBgpLogResult, "MSGOut: %d\n", kBgpWrongParam);
        return kBgpWrongParam;
    }
    if (lIterations == 0) {
        if (pSrc != pDst) CopyArea(pSrc, lSrcBytesPerLine, pDst, lDstBytesPerLine, lWidth, lHeight);
        BGP_LOG(kBgpLogResult, "MSGOut: %d\n", kBgpOk);
        return kBgpOk;
    }
    if (lIterations == 1 && pSrc != pDst) {
        ErodeOnce(pSrc, lSrcBytesPerLine, pDst, lDstBytesPerLine, lWidth, lHeight, byFill, byValue);
        BGP_LOG(kBgpLogResult, "MSGOut: %d\n", kBgpOk);
        return kBgpOk;
    }
    /* A bordered copy: 8 lines of byFill above and below, 8 bytes on each side. */
    const int64_t cw = int64_t(lWidth) + 16;
    const uint64_t bytes = uint64_t(cw) * (uint64_t(lHeight) + 16);
    auto* copy = bytes <= UINT32_MAX ? static_cast<uint8_t*>(bgpAllocateMemoryInternal(nullptr, uint32_t(bytes)))
                                     : nullptr;
    if (!copy) {
        BGP_NO_MEMORY(bytes);
        BGP_LOG(kBgpLogResult, "MSGOut: %d\n", kBgpNoMemory);
        return kBgpNoMemory;
    }
    std::memset(copy, byFill, size_t(bytes));
    uint8_t* origin = copy + 8 * cw + 8;
    CopyArea(pSrc, lSrcBytesPerLine, origin, int32_t(cw), lWidth, lHeight);
    const int32_t passes = std::max(lIterations, 1);
    for (int32_t p = 0; p < passes; ++p) {
        if (p > 0) CopyArea(pDst, lDstBytesPerLine, origin, int32_t(cw), lWidth, lHeight);
        ErodeOnce(origin, int32_t(cw), pDst, lDstBytesPerLine, lWidth, lHeight, byFill, byValue);
    }
    FreeMemoryInternal(copy);
    BGP_LOG(kBgpLogResult, "MSGOut: %d\n", kBgpOk);
    return kBgpOk;
}

int32_t bgpCheckImageCOI(const uint8_t* pSrc, uint8_t* pMask, int32_t lBitsPerSample, int32_t lSamplesPerPixel,
                         int32_t lChannelSeq, int32_t lWidth, int32_t lHeight, int32_t lSrcBytesPerLine,
                         int32_t lMaskWidth, int32_t lMaskHeight, int32_t lMaskBytesPerLine, int32_t lDetectMode,
                         uint8_t byMarkValue, uint8_t byFillValue, int32_t lThreshold) {
    BGP_LOG(kBgpLogResult, "In\n");
    auto out = [&](int32_t r) {
        if (r == kBgpWrongParam) BGP_WRONG_PARAM();
        BGP_LOG(kBgpLogResult, "MSGOut: %d\n", r);
        return r;
    };
    if (!pSrc || lBitsPerSample != 8 || (lSamplesPerPixel != 1 && lSamplesPerPixel != 3 && lSamplesPerPixel != 4) ||
        lChannelSeq < 0 || lChannelSeq > 5 || lSrcBytesPerLine < 1 || lHeight < 1 || lWidth < 1 || lThreshold < 0 ||
        lThreshold > 255 || lDetectMode < 3 || lDetectMode > 8)
        return out(kBgpWrongParam);
    if (lDetectMode == 3) return out(kBgpOk);
    int32_t seq[4] = {0, 0, 0, 0};
    int32_t result = bgpGetRGBChannelSequence(lSamplesPerPixel, lChannelSeq, seq);
    if (result <= 0) return out(result);
    /* On a gray page the one sample stands for all three channels: a gray
     * pixel is neutral, so the chromatic modes 4 to 7 mark it. */
    if (lSamplesPerPixel == 1) seq[1] = seq[2] = 0;
    const bool standBy = !pMask || lMaskWidth < 1 || lMaskHeight < 1 || lMaskBytesPerLine < 1;
    uint8_t* mask = pMask;
    int32_t mw = lMaskWidth, mh = lMaskHeight, mbpl = lMaskBytesPerLine;
    if (standBy) {
        mask = static_cast<uint8_t*>(bgpAllocateMemoryInternal(nullptr, uint32_t(lWidth)));
        if (!mask) {
            BGP_NO_MEMORY(lWidth);
            return out(kBgpNoMemory);
        }
        std::memset(mask, byFillValue, size_t(lWidth));
        mw = lWidth, mh = lHeight, mbpl = 0;
    } else if (lMaskWidth > lWidth || lMaskHeight > lHeight || lMaskBytesPerLine < lMaskWidth ||
               int64_t(lSrcBytesPerLine) < int64_t(lSamplesPerPixel) * lMaskWidth) {
        /* A mask larger than the page would read past the page's lines. */
        return out(kBgpWrongParam);
    }
    const int32_t t = lThreshold, spp = lSamplesPerPixel, r0 = seq[0], g0 = seq[1], b0 = seq[2];
    /* The stand-by line is shared by every page line, so its rows run in turn. */
    switch (lDetectMode) {
        case 4: MarkCOI<4>(pSrc, lSrcBytesPerLine, spp, r0, g0, b0, t, mask, mw, mh, mbpl, byMarkValue, standBy); break;
        case 5: MarkCOI<5>(pSrc, lSrcBytesPerLine, spp, r0, g0, b0, t, mask, mw, mh, mbpl, byMarkValue, standBy); break;
        case 6: MarkCOI<6>(pSrc, lSrcBytesPerLine, spp, r0, g0, b0, t, mask, mw, mh, mbpl, byMarkValue, standBy); break;
        case 7: MarkCOI<7>(pSrc, lSrcBytesPerLine, spp, r0, g0, b0, t, mask, mw, mh, mbpl, byMarkValue, standBy); break;
        default: {
            /* Every channel order of a colour pixel takes three neighbouring bytes. */
            if (!standBy && spp > 1)
                MarkDark(pSrc, lSrcBytesPerLine, spp, std::min({r0, g0, b0}), t, mask, mw, mh, mbpl, byMarkValue);
            else
                MarkCOI<8>(pSrc, lSrcBytesPerLine, spp, r0, g0, b0, t, mask, mw, mh, mbpl, byMarkValue, standBy);
            break;
        }
    }
    if (standBy) FreeMemoryInternal(mask);
    return out(kBgpOk);
}

}  // namespace imva
