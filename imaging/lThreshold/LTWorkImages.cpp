/* The region analysis' working images: the page in gray with a replicated
 * border, its bordered block-mean thumbnail, and the histogram of the paper
 * with the levels taken from it. A colour page may be read through one of
 * its colour bytes when that byte alone separates ink from paper. */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "LTInternal.h"
#include "lThreshold.h"

namespace imva {
namespace lt {

namespace {

/* 0 luminance, 1..3 one colour byte. */
uint8_t GrayOf(const uint8_t* p, uint8_t channel) {
    if (channel == 0) return uint8_t((3 * p[0] + 6 * p[1] + p[2]) / 10);
    return p[channel - 1];
}

/* The channel whose first two peaks stand apart from the other two
 * channels', which agree with each other; 0 for luminance. */
uint8_t ChooseChannel(const uint8_t* input, const NIDATA* ni, const Rect64& rect, int64_t pixels, int64_t lines) {
    /* The pixel size follows the depth, so a record whose scan mode and
     * depth disagree is never read past its rows. */
    const PixelLayout px = LayoutOf(ni);
    const uint64_t bpl = ni->InImage.BytesPerLine;
    std::vector<uint32_t> H(3 * 258, 0);
    const int64_t bottom = std::min(rect.bottom, lines), right = std::min(rect.right, pixels);
    for (int64_t y = std::max<int64_t>(rect.top, 0); y < bottom; y += 4) {
        const uint8_t* row = input + uint64_t(y) * bpl + px.offset;
        for (int64_t x = std::max<int64_t>(rect.left, 0); x < right; x += 2) {
            const uint8_t* p = row + uint64_t(x) * px.bytes;
            for (int c = 0; c < 3; ++c) ++H[c * 258 + p[c]];
        }
    }
    const int32_t f = int32_t((rect.right - rect.left) / 2);
    int32_t peaks[3][10], L[3];
    for (int c = 0; c < 3; ++c) {
        int32_t V[10];
        const int32_t count = ScanHistogramPeaks(&H[c * 258], f, 9, false, peaks[c], V);
        if (count >= 3) return 0;
        L[c] = peaks[c][0];
        if (count == 2 && V[1] - peaks[c][1] > 15) L[c] = peaks[c][1];
    }
    auto close = [&](int a, int b) {
        return std::abs(peaks[a][0] - peaks[b][0]) <= 15 && std::abs(peaks[a][1] - peaks[b][1]) <= 15;
    };
    for (int c = 0; c < 3; ++c) {
        const int a = (c + 1) % 3, b = (c + 2) % 3;
        if ((L[c] > L[a] + 20 || L[c] > L[b] + 20) && close(std::min(a, b), std::max(a, b)))
            return uint8_t(c + 1);
    }
    return 0;
}

/* One input row in gray into a working-image row with its border. */
void ConvertRow(const uint8_t* src, uint8_t* dst, const PixelLayout& px, uint8_t channel, int64_t pixels,
                int64_t b) {
    uint8_t* g = dst + b;
    if (px.bytes == 1) {
        memcpy(g, src, size_t(pixels));
    } else {
        src += px.offset;
        for (int64_t x = 0; x < pixels; ++x) g[x] = GrayOf(src + x * px.bytes, channel);
    }
    memset(dst, g[0], size_t(b));
    memset(g + pixels, g[pixels - 1], size_t(b));
}

/* Rows k at a time into the working image, and the k x k means of each
 * whole block row into the thumbnail; leftover rows and columns reach the
 * working image only. */
void BuildImages(uint8_t* work, const uint8_t* input, uint8_t* thumb, const NIDATA* ni, uint8_t channel,
                 int64_t pixels, int64_t lines, int64_t b, int64_t k) {
    const PixelLayout px = LayoutOf(ni);
    const uint64_t bpl = ni->InImage.BytesPerLine;
    const int64_t Wp = pixels + 2 * b, tw = pixels / k, TW = tw + 2 * b;
    std::vector<uint32_t> sums(size_t(tw), 0);
    for (int64_t y = 0; y < lines; ++y) {
        uint8_t* row = work + (b + y) * Wp;
        ConvertRow(input + uint64_t(y) * bpl, row, px, channel, pixels, b);
        const int64_t Y = y / k;
        if (Y >= lines / k || tw == 0) continue;
        for (int64_t X = 0; X < tw; ++X)
            for (int64_t i = 0; i < k; ++i) sums[X] += row[b + X * k + i];
        if (y % k != k - 1) continue;
        uint8_t* t = thumb + (b + Y) * TW;
        for (int64_t X = 0; X < tw; ++X) t[b + X] = uint8_t(sums[X] / uint32_t(k * k));
        memset(t, t[b], size_t(b));
        memset(t + b + tw, t[b + tw - 1], size_t(b));
        std::fill(sums.begin(), sums.end(), 0);
    }
}

}  // namespace

uint32_t PrepareWorkImages(uint8_t* work, const uint8_t* input, uint8_t* thumb, NIDATA* ni, HistogramLevels* lv,
                           int32_t n, uint8_t* mean, int32_t b, const Rect64& rect, int32_t k, uint32_t* count,
                           uint8_t* level) {
    const int64_t Wp = ni->InImage.Pixel, pixels = Wp - 2 * b, lines = int64_t(ni->InImage.Line) - 2 * b;
    uint8_t channel = 0;
    if (ni->InImage.BitsPerPixel == 24 || ni->InImage.BitsPerPixel == 32) {
        channel = std::min<uint8_t>(ni->OutImage.BW.ColorFilter, 3);
        if (channel == 0) {
            channel = ChooseChannel(input, ni, rect, pixels, lines);
            if (channel) LtValues().dyThreshold += 5;
        }
    }
    BuildImages(work, input, thumb, ni, channel, pixels, lines, b, k);

    /* The paper's histogram, leaving out the background runs at both ends
     * of every row. */
    const LtModuleValues& mv = LtValues();
    int32_t lo, hi;
    if (mv.bkmax == 0) {
        const int32_t g = ni->InImage.BackgroundColor;
        lo = g < 10 ? 0 : g - 10;
        hi = std::min(g + 10, 255);
    } else {
        lo = mv.bkmin - 10 > 9 ? mv.bkmin - 10 : 0;
        hi = mv.bkmax + 10 < 246 ? mv.bkmax + 10 : 255;
    }
    auto background = [&](uint8_t v) { return v >= lo && v <= hi; };
    uint32_t H[258] = {};
    double sum = 0;
    uint32_t pixelsCounted = 0;
    const int64_t xl = std::max<int64_t>(rect.left, 0) + b, xr = std::min<int64_t>(rect.right, pixels) + b;
    /* The last row is the page's: the border rows below are not filled yet. */
    const int64_t yt = std::max<int64_t>(rect.top, 0) + b, yb = std::min<int64_t>(rect.bottom, lines - 1) + b;
    for (int64_t y = yt; y <= yb && xr > xl; ++y) {
        const uint8_t* row = work + y * Wp;
        int64_t end = xr;
        while (end > xl && background(row[end - 1])) --end;
        int64_t start = xl;
        while (start <= end && background(row[start])) ++start;
        for (int64_t x = start; x <= end; ++x) {
            ++H[row[x]];
            sum += row[x];
            ++pixelsCounted;
        }
    }
    *mean = pixelsCounted ? uint8_t(sum / pixelsCounted) : 0;
    *count = pixelsCounted;
    FindHistogramLevels(H, pixelsCounted, lv->P, lv->V, n, mean, ni->InImage.BackgroundColor, level);
    return 0x80000000u;
}

}  // namespace lt
}  // namespace imva
