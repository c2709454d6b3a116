/* The gray interpolation run, eight pixels at a time: the four neighbours
 * of each pixel are read lane by lane and the weights, the sum and the mask
 * are computed on all eight at once, in the same integers as one pixel. */
#include "CDCLeanRun.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "core/ImvaHot.h"

/* The vector helpers are always inlined, so no call passes a 32-byte vector;
 * a target without AVX would warn that such a call's convention changes. */
#pragma GCC diagnostic ignored "-Wpsabi"

namespace imva {
namespace {

typedef int32_t V8 __attribute__((vector_size(32)));
typedef uint8_t B8 __attribute__((vector_size(8)));
typedef uint8_t B32 __attribute__((vector_size(32)));

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
/* A pixel and its right neighbour are read as one word, its low byte the
 * pixel; a lane's low byte is its first. */
constexpr bool kLittleEndian = true;
#else
constexpr bool kLittleEndian = false;
#endif

/* The low bytes of eight lanes that each hold 0 to 255. */
inline B8 Bytes(const V8& v) {
    B32 b;
    memcpy(&b, &v, 32);
    return kLittleEndian ? __builtin_shufflevector(b, b, 0, 4, 8, 12, 16, 20, 24, 28) : __builtin_convertvector(v, B8);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define CDC_GATHER 1
bool HasGather() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

/* The left and right neighbours (low and high byte) of eight pixels of one
 * row pair, read as the low half of a word at each pixel's column. */
__attribute__((target("avx2"))) void GatherPairs(const uint8_t* r0, const uint8_t* r1, int posX, int C,
                                                 uint32_t* above, uint32_t* below) {
    const __m256i x = _mm256_add_epi32(_mm256_set1_epi32(posX),
                                       _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(C)));
    const __m256i cx = _mm256_srai_epi32(x, 11), low = _mm256_set1_epi32(0xFFFF);
    const __m256i a = _mm256_i32gather_epi32(reinterpret_cast<const int*>(r0), cx, 1);
    const __m256i b = _mm256_i32gather_epi32(reinterpret_cast<const int*>(r1), cx, 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(above), _mm256_and_si256(a, low));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(below), _mm256_and_si256(b, low));
}
#endif

inline int Sample(int a, int b, int c, int d, int fx, int fy) {
    const int w00 = (128 - fy) * (128 - fx), w01 = (128 - fy) * fx, w10 = fy * (128 - fx), w11 = fy * fx;
    return (w00 * a + w01 * b + w10 * c + w11 * d) >> 14;
}

inline uint8_t Mark(int level, const CdcLeanRun& r, bool dark) {
    return dark && std::abs(level - r.bgVal) < r.bgDiff ? 1 : 255;
}

template <bool Masked, bool Dark>
IMVA_HOT void GrayRun(const CdcLeanRun& r, int posX, int posY, uint8_t* o, uint8_t* m, int count) {
    const uint8_t* const* lines = r.lines;
    const uint16_t* map = r.map;
    const int C = r.C, S = r.S;
    const long oStep = r.oStep, mStep = r.mStep;
    const V8 lane = {0, 1, 2, 3, 4, 5, 6, 7};
    int k = 0;
    for (; k + 8 <= count; k += 8, posX += 8 * C, posY += 8 * S) {
        /* The columns move monotonically along the run, so the first and
         * the last pixel bound them: below the last source column the
         * identity map puts the right neighbour next to the pixel. */
        const bool pairs = kLittleEndian && r.identity && (posX >> 11) < r.W - 1 && ((posX + 7 * C) >> 11) < r.W - 1;
        /* Each pixel's left and right neighbour as the low and the high
         * byte, in the row above it and the row below. */
        uint32_t above[8], below[8];
#if CDC_GATHER
        /* Eight pixels on one pair of rows, each word read inside its row. */
        if (pairs && (std::max(posX, posX + 7 * C) >> 11) < r.W - 3 && (posY >> 11) == ((posY + 7 * S) >> 11) && HasGather()) {
            const int cy = posY >> 11;
            GatherPairs(lines[cy], lines[cy + 1], posX, C, above, below);
        } else
#endif
        for (int i = 0; i < 8; ++i) {
            const int cx = (posX + i * C) >> 11, cy = (posY + i * S) >> 11;
            const uint8_t* r0 = lines[cy];
            const uint8_t* r1 = lines[cy + 1];
            if (pairs) {
                uint16_t t, u;
                memcpy(&t, r0 + cx, 2);
                memcpy(&u, r1 + cx, 2);
                above[i] = t, below[i] = u;
            } else {
                const int c0 = map[cx], c1 = map[cx + 1];
                above[i] = r0[c0] | r0[c1] << 8, below[i] = r1[c0] | r1[c1] << 8;
            }
        }
        V8 top, bottom;
        memcpy(&top, above, 32);
        memcpy(&bottom, below, 32);
        const V8 x = posX + lane * C, y = posY + lane * S;
        const V8 fx = (x >> 4) - 128 * (x >> 11), fy = (y >> 4) - 128 * (y >> 11);
        const V8 w00 = (128 - fy) * (128 - fx), w01 = (128 - fy) * fx, w10 = fy * (128 - fx), w11 = fy * fx;
        const V8 v = (w00 * (top & 255) + w01 * (top >> 8) + w10 * (bottom & 255) + w11 * (bottom >> 8)) >> 14;
        const B8 bytes = Bytes(v);
        if (oStep == 1)
            memcpy(o, &bytes, 8);
        else
            for (int i = 0; i < 8; ++i) o[i * oStep] = bytes[i];
        o += 8 * oStep;
        if (Masked) {
            V8 marks = v - v + 255;
            if (Dark) {
                const V8 diff = v - r.bgVal;
                marks = (diff < 0 ? -diff : diff) < r.bgDiff ? marks - marks + 1 : marks;
            }
            const B8 mb = Bytes(marks);
            if (mStep == 1)
                memcpy(m, &mb, 8);
            else
                for (int i = 0; i < 8; ++i) m[i * mStep] = mb[i];
            m += 8 * mStep;
        }
    }
    for (; k < count; ++k, posX += C, posY += S, o += oStep) {
        const int cx = posX >> 11, cy = posY >> 11;
        const uint8_t* r0 = lines[cy];
        const uint8_t* r1 = lines[cy + 1];
        const int c0 = map[cx], c1 = map[cx + 1];
        const int level = Sample(r0[c0], r0[c1], r1[c0], r1[c1], (posX >> 4) - 128 * cx, (posY >> 4) - 128 * cy);
        o[0] = uint8_t(level);
        if (Masked) {
            *m = Mark(level, r, Dark);
            m += mStep;
        }
    }
}

/* The colour run, eight pixels at a time. A pixel and its right neighbour
 * are the bytes 0 to 2 sc - 1 of an eight-byte group, held as two words (lo:
 * bytes 0 to 3, hi: 4 to 7), one group in the row above and one below; at
 * the identity map, below the last columns, the group is the source's own
 * eight bytes from the pixel on. */
template <int sc, bool Masked, bool Dark>
IMVA_HOT void ColourRun(const CdcLeanRun& r, const int* sp, const int* dp, int posX, int posY, uint8_t* o,
                        uint8_t* m, int count) {
    const uint8_t* const* lines = r.lines;
    const uint16_t* map = r.map;
    const int C = r.C, S = r.S;
    const long oStep = r.oStep, mStep = r.mStep;
    const V8 lane = {0, 1, 2, 3, 4, 5, 6, 7};
    /* Where byte j of a group lies: in hi from 4 on, at a shift of 8 (j % 4). */
    bool inHi[6];
    int shift[6];
    for (int k = 0; k < 3; ++k)
        for (int side = 0; side < 2; ++side) {
            const int j = sp[k] + side * sc;
            inHi[2 * k + side] = j >= 4, shift[2 * k + side] = 8 * (j % 4);
        }
    /* A pixel whose group stays inside its row of W sc bytes: 8 bytes from byte sc cx. */
    const int lastWhole = sc * r.W >= 8 ? (sc * r.W - 8) / sc : -1;
    int k = 0;
    for (; k + 8 <= count; k += 8, posX += 8 * C, posY += 8 * S) {
        const bool whole = kLittleEndian && r.identity && (posX >> 11) <= lastWhole && ((posX + 7 * C) >> 11) <= lastWhole;
        uint32_t lo0[8], hi0[8], lo1[8], hi1[8];
        for (int i = 0; i < 8; ++i) {
            const int cx = (posX + i * C) >> 11, cy = (posY + i * S) >> 11;
            const uint8_t* r0 = lines[cy];
            const uint8_t* r1 = lines[cy + 1];
            uint8_t g0[8] = {0, 0, 0, 0, 0, 0, 0, 0}, g1[8] = {0, 0, 0, 0, 0, 0, 0, 0};
            if (whole) {
                memcpy(g0, r0 + size_t(cx) * sc, 8);
                memcpy(g1, r1 + size_t(cx) * sc, 8);
            } else {
                const int c0 = map[cx] * sc, c1 = map[cx + 1] * sc;
                for (int b = 0; b < sc; ++b) {
                    g0[b] = r0[c0 + b], g0[sc + b] = r0[c1 + b];
                    g1[b] = r1[c0 + b], g1[sc + b] = r1[c1 + b];
                }
            }
            memcpy(&lo0[i], g0, 4), memcpy(&hi0[i], g0 + 4, 4);
            memcpy(&lo1[i], g1, 4), memcpy(&hi1[i], g1 + 4, 4);
        }
        V8 L0, H0, L1, H1;
        memcpy(&L0, lo0, 32), memcpy(&H0, hi0, 32), memcpy(&L1, lo1, 32), memcpy(&H1, hi1, 32);
        const V8 x = posX + lane * C, y = posY + lane * S;
        const V8 fx = (x >> 4) - 128 * (x >> 11), fy = (y >> 4) - 128 * (y >> 11);
        const V8 w00 = (128 - fy) * (128 - fx), w01 = (128 - fy) * fx, w10 = fy * (128 - fx), w11 = fy * fx;
        /* The words are unsigned bytes: shifted as unsigned, masked. */
        auto at = [&](const V8& lo, const V8& hi, int n) {
            typedef uint32_t U8 __attribute__((vector_size(32)));
            const U8 w = (U8)(inHi[n] ? hi : lo);
            return (V8)((w >> shift[n]) & 255);
        };
        V8 v[3];
        for (int c = 0; c < 3; ++c)
            v[c] = (w00 * at(L0, H0, 2 * c) + w01 * at(L0, H0, 2 * c + 1) + w10 * at(L1, H1, 2 * c) +
                    w11 * at(L1, H1, 2 * c + 1)) >> 14;
        const B8 R = Bytes(v[0]), G = Bytes(v[1]), B = Bytes(v[2]);
        for (int i = 0; i < 8; ++i, o += oStep) o[dp[0]] = R[i], o[dp[1]] = G[i], o[dp[2]] = B[i];
        if (Masked) {
            V8 marks = v[0] - v[0] + 255;
            if (Dark) {
                const V8 diff = ((612 * v[0] + 1202 * v[1] + 233 * v[2]) >> 11) - r.bgVal;
                marks = (diff < 0 ? -diff : diff) < r.bgDiff ? marks - marks + 1 : marks;
            }
            const B8 mb = Bytes(marks);
            for (int i = 0; i < 8; ++i, m += mStep) *m = mb[i];
        }
    }
    for (; k < count; ++k, posX += C, posY += S, o += oStep) {
        const int cx = posX >> 11, cy = posY >> 11;
        const uint8_t* r0 = lines[cy];
        const uint8_t* r1 = lines[cy + 1];
        const int c0 = map[cx] * sc, c1 = map[cx + 1] * sc;
        const int fx = (posX >> 4) - 128 * cx, fy = (posY >> 4) - 128 * cy;
        int v[3];
        for (int c = 0; c < 3; ++c) {
            const int j = sp[c];
            v[c] = Sample(r0[c0 + j], r0[c1 + j], r1[c0 + j], r1[c1 + j], fx, fy);
            o[dp[c]] = uint8_t(v[c]);
        }
        if (Masked) {
            *m = Mark((612 * v[0] + 1202 * v[1] + 233 * v[2]) >> 11, r, Dark);
            m += mStep;
        }
    }
}

}  // namespace

void cdcLeanGrayRun(const CdcLeanRun& r, int posX, int posY, uint8_t* o, uint8_t* m, bool dark, int count) {
    if (!m)
        GrayRun<false, false>(r, posX, posY, o, m, count);
    else if (dark)
        GrayRun<true, true>(r, posX, posY, o, m, count);
    else
        GrayRun<true, false>(r, posX, posY, o, m, count);
}

}  // namespace imva

namespace imva {

void cdcLeanColourRun(const CdcLeanRun& r, int sc, const int* sp, const int* dp, int posX, int posY, uint8_t* o,
                      uint8_t* m, bool dark, int count) {
    const auto run = [&](auto pixel) {
        constexpr int n = decltype(pixel)::value;
        if (!m)
            ColourRun<n, false, false>(r, sp, dp, posX, posY, o, m, count);
        else if (dark)
            ColourRun<n, true, true>(r, sp, dp, posX, posY, o, m, count);
        else
            ColourRun<n, true, false>(r, sp, dp, posX, posY, o, m, count);
    };
    if (sc == 4)
        run(std::integral_constant<int, 4>());
    else
        run(std::integral_constant<int, 3>());
}

}  // namespace imva
