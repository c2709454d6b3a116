/* The gray and the colour interpolation runs, eight pixels at a time: the
 * four neighbours of each pixel are read lane by lane and the weights, the
 * sums and the mask are computed on all eight at once, in the same integers
 * as one pixel. */
#include "CDCLeanRun.h"

#include <cstdlib>
#include <cstring>

#include "core/ImvaHot.h"

/* The vector helpers are always inlined, so no call passes a 32-byte vector;
 * a target without AVX would warn that such a call's convention changes. */
#pragma GCC diagnostic ignored "-Wpsabi"

namespace imva {
namespace {

typedef int32_t V8 __attribute__((vector_size(32)));
typedef uint32_t U8 __attribute__((vector_size(32)));
typedef uint8_t B8 __attribute__((vector_size(8)));
typedef uint8_t B32 __attribute__((vector_size(32)));
typedef uint8_t B16 __attribute__((vector_size(16)));
typedef uint16_t H8 __attribute__((vector_size(16)));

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

inline int Sample(int a, int b, int c, int d, int fx, int fy) {
    const int w00 = (128 - fy) * (128 - fx), w01 = (128 - fy) * fx, w10 = fy * (128 - fx), w11 = fy * fx;
    return (w00 * a + w01 * b + w10 * c + w11 * d) >> 14;
}

inline uint8_t Mark(int level, const CdcLeanRun& r, bool dark) {
    return dark && std::abs(level - r.bgVal) < r.bgDiff ? 1 : 255;
}

/* Each of eight pixels' left and right neighbour as the low and the high
 * byte, in the row above it and the row below, read pixel by pixel. */
inline void GatherPairs(const CdcLeanRun& r, bool pairs, int posX, int posY, V8& top, V8& bottom) {
    const uint8_t* const* lines = r.lines;
    const uint16_t* map = r.map;
    const int C = r.C, S = r.S;
    uint32_t above[8], below[8];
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
    memcpy(&top, above, 32);
    memcpy(&bottom, below, 32);
}

#if defined(__GNUC__) && !defined(__clang__)
/* The byte pairs that `pick` names among the sixteen bytes from p, as the
 * low and the high byte of eight lanes. */
inline V8 PickedPairs(const uint8_t* p, const B16& pick) {
    B16 b;
    memcpy(&b, p, 16);
    const B16 picked = __builtin_shuffle(b, pick);
    H8 h;
    memcpy(&h, &picked, 16);
    return __builtin_convertvector(h, V8);
}

/* The words that `pickA` and `pickB` name among the 32 bytes from p, four
 * bytes a lane, the first lowest. */
inline void PickedWords(const uint8_t* p, const B32& pickA, const B32& pickB, U8& a, U8& b) {
    B32 bytes;
    memcpy(&bytes, p, 32);
    const B32 x = __builtin_shuffle(bytes, pickA), y = __builtin_shuffle(bytes, pickB);
    memcpy(&a, &x, 32);
    memcpy(&b, &y, 32);
}
#endif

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
        V8 top, bottom;
#if defined(__GNUC__) && !defined(__clang__)
        /* Eight pixels between one pair of rows, or two pairs that share a
         * row, their columns within sixteen bytes of the first that lie in
         * the row: those bytes are read once from each row and every
         * pixel's pair picked from them. */
        const int cx0 = posX >> 11, span = ((posX + 7 * C) >> 11) - cx0;
        const int cy0 = posY >> 11, cy7 = (posY + 7 * S) >> 11, lo = cy0 < cy7 ? cy0 : cy7;
        if (pairs && (cy7 - cy0 == 0 || cy7 - cy0 == 1 || cy7 - cy0 == -1) && span >= 0 && span <= 14 &&
            cx0 + 16 <= r.W) {
            const V8 d = ((posX + lane * C) >> 11) - cx0;
            const V8 at = d | (d + 1) << 8;
            B32 ab;
            memcpy(&ab, &at, 32);
            const B16 pick = __builtin_shufflevector(ab, ab, 0, 1, 4, 5, 8, 9, 12, 13, 16, 17, 20, 21, 24, 25, 28, 29);
            const V8 upper = PickedPairs(lines[lo] + cx0, pick), lower = PickedPairs(lines[lo + 1] + cx0, pick);
            if (cy7 == cy0) {
                top = upper, bottom = lower;
            } else {
                /* The pixels in the lower pair of rows take the row below as well. */
                const V8 lowest = PickedPairs(lines[lo + 2] + cx0, pick);
                const V8 high = ((posY + lane * S) >> 11) == lo;
                top = high ? upper : lower, bottom = high ? lower : lowest;
            }
        } else
#endif
        {
            GatherPairs(r, pairs, posX, posY, top, bottom);
        }
        const V8 x = posX + lane * C, y = posY + lane * S;
        const V8 fx = (x >> 4) - 128 * (x >> 11), fy = (y >> 4) - 128 * (y >> 11);
        /* The bilinear sum blended along the rows, then down: the same
         * integer, (128 - fy) * ((128 - fx) * a + fx * b) + fy * ((128 - fx)
         * * c + fx * d), in three products instead of eight. */
        const V8 a = top & 255, b = top >> 8, c = bottom & 255, d = bottom >> 8;
        const V8 upperBlend = (a << 7) + fx * (b - a), lowerBlend = (c << 7) + fx * (d - c);
        const V8 v = ((upperBlend << 7) + fy * (lowerBlend - upperBlend)) >> 14;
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

/* One colour pixel of the run, as the vector lanes compute it. */
inline void ColourPixel(const CdcLeanRun& r, int sc, const int sp[3], const int dp[3], int posX, int posY, uint8_t* o,
                        uint8_t* m, bool dark) {
    const int cx = posX >> 11, cy = posY >> 11;
    const uint8_t* r0 = r.lines[cy];
    const uint8_t* r1 = r.lines[cy + 1];
    const int c0 = r.map[cx] * sc, c1 = r.map[cx + 1] * sc;
    const int fx = (posX >> 4) - 128 * cx, fy = (posY >> 4) - 128 * cy;
    int v[3];
    for (int k = 0; k < 3; ++k)
        v[k] = Sample(r0[c0 + sp[k]], r0[c1 + sp[k]], r1[c0 + sp[k]], r1[c1 + sp[k]], fx, fy);
    for (int k = 0; k < 3; ++k) o[dp[k]] = uint8_t(v[k]);
    if (m) *m = Mark((612 * v[0] + 1202 * v[1] + 233 * v[2]) >> 11, r, dark);
}

/* A pixel's bytes as one word, its first byte lowest. */
inline uint32_t Word(const uint8_t* p, int sc) {
    uint32_t w = p[0] | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    if (sc == 4) w |= uint32_t(p[3]) << 24;
    return w;
}

template <int sc, bool Masked, bool Dark>
IMVA_HOT void ColourRun(const CdcLeanRun& r, const int sp[3], const int dp[3], int posX, int posY, uint8_t* o,
                        uint8_t* m, int count) {
    const uint8_t* const* lines = r.lines;
    const uint16_t* map = r.map;
    const int C = r.C, S = r.S;
    const long oStep = r.oStep, mStep = r.mStep;
    const V8 lane = {0, 1, 2, 3, 4, 5, 6, 7};
    const int s0 = 8 * sp[0], s1 = 8 * sp[1], s2 = 8 * sp[2];
    const int d0 = 8 * dp[0], d1 = 8 * dp[1], d2 = 8 * dp[2];
    int k = 0;
    for (; k + 8 <= count; k += 8, posX += 8 * C, posY += 8 * S) {
        /* Below the last source column the identity map puts the right
         * neighbour next to the pixel: both are read as words (a
         * three-byte pixel's neighbour from two bytes on, which stays
         * within the row). */
        const bool pairs = kLittleEndian && r.identity && (posX >> 11) < r.W - 1 && ((posX + 7 * C) >> 11) < r.W - 1;
        /* Each pixel's bytes and its right neighbour's, in the row above
         * it and the row below. */
        uint32_t a0[8], b0[8], a1[8], b1[8];
        U8 ta, tb, ba, bb;
#if defined(__GNUC__) && !defined(__clang__)
        /* Eight pixels between one pair of rows, or two pairs that share a
         * row, their bytes and their right neighbours' within 32 bytes of
         * the first pixel that lie in the row: those bytes are read once
         * from each row and every pixel's two words picked from them. */
        const int cx0 = posX >> 11, span = ((posX + 7 * C) >> 11) - cx0;
        const int cy0 = posY >> 11, cy7 = (posY + 7 * S) >> 11, lo = cy0 < cy7 ? cy0 : cy7;
        if (pairs && (cy7 - cy0 == 0 || cy7 - cy0 == 1 || cy7 - cy0 == -1) && span >= 0 && (span + 2) * sc <= 32 &&
            long(cx0) * sc + 32 <= long(r.W) * sc) {
            const U8 base = U8(((posX + lane * C) >> 11) - cx0) * sc * 0x01010101u + 0x03020100u;
            const U8 nextBase = base + sc * 0x01010101u;
            B32 pickA, pickB;
            memcpy(&pickA, &base, 32);
            memcpy(&pickB, &nextBase, 32);
            const long at = long(cx0) * sc;
            U8 ua, ub, la, lb;
            PickedWords(lines[lo] + at, pickA, pickB, ua, ub);
            PickedWords(lines[lo + 1] + at, pickA, pickB, la, lb);
            if (cy7 == cy0) {
                ta = ua, tb = ub, ba = la, bb = lb;
            } else {
                /* The pixels in the lower pair of rows take the row below as well. */
                U8 wa, wb;
                PickedWords(lines[lo + 2] + at, pickA, pickB, wa, wb);
                const V8 high = ((posY + lane * S) >> 11) == lo;
                ta = high ? ua : la, tb = high ? ub : lb, ba = high ? la : wa, bb = high ? lb : wb;
            }
        } else
#endif
        {
            if (pairs) {
                constexpr long n = sc == 3 ? 2 : 4;
                for (int i = 0; i < 8; ++i) {
                    const int cx = (posX + i * C) >> 11, cy = (posY + i * S) >> 11;
                    const uint8_t* r0 = lines[cy] + long(cx) * sc;
                    const uint8_t* r1 = lines[cy + 1] + long(cx) * sc;
                    uint32_t t, u;
                    memcpy(&a0[i], r0, 4);
                    memcpy(&t, r0 + n, 4);
                    memcpy(&a1[i], r1, 4);
                    memcpy(&u, r1 + n, 4);
                    b0[i] = sc == 3 ? t >> 8 : t;
                    b1[i] = sc == 3 ? u >> 8 : u;
                }
            } else {
                for (int i = 0; i < 8; ++i) {
                    const int cx = (posX + i * C) >> 11, cy = (posY + i * S) >> 11;
                    const uint8_t* r0 = lines[cy];
                    const uint8_t* r1 = lines[cy + 1];
                    const long c0 = long(map[cx]) * sc, c1 = long(map[cx + 1]) * sc;
                    a0[i] = Word(r0 + c0, sc), b0[i] = Word(r0 + c1, sc);
                    a1[i] = Word(r1 + c0, sc), b1[i] = Word(r1 + c1, sc);
                }
            }
            memcpy(&ta, a0, 32);
            memcpy(&tb, b0, 32);
            memcpy(&ba, a1, 32);
            memcpy(&bb, b1, 32);
        }
        const V8 x = posX + lane * C, y = posY + lane * S;
        const V8 fx = (x >> 4) - 128 * (x >> 11), fy = (y >> 4) - 128 * (y >> 11);
        /* Blended along the rows, then down, as in the gray run. */
        auto sample = [&](int shift) {
            const V8 p = V8((ta >> shift) & 255), q = V8((tb >> shift) & 255);
            const V8 u = V8((ba >> shift) & 255), v = V8((bb >> shift) & 255);
            const V8 upperBlend = (p << 7) + fx * (q - p), lowerBlend = (u << 7) + fx * (v - u);
            return ((upperBlend << 7) + fy * (lowerBlend - upperBlend)) >> 14;
        };
        const V8 R = sample(s0), G = sample(s1), B = sample(s2);
        const U8 words = (U8(R) << d0) | (U8(G) << d1) | (U8(B) << d2);
        B32 bytes;
        memcpy(&bytes, &words, 32);
        if (kLittleEndian && oStep == 3) {
            const B32 packed = __builtin_shufflevector(bytes, bytes, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 16, 17,
                                                       18, 20, 21, 22, 24, 25, 26, 28, 29, 30, 0, 0, 0, 0, 0, 0, 0, 0);
            memcpy(o, &packed, 24);
        } else {
            for (int i = 0; i < 8; ++i) {
                const uint32_t w = words[i];
                uint8_t* q = o + i * oStep;
                q[0] = uint8_t(w), q[1] = uint8_t(w >> 8), q[2] = uint8_t(w >> 16);
            }
        }
        o += 8 * oStep;
        if (Masked) {
            V8 marks = R - R + 255;
            if (Dark) {
                const V8 diff = ((612 * R + 1202 * G + 233 * B) >> 11) - r.bgVal;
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
        ColourPixel(r, sc, sp, dp, posX, posY, o, Masked ? m : nullptr, Dark);
        if (Masked) m += mStep;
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

void cdcLeanColourRun(const CdcLeanRun& r, int sc, const int sp[3], const int dp[3], int posX, int posY, uint8_t* o,
                      uint8_t* m, bool dark, int count) {
    if (sc == 3 && !m)
        ColourRun<3, false, false>(r, sp, dp, posX, posY, o, m, count);
    else if (sc == 3 && dark)
        ColourRun<3, true, true>(r, sp, dp, posX, posY, o, m, count);
    else if (sc == 3)
        ColourRun<3, true, false>(r, sp, dp, posX, posY, o, m, count);
    else if (!m)
        ColourRun<4, false, false>(r, sp, dp, posX, posY, o, m, count);
    else if (dark)
        ColourRun<4, true, true>(r, sp, dp, posX, posY, o, m, count);
    else
        ColourRun<4, true, false>(r, sp, dp, posX, posY, o, m, count);
}

}  // namespace imva
