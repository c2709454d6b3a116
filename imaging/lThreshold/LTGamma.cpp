/* Resolution gamma conversion: the page becomes the gamma-corrected gray
 * page G, its k x k block means R and the dark level of R. */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/ImvaDebug.h"
#include "core/ImvaHot.h"
#include "LTInternal.h"
#include "LTLog.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define LT_LUT_AVX2 1
#endif

namespace imva {
namespace lt {
namespace {

const char* EntryName(int32_t k) {
    switch (k) {
        case 1: return "Convert100dpiGamma";
        case 2: return "Convert200dpiGamma";
        case 3: return "Convert300dpiGamma";
        case 4: return "Convert600dpiGamma";
        default: return "ConvertNdpiGamma";
    }
}

/* The luma weights of a row of colour pixels `bytes` apart, which without
 * a table vectorise. */
IMVA_HOT void LumaRow(uint8_t* __restrict out, const uint8_t* __restrict s, uint32_t P, uint32_t bytes) {
    if (bytes == 3) {
        for (uint32_t x = 0; x < P; ++x, s += 3) out[x] = uint8_t((3 * s[0] + 6 * s[1] + s[2]) / 10);
    } else {
        for (uint32_t x = 0; x < P; ++x, s += 4) out[x] = uint8_t((3 * s[0] + 6 * s[1] + s[2]) / 10);
    }
}

#ifdef LT_LUT_AVX2
/* out[x] = lut[in[x]] for a row, 32 bytes a step: each of the table's
 * sixteen 16-byte rows is picked by the low nibble (vpshufb), and the high
 * nibble's four bits choose among the sixteen in a tree of byte blends.
 * Reads only whole 32-byte steps inside the row; the tail is the byte loop. */
__attribute__((target("avx2"))) void LutRowAvx2(uint8_t* __restrict out, const uint8_t* __restrict in, uint32_t P,
                                                const uint8_t* lut) {
    __m256i rows[16];
    for (int h = 0; h < 16; ++h)
        rows[h] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lut + 16 * h)));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    uint32_t x = 0;
    for (; x + 32 <= P; x += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x));
        const __m256i lo = _mm256_and_si256(v, nibble);
        /* Bit 4, 5, 6, 7 of each byte moved to its bit 7, the blend's choice. */
        const __m256i b4 = _mm256_slli_epi16(v, 3), b5 = _mm256_slli_epi16(v, 2), b6 = _mm256_slli_epi16(v, 1);
        __m256i t[8];
        for (int i = 0; i < 8; ++i)
            t[i] = _mm256_blendv_epi8(_mm256_shuffle_epi8(rows[2 * i], lo), _mm256_shuffle_epi8(rows[2 * i + 1], lo),
                                      b4);
        for (int i = 0; i < 4; ++i) t[i] = _mm256_blendv_epi8(t[2 * i], t[2 * i + 1], b5);
        for (int i = 0; i < 2; ++i) t[i] = _mm256_blendv_epi8(t[2 * i], t[2 * i + 1], b6);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_blendv_epi8(t[0], t[1], v));
    }
    for (; x < P; ++x) out[x] = lut[in[x]];
}

const bool kLutAvx2 = __builtin_cpu_supports("avx2");
#endif

/* One input row to gray through `lut`; a colour row's luma skips the
 * table when it is the identity. */
void GrayRow(uint8_t* out, const uint8_t* in, uint32_t P, const PixelLayout& px, uint32_t filter, const uint8_t* lut,
             bool identity) {
    if (identity && px.bytes > 1 && filter == 0) {
        LumaRow(out, in + px.offset, P, px.bytes);
        return;
    }
    if (px.bytes == 1) {
#ifdef LT_LUT_AVX2
        if (kLutAvx2) {
            LutRowAvx2(out, in, P, lut);
            return;
        }
#endif
        for (uint32_t x = 0; x < P; ++x) out[x] = lut[in[x]];
        return;
    }
    const uint8_t* s = in + px.offset;
    if (filter == 0) {
        for (uint32_t x = 0; x < P; ++x, s += px.bytes) out[x] = lut[(3 * s[0] + 6 * s[1] + s[2]) / 10];
    } else {
        const uint32_t c = filter - 1;
        for (uint32_t x = 0; x < P; ++x, s += px.bytes) out[x] = lut[s[c]];
    }
}

/* V[c] = the sum of `rows` bytes of column c, rows P apart, for cols columns. */
IMVA_HOT void ColumnSums(uint16_t* __restrict V, const uint8_t* __restrict q, uint32_t cols, uint32_t P, int32_t rows) {
    for (uint32_t c = 0; c < cols; ++c) V[c] = q[c];
    for (int32_t dy = 1; dy < rows; ++dy) {
        const uint8_t* row = q + uint64_t(dy) * P;
        for (uint32_t c = 0; c < cols; ++c) V[c] = uint16_t(V[c] + row[c]);
    }
}

/* The means of one row of k x k blocks of G (P pixels a line) and their
 * counts; a fixed K (0: k) lets the division become a multiplication and
 * sums the block's columns first, a span of blocks at a time. */
template <int32_t K>
void BlockMeans(uint8_t* r, const uint8_t* g, uint32_t w, uint32_t P, int32_t k, uint32_t* hist) {
    if (K) {
        constexpr uint32_t kSpan = 512, n = K ? K : 1;
        uint16_t V[kSpan * n];
        for (uint32_t b0 = 0; b0 < w; b0 += kSpan) {
            const uint32_t nb = std::min(kSpan, w - b0);
            ColumnSums(V, g + uint64_t(b0) * n, nb * n, P, int32_t(n));
            for (uint32_t b = 0; b < nb; ++b) {
                uint32_t s = 0;
                for (uint32_t dx = 0; dx < n; ++dx) s += V[b * n + dx];
                const uint8_t m = uint8_t(s / (n * n));
                r[b0 + b] = m;
                ++hist[m];
            }
        }
        return;
    }
    const uint32_t nn = uint32_t(k) * uint32_t(k);
    for (uint32_t bx = 0; bx < w; ++bx) {
        uint32_t s = 0;
        for (int32_t dy = 0; dy < k; ++dy) {
            const uint8_t* q = g + uint64_t(dy) * P + uint64_t(bx) * k;
            for (int32_t dx = 0; dx < k; ++dx) s += q[dx];
        }
        r[bx] = uint8_t(s / nn);
        ++hist[r[bx]];
    }
}

}  // namespace

void BuildGammaTable(uint8_t* table, int32_t mean) {
    const double e = std::log(165.0 / 255.0) / std::log(mean / 255.0);
    for (int i = 0; i < 256; ++i) {
        const double b = double(float(i) / 255.0f);
        const double v = std::fma(std::pow(b, e), 255.0, 0.5);
        /* Only the mean 255 goes past 255 (an infinite exponent). */
        table[i] = !(v < 256.0) ? 255 : uint8_t(v);
    }
}

/* The level above the first at which the running count passes the target.
 * A crossing at 255, or none at all, gives 255: no dark part to move the
 * page's mean towards. */
uint8_t DarkLevel(const uint32_t* hist, uint64_t target) {
    double sum = 0;
    for (int i = 0; i < 255; ++i) {
        sum += hist[i];
        if (sum > double(target)) return uint8_t(i + 1);
    }
    return 255;
}

void ConvertNdpiGamma(uint8_t* G, const uint8_t* input, uint8_t* R, const NIDATA* ni, uint8_t* level,
                      uint32_t share, int32_t k, uint8_t lightFlag) {
    const char* name = EntryName(k);
    LT_LOG("%d:[%s:%d] %s in\n", name);
    const uint32_t P = ni->InImage.Pixel, L = ni->InImage.Line;
    const PixelLayout px = LayoutOf(ni);
    const uint32_t filter = std::min<uint32_t>(ni->OutImage.BW.ColorFilter, 3);
    const int32_t M = *level;
    const bool gamma = lightFlag != 0 || M <= 165;
    uint8_t lut[256];
    if (gamma) {
        BuildGammaTable(lut, M);
    } else {
        for (int i = 0; i < 256; ++i) lut[i] = uint8_t(i);
    }
    const uint64_t bpl = ni->InImage.BytesPerLine;
    /* Rows, and the block rows below, do not depend on each other: they
     * are shared among the threads, and the histogram's counts summed. */
#pragma omp parallel for schedule(static)
    for (uint32_t y = 0; y < L; ++y) GrayRow(G + uint64_t(y) * P, input + y * bpl, P, px, filter, lut, !gamma);

    uint32_t hist[256] = {};
    const uint32_t w = P / uint32_t(k), h = L / uint32_t(k);
#pragma omp parallel for schedule(static) reduction(+ : hist[:256])
    for (uint32_t by = 0; by < h; ++by) {
        const uint8_t* g = G + uint64_t(by) * k * P;
        uint8_t* r = R + uint64_t(by) * w;
        switch (k) {
            case 2: BlockMeans<2>(r, g, w, P, k, hist); break;
            case 3: BlockMeans<3>(r, g, w, P, k, hist); break;
            case 4: BlockMeans<4>(r, g, w, P, k, hist); break;
            case 8: BlockMeans<8>(r, g, w, P, k, hist); break;
            default: BlockMeans<0>(r, g, w, P, k, hist); break;
        }
    }
    uint64_t target;
    if (gamma || px.bytes > 1) {
        target = uint64_t(share) * P * L / 10000;
    } else {
        target = hist[0] ? uint64_t(P) * L / 200 : uint64_t(P) * L / 100;
    }
    *level = DarkLevel(hist, target);
    /* The high-resolution class shows its gamma-mapped gray page. */
    if (k >= 8 && px.bytes == 1 && gamma)
        MDBG_IMG(0, G, int32_t(P), int32_t(L), int32_t(P), kImgGray, ni->InImage.XRes, ni->InImage.YRes,
                 "dynamic_gray1.tif");
    LT_LOG("%d:[%s:%d] %s out\n", name);
}

}  // namespace lt
}  // namespace imva
