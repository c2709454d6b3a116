/* Conventions shared by the dropout and keep kernels: how an input pixel is
 * read, how rows are walked, the luminance, the level table, the hue window
 * and the filter channels. */
#ifndef IMVA_COLOR_PIXELS_H
#define IMVA_COLOR_PIXELS_H

#include <algorithm>
#include <cstdint>

#include "Color.h"

namespace imva {

/* Input pixels: 3 bytes at 24 bits, else 4; R, G, B from byte 1 when a
 * 4-byte pixel has ScanMode bit 4, else from byte 0. Rows lie BytesPerLine
 * apart; a row holds BytesPerLine / bpp pixel positions. */
struct InputLayout {
    uint32_t bpp, off, inPix, stride;
    explicit InputLayout(const NIDATA* ni) {
        bpp = ni->InImage.BitsPerPixel == 24 ? 3 : 4;
        off = bpp == 4 && (ni->InImage.ScanMode & 0x10) ? 1 : 0;
        stride = ni->InImage.BytesPerLine;
        inPix = stride / bpp;
    }
};

inline uint8_t Luminance(uint32_t r, uint32_t g, uint32_t b) { return uint8_t((3 * r + 6 * g + b) / 10); }

/* Entry i is 255 i / L below L and 255 from L on. */
struct LevelTable {
    uint8_t v[256];
    explicit LevelTable(uint32_t L) {
        for (uint32_t i = 0; i < 256; ++i) v[i] = uint8_t(i < L ? 255 * i / L : 255);
    }
};

/* Hue window of a reference hue and a tolerance in degrees, across 360. */
struct HueWindow {
    int32_t lo, hi, t;
    HueWindow(int32_t hr, int32_t tol) : lo(hr - tol), hi(hr + tol), t(tol) {
        if (hr < tol) lo += 360, hi += 360;
    }
    bool Contains(int32_t h) const {
        const int32_t hh = h < t ? h + 360 : h;
        return lo <= hh && hh <= hi;
    }
};

/* The dropout channel P and the two others of a filter mode. */
struct FilterChannels {
    int p, a, c;
    explicit FilterChannels(uint8_t mode) {
        if (mode == 1) p = 0, a = 1, c = 2;
        else if (mode == 2) p = 1, a = 0, c = 2;
        else p = 2, a = 0, c = 1;
    }
    bool Dominates(const uint8_t* rgb, int32_t margin) const {
        return int32_t(rgb[p]) - rgb[a] > margin && int32_t(rgb[p]) - rgb[c] > margin;
    }
};

/* Raw channel of a fully saturated primary at tolerance 0: 0 R, 1 G, 2 B,
 * -1 when the colour is not such a primary (the general rule applies). */
inline int RawPrimaryChannel(int32_t sd, int32_t vd, int32_t tol, int32_t hd) {
    if (sd != 100 || vd != 100 || tol != 0) return -1;
    return hd == 0 ? 0 : hd == 120 ? 1 : hd == 240 ? 2 : -1;
}

/* Walks `rows` output rows of `wout` values: each converts the first
 * min(wout, inPix) input pixels with f(rgb) and sets the rest to 255. */
template <class F>
void WalkRows(const uint8_t* in, uint8_t* out, const NIDATA* ni, uint32_t wout, uint32_t rows, F f) {
    const InputLayout L(ni);
    const uint32_t n = std::min(wout, L.inPix);
    const int64_t count = rows;
#pragma omp parallel for schedule(static) if (count * wout > 65536)
    for (int64_t y = 0; y < count; ++y) {
        const uint8_t* s = in + y * L.stride + L.off;
        uint8_t* d = out + y * int64_t(wout);
        for (uint32_t x = 0; x < n; ++x, s += L.bpp) d[x] = f(s);
        std::fill(d + n, d + wout, uint8_t(255));
    }
}

}  // namespace imva

#endif
