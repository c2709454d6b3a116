/* The shading of a page whose work-size gains lie in 0 .. 2^18 - 1 (the
 * shading's own gains reach 255 x 1024 at most), all in 32 bits. The
 * bilinear resize adds its four weighted gains before one final shift, so
 * the sum may be taken in any order: each work row is first blended across
 * to the page's width (at most 128 x 2^18), once per thread that needs it,
 * and each page row is then the blend of two such rows (below 2^32). A
 * thread keeps the last 17 page rows in a ring, so that the smoothing down
 * the columns reads each row's gains without working them out again. */
#include <omp.h>

#include <algorithm>
#include <cstring>

#include "BSCInternal.h"
#include "core/ImvaHot.h"
#include "core/ImvaMemory.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define BSC_EIGHT 1
#endif

namespace imva {
namespace {

constexpr int32_t kBandRows = 64;
constexpr int32_t kReach = 8; /* the smoothing kernel's half width */
constexpr int32_t kRing = 2 * kReach + 1;

#if BSC_EIGHT
bool HasEight() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

/* Eight page columns at a time; returns the first column left. */
__attribute__((target("avx2"))) int32_t AcrossEight(const int32_t* g, const int32_t* x0, const int32_t* x1,
                                                    const int32_t* fx, int32_t width, uint32_t* out) {
    const __m256i whole = _mm256_set1_epi32(128);
    int32_t i = 0;
    for (; i + 8 <= width; i += 8) {
        const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fx + i));
        const __m256i a = _mm256_i32gather_epi32(g, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x0 + i)), 4);
        const __m256i b = _mm256_i32gather_epi32(g, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x1 + i)), 4);
        const __m256i v = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(whole, f), a), _mm256_mullo_epi32(f, b));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), v);
    }
    return i;
}
#endif

/* A work row blended across: (128 - fx) g(x0) + fx g(x1) per page column. */
void Across(const int32_t* g, const int32_t* x0, const int32_t* x1, const int32_t* fx, int32_t width,
            uint32_t* out) {
    int32_t i = 0;
#if BSC_EIGHT
    if (HasEight()) i = AcrossEight(g, x0, x1, fx, width, out);
#endif
    for (; i < width; ++i)
        out[i] = uint32_t(128 - fx[i]) * uint32_t(g[x0[i]]) + uint32_t(fx[i]) * uint32_t(g[x1[i]]);
}

/* A page row from two blended work rows. */
IMVA_HOT void Down(const uint32_t* a, const uint32_t* b, uint32_t fy, int32_t width, int32_t* out) {
    const uint32_t fa = 128 - fy;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC ivdep
#endif
    for (int32_t i = 0; i < width; ++i) out[i] = int32_t((fa * a[i] + fy * b[i]) >> 14);
}

/* The 17-tap kernel 1 1 2 2 2 4 6 8 12 8 6 4 2 2 2 1 1 over the rows p[0 ..
 * 16], columns x0 .. x1 - 1; the sums stay below 2^24. */
IMVA_HOT void Smooth(const int32_t* const* p, int32_t* out, int32_t x0, int32_t x1) {
    const int32_t *p0 = p[0], *p1 = p[1], *p2 = p[2], *p3 = p[3], *p4 = p[4], *p5 = p[5], *p6 = p[6], *p7 = p[7],
                  *p8 = p[8], *p9 = p[9], *p10 = p[10], *p11 = p[11], *p12 = p[12], *p13 = p[13], *p14 = p[14],
                  *p15 = p[15], *p16 = p[16];
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC ivdep
#endif
    for (int32_t x = x0; x < x1; ++x) {
        const int32_t ones = p0[x] + p16[x] + p1[x] + p15[x];
        const int32_t twos = p2[x] + p14[x] + p3[x] + p13[x] + p4[x] + p12[x];
        const int32_t fours = p5[x] + p11[x];
        const int32_t sixes = p6[x] + p10[x];
        const int32_t eights = p7[x] + p9[x];
        out[x] = (ones + 2 * twos + 4 * fours + 6 * sixes + 8 * eights + 12 * p8[x]) >> 6;
    }
}

/* Gray: (p g) >> 10, clipped to 255 (the gains are not negative). */
IMVA_HOT void ApplyGray(uint8_t* image, const int32_t* gains, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t v = (uint32_t(image[i]) * uint32_t(gains[i])) >> 10;
        image[i] = uint8_t(v > 255 ? 255 : v);
    }
}

/* The largest gain that keeps a channel of value v at most 255. */
struct Most {
    int32_t of[256];
    Most() {
        of[0] = 0;
        for (int32_t v = 1; v < 256; ++v) of[v] = 262143 / v;
    }
};
const Most kMost;

#if BSC_EIGHT
/* Eight colour pixels at a time while eight and the bytes of the wider
 * loads are left; returns the first pixel left. */
__attribute__((target("avx2"))) int32_t ApplyColourEight(uint8_t* image, const int32_t* gains, int32_t n,
                                                         int32_t bytes, int32_t first) {
    const __m256i byteMask = _mm256_set1_epi32(0xFF), limit = _mm256_set1_epi32(262143);
    const __m256i seven = _mm256_set1_epi32(7);
    /* mode 4: four pixels in the first 12 bytes of each lane */
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -128, -128, -128, -128, 0, 1, 2, 4,
                                          5, 6, 8, 9, 10, 12, 13, 14, -128, -128, -128, -128);
    const __m256i unpack = _mm256_setr_epi8(0, 1, 2, -128, 3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11, -128, 0, 1, 2,
                                            -128, 3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11, -128);
    const int shift = 8 * first;
    const __m256i keep = _mm256_set1_epi32(first ? 0xFF : int32_t(0xFF000000u));
    int32_t i = 0;
    for (; i + 11 <= n; i += 8) {
        uint8_t* p = image + int64_t(i) * bytes;
        __m256i v;
        if (bytes == 3) {
            const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12));
            v = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1), unpack);
        } else {
            v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        }
        const __m256i rgb = bytes == 3 ? v : _mm256_srli_epi32(v, shift);
        const __m256i c0 = _mm256_and_si256(rgb, byteMask);
        const __m256i c1 = _mm256_and_si256(_mm256_srli_epi32(rgb, 8), byteMask);
        const __m256i c2 = _mm256_and_si256(_mm256_srli_epi32(rgb, 16), byteMask);
        const __m256i top = _mm256_max_epi32(c0, _mm256_max_epi32(c1, c2));
        __m256i g = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(gains + i));
        const __m256i over = _mm256_cmpgt_epi32(_mm256_mullo_epi32(top, g), limit);
        if (!_mm256_testz_si256(over, over)) {
            const __m256i most = _mm256_i32gather_epi32(kMost.of, top, 4);
            const __m256i steps = _mm256_srli_epi32(_mm256_add_epi32(_mm256_sub_epi32(g, most), seven), 3);
            g = _mm256_blendv_epi8(g, _mm256_sub_epi32(g, _mm256_slli_epi32(steps, 3)), over);
        }
        const __m256i r0 = _mm256_srli_epi32(_mm256_mullo_epi32(c0, g), 10);
        const __m256i r1 = _mm256_srli_epi32(_mm256_mullo_epi32(c1, g), 10);
        const __m256i r2 = _mm256_srli_epi32(_mm256_mullo_epi32(c2, g), 10);
        const __m256i out = _mm256_or_si256(r0, _mm256_or_si256(_mm256_slli_epi32(r1, 8), _mm256_slli_epi32(r2, 16)));
        if (bytes == 3) {
            const __m256i packed = _mm256_shuffle_epi8(out, pack);
            const __m128i high = _mm256_extracti128_si256(packed, 1);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(packed));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 12), high);
            const int32_t tail = _mm_extract_epi32(high, 2);
            std::memcpy(p + 20, &tail, 4);
        } else {
            const __m256i merged = _mm256_or_si256(_mm256_and_si256(v, keep), _mm256_slli_epi32(out, shift));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), merged);
        }
    }
    return i;
}
#endif

/* Colour: the gain lowered in steps of 8 until no channel passes 255, that
 * is until the brightest channel times the gain is at most 2^18 - 1. */
void ApplyColour(uint8_t* image, const int32_t* gains, int32_t n, int32_t bytes, int32_t first) {
    int32_t i = 0;
#if BSC_EIGHT
    if (HasEight()) i = ApplyColourEight(image, gains, n, bytes, first);
#endif
    for (; i < n; ++i) {
        uint8_t* p = image + int64_t(i) * bytes + first;
        const int32_t c0 = p[0], c1 = p[1], c2 = p[2];
        const int32_t top = std::max(c0, std::max(c1, c2));
        int32_t g = gains[i];
        if (top * g > 262143) g -= 8 * ((g - kMost.of[top] + 7) / 8);
        p[0] = uint8_t((c0 * g) >> 10), p[1] = uint8_t((c1 * g) >> 10), p[2] = uint8_t((c2 * g) >> 10);
    }
}

}  // namespace

int BSCShadeImageNarrow(const int32_t* gains, int32_t workWidth, int32_t workHeight, int32_t width, int32_t height,
                        uint8_t vertical, uint8_t* image, int32_t mode) {
    const int32_t bytes = mode == 2 ? 1 : mode == 4 ? 3 : (mode == 8 || mode == 16) ? 4 : 0;
    if (bytes == 0 || width < 1 || height < 1) return 0;
    const bool resized = workWidth != width || workHeight != height;
    const int threads = omp_get_max_threads();
    /* per thread: two blended work rows, the ring, a smoothed row */
    const int64_t cells = int64_t(kRing + 3) * width;
    int32_t* x0 = resized ? static_cast<int32_t*>(BSCAllocate(int64_t(width) * 12, false)) : nullptr;
    int32_t* area = static_cast<int32_t*>(BSCAllocate(cells * threads * 4, false));
    if ((resized && x0 == nullptr) || area == nullptr) {
        FreeMemoryBlock(x0);
        FreeMemoryBlock(area);
        BSC_LOG(1, "Error! Allocate memory fail.");
        return -4001;
    }
    int32_t *x1 = nullptr, *fx = nullptr;
    if (resized) {
        x1 = x0 + width;
        fx = x1 + width;
        for (int32_t i = 0; i < width; ++i) {
            const int64_t p = int64_t(i) * workWidth * 128 / width;
            x0[i] = int32_t(p >> 7);
            x1[i] = x0[i] + 1 < workWidth ? x0[i] + 1 : workWidth - 1;
            fx[i] = int32_t(p % 128);
        }
    }
    const int32_t bands = (height + kBandRows - 1) / kBandRows;
    const int32_t first = mode == 16 ? 1 : 0;
#pragma omp parallel num_threads(threads)
    {
        int32_t* own = area + cells * omp_get_thread_num();
        uint32_t* blended[2] = {reinterpret_cast<uint32_t*>(own), reinterpret_cast<uint32_t*>(own + width)};
        int32_t blendedRow[2] = {-1, -1};
        int32_t* ringRows = own + 2 * int64_t(width);
        int32_t* smoothed = ringRows + int64_t(kRing) * width;
        const int32_t* ring[kRing];
        /* The blended work row wy in a slot other than `keep`'s. */
        auto across = [&](int32_t wy, const uint32_t* keep) -> const uint32_t* {
            for (int s = 0; s < 2; ++s)
                if (blendedRow[s] == wy) return blended[s];
            const int s = keep ? (blended[0] == keep ? 1 : 0) : (blendedRow[0] <= blendedRow[1] ? 0 : 1);
            Across(gains + int64_t(wy) * workWidth, x0, x1, fx, width, blended[s]);
            blendedRow[s] = wy;
            return blended[s];
        };
        auto pageRow = [&](int32_t j) -> const int32_t* {
            if (!resized) return gains + int64_t(j) * width;
            const int64_t q = int64_t(j) * workHeight * 128 / height;
            const int32_t y0 = int32_t(q >> 7), y1 = y0 + 1 < workHeight ? y0 + 1 : y0;
            const uint32_t* a = across(y0, nullptr);
            const uint32_t* b = across(y1, a);
            int32_t* out = ringRows + int64_t(j % kRing) * width;
            Down(a, b, uint32_t(q % 128), width, out);
            return out;
        };
#pragma omp for schedule(dynamic, 1)
        for (int32_t k = 0; k < bands; ++k) {
            const int32_t y0 = k * kBandRows, y1 = std::min(height, y0 + kBandRows);
            int32_t next = vertical ? std::max(0, y0 - kReach) : y0;
            for (int32_t y = y0; y < y1; ++y) {
                const int32_t need = vertical ? std::min(height - 1, y + kReach) : y;
                for (; next <= need; ++next) ring[next % kRing] = pageRow(next);
                const int32_t* g = ring[y % kRing];
                if (vertical && y >= kReach && y < height - kReach) {
                    const int32_t* taps[kRing];
                    for (int t = 0; t < kRing; ++t) taps[t] = ring[(y - kReach + t) % kRing];
                    Smooth(taps, smoothed, 0, width);
                    g = smoothed;
                } else if (!vertical && width > 2 * kReach) {
                    const int32_t* taps[kRing];
                    for (int t = 0; t < kRing; ++t) taps[t] = g + (t - kReach);
                    std::memcpy(smoothed, g, size_t(kReach) * 4);
                    std::memcpy(smoothed + width - kReach, g + width - kReach, size_t(kReach) * 4);
                    Smooth(taps, smoothed, kReach, width - kReach);
                    g = smoothed;
                }
                uint8_t* row = image + int64_t(y) * width * bytes;
                if (mode == 2)
                    ApplyGray(row, g, width);
                else
                    ApplyColour(row, g, width, bytes, first);
            }
        }
    }
    FreeMemoryBlock(x0);
    FreeMemoryBlock(area);
    return 0;
}

}  // namespace imva
