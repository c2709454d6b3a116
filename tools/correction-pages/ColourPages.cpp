#include "ColourPages.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace corrpages {
namespace {

/* Ink coverage of the page at a point: the 4.5-pixel strokes of text-like
 * words and 3.5-pixel rules. */
double Ink(double x, double y, uint32_t seed) {
    const double line = std::fmod(y, 24.0);
    double ink = 0;
    if (line > 6 && line < 16) {
        const int word = int(x / 18), row = int(y / 24);
        const bool gap = ((word * 5 + row * 3 + int(seed)) % 4) == 0;
        const double inWord = std::fmod(x, 18.0);
        if (!gap && inWord > 2 && inWord < 16 && std::fmod(x, 7.0) < 4.5) ink = 1;
    }
    if (std::fmod(x + 7, 80.0) < 3.5) ink = std::max(ink, 0.8); /* a rule */
    return ink;
}

}  // namespace

std::vector<uint8_t> RenderColourPage(const ColourPageSpec& s) {
    const int stride = s.bytesPerLine ? s.bytesPerLine : 3 * s.width;
    std::vector<uint8_t> p(size_t(stride) * s.height, 0x5A);
    std::mt19937 rng(s.seed);
    std::uniform_int_distribution<int> noise(-2, 2);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            uint8_t* px = &p[size_t(y) * stride + size_t(x) * 3];
            if (s.neutralOnly) {
                const uint8_t v = uint8_t(std::clamp(int(235 - 200 * Ink(x, y, s.seed)) + noise(rng), 0, 255));
                px[0] = px[1] = px[2] = v;
                continue;
            }
            for (int c = 0; c < 3; ++c) {
                /* Supersampled coverage at the channel's own offset. */
                double cover = 0;
                for (int sy = 0; sy < 3; ++sy)
                    for (int sx = 0; sx < 3; ++sx)
                        cover += Ink(x + (sx + 0.5) / 3 - s.shift[c][0], y + (sy + 0.5) / 3 - s.shift[c][1], s.seed);
                px[c] = uint8_t(std::clamp(int(235 - 210 * cover / 9), 0, 255));
            }
        }
    return p;
}

int64_t CountColoured(const uint8_t* page, int width, int height, int bytesPerLine, int limit) {
    int64_t n = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* px = page + size_t(y) * bytesPerLine + size_t(x) * 3;
            const int hi = std::max({px[0], px[1], px[2]}), lo = std::min({px[0], px[1], px[2]});
            n += hi - lo > limit;
        }
    return n;
}

}  // namespace corrpages
