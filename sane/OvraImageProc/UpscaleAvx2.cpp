#include "UpscaleAvx2.h"

#if OVR_UPSCALE_AVX2
#include <immintrin.h>

#include <algorithm>
#include <cstring>

namespace ovrsane {

namespace {

/* How far the single-precision estimate F of an output byte's sum may lie
 * from the double-precision sum S. F rounds the four weights to floats and
 * rounds four times on the way (across: a product and a fused add; down: a
 * product and a fused add), so each of the four terms moves by at most
 * 6 x 2^-24 of itself; the terms add up to at most 255 (the weights of a row
 * and of a column each add up to 1, or less at the page's edge): F lies
 * under 1e-4 from the exact sum, from which S lies within 2^-40. The
 * margin is two and a half times that. */
constexpr float kMargin = 1.0f / 4096;
/* Output bytes per blend step, and per source window. */
constexpr size_t kGroup = 32, kSpan = 16;

__attribute__((target("avx2,fma"))) inline __m256d Widen4(const uint8_t* p) {
    int32_t four;
    std::memcpy(&four, p, 4);
    return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(four)));
}

/* The byte of S is settled by 2F alone when 2F lies further than the
 * margin (doubled, as 2F's error is) from every whole number: the byte's
 * bounds, the whole numbers 0 to 255 and 254.5 (from which the byte is
 * 255), are whole numbers in 2F. Then 2S has the whole part q of 2F and the
 * byte is q / 2, or 255 from q = 509 on. 2F below 0.5 is taken as 0.5:
 * S is then below 1, so its byte is 0, as that of 0.5. Returns the whole
 * parts and sets `settled` where the byte is settled. */
__attribute__((target("avx2,fma"))) inline __m256i Estimate8(const float* h0, const float* h1, __m256 cy2,
                                                             __m256 dy2, __m256& settled) {
    const __m256 f2 = _mm256_max_ps(_mm256_fmadd_ps(cy2, _mm256_loadu_ps(h0), _mm256_mul_ps(dy2, _mm256_loadu_ps(h1))),
                                    _mm256_set1_ps(0.5f));
    const __m256 off = _mm256_sub_ps(f2, _mm256_round_ps(f2, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
    settled = _mm256_cmp_ps(_mm256_andnot_ps(_mm256_set1_ps(-0.0f), off), _mm256_set1_ps(2 * kMargin), _CMP_GT_OQ);
    return _mm256_cvttps_epi32(f2);
}

/* Four output bytes from k on as the double-precision blend makes them: the
 * four products and three sums in the order of the pixel formula, 255 from
 * 254.5 on, else truncated; doubled, as a whole part of 2F that gives the
 * byte. Where the four bytes each output byte reads are the same (kSame),
 * they are widened once. */
template <bool kSame>
__attribute__((target("avx2,fma"))) inline __m128i Exact4(const uint8_t* l0, const uint8_t* r0, const uint8_t* l1,
                                                          const uint8_t* r1, const double* a, const double* b,
                                                          __m256d cy, __m256d dy) {
    const __m256d wa = _mm256_loadu_pd(a), wb = _mm256_loadu_pd(b);
    const __m256d p00 = Widen4(l0);
    const __m256d p01 = kSame ? p00 : Widen4(r0), p10 = kSame ? p00 : Widen4(l1), p11 = kSame ? p00 : Widen4(r1);
    __m256d sum = _mm256_mul_pd(_mm256_mul_pd(wa, cy), p00);
    sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_mul_pd(wb, cy), p01));
    sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_mul_pd(wa, dy), p10));
    sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_mul_pd(wb, dy), p11));
    const __m256d top = _mm256_cmp_pd(sum, _mm256_set1_pd(254.5), _CMP_GE_OQ);
    const __m128i byte = _mm256_cvttpd_epi32(_mm256_blendv_pd(sum, _mm256_set1_pd(255.0), top));
    return _mm_add_epi32(byte, byte);
}

template <bool kSame>
__attribute__((target("avx2,fma"))) inline __m256i Exact8(const uint8_t* l0, const uint8_t* r0, const uint8_t* l1,
                                                          const uint8_t* r1, const double* a, const double* b,
                                                          __m256d cy, __m256d dy) {
    return _mm256_set_m128i(Exact4<kSame>(l0 + 4, r0 + 4, l1 + 4, r1 + 4, a + 4, b + 4, cy, dy),
                            Exact4<kSame>(l0, r0, l1, r1, a, b, cy, dy));
}

inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

__attribute__((target("avx2,fma"))) inline __m256i Load32(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

/* Whole parts of 2F (or doubled bytes) of 32 output bytes to the bytes:
 * halved, and 509 and 510 to 255. */
__attribute__((target("avx2,fma"))) inline __m256i Bytes32(__m256i q0, __m256i q1, __m256i q2, __m256i q3) {
    const __m256i top = _mm256_set1_epi16(508);
    __m256i w0 = _mm256_packs_epi32(q0, q1), w1 = _mm256_packs_epi32(q2, q3);
    w0 = _mm256_srli_epi16(_mm256_sub_epi16(w0, _mm256_cmpgt_epi16(w0, top)), 1);
    w1 = _mm256_srli_epi16(_mm256_sub_epi16(w1, _mm256_cmpgt_epi16(w1, top)), 1);
    return _mm256_permutevar8x32_epi32(_mm256_packus_epi16(w0, w1), _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

/* 32 output bytes from k on, those of them below n. */
__attribute__((target("avx2,fma"))) inline void Store32(uint8_t* out, size_t k, size_t n, __m256i bytes) {
    if (k + kGroup <= n) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), bytes);
    } else {
        alignas(32) uint8_t last[kGroup];
        _mm256_store_si256(reinterpret_cast<__m256i*>(last), bytes);
        std::memcpy(out + k, last, n - k);
    }
}

/* Rows where most groups have an open byte (flat parts of a page, whose
 * sums are whole numbers) skip the estimate for the next few rows. */
constexpr uint32_t kDirectRows = 7;

}  // namespace

bool UpscaleAvx2::Available() {
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return has;
}

UpscaleAvx2::UpscaleAvx2(const uint8_t* src, size_t row, const uint32_t* left, const uint32_t* right, const double* a,
                         const double* b, size_t n)
    : src_(src),
      row_(row),
      n_(n),
      padded_((n + kGroup - 1) / kGroup * kGroup),
      left_(left),
      right_(right),
      a_(padded_),
      b_(padded_),
      af_(padded_),
      bf_(padded_) {
    for (size_t k = 0; k < n; ++k) {
        a_[k] = a[k], b_[k] = b[k];
        af_[k] = (float)a[k], bf_[k] = (float)b[k];
    }
    /* A window serves 16 output bytes when the bytes they read lie within
     * 16 (or 32) source bytes that end inside the row; each pick takes a
     * byte of the first (or second) 16, and gives 0 past n. */
    const size_t windows = padded_ / kSpan;
    window_.assign(windows, Window{});
    pick_.assign(windows * 4 * kSpan, 0x80);
    for (size_t w = 0; w < windows; ++w) {
        const size_t k0 = w * kSpan, k1 = std::min(n, k0 + kSpan);
        if (k0 >= k1) continue;
        uint32_t lo = left[k0], hi = right[k0];
        for (size_t k = k0; k < k1; ++k) lo = std::min(lo, left[k]), hi = std::max(hi, right[k]);
        const uint8_t bytes = hi - lo < kSpan && lo + kSpan <= row           ? 16
                              : hi - lo < 2 * kSpan && lo + 2 * kSpan <= row ? 32
                                                                             : 0;
        if (bytes == 0) continue;
        window_[w] = Window{lo, bytes};
        uint8_t* pick = pick_.data() + w * 4 * kSpan;
        for (size_t k = k0; k < k1; ++k) {
            const uint32_t offL = left[k] - lo, offR = right[k] - lo;
            pick[k - k0] = offL < kSpan ? (uint8_t)offL : 0x80;
            pick[kSpan + k - k0] = offL < kSpan ? 0x80 : (uint8_t)(offL - kSpan);
            pick[2 * kSpan + k - k0] = offR < kSpan ? (uint8_t)offR : 0x80;
            pick[3 * kSpan + k - k0] = offR < kSpan ? 0x80 : (uint8_t)(offR - kSpan);
        }
    }
    for (Spread& s : spreads_) {
        s.l.assign(padded_, 0);
        s.r.assign(padded_, 0);
        s.h.assign(padded_, 0.0f);
    }
}

const UpscaleAvx2::Spread& UpscaleAvx2::SpreadOf(uint32_t r, uint32_t keep) {
    for (Spread& s : spreads_)
        if (s.row == r) return s;
    Spread& s = spreads_[0].row == keep ? spreads_[1] : spreads_[0];
    Fill(s, src_ + (size_t)r * row_);
    s.row = r;
    return s;
}

__attribute__((target("avx2,fma"))) void UpscaleAvx2::Fill(Spread& s, const uint8_t* srow) {
    uint8_t* l = s.l.data();
    uint8_t* r = s.r.data();
    float* h = s.h.data();
    const float* af = af_.data();
    const float* bf = bf_.data();
    const Window* window = window_.data();
    const size_t padded = padded_;
    for (size_t w = 0, k0 = 0; k0 < padded; ++w, k0 += kSpan) {
        const uint8_t* pick = pick_.data() + w * 4 * kSpan;
        __m128i lb, rb;
        if (window[w].bytes == 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(srow + window[w].first));
            lb = _mm_shuffle_epi8(v, Load16(pick));
            rb = _mm_shuffle_epi8(v, Load16(pick + 2 * kSpan));
        } else if (window[w].bytes == 32) {
            const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(srow + window[w].first));
            const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(srow + window[w].first + kSpan));
            lb = _mm_or_si128(_mm_shuffle_epi8(v0, Load16(pick)), _mm_shuffle_epi8(v1, Load16(pick + kSpan)));
            rb = _mm_or_si128(_mm_shuffle_epi8(v0, Load16(pick + 2 * kSpan)),
                              _mm_shuffle_epi8(v1, Load16(pick + 3 * kSpan)));
        } else {
            alignas(16) uint8_t lk[kSpan], rk[kSpan];
            for (size_t k = k0; k < k0 + kSpan; ++k) {
                lk[k - k0] = k < n_ ? srow[left_[k]] : 0;
                rk[k - k0] = k < n_ ? srow[right_[k]] : 0;
            }
            lb = _mm_load_si128(reinterpret_cast<const __m128i*>(lk));
            rb = _mm_load_si128(reinterpret_cast<const __m128i*>(rk));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(l + k0), lb);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(r + k0), rb);
        for (int half = 0; half < 2; ++half) {
            const size_t k = k0 + 8 * half;
            const __m256 lf = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(half ? _mm_srli_si128(lb, 8) : lb));
            const __m256 rf = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(half ? _mm_srli_si128(rb, 8) : rb));
            const __m256 leftPart = _mm256_mul_ps(_mm256_loadu_ps(af + k), lf);
            _mm256_storeu_ps(h + k, _mm256_fmadd_ps(_mm256_loadu_ps(bf + k), rf, leftPart));
        }
    }
}

/* The 32 output bytes from k on, where the estimate left some open, from
 * the double-precision blend. */
__attribute__((target("avx2,fma"), noinline)) __m256i UpscaleAvx2::Settle(const Spread& s0, const Spread& s1,
                                                                          size_t k, double cy, double dy) {
    const __m256d cyd = _mm256_set1_pd(cy), dyd = _mm256_set1_pd(dy);
    const uint8_t* l0 = s0.l.data() + k;
    const uint8_t* r0 = s0.r.data() + k;
    const uint8_t* l1 = s1.l.data() + k;
    const uint8_t* r1 = s1.r.data() + k;
    const double* a = a_.data() + k;
    const double* b = b_.data() + k;
    exact_ += kGroup;
    const __m256i p = Load32(l0);
    const __m256i same = _mm256_and_si256(
        _mm256_and_si256(_mm256_cmpeq_epi8(p, Load32(r0)), _mm256_cmpeq_epi8(p, Load32(l1))),
        _mm256_cmpeq_epi8(p, Load32(r1)));
    if (_mm256_movemask_epi8(same) == -1)
        return Bytes32(Exact8<true>(l0, r0, l1, r1, a, b, cyd, dyd),
                       Exact8<true>(l0 + 8, r0 + 8, l1 + 8, r1 + 8, a + 8, b + 8, cyd, dyd),
                       Exact8<true>(l0 + 16, r0 + 16, l1 + 16, r1 + 16, a + 16, b + 16, cyd, dyd),
                       Exact8<true>(l0 + 24, r0 + 24, l1 + 24, r1 + 24, a + 24, b + 24, cyd, dyd));
    return Bytes32(Exact8<false>(l0, r0, l1, r1, a, b, cyd, dyd),
                   Exact8<false>(l0 + 8, r0 + 8, l1 + 8, r1 + 8, a + 8, b + 8, cyd, dyd),
                   Exact8<false>(l0 + 16, r0 + 16, l1 + 16, r1 + 16, a + 16, b + 16, cyd, dyd),
                   Exact8<false>(l0 + 24, r0 + 24, l1 + 24, r1 + 24, a + 24, b + 24, cyd, dyd));
}

__attribute__((target("avx2,fma"))) void UpscaleAvx2::Blend(uint8_t* out, const Spread& s0, const Spread& s1,
                                                            double cy, double dy) {
    const float* h0 = s0.h.data();
    const float* h1 = s1.h.data();
    const __m256 cy2 = _mm256_set1_ps(2 * (float)cy), dy2 = _mm256_set1_ps(2 * (float)dy);
    const size_t n = n_;
    if (direct_ > 0) {
        --direct_;
        for (size_t k = 0; k < n; k += kGroup) Store32(out, k, n, Settle(s0, s1, k, cy, dy));
        return;
    }
    size_t open = 0;
    for (size_t k = 0; k < n; k += kGroup) {
        __m256 ok0, ok1, ok2, ok3;
        const __m256i q0 = Estimate8(h0 + k, h1 + k, cy2, dy2, ok0);
        const __m256i q1 = Estimate8(h0 + k + 8, h1 + k + 8, cy2, dy2, ok1);
        const __m256i q2 = Estimate8(h0 + k + 16, h1 + k + 16, cy2, dy2, ok2);
        const __m256i q3 = Estimate8(h0 + k + 24, h1 + k + 24, cy2, dy2, ok3);
        if (_mm256_movemask_ps(_mm256_and_ps(_mm256_and_ps(ok0, ok1), _mm256_and_ps(ok2, ok3))) == 0xFF) {
            Store32(out, k, n, Bytes32(q0, q1, q2, q3));
        } else {
            Store32(out, k, n, Settle(s0, s1, k, cy, dy));
            ++open;
        }
    }
    if (open * kGroup * 4 > n * 3) direct_ = kDirectRows;
}

void UpscaleAvx2::Row(uint8_t* out, uint32_t r0, uint32_t r1, double cy, double dy) {
    const Spread& s0 = SpreadOf(r0, r1);
    const Spread& s1 = r1 == r0 ? s0 : SpreadOf(r1, r0);
    Blend(out, s0, s1, cy, dy);
}

}  // namespace ovrsane

#endif
