/* Edge-guided binarisation of one resolution class: the cell pass over
 * the edge map (cell rule at edges, the global level elsewhere and in the
 * leftover columns), then the bottom and the top margin passes. */
#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "LTBlacken.h"
#include "LTInternal.h"

namespace imva {
namespace lt {
namespace {

/* Blackens the pixels of rows r0 .. r1 - 1, columns c0 .. c1 - 1, whose
 * G value is below T; rows and columns stay inside the page. */
void FillBelow(const CellImages& im, int64_t r0, int64_t r1, int64_t c0, int64_t c1, int32_t T) {
    r0 = std::max<int64_t>(r0, 0);
    r1 = std::min(r1, im.L);
    c0 = std::max<int64_t>(c0, 0);
    c1 = std::min(c1, im.P);
    for (int64_t r = r0; r < r1; ++r) BlackenAtMost(im.O, im.G, r * im.P + c0, r * im.P + c1, T - 1);
}

/* The first cell from x on, in a row of n cells, that is an edge cell (E not
 * 0) or darker than M (R below M); n when there is none. Sixteen cells a
 * step while the step stays inside the row. */
int64_t NextBusyCell(const uint8_t* E, const uint8_t* R, int64_t x, int64_t n, int32_t M) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i below = _mm_set1_epi8(char(std::clamp(M - 1, 0, 255)));
    const bool dark = M > 0;
    for (; x + 16 <= n; x += 16) {
        const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(E + x));
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(R + x));
        __m128i busy = _mm_xor_si128(_mm_cmpeq_epi8(e, zero), _mm_set1_epi8(-1));
        if (dark) busy = _mm_or_si128(busy, _mm_cmpeq_epi8(_mm_min_epu8(r, below), r));
        const int bits = _mm_movemask_epi8(busy);
        if (bits) return x + __builtin_ctz(unsigned(bits));
    }
#endif
    for (; x < n; ++x)
        if (E[x] || R[x] < M) return x;
    return n;
}

/* One margin pass over rows first .. first + count - 1 with its reference
 * row; reference columns are linear within the page. */
void MarginPass(const CellImages& im, int64_t first, int64_t count, int64_t ref, int32_t k) {
    const int64_t n = im.P * im.L;
    int32_t T = 15;
    for (int64_t x = 0; x < im.Wr; ++x) {
        const int64_t c0 = x == 0 ? 0 : x * k - 2, c1 = x == 0 ? 3 : x * k + 3;
        int32_t bmax = 0, wmin = 255;
        for (int64_t c = c0; c < c1; ++c) {
            const int64_t i = ref * im.P + c;
            if (i < 0 || i >= n) continue;
            if (im.O[i] == 0)
                bmax = std::max<int32_t>(bmax, im.G[i]);
            else
                wmin = std::min<int32_t>(wmin, im.G[i]);
        }
        T = MarginThreshold(bmax, wmin);
        FillBelow(im, first, first + count, x * k, (x + 1) * k, T);
    }
    if (im.P % k) FillBelow(im, first, first + count, im.Wr * k, im.P, T);
}

}  // namespace

/* A black reference value near white would wrap past 255; it saturates. */
int32_t MarginThreshold(int32_t bmax, int32_t wmin) {
    int32_t T = bmax + 15;
    if (wmin != 255 && wmin - 20 > bmax + 14) T = wmin - 20;
    return std::min(T, 255);
}

void BinarizeCells(const CellImages& im, const NIDATA* ni, int32_t M, int32_t modeArg, int32_t k) {
    const int32_t mode = modeArg <= 5 ? 1 : modeArg <= 36 ? 30 : 40;
    int64_t n = 0;
    if (ni->OutImage.BW.DyThreshold < 128 && im.Hr >= 7 && im.Wr >= 3) {
        /* The cell pass reads only G, R and E and only blackens, so its order
         * does not change the result. A cell row writes the pixel rows of
         * the cell rows beside it and a few pixels past their ends: cell rows
         * four apart never write the same pixel and are taken side by side. */
        for (int64_t phase = 0; phase < 4; ++phase) {
#pragma omp parallel for schedule(static)
            for (int64_t y = 3 + phase; y <= im.Hr - 4; y += 4) {
                const uint8_t* E = im.E + y * im.Wr;
                const uint8_t* Rr = im.R + y * im.Wr;
                for (int64_t x = NextBusyCell(E, Rr, 0, im.Wr, M); x < im.Wr; x = NextBusyCell(E, Rr, x + 1, im.Wr, M)) {
                    const Side side =
                        x <= 2 ? Side::Left : (im.Wr > 6 && x <= im.Wr - 4) ? Side::Interior : Side::Right;
                    if (im.E[y * im.Wr + x]) {
                        ThresholdEdgeCell(im, y, x, k, mode, side);
                    } else if (im.R[y * im.Wr + x] < M) {
                        FillBelow(im, y * k, (y + 1) * k, x * k, (x + 1) * k, M);
                    }
                }
                if (im.P % k) FillBelow(im, y * k, (y + 1) * k, im.Wr * k, im.P, M);
            }
        }
        n = im.Hr - 6;
    }
    const int64_t N = 3 * k + im.L % k;
    const int64_t B = (3 + n) * k;
    MarginPass(im, B, N, B - 1, k);
    MarginPass(im, 0, N, 3 * k, k);
}

}  // namespace lt
}  // namespace imva
