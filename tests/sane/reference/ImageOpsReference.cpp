/* Copies of the backend's operations as they were before they were tuned
 * (the record logging of the resolution change left out). */
#include "ImageOpsReference.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace ovrsane_reference {

// Packs in place, eight pixels to a byte with the leftmost in the high bit; a set bit is a pixel
// at or above the threshold. Input rows are taken as Width bytes apart, whatever BytesPerLine
// says. Going forward is essential: an output byte never lies beyond the pixels already read.
long GrayToBW(uint8_t* pData, Image_Info* pInfo, uint8_t nThreshold) {
    const uint32_t W = pInfo->Width, L = (W + 7) / 8;
    for (uint32_t r = 0; r < pInfo->Height; ++r) {
        const uint8_t* in = pData + (size_t)r * W;
        uint8_t* out = pData + (size_t)r * L;
        for (uint32_t b = 0; b < L; ++b) {
            uint8_t v = 0;
            for (uint32_t k = 0; k < 8; ++k) {
                uint32_t x = b * 8 + k;
                // The width test leaves the padding bits 0: with 10 pixels, the second byte uses
                // only its top two bits.
                if (x < W && in[x] >= nThreshold) v |= (uint8_t)(0x80 >> k);
            }
            out[b] = v;
        }
    }
    pInfo->BytesPerLine = L;
    pInfo->BitsPerPixel = 1;
    return 0;
}

// Works in place from the front: pixel i is written at byte i, never past its own source at 3 * i,
// so no unread pixel is lost. Rows must be packed without padding. The division truncates: (100,
// 50, 205) gives 805 / 10, stored as 80.
long ColorToGray(uint8_t* pData, Image_Info* pInfo) {
    size_t n = (size_t)pInfo->Width * pInfo->Height;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = pData + 3 * i;
        pData[i] = (uint8_t)((3 * p[0] + 6 * p[1] + p[2]) / 10);
    }
    pInfo->BytesPerLine = pInfo->Width;
    pInfo->BitsPerPixel = 8;
    return 0;
}

namespace {

// The value 1 in the fixed-point weights of the downscale.
constexpr int64_t kUnit = 1000000;

/* One merged line thinned to W' pixels into `out`. */
void ThinLine(const uint8_t* in, uint8_t* out, uint32_t W, uint32_t Wd, int bpp) {
    if (Wd == 0) return;
    if (bpp == 1) {
        memset(out, 0, (Wd + 7) / 8);
        double ratio = (double)W / Wd;
        for (uint32_t x = 0; x < Wd; ++x) {
            uint32_t sx = (uint32_t)(ratio * x);
            // Keeps a product rounded up to W from reading past the line.
            if (sx >= W) sx = W - 1;
            if (in[sx >> 3] & (0x80 >> (sx & 7))) out[x >> 3] |= (uint8_t)(0x80 >> (x & 7));
        }
        return;
    }
    const int ch = bpp == 24 ? 3 : 1;
    // Output pixels gained per input pixel, in millionths. The float arithmetic and the truncation
    // decide the weights, so a more precise type could change output bytes.
    const int64_t g = (int64_t)(float)((float)Wd * 1000000.0f / (float)W);
    for (int c = 0; c < ch; ++c) out[c] = in[c];
    int64_t acc = g;
    uint32_t j = 1, written = 1;
    while (written < Wd) {
        if (acc > 999999) {
            // The truncated step can bring the sum to a whole unit one pixel late, so j may pass
            // the end; the last pixel is then used again.
            uint32_t jj = j < W ? j : W - 1;
            // The excess over one unit is the share of the pixel before. For 3 pixels to 2 the
            // step is 666666; at j = 2 the sum is 1333332, so the output takes 666668 parts of
            // pixel 2 and 333332 of pixel 1.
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

// Walks the source rows with a table of vertical positions: an entry of at least kUnit emits a
// line, a smaller one moves on to the next row. For 4 rows to 2 the entries are 1000000, 333333,
// 666666 and 1000000, so rows 0 and 3 come out.
void Downscale(const uint8_t* src, uint8_t* dst, const Image_Info* info, uint32_t Wd, uint32_t Hd, uint32_t Ld) {
    const uint32_t W = info->Width, H = info->Height, B = info->BytesPerLine;
    const int bpp = info->BitsPerPixel;
    if (H == 0 || Hd == 0) return;
    std::vector<uint8_t> cur(B), prev(B), merged(B);
    std::vector<int64_t> table((size_t)H + 10, kUnit);
    int64_t step = H > 1 ? (int64_t)((double)(Hd - 1) * 1000000.0 / (double)(H - 1)) : 0;
    table[0] = kUnit;
    // The loop stops before the last row, whose entry stays kUnit, so that row is emitted
    // unblended.
    for (uint32_t i = 1; i + 1 < H; ++i) {
        int64_t t = table[i - 1] + step;
        table[i] = t <= kUnit ? t : t - (table[i - 1] / kUnit) * kUnit;
    }
    memcpy(cur.data(), src, B);
    uint32_t consumed = 0, produced = 0;
    size_t cursor = 0;
    auto emit = [&](const uint8_t* line) {
        // Surplus lines are counted but not stored. With Hd 1 the step is 0 and every row emits,
        // yet only the first reaches dst.
        if (produced < Hd) ThinLine(line, dst + (size_t)produced * Ld, W, Wd, bpp);
        ++produced;
    };
    while (consumed < H) {
        int64_t e = table[cursor];
        if (e >= kUnit) {
            int64_t f = e - kUnit;
            // The remainder is below kUnit, so the next pass advances instead of emitting this row
            // again.
            table[cursor] = f;
            if (bpp == 1) {
                emit(cur.data());
            } else {
                // The first line has f = 0, so the still zeroed prev adds nothing to it.
                for (uint32_t i = 0; i < B; ++i)
                    merged[i] = (uint8_t)((prev[i] * f + cur[i] * (kUnit - f)) / kUnit);
                emit(merged.data());
            }
        } else {
            prev = cur;
            ++consumed;
            if (consumed < H) memcpy(cur.data(), src + (size_t)consumed * B, B);
            if (cursor + 1 < table.size()) ++cursor;
        }
    }
    if (produced == 0) emit(prev.data());
}

void Upscale(const uint8_t* src, uint8_t* dst, const Image_Info* info, uint32_t Wd, uint32_t Hd, uint32_t Ld) {
    const uint32_t H = info->Height, B = info->BytesPerLine;
    const int bpp = info->BitsPerPixel;
    if (bpp == 1) {
        // Only whole source bytes are sampled, and the output is computed to whole bytes: 20
        // pixels doubled to 40 are spread over source pixels 0 to 15.
        const uint32_t Wr = info->Width / 8 * 8;
        const uint32_t Wdr = (Wd + 7) / 8 * 8;
        for (uint32_t y = 0; y < Hd; ++y) {
            double ys = Hd > 1 ? (double)y * (H - 1) / (Hd - 1) : 0.0;
            uint32_t yi = (uint32_t)ys;
            double wy = std::min(1.0, std::max(0.0, ys - yi));
            uint8_t* out = dst + (size_t)y * Ld;
            memset(out, 0, Ld);
            for (uint32_t x = 0; x < Wdr; ++x) {
                // Subtracting in double makes a Wr of 0 give a negative position rather than a
                // huge unsigned one.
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
                // An exact tie stays 0, as halfway between a set and a clear pixel.
                if (sum > 0.5 && (x >> 3) < Ld) out[x >> 3] |= (uint8_t)(0x80 >> (x & 7));
            }
        }
        return;
    }
    const uint32_t W = info->Width;
    const int ch = bpp == 24 ? 3 : 1;
    // The 8 and 24 bit source is read as packed rows, not by BytesPerLine.
    const size_t row = (size_t)W * bpp / 8;
    /* The column positions and weights are the same for every row. */
    std::vector<uint32_t> xi(Wd);
    std::vector<double> wx(Wd);
    for (uint32_t x = 0; x < Wd; ++x) {
        // First and last pixels map onto each other: for 2 pixels to 4 the positions are 0, 1/3,
        // 2/3 and 1.
        double xs = Wd > 1 ? (double)x * (W - 1) / (Wd - 1) : 0.0;
        xi[x] = (uint32_t)xs;
        wx[x] = std::min(1.0, std::max(0.0, xs - xi[x]));
    }
    for (uint32_t y = 0; y < Hd; ++y) {
        double ys = Hd > 1 ? (double)y * (H - 1) / (Hd - 1) : 0.0;
        uint32_t yi = (uint32_t)ys;
        double wy = std::min(1.0, std::max(0.0, ys - yi));
        // On the last row wy is 0, so leaving out the row below loses no weight.
        const bool below = yi + 1 < H;
        const uint8_t* r0 = src + yi * row;
        const uint8_t* r1 = below ? r0 + row : r0;
        uint8_t* out = dst + (size_t)y * Ld;
        for (uint32_t x = 0; x < Wd; ++x) {
            const uint32_t x0 = xi[x];
            const bool right = x0 + 1 < W;
            const double fx = wx[x];
            for (int c = 0; c < ch; ++c) {
                const size_t i = (size_t)x0 * ch + c;
                // Keep the order of these products and sums: the cast below truncates, so a sum
                // one bit under 100 is stored as 99.
                double sum = (1 - fx) * (1 - wy) * r0[i];
                if (right) sum += fx * (1 - wy) * r0[i + ch];
                if (below) sum += (1 - fx) * wy * r1[i];
                if (right && below) sum += fx * wy * r1[i + ch];
                out[(size_t)x * ch + c] = sum >= 254.5 ? 255 : sum <= 0.5 ? 0 : (uint8_t)sum;
            }
        }
    }
}

}  // namespace

// The caller provides dst with room for Hd rows of Ld bytes. Sizes round down: 101 pixels from 200
// to 300 dpi become 151. An equal resolution copies nothing, and a zero resolution, width or
// height returns with dst and info untouched.
void AlterImageResolution(const uint8_t* src, uint8_t* dst, Image_Info* info, uint16_t dstRes) {
    const uint32_t R = info->Resolution;
    if (R == 0 || info->Width == 0 || info->Height == 0) return;
    const uint32_t Wd = (uint32_t)((uint64_t)dstRes * info->Width / R);
    const uint32_t Hd = (uint32_t)((uint64_t)dstRes * info->Height / R);
    const uint32_t Ld = (Wd * info->BitsPerPixel + 7) / 8;
    if (dstRes < R)
        Downscale(src, dst, info, Wd, Hd, Ld);
    else if (dstRes > R)
        Upscale(src, dst, info, Wd, Hd, Ld);
    // Updated last, because both scalers read the source's size from info.
    if (dstRes != R) {
        info->Width = Wd;
        info->Height = Hd;
        info->BytesPerLine = Ld;
        info->Resolution = dstRes;
    }
}

}  // namespace ovrsane_reference
