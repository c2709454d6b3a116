/* Repaints the dark band along one side of a page, line by line: with a
 * given colour exactly, or with the background sampled just inside the band
 * (the larger of two clusters of light samples, else the band's own dark
 * samples, else the previous lines' fill) plus a little noise. */
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "CDCCommon.h"
#include "CDCDocProcess.h"

namespace imva {
namespace {

constexpr const char* kSrc = "CDCDocProcess.c";

struct Ycc {
    int y, cb, cr;
};

/* JFIF luma and chroma in 11-bit fixed point. */
Ycc ToYcc(int r, int g, int b) {
    // The weights add up to 2047 and 1024 rounds, so white gives (2047 * 255 + 1024) >> 11 = 255.
    // The 1 << 18 puts neutral chroma at 128.
    const int y = (612 * r + 1202 * g + 233 * b + 1024) >> 11;
    return {y, (1155 * (b - y) + (1 << 18) + 1024) >> 11, (1460 * (r - y) + (1 << 18) + 1024) >> 11};
}

int Clamp8(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

}  // namespace

// Dark means luma below bg with both chroma values close to 128. The chroma limit is tighter below
// luma 64. Grey 30 has luma 30 and chroma 128, so it passes for a bg of 100.
bool cdcIsDarkNeutral(int r, int g, int b, int bg, int strong) {
    const Ycc c = ToYcc(r, g, b);
    const int limit = c.y < 64 ? (strong ? 48 : 40) : (strong ? 64 : 56);
    return c.y < bg && std::abs(c.cb - 128) < limit && std::abs(c.cr - 128) < limit;
}

// The first pass estimates lines independently and in parallel; the second runs in line order
// because a line may borrow from earlier ones. In fill, state 0 means leave the line alone, 1 that
// value is ready, and 2 that it waits for earlier lines.
int cdcFillDarkBand(const int* depth, const int* out, int lines, uint8_t* edge, long lineStep, long inStep,
                    int extent, int channels, const int* offsets, int bg, int given, const int* colour, int d,
                    int s4, int r4, int h2f, int sharePercent, int tolerance, int noise, int strong,
                    CdcLineFill* fill) {
    if (!depth || !out || !edge || !offsets || (given && !colour) || !fill) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong arg.\n");
        return kCdcWrongParams;
    }
    if (lines < 1) return kCdcOk;
    const bool gray = channels == 1;
    const int t9 = strong ? 80 : 72;
    std::memset(fill, 0, size_t(lines) * sizeof(CdcLineFill));
    auto pixel = [&](int line, int j) { return edge + long(line) * lineStep + long(j) * inStep; };
    // A gray image returns its single byte for all three channels, so the sums below need no
    // separate gray path.
    auto channel = [&](const uint8_t* p, int k) { return int(p[gray ? 0 : offsets[k]]); };
    // The band includes one pixel past the measured depth, clipped to extent.
    auto band = [&](int i) { return std::min(depth[i] + 1, extent); };

    /* The background estimate of each line from its own samples. */
#pragma omp parallel for schedule(static)
    for (int i = 0; i < lines; ++i) {
        CdcLineFill& f = fill[i];
        if (depth[i] < 1) continue;
        if (given) {
            f.state = 1;
            for (int k = 0; k < 3; ++k) f.value[k] = colour[gray ? 0 : k];
            continue;
        }
        // Sampling starts d pixels beyond the band: depth 9 and d = 3 give N = 10 and s = 13. Near
        // the far side it is held at the last pixel.
        const int N = band(i), s = std::min(N + d, extent - 1);
        int total = 0, darkCount = 0, darkSum[3] = {0, 0, 0};
        int count[2] = {0, 0}, sum[2][3] = {}, ref[2][3] = {};
        // A dark sample joins no cluster but still counts in total, which raises the share a
        // cluster must reach. The dark average takes samples from the line itself, not from its
        // neighbours.
        auto sample = [&](const uint8_t* p, bool own) {
            ++total;
            const int v[3] = {channel(p, 0), channel(p, 1), channel(p, 2)};
            const bool dark = gray ? v[0] < bg : cdcIsDarkNeutral(v[0], v[1], v[2], bg, strong);
            if (dark) {
                if (own) {
                    ++darkCount;
                    for (int k = 0; k < 3; ++k) darkSum[k] += v[k];
                }
                return;
            }
            auto near = [&](int c) {
                for (int k = 0; k < (gray ? 1 : 3); ++k)
                    if (std::abs(v[k] - ref[c][k]) > tolerance) return false;
                return true;
            };
            int c = -1;
            // A cluster keeps its first sample as the reference, so its centre does not drift as
            // samples are added.
            if (count[0] == 0) {
                c = 0;
                std::copy(v, v + 3, ref[0]);
            } else if (near(0)) {
                c = 0;
            } else if (count[1] > 0 && near(1)) {
                c = 1;
            } else if (count[1] == 0) {
                // In colour, a second cluster opens only for a nearly neutral sample; a strongly
                // coloured one is counted in total and dropped.
                const Ycc y = ToYcc(v[0], v[1], v[2]);
                if (gray || std::abs(y.cb - 128) + std::abs(y.cr - 128) < t9) {
                    c = 1;
                    std::copy(v, v + 3, ref[1]);
                }
            }
            if (c < 0) return;
            ++count[c];
            for (int k = 0; k < 3; ++k) sum[c][k] += v[k];
        };
        for (int j = s; j <= s + s4 && j < extent; ++j) sample(pixel(i, j), true);
        for (int l = std::max(0, i - r4 + 1); l <= std::min(lines - 1, i + r4 - 1); ++l) {
            if (l == i) continue;
            // If the neighbour's band is deeper than this one, sampling begins that much further
            // in, so its band pixels stay out of the estimate.
            const int o = std::max(0, depth[l] - N);
            if (o > s4) continue;
            for (int j = s + o; j <= s + s4 && j < extent; ++j) sample(pixel(l, j), false);
        }
        // At 20 percent, 45 samples require 9. The minimum of 1 also keeps an empty cluster from
        // reaching the division.
        const int least = std::max(1, sharePercent * total / 100);
        const int big = count[1] > count[0] ? 1 : 0;
        if (count[big] >= least) {
            f.state = 1;
            for (int k = 0; k < 3; ++k) f.value[k] = (sum[big][k] + count[big] / 2) / count[big];
        } else if ((i == 0 || out[i] > 0) && darkCount > 0) {
            f.state = 1;
            for (int k = 0; k < 3; ++k) f.value[k] = (darkSum[k] + darkCount / 2) / darkCount;
        } else if (i > 0 && depth[i - 1] >= 1) {
            f.state = 2;
        }
    }

    /* In line order: the previous lines' fills, then the band with noise (one
     * rand() per pixel, so the noise does not depend on the thread count). */
    for (int i = 0; i < lines; ++i) {
        CdcLineFill& f = fill[i];
        if (f.state == 2) {
            f.state = 0;
            if (gray) {
                // Gray takes the brightest fill of the last h2f lines, provided it reaches bg. A
                // line settled here has state 1, so later lines can borrow from it in turn.
                int best = 0;
                for (int l = std::max(0, i - h2f); l < i; ++l)
                    if (fill[l].state == 1) best = std::max(best, fill[l].value[0]);
                if (best >= bg) f.state = 1, f.value[0] = f.value[1] = f.value[2] = best;
            } else {
                // Colour looks at the previous line alone. Without a fill there the value is
                // black, which the dark test refuses for a positive bg, so the line stays
                // unpainted.
                const int* p = fill[i - 1].state == 1 ? fill[i - 1].value : nullptr;
                const int v[3] = {p ? p[0] : 0, p ? p[1] : 0, p ? p[2] : 0};
                if (!cdcIsDarkNeutral(v[0], v[1], v[2], bg, strong)) f.state = 1, std::copy(v, v + 3, f.value);
            }
        }
        if (f.state != 1) continue;
        int N = band(i);
        if (!given) {
            // A fill darker than bg is limited to the first out[i] pixels instead of covering the
            // whole band.
            const int luma = gray ? f.value[0] : ToYcc(f.value[0], f.value[1], f.value[2]).y;
            if (luma < bg) N = std::min(out[i], extent);
        }
        for (int j = 0; j < N; ++j) {
            uint8_t* p = pixel(i, j);
            // A noise of 2 gives -2 to 2. One value is shared by the pixel's channels, so it
            // changes brightness rather than hue; a given colour is painted without noise.
            const int r = given ? 0 : std::rand() % (2 * noise + 1) - noise;
            if (gray) {
                p[0] = uint8_t(Clamp8(f.value[0] + r));
            } else {
                for (int k = 0; k < 3; ++k) p[offsets[k]] = uint8_t(Clamp8(f.value[k] + r));
            }
        }
    }
    return kCdcOk;
}

}  // namespace imva
