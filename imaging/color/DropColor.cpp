/* The automatic dropout's conversions of whole pages: channel extraction,
 * the document's column range, the lighter-of-two merge and the dropout by
 * distance from the background-to-drop-colour lines. */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "AutoDropout.h"
#include "core/ImvaDebug.h"
#include "core/ImvaHot.h"
#include "core/ImvaMemory.h"
#include "lThreshold/lThreshold.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define IMVA_DROP_GATHER 1
#endif

namespace imva {
namespace {

constexpr const char* kSrc = "AutoColorDropout.c";

#define ACD_LOG(name, fmt, ...) MDBG(1, "", "", "[%s:%d] %s " fmt, kSrc, __LINE__, name, ##__VA_ARGS__)

struct Layout {
    int first, bytes;
};

Layout LayoutOf(uint8_t scanMode) {
    switch (scanMode & 0x7F) {
        case 8: return {0, 4};
        case 16: return {1, 4};
        default: return {0, 3};
    }
}

/* A drop line's unit weights (10 fraction bits) at right angles to it, and
 * the background's product with them. */
struct DropLine {
    int32_t w[3], t;
};

/* The lines of one drop pass, the cap of its distances, and where the
 * distances and their histogram go. */
struct LineSet {
    DropLine v[6];
    int32_t m, cap;
    uint16_t* dist;
    int32_t* hist;
};

constexpr int64_t kChunk = 2048;

/* Where a chunk's distances go: out[s][j] for its pixel begin + j when out
 * is given, and counted in hist[s] when hist is given. */
template <int kSets>
struct ChunkOut {
    uint16_t* out[kSets];
    int32_t (*hist)[4][500];
};

/* Distances of pixels [begin, end): for each set, to its nearest line, at
 * most its cap. The chunk's channels are first taken apart, so that the
 * lines run over whole vectors. Four histograms a set take turns so that a
 * run of equal distances does not wait on one counter. */
template <int kBytes, int kSets>
inline __attribute__((always_inline)) void ChunkDistances(const uint8_t* __restrict src, int64_t begin, int64_t end,
                                                          const LineSet* sets, const ChunkOut<kSets>& to) {
    int32_t r[kChunk], g[kChunk], b[kChunk], best[kChunk];
    const int64_t n = end - begin;
    const uint8_t* c = src + begin * kBytes;
    for (int64_t j = 0; j < n; ++j) r[j] = c[j * kBytes], g[j] = c[j * kBytes + 1], b[j] = c[j * kBytes + 2];
    for (int s = 0; s < kSets; ++s) {
        const LineSet& set = sets[s];
        const int32_t cap = set.cap;
        for (int64_t j = 0; j < n; ++j) best[j] = cap;
        for (int32_t i = 0; i < set.m; ++i) {
            const int32_t w0 = set.v[i].w[0], w1 = set.v[i].w[1], w2 = set.v[i].w[2], t = set.v[i].t;
            for (int64_t j = 0; j < n; ++j) {
                int32_t d = (w0 * r[j] + w1 * g[j] + w2 * b[j] - t) >> 10;
                d = d < 0 ? -d : d;
                best[j] = d < best[j] ? d : best[j];
            }
        }
        if (uint16_t* __restrict dist = to.out[s])
            for (int64_t j = 0; j < n; ++j) dist[j] = uint16_t(best[j]);
        if (!to.hist) continue;
        int32_t(*h)[500] = to.hist[s];
        int64_t j = 0;
        for (; j + 4 <= n; j += 4) {
            ++h[0][best[j]];
            ++h[1][best[j + 1]];
            ++h[2][best[j + 2]];
            ++h[3][best[j + 3]];
        }
        for (; j < n; ++j) ++h[0][best[j]];
    }
}

#if IMVA_DROP_GATHER
/* Eight pixels on AVX2. A pixel's lane holds R and G as two 16-bit halves,
 * another B and 1, so that a line's sum is two multiply-adds:
 * (w0 R + w1 G) + (w2 B - tl), with t = 1024 th + tl and 0 <= tl < 1024, and
 * (sum - t) >> 10 = ((sum + w2 B - tl) >> 10) - th. Weights are at most 1024
 * either way. A step reads exactly its eight pixels' bytes (3-byte pixels as
 * two overlapping 16-byte reads). */
template <int kBytes>
struct PixelLanes {
    __m256i pickRG, pickB, one;
    __attribute__((target("avx2"))) explicit PixelLanes(int first) {
        alignas(32) int8_t sel[2][32];
        for (int lane = 0; lane < 2; ++lane)
            for (int q = 0; q < 4; ++q) {
                /* 3-byte pixels: the high half holds pixels 4 to 7 from its byte 4. */
                const int at = (kBytes == 3 ? 3 * q + 4 * lane : 4 * q) + first;
                int8_t* rg = &sel[0][16 * lane + 4 * q];
                int8_t* b1 = &sel[1][16 * lane + 4 * q];
                rg[0] = int8_t(at), rg[1] = -1, rg[2] = int8_t(at + 1), rg[3] = -1;
                b1[0] = int8_t(at + 2), b1[1] = -1, b1[2] = -1, b1[3] = -1;
            }
        pickRG = _mm256_load_si256(reinterpret_cast<const __m256i*>(sel[0]));
        pickB = _mm256_load_si256(reinterpret_cast<const __m256i*>(sel[1]));
        one = _mm256_set1_epi32(1 << 16);
    }
    /* The lanes of the eight pixels from c. */
    __attribute__((target("avx2"), always_inline)) inline void Load(const uint8_t* c, __m256i* rg, __m256i* b1) const {
        __m256i v;
        if (kBytes == 3) {
            const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
            const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 8));
            v = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
        } else {
            v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c));
        }
        *rg = _mm256_shuffle_epi8(v, pickRG);
        *b1 = _mm256_or_si256(_mm256_shuffle_epi8(v, pickB), one);
    }
};

/* A set's lines as AVX2 constants. */
struct LinesAvx2 {
    __m256i wRG[6], wB[6], th[6], cap;
    int32_t m;
    __attribute__((target("avx2"))) explicit LinesAvx2(const LineSet& set) : m(set.m) {
        cap = _mm256_set1_epi32(set.cap);
        for (int32_t i = 0; i < m; ++i) {
            const DropLine& l = set.v[i];
            const int32_t tl = l.t & 1023;
            wRG[i] = _mm256_set1_epi32(int32_t(uint32_t(l.w[0] & 0xFFFF) | (uint32_t(l.w[1]) << 16)));
            wB[i] = _mm256_set1_epi32(int32_t(uint32_t(l.w[2] & 0xFFFF) | (uint32_t(-tl) << 16)));
            th[i] = _mm256_set1_epi32(l.t >> 10);
        }
    }
    /* Eight pixels' distances to the nearest line, at most the cap. */
    __attribute__((target("avx2"), always_inline)) inline __m256i Nearest(__m256i rg, __m256i b1) const {
        __m256i best = cap;
        for (int32_t i = 0; i < m; ++i) {
            const __m256i d = _mm256_add_epi32(_mm256_madd_epi16(rg, wRG[i]), _mm256_madd_epi16(b1, wB[i]));
            best = _mm256_min_epi32(best, _mm256_abs_epi32(_mm256_sub_epi32(_mm256_srai_epi32(d, 10), th[i])));
        }
        return best;
    }
};

/* ChunkDistances eight pixels a step on AVX2; the pixels after the last
 * whole step take ChunkDistances. */
template <int kBytes, int kSets>
__attribute__((target("avx2"))) void ChunkDistancesAvx2(const uint8_t* __restrict page, int first, int64_t begin,
                                                        int64_t end, const LineSet* sets, const ChunkOut<kSets>& to) {
    const PixelLanes<kBytes> lanes(first);
    const LinesAvx2 lines[2] = {LinesAvx2(sets[0]), LinesAvx2(sets[kSets - 1])};
    const int64_t n = end - begin;
    const uint8_t* c = page + begin * kBytes;
    int64_t j = 0;
    for (; j + 8 <= n; j += 8) {
        __m256i rg, b1;
        lanes.Load(c + kBytes * j, &rg, &b1);
        for (int s = 0; s < kSets; ++s) {
            const __m256i best = lines[s].Nearest(rg, b1);
            if (to.out[s]) {
                const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(best, best), 0x08);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to.out[s] + j), _mm256_castsi256_si128(packed));
            }
            if (!to.hist) continue;
            int32_t(*h)[500] = to.hist[s];
            alignas(32) int32_t e[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(e), best);
            ++h[0][e[0]], ++h[1][e[1]], ++h[2][e[2]], ++h[3][e[3]];
            ++h[0][e[4]], ++h[1][e[5]], ++h[2][e[6]], ++h[3][e[7]];
        }
    }
    if (j < n) {
        ChunkOut<kSets> rest = to;
        for (int s = 0; s < kSets; ++s)
            if (rest.out[s]) rest.out[s] += j;
        ChunkDistances<kBytes, kSets>(page + first, begin + j, end, sets, rest);
    }
}

const bool kDistancesAvx2 = __builtin_cpu_supports("avx2");
#endif

/* One chunk's distances for kSets sets of lines, by the processor's widest route. */
template <int kSets>
inline void Distances(const uint8_t* pSrc, Layout px, int64_t begin, int64_t end, const LineSet* sets,
                      const ChunkOut<kSets>& to) {
#if IMVA_DROP_GATHER
    if (kDistancesAvx2) {
        if (px.bytes == 3) ChunkDistancesAvx2<3, kSets>(pSrc, px.first, begin, end, sets, to);
        else ChunkDistancesAvx2<4, kSets>(pSrc, px.first, begin, end, sets, to);
        return;
    }
#endif
    if (px.bytes == 3) ChunkDistances<3, kSets>(pSrc + px.first, begin, end, sets, to);
    else ChunkDistances<4, kSets>(pSrc + px.first, begin, end, sets, to);
}

/* The histograms of count (1 or 2) sets of lines from one pass over the
 * page, in chunks over the threads, and each pixel's distance into the
 * set's dist where one is given; the counts are summed, so the histograms
 * do not depend on how the chunks were shared. */
IMVA_HOT void LineDistances(const uint8_t* pSrc, Layout px, int64_t N, const LineSet* sets, int32_t count) {
#pragma omp parallel if (N > 65536)
    {
        int32_t local[2][4][500] = {};
#pragma omp for schedule(static)
        for (int64_t begin = 0; begin < N; begin += kChunk) {
            const int64_t end = std::min(N, begin + kChunk);
            auto at = [&](int s) { return sets[s].dist ? sets[s].dist + begin : nullptr; };
            if (count == 2) Distances<2>(pSrc, px, begin, end, sets, ChunkOut<2>{{at(0), at(1)}, local});
            else Distances<1>(pSrc, px, begin, end, sets, ChunkOut<1>{{at(0)}, local});
        }
#pragma omp critical(drop_color_histogram)
        for (int32_t s = 0; s < count; ++s)
            for (int32_t k = 0; k < 500; ++k)
                sets[s].hist[k] += local[s][0][k] + local[s][1][k] + local[s][2][k] + local[s][3][k];
    }
}

/* out[p] = byKeep[keep[p x keepStep]] (byKeep[0] without keep bytes) for a
 * pixel of the keep label, labelled[D] for one of another label than 0 when
 * that table is given, else byDistance[D], D its distance. */
void MapDistances(uint8_t* out, const uint16_t* dist, int64_t N, const uint8_t* label, int32_t keepLabel,
                  const uint8_t* byDistance, const uint8_t* byKeep, const uint8_t* labelled, const uint8_t* keep,
                  int64_t keepStep) {
#pragma omp parallel for schedule(static) if (N > 65536)
    for (int64_t begin = 0; begin < N; begin += kChunk) {
        const int64_t end = std::min(N, begin + kChunk);
        if (!label) {
            for (int64_t p = begin; p < end; ++p) out[p] = byDistance[dist[p]];
            continue;
        }
        for (int64_t p = begin; p < end; ++p) {
            const uint8_t l = label[p];
            out[p] = l == keepLabel        ? byKeep[keep ? keep[p * keepStep] : 0]
                     : labelled && l != 0 ? labelled[dist[p]]
                                          : byDistance[dist[p]];
        }
    }
}

#if IMVA_DROP_GATHER
struct TwoLighterTables {
    const int32_t *a, *b, *k;
};

/* MapTwoLighter's pixels [begin, stop) eight at a time while eight remain:
 * both passes' distances, then through the processor's table gathers the
 * lighter of the two passes' table entries, or for a pixel of the keep label
 * its keep byte's entry. Returns the first pixel it left. */
template <int kBytes>
__attribute__((target("avx2"))) int64_t TwoLighterAvx2(uint8_t* out, const uint8_t* page, int first,
                                                      const LineSet* sets, const uint8_t* label, int32_t keepLabel,
                                                      int64_t begin, int64_t stop, const TwoLighterTables& t) {
    const PixelLanes<kBytes> lanes(first);
    const LinesAvx2 linesA(sets[0]), linesB(sets[1]);
    const uint8_t* keep = page + first + 1;
    const __m256i kept = _mm256_set1_epi32(keepLabel), lowByte = _mm256_set1_epi32(255);
    const __m256i steps = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(kBytes));
    int64_t p = begin;
    for (; p + 8 <= stop; p += 8) {
        __m256i rg, b1;
        lanes.Load(page + kBytes * p, &rg, &b1);
        const __m256i da = linesA.Nearest(rg, b1), db = linesB.Nearest(rg, b1);
        __m256i v = _mm256_max_epi32(_mm256_i32gather_epi32(t.a, da, 4), _mm256_i32gather_epi32(t.b, db, 4));
        if (label) {
            const __m256i l = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(label + p)));
            const __m256i mine = _mm256_cmpeq_epi32(l, kept);
            if (!_mm256_testz_si256(mine, mine)) {
                const int* base = reinterpret_cast<const int*>(keep + p * kBytes);
                const __m256i bytes = _mm256_and_si256(
                    _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), base, steps, mine, 1), lowByte);
                v = _mm256_blendv_epi8(v, _mm256_i32gather_epi32(t.k, bytes, 4), mine);
            }
        }
        const __m256i w = _mm256_packus_epi16(_mm256_packus_epi32(v, v), _mm256_setzero_si256());
        const uint32_t lo = uint32_t(_mm_cvtsi128_si32(_mm256_castsi256_si128(w)));
        const uint32_t hi = uint32_t(_mm_cvtsi128_si32(_mm256_extracti128_si256(w, 1)));
        const uint64_t eight = uint64_t(lo) | (uint64_t(hi) << 32);
        std::memcpy(out + p, &eight, 8);
    }
    return p;
}
#endif

/* Two passes' gray outputs, mapped as MapDistances maps each, joined by the
 * lighter merge: pixels of the keep label read byKeep, the same in both
 * passes. The merge's step to white at 245 keeps the order of grays, so it
 * is applied to the table entries before the lighter of the two is taken.
 * Each chunk's distances are worked out again here rather than kept from
 * the histogram pass, which saves two page-sized buffers and their traffic. */
void MapTwoLighter(uint8_t* out, const uint8_t* pSrc, Layout px, const LineSet* sets, int64_t N,
                   const uint8_t* label, int32_t keepLabel, const uint8_t* byDistanceA, const uint8_t* byDistanceB,
                   const uint8_t* byKeep) {
    auto white = [](uint8_t g) { return uint8_t(g >= 245 ? 255 : g); };
    uint8_t a[500], b[500], k[256];
    for (int32_t D = 0; D <= sets[0].cap; ++D) a[D] = white(byDistanceA[D]);
    for (int32_t D = 0; D <= sets[1].cap; ++D) b[D] = white(byDistanceB[D]);
    for (int32_t g = 0; g < 256; ++g) k[g] = white(byKeep[g]);
    const uint8_t* keep = pSrc + px.first + 1;
    const int64_t keepStep = px.bytes;
#if IMVA_DROP_GATHER
    /* The same tables widened for the processor's gathers; entries past a
     * pass's cap are never read. */
    alignas(32) int32_t wideA[500] = {}, wideB[500] = {}, wideK[256];
    for (int32_t D = 0; D <= sets[0].cap; ++D) wideA[D] = a[D];
    for (int32_t D = 0; D <= sets[1].cap; ++D) wideB[D] = b[D];
    for (int32_t g = 0; g < 256; ++g) wideK[g] = k[g];
    const TwoLighterTables wide{wideA, wideB, wideK};
#endif
#pragma omp parallel for schedule(static) if (N > 65536)
    for (int64_t begin = 0; begin < N; begin += kChunk) {
        int64_t from = begin;
        const int64_t end = std::min(N, begin + kChunk);
#if IMVA_DROP_GATHER
        if (kDistancesAvx2) {
            /* A keep byte is read as four: the last pixels are left to the
             * loops below, so that no read passes the page. */
            const int64_t stop = std::min(end, N - 4);
            if (stop > begin)
                from = px.bytes == 3 ? TwoLighterAvx2<3>(out, pSrc, px.first, sets, label, keepLabel, begin, stop, wide)
                                     : TwoLighterAvx2<4>(out, pSrc, px.first, sets, label, keepLabel, begin, stop, wide);
            if (from == end) continue;
        }
#endif
        uint16_t distA[kChunk], distB[kChunk];
        Distances<2>(pSrc, px, from, end, sets, ChunkOut<2>{{distA, distB}, nullptr});
        auto lighter = [&](int64_t p) { return std::max(a[distA[p - from]], b[distB[p - from]]); };
        if (!label) {
            for (int64_t p = from; p < end; ++p) out[p] = lighter(p);
            continue;
        }
        for (int64_t p = from; p < end; ++p) out[p] = label[p] == keepLabel ? k[keep[p * keepStep]] : lighter(p);
    }
}

}  // namespace

long AutoColorDropout_Color2Gray(uint8_t* pDst, const uint8_t* pSrc, int32_t wr, int32_t wg, int32_t wb, NIDATA* pNi) {
    auto& in = pNi->InImage;
    auto& out = pNi->OutImage;
    ACD_LOG("AutoColorDropout_Color2Gray", "In: filter=%d, lines=%d, pixels=%d\n", out.Gray.ColorFilter, int(in.Line),
            int(in.Pixel));
    const uint64_t n = uint64_t(in.Pixel) * in.Line;
    if (in.BitsPerPixel == 8) {
        if (pDst) {
            std::memcpy(pDst, pSrc, n);
            out.ImageWidth = in.Pixel, out.ImageHeight = in.Line;
        }
        ACD_LOG("AutoColorDropout_Color2Gray", "Out: Success - 8 bit input so bypass\n");
        return 0;
    }
    const uint8_t filter = out.Gray.ColorFilter;
    const int32_t sum = wr + wg + wb;
    for (uint64_t i = 0; i < n; ++i) {
        const uint8_t* p = pSrc + 3 * i;
        int32_t v;
        if (filter == 0) v = sum ? (wr * p[0] + wg * p[1] + wb * p[2]) / sum : 0;
        else v = filter == 2 ? p[1] : filter == 3 ? p[2] : p[0];
        pDst[i] = uint8_t(std::clamp(v, 0, 255));
    }
    out.ImageWidth = in.Pixel, out.ImageHeight = in.Line;
    ACD_LOG("AutoColorDropout_Color2Gray", "Out: Success\n");
    return 0;
}

namespace {

/* The column range of a document whose background columns satisfy `isBackground`. */
template <typename Column>
void ColumnRange(int32_t w, Column isBackground, int32_t* xs, int32_t* xe) {
    const int32_t half = w >> 1;
    int32_t left = half, right = half - 1;
    for (int32_t x = 0; x < half; ++x)
        if (!isBackground(x)) {
            left = x;
            break;
        }
    for (int32_t x = w - 1; x >= half; --x)
        if (!isBackground(x)) {
            right = x;
            break;
        }
    if (right <= left || right - left < (w >> 2)) *xs = 0, *xe = w - 1;
    else *xs = left, *xe = right;
}

}  // namespace

long AutoColorDropout_SimpleCrop(const uint8_t* pImage, int32_t w, int32_t h, int32_t* xs, int32_t* xe,
                                 const NIDATA* pNi) {
    ACD_LOG("AutoColorDropout_SimpleCrop", "==> in: \n");
    const int32_t bg = pNi->InImage.BackgroundColor, lo = std::max(bg - 35, 0), hi = std::min(bg + 35, 255);
    ColumnRange(
        w,
        [&](int32_t x) {
            for (int32_t y = 0; y < h; ++y) {
                const uint8_t* p = pImage + (int64_t(y) * w + x) * 3;
                for (int c = 0; c < 3; ++c)
                    if (!(p[c] > lo && p[c] < hi)) return false;
            }
            return true;
        },
        xs, xe);
    ACD_LOG("AutoColorDropout_SimpleCrop", "<== out: \n");
    return 0;
}

long AutoColorDropout_SimpleCropGray(const uint8_t* pImage, int32_t w, int32_t h, int32_t* xs, int32_t* xe) {
    ACD_LOG("AutoColorDropout_SimpleCrop", "==> in: \n");
    ColumnRange(
        w,
        [&](int32_t x) {
            for (int32_t y = 0; y < h; ++y)
                if (pImage[int64_t(y) * w + x] != 255) return false;
            return true;
        },
        xs, xe);
    ACD_LOG("AutoColorDropout_SimpleCrop", "<== out: \n");
    return 0;
}

long AutoColorDropout_MergeLighter(const uint8_t* pA, int32_t w, int32_t h, const uint8_t* pB, uint8_t** ppOut) {
    const int64_t n = int64_t(w) * h;
    uint8_t* out = *ppOut;
    /* Either at 245 or above is the lighter one at 245 or above. */
#pragma omp parallel for schedule(static) if (n > 65536)
    for (int64_t begin = 0; begin < n; begin += kChunk) {
        const int64_t end = std::min(n, begin + kChunk);
        for (int64_t i = begin; i < end; ++i) {
            const uint8_t m = std::max(pA[i], pB[i]);
            out[i] = m >= 245 ? 255 : m;
        }
    }
    return 0;
}

void DropColorPoints(const int32_t* hist, int64_t N, int32_t cap, int32_t* pMax, int32_t* pMin) {
    const int64_t p60 = int64_t(0.6 * double(N)), p01 = int64_t(0.001 * double(N));
    const int32_t S = cap < 256 ? 256 : cap, top = cap < 256 ? 255 : cap - 1, L = cap < 256 ? 252 : cap - 4;
    int32_t Max = 0, min = 0;
    bool maxFound = false, minFound = false, mark = false;
    int64_t bottom = 0, topSum = 0;
    /* Bins beyond the histogram read as empty. */
    auto at = [&](int32_t k) { return k >= 0 && k < 500 ? hist[k] : 0; };
    for (int32_t j = 0; j < S; ++j) {
        const int32_t i = top - j;
        bottom += at(j), topSum += at(i);
        if (!maxFound && topSum > p01) Max = i, maxFound = true;
        if (bottom > p60) mark = true;
        if (!minFound && j >= 3 && j < L && at(j - 3) > at(j - 2) && at(j - 2) > at(j - 1) && at(j - 1) > at(j)) {
            if (at(j + 1) >= at(j)) {
                if (bottom > p60) min = j, minFound = true;
            } else if (at(j + 1) > at(j + 2) && at(j + 2) > at(j + 3) && std::abs(at(j) - at(j + 1)) <= 999 &&
                       std::abs(at(j + 1) - at(j + 2)) <= 999 && std::abs(at(j + 2) - at(j + 3)) <= 999) {
                min = j, minFound = true;
            }
        }
        if (maxFound && minFound && mark) break;
    }
    /* The white point ends the fall of the paper and the dropped colours at
     * small distances. On a page whose paper lies at distances 0 and 1 alone
     * the first falling run of four comes only among the blended edges of the
     * kept print, high up under its own distance, and would map that print
     * to light gray (and hollow in black and white): a white point above
     * half the black point gives way to 11, as a missing one does. */
    if (min > (Max >> 1)) min = 11;
    if (min == 0) min = 11;
    if (Max == cap) Max -= 4;
    *pMax = Max, *pMin = min;
}

namespace {

constexpr const char* kDropName = "DoDropColor.c";

/* A drop pass's lines from its colours and the background and keep
 * colours: 0, 1 when nothing is left to drop, -4002 for a list of other than
 * 1 to 6 colours, -4001 for a page too large or, when `dist` is given, no
 * room for the page's distances, which are allocated into it before the
 * list is touched (and freed again when nothing is left to drop). The
 * background colours leave the list; the others move down. */
long DropLines(DropColorEntry* list, int32_t lColorCount, int64_t N, int32_t bgR, int32_t bgG, int32_t bgB,
               int32_t keepR, int32_t keepG, int32_t keepB, LineSet* set, uint16_t** dist) {
    ACD_LOG(kDropName, "in: \n");
    ACD_LOG(kDropName, "in: Keep_R=%d , Keep_G=%d, Keep_B=%d \n", keepR, keepG, keepB);
    ACD_LOG(kDropName, "in: BackGround_R=%d , BackGround_G=%d, BackGround_B=%d \n", bgR, bgG, bgB);
    if (lColorCount < 1 || lColorCount > 6) return -4002;
    if (N < 1 || uint64_t(N) * 4 > UINT32_MAX) return -4001;
    if (dist && !(*dist = static_cast<uint16_t*>(AllocateMemory(nullptr, uint32_t(N * 2), 0)))) return -4001;
    auto nothing = [&]() {
        if (dist) FreeMemoryBlock(*dist), *dist = nullptr;
        return 1L;
    };
    int32_t n = 0;
    for (int32_t i = 0; i < lColorCount; ++i) {
        if (list[i].R == bgR && list[i].G == bgG && list[i].B == bgB) continue;
        list[n].R = list[i].R, list[n].G = list[i].G, list[n].B = list[i].B;
        ++n;
    }
    if (n == 0) return nothing();
    int32_t slots[6][3] = {};
    for (int32_t i = 0; i < n; ++i) slots[i][0] = list[i].R, slots[i][1] = list[i].G, slots[i][2] = list[i].B;
    auto empty = [&](int i) { return !slots[i][0] && !slots[i][1] && !slots[i][2]; };
    int32_t vectors = 6;
    for (int32_t k = 1; k <= 5; ++k) {
        bool rest = true;
        for (int32_t j = k; j <= 5; ++j) rest &= empty(j);
        if (rest) {
            vectors = k;
            break;
        }
    }
    /* Weights at right angles to each drop line, towards the keep colour. A
     * line on which the keep colour lies has no such direction: it would
     * give every pixel the distance 0, so it drops nothing. */
    DropLine* v = set->v;
    int32_t m = 0;
    const double k[3] = {double(keepR - bgR), double(keepG - bgG), double(keepB - bgB)};
    for (int32_t i = 0; i < vectors; ++i) {
        const double d[3] = {double(slots[i][0] - bgR), double(slots[i][1] - bgG), double(slots[i][2] - bgB)};
        const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (dd == 0) continue;
        const double kd = k[0] * d[0] + k[1] * d[1] + k[2] * d[2];
        double u[3];
        for (int c = 0; c < 3; ++c) u[c] = k[c] - (kd / dd) * d[c];
        const double len = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        if (len == 0) continue;
        DropLine& e = v[m];
        for (int c = 0; c < 3; ++c) e.w[c] = int32_t(1024.0 * u[c] / len);
        if (!e.w[0] && !e.w[1] && !e.w[2]) continue;
        e.t = bgR * e.w[0] + bgG * e.w[1] + bgB * e.w[2];
        ++m;
    }
    if (m == 0) {
        ACD_LOG(kDropName, "Warning!! The keep colour lies on every drop line: nothing to drop.\n");
        return nothing();
    }
    set->m = m;
    set->cap = 499;
    for (int32_t i = 0; i < m; ++i) set->cap = std::min(set->cap, std::abs(v[i].t >> 10));
    return 0;
}

/* The white point Max and black point min of a pass's distances, and the
 * gray of a distance between them. */
struct Points {
    int32_t Max = 0, min = 0;
    int64_t F = 0;
    Points(const LineSet& set, int64_t N) {
        DropColorPoints(set.hist, N, set.cap, &Max, &min);
        /* The factor serves only distances between min and Max. */
        F = Max > min ? int64_t(255.0 / double(Max - min) * 1024.0) : 0;
    }
    int32_t Gray(int32_t D) const {
        if (D >= Max) return 0;
        if (D <= min) return 255;
        return 255 - int32_t((int64_t(D - min) * F) >> 10);
    }
};

/* The gray output's tables: by the distance, and for a pixel of the keep
 * label by its green byte; darkened by the drop threshold. */
void GrayTables(const Points& pt, int32_t cap, const NIDATA* pNi, int32_t Darken, uint8_t* byDistance,
                uint8_t* byKeep) {
    const auto& out = pNi->OutImage;
    const bool inverse = (out.Gray.AdvDrop & 0x20) != 0;
    const int32_t shade = 2 * Darken + 1;
    const bool darken = out.Gray.DropThreshold != 10;
    auto darker = [&](int32_t g) { return uint8_t(darken && g != 255 && g > shade ? g - shade : g); };
    for (int32_t D = 0; D <= cap; ++D)
        byDistance[D] = inverse ? uint8_t(std::clamp(pt.Max + pt.min - D, 0, 255)) : darker(pt.Gray(D));
    for (int32_t g = 0; g < 256; ++g) byKeep[g] = darker(g);
}

/* The line that opens a pass's output: its points on the labelled
 * automatic path, the general path's marker otherwise. */
void LogOutput(bool automatic, const Points& pt) {
    if (automatic) ACD_LOG(kDropName, "in: Max=%d , min=%d\n", pt.Max, pt.min);
    else ACD_LOG("9", "in: \n");
}

}  // namespace

long DoDropColor(const uint8_t* pSrc, int32_t lWidth, int32_t lHeight, uint16_t usR, int32_t Mode,
                 const uint8_t* pLabel, int32_t KeepLabel, DropColorEntry* list, int32_t lColorCount, int32_t bgR,
                 int32_t bgG, int32_t bgB, int32_t keepR, int32_t keepG, int32_t keepB, int32_t Darken,
                 uint8_t** ppOut, NIDATA* pNi, long* pStatus) {
    const Layout px = LayoutOf(pNi->InImage.ScanMode);
    const int64_t N = int64_t(lWidth) * lHeight;
    LineSet set{};
    uint16_t* dist = nullptr;
    const long lines = DropLines(list, lColorCount, N, bgR, bgG, bgB, keepR, keepG, keepB, &set, &dist);
    if (lines != 0) return lines;
    int32_t hist[500] = {};
    set.dist = dist, set.hist = hist;
    LineDistances(pSrc, px, N, &set, 1);
    const Points pt(set, N);
    const int32_t cap = set.cap;
    auto& out = pNi->OutImage;
    out.Gray.Mode = 2;
    const bool gray = out.OutMode == 2, inverse = (out.Gray.AdvDrop & 0x20) != 0;
    const bool automatic = Mode == kDropoutAuto && pLabel;
    /* The general path without a label marks its steps in the log. */
    const bool marked = !automatic && !pLabel;
    LogOutput(automatic, pt);
    const uint8_t* keep = pSrc + px.first + 1;
    const int64_t keepStep = px.bytes;
    /* Every output byte is a table entry: by the distance, or for a pixel of
     * the keep label by its green byte. */
    uint8_t byDistance[500], byKeep[256];
    long result = 0;
    if (gray) {
        GrayTables(pt, cap, pNi, Darken, byDistance, byKeep);
        MapDistances(*ppOut, dist, N, inverse ? nullptr : pLabel, KeepLabel, byDistance, byKeep, nullptr, keep,
                     keepStep);
    } else {
        if (marked) ACD_LOG("9-1", "in: \n");
        auto* buf = static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(N), 0));
        if (!buf) {
            FreeMemoryBlock(dist);
            return -4001;
        }
        if (automatic) {
            /* Pixels of another label than 0 and the keep label turn black from
             * the first step past min. */
            uint8_t labelled[500];
            for (int32_t D = 0; D <= cap; ++D) {
                const int64_t s = D >= pt.Max || D <= pt.min ? 0 : (int64_t(D - pt.min) * pt.F) >> 10;
                byDistance[D] = D >= pt.Max || (D > pt.min && s > 55) ? 0 : 255;
                labelled[D] = D >= pt.Max || (D > pt.min && s != 0) ? 0 : byDistance[D];
            }
            std::memset(byKeep, 0, sizeof byKeep);
            MapDistances(buf, dist, N, pLabel, KeepLabel, byDistance, byKeep, labelled, nullptr, 0);
        } else {
            for (int32_t D = 0; D <= cap; ++D) byDistance[D] = uint8_t(pt.Gray(D));
            for (int32_t g = 0; g < 256; ++g) byKeep[g] = uint8_t(g);
            MapDistances(buf, dist, N, pLabel, KeepLabel, byDistance, byKeep, nullptr, keep, keepStep);
        }
        if (!automatic)
            MDBG_IMG(1, buf, lWidth, lHeight, lWidth, kImgGray, usR, usR, "ACD_test.tif");
        auto& in = pNi->InImage;
        in.ScanMode = 2, in.BitsPerPixel = 8, in.SamplePerPixel = 1, in.BytesPerLine = uint32_t(lWidth);
        /* A line holds the whole bytes of the width, the rows the caller's
         * buffer is sized for; up to 7 pixels at the right edge are left out. */
        out.BW.Mode = 1, out.BW.BytesPerLine = uint16_t(lWidth / 8);
        /* The threshold writes a 64-bit status; long has 32 bits on i386. */
        int64_t status = *pStatus;
        if (marked) ACD_LOG("9-2", "in: \n");
        const int64_t r = DoScanEye(*ppOut, buf, pNi, int32_t(in.Line), &status, 0);
        if (marked) ACD_LOG("9-3", "in: \n");
        *pStatus = long(status);
        if (marked) ACD_LOG("9-4", "in: \n");
        FreeMemoryBlock(buf);
        if (marked) ACD_LOG("9-5", "in: \n");
        if (r < 0 || *pStatus < 0) result = r < 0 ? long(r) : -4000;
    }
    if (marked) ACD_LOG("9-6", "in: \n");
    FreeMemoryBlock(dist);
    if (marked) ACD_LOG("9-7", "in: \n");
    ACD_LOG("DoDropColor", "<== Out: \n");
    return result;
}

long AutoColorDropout_DropTwoLighter(const uint8_t* pSrc, int32_t lWidth, int32_t lHeight, int32_t Mode,
                                     const uint8_t* pLabel, int32_t KeepLabel, DropColorEntry* first,
                                     int32_t firstCount,
                                     DropColorEntry* second, int32_t secondCount, int32_t bgR, int32_t bgG,
                                     int32_t bgB, int32_t keepR, int32_t keepG, int32_t keepB, int32_t Darken,
                                     uint8_t* pOut, NIDATA* pNi) {
    const Layout px = LayoutOf(pNi->InImage.ScanMode);
    const int64_t N = int64_t(lWidth) * lHeight;
    auto& out = pNi->OutImage;
    LineSet sets[2] = {};
    long r = DropLines(first, firstCount, N, bgR, bgG, bgB, keepR, keepG, keepB, &sets[0], nullptr);
    if (r != 0) return r;
    /* From here the first pass would have run to its end. */
    r = DropLines(second, secondCount, N, bgR, bgG, bgB, keepR, keepG, keepB, &sets[1], nullptr);
    if (r != 0) {
        out.Gray.Mode = 2;
        return r;
    }
    int32_t hist[2][500] = {};
    sets[0].hist = hist[0];
    sets[1].hist = hist[1];
    LineDistances(pSrc, px, N, sets, 2);
    const Points ptA(sets[0], N), ptB(sets[1], N);
    out.Gray.Mode = 2;
    const bool inverse = (out.Gray.AdvDrop & 0x20) != 0;
    uint8_t byDistanceA[500], byDistanceB[500], byKeep[256];
    GrayTables(ptA, sets[0].cap, pNi, Darken, byDistanceA, byKeep);
    GrayTables(ptB, sets[1].cap, pNi, Darken, byDistanceB, byKeep);
    MapTwoLighter(pOut, pSrc, px, sets, N, inverse ? nullptr : pLabel, KeepLabel, byDistanceA, byDistanceB, byKeep);
    /* Each pass's closing lines, as DoDropColor writes them. */
    const bool automatic = Mode == kDropoutAuto && pLabel;
    for (const Points* pt : {&ptA, &ptB}) {
        LogOutput(automatic, *pt);
        if (!automatic && !pLabel) ACD_LOG("9-6", "in: \n"), ACD_LOG("9-7", "in: \n");
        ACD_LOG("DoDropColor", "<== Out: \n");
    }
    return 0;
}

}  // namespace imva
