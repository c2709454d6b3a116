/*
 * Turns two 8x8 blocks of level-shifted samples into quantised coefficients together, one block in
 * each half of the 256-bit registers. jpgPrepareDivisors first recasts a divisor table so that
 * division becomes a multiplication and a correction; jpgForwardDctQuantisePair then packs the
 * samples, transforms rows, then columns, and quantises. Callers need a true result from both
 * jpgPrepareDivisors and jpgHasPairTransform before that. Off x86 the preparation still works, but
 * the transform is an empty stub.
 */
#include "JPGDctPairs.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define JPG_PAIR_TRANSFORM 1
#endif

namespace imva {

bool jpgPrepareDivisors(const int32_t* divisors, JPGPairDivisors* out) {
    for (int i = 0; i < 64; ++i) {
        const int32_t d = divisors[i];
        // The upper limit keeps d within signed 16-bit lanes. After a refusal the entries before i
        // are already overwritten, so `out` holds a mix and must not be used.
        if (d < 1 || d > 32767) return false;
        out->divisor[i] = static_cast<int16_t>(d);
        out->divisorLess1[i] = static_cast<int16_t>(d - 1);
        // 65536 does not fit 16 bits, so d = 1 takes 65535: a magnitude m above 0 is then
        // estimated as m - 1, and the remainder test in the quantiser restores m.
        out->reciprocal[i] = static_cast<uint16_t>(d == 1 ? 65535 : 65536 / d);
    }
    return true;
}

#if JPG_PAIR_TRANSFORM

bool jpgHasPairTransform() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

namespace {

// AVX2 is enabled function by function, so these helpers can be inlined only into functions that
// carry the same target.
#define JPG_AVX2 __attribute__((target("avx2"), always_inline)) inline

/* In-lane 8x8 transpose of 16-bit lanes: both halves at once. */
JPG_AVX2 void Transpose(__m256i* v) {
    __m256i t[8], u[8];
    for (int i = 0; i < 4; ++i) {
        t[2 * i] = _mm256_unpacklo_epi16(v[2 * i], v[2 * i + 1]);
        t[2 * i + 1] = _mm256_unpackhi_epi16(v[2 * i], v[2 * i + 1]);
    }
    /* t[0], t[1]: rows 0-1 interleaved, columns 0-3 and 4-7; t[2], t[3]: rows 2-3; ... */
    for (int i = 0; i < 2; ++i) {
        const int s = 4 * i;
        u[s] = _mm256_unpacklo_epi32(t[s], t[s + 2]);     /* rows 4i..4i+3, columns 0, 1 */
        u[s + 1] = _mm256_unpackhi_epi32(t[s], t[s + 2]); /* columns 2, 3 */
        u[s + 2] = _mm256_unpacklo_epi32(t[s + 1], t[s + 3]); /* columns 4, 5 */
        u[s + 3] = _mm256_unpackhi_epi32(t[s + 1], t[s + 3]); /* columns 6, 7 */
    }
    for (int k = 0; k < 4; ++k) {
        v[2 * k] = _mm256_unpacklo_epi64(u[k], u[k + 4]);
        v[2 * k + 1] = _mm256_unpackhi_epi64(u[k], u[k + 4]);
    }
}

/* (x * c) >> 8 for c = 256 + k: x + high half of x * 256k. */
template <int kPlus>
JPG_AVX2 __m256i ScaleAbove(__m256i x) {
    // c * 256 exceeds a signed 16-bit factor for 139, 181 and 334, hence the split; kPlus must
    // stay in -128 .. 127. For x = 100, c = 181: -7500 >> 8 = -30 and 100 - 30 = 70, as 18100 >>
    // 8.
    return _mm256_add_epi16(x, _mm256_mulhi_epi16(x, _mm256_set1_epi16(static_cast<int16_t>(kPlus * 256))));
}

/* The 8-point AAN forward DCT of the 32-bit coder on 16 lanes. */
JPG_AVX2 void ForwardDct8(__m256i* v) {
    // All eight inputs are read before any v is written, so the transform works in place. These
    // additions wrap rather than saturate and rely on the samples' range.
    const __m256i t0 = _mm256_add_epi16(v[0], v[7]), t7 = _mm256_sub_epi16(v[0], v[7]);
    const __m256i t1 = _mm256_add_epi16(v[1], v[6]), t6 = _mm256_sub_epi16(v[1], v[6]);
    const __m256i t2 = _mm256_add_epi16(v[2], v[5]), t5 = _mm256_sub_epi16(v[2], v[5]);
    const __m256i t3 = _mm256_add_epi16(v[3], v[4]), t4 = _mm256_sub_epi16(v[3], v[4]);

    const __m256i e10 = _mm256_add_epi16(t0, t3), e13 = _mm256_sub_epi16(t0, t3);
    const __m256i e11 = _mm256_add_epi16(t1, t2), e12 = _mm256_sub_epi16(t1, t2);
    v[0] = _mm256_add_epi16(e10, e11);
    v[4] = _mm256_sub_epi16(e10, e11);
    const __m256i z1 = ScaleAbove<181 - 256>(_mm256_add_epi16(e12, e13));
    v[2] = _mm256_add_epi16(e13, z1);
    v[6] = _mm256_sub_epi16(e13, z1);

    const __m256i o10 = _mm256_add_epi16(t4, t5), o11 = _mm256_add_epi16(t5, t6), o12 = _mm256_add_epi16(t6, t7);
    const __m256i z5 = _mm256_mulhi_epi16(_mm256_sub_epi16(o10, o12), _mm256_set1_epi16(98 * 256));
    const __m256i z2 = _mm256_add_epi16(ScaleAbove<139 - 256>(o10), z5);
    const __m256i z4 = _mm256_add_epi16(ScaleAbove<334 - 256>(o12), z5);
    const __m256i z3 = ScaleAbove<181 - 256>(o11);
    const __m256i z11 = _mm256_add_epi16(t7, z3), z13 = _mm256_sub_epi16(t7, z3);
    v[5] = _mm256_add_epi16(z13, z2);
    v[3] = _mm256_sub_epi16(z13, z2);
    v[1] = _mm256_add_epi16(z11, z4);
    v[7] = _mm256_sub_epi16(z11, z4);
}

/* Divisor row r of both blocks: a's in the low half, b's in the high. */
JPG_AVX2 __m256i Rows(const int16_t* a, const int16_t* b, int r) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 8 * r))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 8 * r)), 1);
}

}  // namespace

__attribute__((target("avx2"))) void jpgForwardDctQuantisePair(const int32_t* a, const int32_t* b,
                                                                const JPGPairDivisors& da,
                                                                const JPGPairDivisors& db, int16_t* outA,
                                                                int16_t* outB) {
    __m256i v[8];
    for (int r = 0; r < 8; ++r) {
        const __m256i ra = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + 8 * r));
        const __m256i rb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 8 * r));
        /* The pack interleaves the halves' quads: a0-3 b0-3 | a4-7 b4-7. */
        v[r] = _mm256_permute4x64_epi64(_mm256_packs_epi32(ra, rb), 0xD8);
    }
    // With columns now in v[0..7], the first pass runs along the rows; the second transpose sets
    // up the column pass and leaves natural order. Swapping the passes could change coefficients,
    // since each product is truncated.
    Transpose(v);
    ForwardDct8(v);
    Transpose(v);
    ForwardDct8(v);
    for (int r = 0; r < 8; ++r) {
        /* |x| / d: the reciprocal's quotient is q or q - 1; the remainder tells which. */
        const __m256i x = v[r];
        const __m256i m = _mm256_abs_epi16(x);
        const __m256i d = Rows(da.divisor, db.divisor, r);
        const __m256i q1 = _mm256_mulhi_epu16(
            m, Rows(reinterpret_cast<const int16_t*>(da.reciprocal), reinterpret_cast<const int16_t*>(db.reciprocal), r));
        const __m256i rest = _mm256_sub_epi16(m, _mm256_mullo_epi16(q1, d));
        // The compare gives -1 where rest >= d, so subtracting it adds 1. For 21 / 7 the
        // reciprocal 9362 yields 2, rest 7 exceeds 6, and q becomes 3.
        const __m256i q = _mm256_sub_epi16(q1, _mm256_cmpgt_epi16(rest, Rows(da.divisorLess1, db.divisorLess1, r)));
        // Restoring the sign after dividing magnitudes truncates toward zero: -20 / 7 gives -2.
        const __m256i s = _mm256_sign_epi16(q, x);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(outA + 8 * r), _mm256_castsi256_si128(s));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(outB + 8 * r), _mm256_extracti128_si256(s, 1));
    }
}

#else

bool jpgHasPairTransform() { return false; }

void jpgForwardDctQuantisePair(const int32_t*, const int32_t*, const JPGPairDivisors&, const JPGPairDivisors&,
                               int16_t*, int16_t*) {}

#endif

}  // namespace imva
