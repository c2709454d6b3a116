#include "JPGConvertPairs.h"

#include "JPGDctPairs.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define JPG_CONVERT_PAIRS 1
#endif

namespace imva {

bool jpgPreparePairWeights(const int32_t (*steps)[3], const int32_t* offsets, int count, int bits,
                           JPGPairWeights* out) {
#if JPG_CONVERT_PAIRS
    if (!jpgHasPairTransform() || bits < 1 || bits > 16) return false;
    const auto fits = [](int64_t k) { return k >= -32768 && k <= 32767; };
    for (int c = 0; c < count; ++c) {
        const int64_t rest = int64_t{offsets[c]} - (int64_t{128} << bits);
        if (rest % 32 != 0) return false;
        const int64_t k[4] = {steps[c][0], steps[c][1], steps[c][2], rest / 32};
        for (int64_t x : k)
            if (!fits(x)) return false;
        out->rg[c] = static_cast<int32_t>(static_cast<uint32_t>(k[0] & 0xFFFF) | static_cast<uint32_t>(k[1]) << 16);
        out->b[c] = static_cast<int32_t>(static_cast<uint32_t>(k[2] & 0xFFFF) | static_cast<uint32_t>(k[3]) << 16);
    }
    out->bits = bits;
    return true;
#else
    (void)steps, (void)offsets, (void)count, (void)bits, (void)out;
    return false;
#endif
}

#if JPG_CONVERT_PAIRS

namespace {

#define JPG_AVX2 __attribute__((target("avx2"), always_inline)) inline

/* Marks a lane that a source leaves empty. */
constexpr int kNone = -100;

/* Byte shuffle of both halves: in each 32-bit lane the bytes at a and b
 * (-1: none) of the lane's pixel, widened to 16 bits. Lane p of a half takes
 * its pixel at byte base[p] + (p mod 4) x step of the half; lanes with base
 * kNone are left empty. */
struct Lanes {
    int8_t index[32];
};

constexpr Lanes MakeLanes(const int (&base)[8], int step, int a, int b) {
    Lanes l{};
    for (int p = 0; p < 8; ++p) {
        const int at = base[p] == kNone ? -1 : base[p] + (p % 4) * step;
        l.index[4 * p] = static_cast<int8_t>(at < 0 || a < 0 ? -128 : at + a);
        l.index[4 * p + 1] = -128;
        l.index[4 * p + 2] = static_cast<int8_t>(at < 0 || b < 0 ? -128 : at + b);
        l.index[4 * p + 3] = -128;
    }
    return l;
}

JPG_AVX2 __m256i Load(const Lanes& l) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(l.index)); }

JPG_AVX2 __m256i Halves(const uint8_t* low, const uint8_t* high) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

/* One block line of `count` components from 8 pixels at q, kH pixels apart,
 * with the channel bytes at kR, kG, kB. */
template <int kCount, int kH, int kR, int kG, int kB>
JPG_AVX2 void Line(const uint8_t* q, const __m256i* rg, const __m256i* b, int bits, int32_t* const* outs) {
    const __m256i thirtyTwo = _mm256_set1_epi32(32 << 16);
    __m256i pairRG, pairB;
    if (kH == 1) {
        /* Pixels 0-3 at bytes 0-11 of the low half, 4-7 at 4-15 of the high one (bytes 8-23). */
        static constexpr int kBase[8] = {0, 0, 0, 0, 4, 4, 4, 4};
        static constexpr Lanes kRG = MakeLanes(kBase, 3, kR, kG), kBl = MakeLanes(kBase, 3, kB, -1);
        const __m256i v = Halves(q, q + 8);
        pairRG = _mm256_shuffle_epi8(v, Load(kRG));
        pairB = _mm256_shuffle_epi8(v, Load(kBl));
    } else {
        /* Pixels 6 bytes apart: 0-2 in bytes 0-15, 4-6 in bytes 24-39 (the
         * first source); 3 at bytes 18-20 (8-23) and 7 at 42-44 (29-44). */
        static constexpr int kFirst[8] = {0, 0, 0, kNone, 0, 0, 0, kNone};
        static constexpr int kSecond[8] = {kNone, kNone, kNone, 10 - 18, kNone, kNone, kNone, 13 - 18};
        static constexpr Lanes kRG1 = MakeLanes(kFirst, 6, kR, kG), kB1 = MakeLanes(kFirst, 6, kB, -1);
        static constexpr Lanes kRG2 = MakeLanes(kSecond, 6, kR, kG), kB2 = MakeLanes(kSecond, 6, kB, -1);
        const __m256i v1 = Halves(q, q + 24), v2 = Halves(q + 8, q + 29);
        pairRG = _mm256_or_si256(_mm256_shuffle_epi8(v1, Load(kRG1)), _mm256_shuffle_epi8(v2, Load(kRG2)));
        pairB = _mm256_or_si256(_mm256_shuffle_epi8(v1, Load(kB1)), _mm256_shuffle_epi8(v2, Load(kB2)));
    }
    pairB = _mm256_or_si256(pairB, thirtyTwo);
    const __m128i shift = _mm_cvtsi32_si128(bits);
    for (int c = 0; c < kCount; ++c) {
        const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(pairRG, rg[c]), _mm256_madd_epi16(pairB, b[c]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(outs[c]), _mm256_sra_epi32(sum, shift));
    }
}

template <int kCount, int kH, bool kBgr>
__attribute__((target("avx2"))) void Convert(const uint8_t* origin, int32_t (*blocks)[257], int first,
                                             long stride, int across, int down, int v,
                                             const JPGPairWeights& weights) {
    __m256i rg[kCount], b[kCount];
    for (int c = 0; c < kCount; ++c) {
        rg[c] = _mm256_set1_epi32(weights.rg[first + c]);
        b[c] = _mm256_set1_epi32(weights.b[first + c]);
    }
    for (int by = 0; by < down; ++by)
        for (int bx = 0; bx < across; ++bx)
            for (int y = 0; y < 8; ++y) {
                const uint8_t* q = origin + (long(by) * 8 + y) * v * stride + bx * 8 * kH * 3;
                /* The MCU row runs along 8 to 16 lines at once, more streams than the
                 * hardware prefetcher follows: fetch each line a few MCUs ahead. */
                if (bx == 0) __builtin_prefetch(q + 1024);
                int32_t* outs[kCount];
                for (int c = 0; c < kCount; ++c) outs[c] = blocks[first + c] + 64 * (by * across + bx) + 8 * y;
                if (kBgr)
                    Line<kCount, kH, 2, 1, 0>(q, rg, b, weights.bits, outs);
                else
                    Line<kCount, kH, 0, 1, 2>(q, rg, b, weights.bits, outs);
            }
}

template <int kCount>
void ConvertCount(const uint8_t* origin, int32_t (*blocks)[257], int first, long stride, int across, int down,
                  int h, int v, bool bgr, const JPGPairWeights& weights) {
    if (h == 1 && !bgr) return Convert<kCount, 1, false>(origin, blocks, first, stride, across, down, v, weights);
    if (h == 1) return Convert<kCount, 1, true>(origin, blocks, first, stride, across, down, v, weights);
    if (!bgr) return Convert<kCount, 2, false>(origin, blocks, first, stride, across, down, v, weights);
    Convert<kCount, 2, true>(origin, blocks, first, stride, across, down, v, weights);
}

}  // namespace

void jpgConvertPackedPairs(const uint8_t* origin, int32_t (*blocks)[257], int first, int count, long stride,
                           int across, int down, int h, int v, bool bgr, const JPGPairWeights& weights) {
    switch (count) {
    case 3: return ConvertCount<3>(origin, blocks, first, stride, across, down, h, v, bgr, weights);
    case 2: return ConvertCount<2>(origin, blocks, first, stride, across, down, h, v, bgr, weights);
    default: return ConvertCount<1>(origin, blocks, first, stride, across, down, h, v, bgr, weights);
    }
}

#else

void jpgConvertPackedPairs(const uint8_t*, int32_t (*)[257], int, int, long, int, int, int, int, bool,
                           const JPGPairWeights&) {}

#endif

}  // namespace imva
