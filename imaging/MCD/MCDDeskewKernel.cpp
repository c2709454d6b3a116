/* One window band of the rotation resampling. Along a row the source
 * position moves by a constant step, so the pixels that map into the page
 * form one run: it is found first, the pixels before and after it are
 * fill pixels, and the run is interpolated without a test per pixel, eight
 * pixels at a time. */
#include "MCDDeskewKernel.h"

#include <algorithm>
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

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
/* The eight-pixel path reads a pixel and its right neighbour as one word. */
constexpr bool kWordLoads = true;
#else
constexpr bool kWordLoads = false;
#endif

int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

/* The steps k in [0, n) with lo <= p0 + k d <= hi, as [*a, *b). */
void Span(int64_t p0, int64_t d, int64_t lo, int64_t hi, int64_t n, int64_t* a, int64_t* b) {
    if (d < 0) {
        const int64_t l = lo;
        p0 = -p0, d = -d, lo = -hi, hi = -l;
    }
    if (d == 0) {
        const bool in = lo <= p0 && p0 <= hi;
        *a = 0, *b = in ? n : 0;
        return;
    }
    *a = std::max<int64_t>(0, CeilDiv(lo - p0, d));
    *b = std::min<int64_t>(n, FloorDiv(hi - p0, d) + 1);
}

/* (2048 - f) a + f b, as 2048 a + f (b - a): the same integer with one
 * product. */
template <typename T>
inline T Lerp(T a, T b, T f) {
    return (a << 11) + f * (b - a);
}

/* The bilinear sample of four neighbours with the 11-bit fractions fx, fy:
 * the sum of the weights (2048 - fx)(2048 - fy), fx(2048 - fy), (2048 - fx)fy
 * and fx fy times the samples, shifted right by 22 (every sum stays below
 * 2^30). When fy is 0 the lower pair has weight 0. */
template <typename T>
inline T Bilinear(T tl, T tr, T bl, T br, T fx, T fy) {
    return Lerp(Lerp(tl, tr, fx), Lerp(bl, br, fx), fy) >> 22;
}

/* The first of eight source positions, p + k d for k = 0 to 7. */
inline V8 Lanes(int64_t p, int64_t d) {
    const V8 k = {0, 1, 2, 3, 4, 5, 6, 7};
    return int32_t(p) + k * int32_t(d);
}

/* Gray run of n pixels. With `narrow` every in-page position and byte
 * offset fits 32 bits, and eight pixels are taken at a time. */
IMVA_HOT void GrayRun(const uint8_t* in, size_t width, int64_t px, int64_t py, int64_t dx, int64_t dy, uint8_t* o,
                      int64_t n, bool narrow) {
    int64_t k = 0;
    if (kWordLoads && narrow) {
        const int32_t w = int32_t(width);
        for (; k + 8 <= n; k += 8, px += 8 * dx, py += 8 * dy) {
            const V8 x = Lanes(px, dx), y = Lanes(py, dy);
            const V8 at = (y >> 11) * w + (x >> 11);
            V8 top, bottom;
            for (int i = 0; i < 8; ++i) {
                uint16_t t, b;
                memcpy(&t, in + at[i], 2);
                memcpy(&b, in + at[i] + w, 2);
                top[i] = t, bottom[i] = b;
            }
            const V8 v = Bilinear(top & 255, top >> 8, bottom & 255, bottom >> 8, x & 2047, y & 2047);
            const B8 bytes = __builtin_convertvector(v, B8);
            memcpy(o + k, &bytes, 8);
        }
    }
    for (; k < n; ++k, px += dx, py += dy) {
        const uint8_t* s = in + size_t(py >> 11) * width + size_t(px >> 11);
        o[k] = uint8_t(Bilinear<int32_t>(s[0], s[1], s[width], s[width + 1], int32_t(px & 2047), int32_t(py & 2047)));
    }
}

/* Output pixel bytes by the output mode: 4 R, G, B; 8 R, G, B, 0; 16 0, R, G, B. */
template <int OutMode>
inline void Put(uint8_t* o, uint8_t r, uint8_t g, uint8_t b) {
    if (OutMode == 16) {
        o[0] = 0, o[1] = r, o[2] = g, o[3] = b;
    } else {
        o[0] = r, o[1] = g, o[2] = b;
        if (OutMode == 8) o[3] = 0;
    }
}

/* Colour run of n pixels of Step bytes (in points to the first colour
 * byte); eight at a time as in the gray run. A pixel's three bytes and its
 * right neighbour's are read as the words at the pixel and one byte before
 * the neighbour, which stay inside the two pixels; the eight pixels' words
 * are gathered in memory and loaded as vectors, fewer steps than filling
 * the vectors lane by lane. */
template <int Step, int OutMode>
IMVA_HOT void ColourRun(const uint8_t* in, size_t width, int64_t px, int64_t py, int64_t dx, int64_t dy, uint8_t* o,
                        int64_t n, bool narrow) {
    constexpr int outBytes = OutMode == 4 ? 3 : 4;
    const size_t line = width * Step;
    int64_t k = 0;
    if (kWordLoads && narrow) {
        const int32_t w = int32_t(width), down = int32_t(line);
        for (; k + 8 <= n; k += 8, px += 8 * dx, py += 8 * dy, o += 8 * outBytes) {
            const V8 x = Lanes(px, dx), y = Lanes(py, dy);
            uint32_t q[4][8];
            int64_t qx = px, qy = py;
            for (int i = 0; i < 8; ++i, qx += dx, qy += dy) {
                const uint8_t* p = in + ((qy >> 11) * w + (qx >> 11)) * Step;
                memcpy(&q[0][i], p, 4);
                memcpy(&q[1][i], p + Step - 1, 4);
                memcpy(&q[2][i], p + down, 4);
                memcpy(&q[3][i], p + down + Step - 1, 4);
            }
            U8 tl, tr, bl, br;
            memcpy(&tl, q[0], 32);
            memcpy(&tr, q[1], 32);
            memcpy(&bl, q[2], 32);
            memcpy(&br, q[3], 32);
            tr >>= 8, br >>= 8;
            const V8 fx = x & 2047, fy = y & 2047;
            const auto channel = [&](int shift) {
                return Bilinear(V8((tl >> shift) & 255), V8((tr >> shift) & 255), V8((bl >> shift) & 255),
                                V8((br >> shift) & 255), fx, fy);
            };
            const V8 r = channel(0), g = channel(8), b = channel(16);
            const V8 words = OutMode == 16 ? (r << 8) | (g << 16) | (b << 24) : r | (g << 8) | (b << 16);
            if (OutMode != 4) {
                memcpy(o, &words, 32);
            } else {
                /* Each word's fourth byte is overwritten by the next pixel;
                 * the last pixel takes its three bytes only. */
                for (int i = 0; i < 8; ++i) {
                    const int32_t word = words[i];
                    memcpy(o + 3 * i, &word, i < 7 ? 4 : 3);
                }
            }
        }
    }
    for (; k < n; ++k, px += dx, py += dy, o += outBytes) {
        const uint8_t* s = in + (size_t(py >> 11) * width + size_t(px >> 11)) * Step;
        const int32_t fx = int32_t(px & 2047), fy = int32_t(py & 2047);
        uint8_t rgb[3];
        for (int c = 0; c < 3; ++c)
            rgb[c] = uint8_t(Bilinear<int32_t>(s[c], s[c + Step], s[c + line], s[c + line + Step], fx, fy));
        Put<OutMode>(o, rgb[0], rgb[1], rgb[2]);
    }
}

template <int OutMode>
void ColourFill(uint8_t* o, int64_t n, const uint8_t* fill) {
    constexpr int outBytes = OutMode == 4 ? 3 : 4;
    for (int64_t k = 0; k < n; ++k, o += outBytes) Put<OutMode>(o, fill[0], fill[1], fill[2]);
}

template <int OutMode>
void ColourRow(const uint8_t* in, size_t width, int step, int64_t px, int64_t py, int64_t dx, int64_t dy,
               int64_t a, int64_t b, int64_t n, uint8_t* out, const uint8_t* fill, bool narrow) {
    constexpr int outBytes = OutMode == 4 ? 3 : 4;
    if (fill) ColourFill<OutMode>(out, a, fill);
    uint8_t* o = out + a * outBytes;
    px += a * dx, py += a * dy;
    if (step == 3)
        ColourRun<3, OutMode>(in, width, px, py, dx, dy, o, b - a, narrow);
    else
        ColourRun<4, OutMode>(in, width, px, py, dx, dy, o, b - a, narrow);
    if (fill) ColourFill<OutMode>(out + b * outBytes, n - b, fill);
}

/* Writes the window pixels X0 <= X < X1 of frame row Y into out. */
void ResampleRow(const uint8_t* in, unsigned long width, unsigned long height, const MCDPixelLayout& l,
                 const MCDRotation& r, int64_t X0, int64_t X1, int64_t Y, uint8_t* out, const uint8_t* fill,
                 bool narrow) {
    const int64_t n = X1 - X0;
    int64_t px, py, dx, dy;
    if (r.zero) {
        px = X0 * 2048, py = Y * 2048, dx = 2048, dy = 0;
    } else {
        px = r.cosF * X0 - r.sinF * Y, py = r.sinF * X0 + r.cosF * Y, dx = r.cosF, dy = r.sinF;
    }
    /* Inside the page: 0 <= px >> 11 <= width - 2 and 0 <= py >> 11 <= height - 2. */
    int64_t ax, bx, ay, by;
    Span(px, dx, 0, (int64_t(width) - 1) * 2048 - 1, n, &ax, &bx);
    Span(py, dy, 0, (int64_t(height) - 1) * 2048 - 1, n, &ay, &by);
    const int64_t a = std::min(n, std::max(ax, ay)), b = std::max(a, std::min(bx, by));
    if (!l.colour) {
        if (fill) std::fill(out, out + a, fill[3]);
        GrayRun(in, width, px + a * dx, py + a * dy, dx, dy, out + a, b - a, narrow);
        if (fill) std::fill(out + b, out + n, fill[3]);
        return;
    }
    const uint8_t* first = in + l.first;
    switch (l.outMode) {
        case 4: ColourRow<4>(first, width, l.inBytes, px, py, dx, dy, a, b, n, out, fill, narrow); break;
        case 8: ColourRow<8>(first, width, l.inBytes, px, py, dx, dy, a, b, n, out, fill, narrow); break;
        default: ColourRow<16>(first, width, l.inBytes, px, py, dx, dy, a, b, n, out, fill, narrow); break;
    }
}

}  // namespace

void MCDResampleBand(const uint8_t* in, unsigned long width, unsigned long height, const MCDPixelLayout& l,
                     const MCDRotation& r, int64_t X0, int64_t X1, int64_t Y0, int64_t Y1, uint8_t* out, size_t line,
                     const uint8_t* fill) {
    /* Colour pixels are written only for these output modes. */
    if (l.colour && l.outMode != 4 && l.outMode != 8 && l.outMode != 16) return;
    const size_t pixel = l.colour ? size_t(l.outBytes) : 1;
    const uint64_t bytes = uint64_t(width) * height * uint64_t(l.colour ? l.inBytes : 1);
    const bool narrow = width < (1u << 19) && height < (1u << 19) && bytes < (1u << 30);
    constexpr int64_t kPiece = 128;
    for (int64_t xa = X0; xa < X1; xa += kPiece) {
        const int64_t xb = std::min(X1, xa + kPiece);
        for (int64_t Y = Y0; Y < Y1; ++Y)
            ResampleRow(in, width, height, l, r, xa, xb, Y, out + size_t(Y - Y0) * line + size_t(xa - X0) * pixel,
                        fill, narrow);
    }
}

}  // namespace imva
