/* The page at another resolution: downscaling merges lines with fixed-point
 * weights (unit 1 000 000) and then thins out pixels; upscaling interpolates
 * bilinearly. Line art, grey and colour pages. */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "../sanei/SaneiDebug.h"
#include "HotLoop.h"
#include "ImageOps.h"
#include "UpscaleAvx2.h"

namespace ovrsane {

namespace {

constexpr int64_t kUnit = 1000000;

void LogInfo(const char* when, const Image_Info* i) {
    DBG(3, "%s Width = %u, Height = %u, BytesPerLine = %u, BitsPerPixel = %u, Resolution = %u\n", when, i->Width,
        i->Height, i->BytesPerLine, i->BitsPerPixel, i->Resolution);
}

/* One merged line thinned to W' pixels into `out`. */
void ThinLine(const uint8_t* in, uint8_t* out, uint32_t W, uint32_t Wd, int bpp) {
    if (Wd == 0) return;
    if (bpp == 1) {
        memset(out, 0, (Wd + 7) / 8);
        double ratio = (double)W / Wd;
        for (uint32_t x = 0; x < Wd; ++x) {
            uint32_t sx = (uint32_t)(ratio * x);
            if (sx >= W) sx = W - 1;
            if (in[sx >> 3] & (0x80 >> (sx & 7))) out[x >> 3] |= (uint8_t)(0x80 >> (x & 7));
        }
        return;
    }
    const int ch = bpp == 24 ? 3 : 1;
    const int64_t g = (int64_t)(float)((float)Wd * 1000000.0f / (float)W);
    for (int c = 0; c < ch; ++c) out[c] = in[c];
    int64_t acc = g;
    uint32_t j = 1, written = 1;
    while (written < Wd) {
        if (acc > 999999) {
            uint32_t jj = j < W ? j : W - 1;
            for (int c = 0; c < ch; ++c)
                out[(size_t)written * ch + c] =
                    (uint8_t)(((2 * kUnit - acc) * in[(size_t)jj * ch + c] + (acc - kUnit) * in[(size_t)(jj - 1) * ch + c]) /
                              kUnit);
            acc -= kUnit;
            ++written;
        } else {
            acc += g;
            ++j;
        }
    }
}

void Downscale(const uint8_t* src, uint8_t* dst, const Image_Info* info, uint32_t Wd, uint32_t Hd, uint32_t Ld) {
    const uint32_t W = info->Width, H = info->Height, B = info->BytesPerLine;
    const int bpp = info->BitsPerPixel;
    if (H == 0 || Hd == 0 || B == 0) return; /* no bytes to merge */
    /* The two line buffers, the merged line and the step table; without
     * them no line is produced. */
    const size_t entries = (size_t)H + 10;
    std::unique_ptr<uint8_t[]> cur(new (std::nothrow) uint8_t[B]()), prev(new (std::nothrow) uint8_t[B]()),
        merged(new (std::nothrow) uint8_t[B]);
    std::unique_ptr<int64_t[]> table(new (std::nothrow) int64_t[entries]);
    if (!cur || !prev || !merged || !table) return;
    std::fill(table.get(), table.get() + entries, kUnit);
    int64_t step = H > 1 ? (int64_t)((double)(Hd - 1) * 1000000.0 / (double)(H - 1)) : 0;
    table[0] = kUnit;
    for (uint32_t i = 1; i + 1 < H; ++i) {
        int64_t t = table[i - 1] + step;
        table[i] = t <= kUnit ? t : t - (table[i - 1] / kUnit) * kUnit;
    }
    memcpy(cur.get(), src, B);
    uint32_t consumed = 0, produced = 0;
    size_t cursor = 0;
    auto emit = [&](const uint8_t* line) {
        if (produced < Hd) ThinLine(line, dst + (size_t)produced * Ld, W, Wd, bpp);
        ++produced;
    };
    while (consumed < H) {
        int64_t e = table[cursor];
        if (e >= kUnit) {
            int64_t f = e - kUnit;
            table[cursor] = f;
            if (bpp == 1) {
                emit(cur.get());
            } else {
                for (uint32_t i = 0; i < B; ++i)
                    merged[i] = (uint8_t)((prev[i] * f + cur[i] * (kUnit - f)) / kUnit);
                emit(merged.get());
            }
        } else {
            memcpy(prev.get(), cur.get(), B);
            ++consumed;
            if (consumed < H) memcpy(cur.get(), src + (size_t)consumed * B, B);
            if (cursor + 1 < entries) ++cursor;
        }
    }
    if (produced == 0) emit(prev.get());
}

/* A source row's bytes in output order: the left and right neighbour of each
 * output byte, as doubles. */
struct RowSpread {
    explicit RowSpread(size_t n) : l(n), r(n) {}
    std::vector<double> l, r;
    uint32_t row = UINT32_MAX;
};

OVR_HOT void WidenRow(double* __restrict wide, const uint8_t* __restrict src, size_t n) {
    for (size_t j = 0; j < n; ++j) wide[j] = src[j];
}

OVR_HOT void SpreadRow(double* __restrict l, double* __restrict r, const double* __restrict wide,
                       const uint32_t* __restrict left, const uint32_t* __restrict right, size_t n) {
    for (size_t k = 0; k < n; ++k) {
        l[k] = wide[left[k]];
        r[k] = wide[right[k]];
    }
}

/* One bilinear output row: for each byte the four products and three sums in
 * double precision in the order of the pixel formula, so the bytes are those
 * of the formula; a weight of 0 stands for a neighbour outside the page, and
 * adding its zero product leaves the sum as it was. */
OVR_HOT void BlendRow(uint8_t* __restrict out, const double* __restrict p00, const double* __restrict p01,
                      const double* __restrict p10, const double* __restrict p11, const double* __restrict a,
                      const double* __restrict b, double cy, double dy, size_t n) {
    for (size_t k = 0; k < n; ++k) {
        double sum = a[k] * cy * p00[k];
        sum += b[k] * cy * p01[k];
        sum += a[k] * dy * p10[k];
        sum += b[k] * dy * p11[k];
        /* The sum is never negative, so truncation already gives 0 at or
         * below 0.5; only the top needs its own case. */
        out[k] = (uint8_t)(int)(sum >= 254.5 ? 255.0 : sum);
    }
}

void Upscale(const uint8_t* src, uint8_t* dst, const Image_Info* info, uint32_t Wd, uint32_t Hd, uint32_t Ld) {
    const uint32_t H = info->Height, B = info->BytesPerLine;
    const int bpp = info->BitsPerPixel;
    if (bpp == 1) {
        const uint32_t Wr = info->Width / 8 * 8;
        const uint32_t Wdr = (Wd + 7) / 8 * 8;
        for (uint32_t y = 0; y < Hd; ++y) {
            double ys = Hd > 1 ? (double)y * (H - 1) / (Hd - 1) : 0.0;
            uint32_t yi = (uint32_t)ys;
            double wy = std::min(1.0, std::max(0.0, ys - yi));
            uint8_t* out = dst + (size_t)y * Ld;
            memset(out, 0, Ld);
            for (uint32_t x = 0; x < Wdr; ++x) {
                double xs = Wdr > 1 ? (double)x * ((double)Wr - 1) / (Wdr - 1) : 0.0;
                if (xs < 0) xs = 0;
                uint32_t xi = (uint32_t)xs;
                double wx = std::min(1.0, std::max(0.0, xs - xi));
                auto p = [&](uint32_t px, uint32_t py) {
                    return (src[(size_t)py * B + (px >> 3)] & (0x80 >> (px & 7))) ? 1.0 : 0.0;
                };
                double sum = 0;
                if (xi < Wr && yi < H) sum += (1 - wx) * (1 - wy) * p(xi, yi);
                if (xi + 1 < Wr && yi < H) sum += wx * (1 - wy) * p(xi + 1, yi);
                if (yi + 1 < H && xi < Wr) sum += (1 - wx) * wy * p(xi, yi + 1);
                if (xi + 1 < Wr && yi + 1 < H) sum += wx * wy * p(xi + 1, yi + 1);
                if (sum > 0.5 && (x >> 3) < Ld) out[x >> 3] |= (uint8_t)(0x80 >> (x & 7));
            }
        }
        return;
    }
    const uint32_t W = info->Width;
    const uint32_t ch = bpp == 24 ? 3 : 1;
    const size_t row = (size_t)W * ch, n = (size_t)Wd * ch;
    /* Per output byte: the source byte on the left and the one on the right
     * (the left one again at the last column, where the right weight is 0),
     * and the column weights 1 - wx and wx. The same for every row. */
    std::vector<uint32_t> left(n), right(n);
    std::vector<double> a(n), b(n);
    for (uint32_t x = 0; x < Wd; ++x) {
        double xs = Wd > 1 ? (double)x * (W - 1) / (Wd - 1) : 0.0;
        const uint32_t xi = (uint32_t)xs;
        const double fx = std::min(1.0, std::max(0.0, xs - xi));
        const bool hasRight = xi + 1 < W;
        for (uint32_t c = 0; c < ch; ++c) {
            const size_t k = (size_t)x * ch + c;
            left[k] = xi * ch + c;
            right[k] = hasRight ? left[k] + ch : left[k];
            a[k] = 1 - fx;
            b[k] = hasRight ? fx : 0.0;
        }
    }
    /* Per output row: the source row above and the one below (the same
     * row on the last one, where the lower weight is 0), and their weights. */
    auto rowOf = [&](uint32_t y, uint32_t& r0, uint32_t& r1, double& cy, double& dy) {
        double ys = Hd > 1 ? (double)y * (H - 1) / (Hd - 1) : 0.0;
        uint32_t yi = (uint32_t)ys;
        double wy = std::min(1.0, std::max(0.0, ys - yi));
        const bool below = yi + 1 < H;
        r0 = yi;
        r1 = below ? yi + 1 : yi;
        cy = 1 - wy;
        dy = below ? wy : 0.0;
    };
    uint32_t r0, r1;
    double cy, dy;
#if OVR_UPSCALE_AVX2
    if (UpscaleAvx2::Available()) {
        UpscaleAvx2 rows(src, row, left.data(), right.data(), a.data(), b.data(), n);
        for (uint32_t y = 0; y < Hd; ++y) {
            rowOf(y, r0, r1, cy, dy);
            rows.Row(dst + (size_t)y * Ld, r0, r1, cy, dy);
        }
        return;
    }
#endif
    /* Two source rows spread into output byte order, kept while in use. */
    RowSpread spreads[2] = {RowSpread(n), RowSpread(n)};
    std::vector<double> wide(row);
    auto spreadOf = [&](uint32_t r, uint32_t keep) -> const RowSpread& {
        for (RowSpread& s : spreads)
            if (s.row == r) return s;
        RowSpread& s = spreads[0].row == keep ? spreads[1] : spreads[0];
        WidenRow(wide.data(), src + r * row, row);
        SpreadRow(s.l.data(), s.r.data(), wide.data(), left.data(), right.data(), n);
        s.row = r;
        return s;
    };
    for (uint32_t y = 0; y < Hd; ++y) {
        rowOf(y, r0, r1, cy, dy);
        const RowSpread& s0 = spreadOf(r0, r1);
        const RowSpread& s1 = r1 != r0 ? spreadOf(r1, r0) : s0;
        BlendRow(dst + (size_t)y * Ld, s0.l.data(), s0.r.data(), s1.l.data(), s1.r.data(), a.data(), b.data(), cy,
                 dy, n);
    }
}

}  // namespace

void AlterImageResolution(const uint8_t* src, uint8_t* dst, Image_Info* info, uint16_t dstRes) {
    LogInfo("[Before :]", info);
    const uint32_t R = info->Resolution;
    if (R == 0) return; /* no ratio to scale by */
    const uint32_t Wd = (uint32_t)((uint64_t)dstRes * info->Width / R);
    const uint32_t Hd = (uint32_t)((uint64_t)dstRes * info->Height / R);
    const uint32_t Ld = (Wd * info->BitsPerPixel + 7) / 8;
    if (dstRes < R)
        Downscale(src, dst, info, Wd, Hd, Ld);
    else if (dstRes > R)
        Upscale(src, dst, info, Wd, Hd, Ld);
    if (dstRes != R) {
        info->Width = Wd;
        info->Height = Hd;
        info->BytesPerLine = Ld;
        info->Resolution = dstRes;
    }
    LogInfo("[After :]", info);
}

}  // namespace ovrsane
