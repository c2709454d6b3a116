/*
 * Builds a synthetic page in stages on one gray buffer: bars, then optional noise, then an
 * optional half turn. Bar extents stay in inches until they are painted. The finished page can
 * then be packed into lines of the requested bit depth, which leaves the gray page unchanged.
 */
#include "BarDrawer.h"

#include <cmath>
#include <random>

namespace pcrtest {

GrayPage DrawSheet(const SheetSpec& s) {
    GrayPage page;
    page.width = int(std::lround(s.width * s.dpi));
    page.height = int(std::lround(s.height * s.dpi));
    page.pixels.assign(size_t(page.width) * page.height, uint8_t(s.paper));
    /* Bar extents in inches, first bar first. */
    double from[4], to[4];
    double y = s.top;
    for (int i = 0; i < 4; ++i) {
        // The first bar takes bit 3, so pattern 12 (1100) gives wide, wide, narrow, narrow.
        const bool wide = (s.pattern >> (3 - i)) & 1;
        // Half the gain goes to each edge, so the bar's middle stays put; a negative gain thins
        // it.
        from[i] = y - s.gain / 2;
        to[i] = y + (wide ? 1.0 / 8 : 1.0 / 16) + s.gain / 2;
        y += 3.0 / 16;
    }
    const double x0 = s.left + s.shiftX, x1 = s.width - s.left + s.shiftX;
    // At 300 dpi, 0.9875 to 1.1125 inches is 296.25 to 333.75 in pixels, which fills rows 296 to
    // 333.
    auto paint = [&](double top, double bottom) {
        /* Pixel rows whose centre lies inside the bar. */
        const int r0 = int(std::ceil(top * s.dpi - 0.5)), r1 = int(std::floor(bottom * s.dpi - 0.5));
        const int c0 = int(std::ceil(x0 * s.dpi)), c1 = int(std::floor(x1 * s.dpi));
        for (int r = r0 < 0 ? 0 : r0; r <= r1 && r < page.height; ++r)
            for (int c = c0 < 0 ? 0 : c0; c <= c1 && c < page.width; ++c)
                page.pixels[size_t(r) * page.width + c] = uint8_t(s.ink);
    };
    /* A shifted page moves both codes alike. */
    for (int i = 0; i < 4; ++i) {
        paint(from[i] + s.shiftY, to[i] + s.shiftY);
        // Mirroring swaps the edges: the lower one becomes the upper.
        if (s.bottomCode) paint(s.height - to[i] + s.shiftY, s.height - from[i] + s.shiftY);
    }
    if (s.noise > 0) {
        std::mt19937 rng(s.seed);
        std::uniform_int_distribution<int> d(-s.noise, s.noise);
        for (auto& p : page.pixels) {
            const int v = p + d(rng);
            p = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    }
    if (s.turned)
        for (size_t i = 0, j = page.pixels.size() - 1; i < j; ++i, --j) std::swap(page.pixels[i], page.pixels[j]);
    return page;
}

FormattedPage Format(const GrayPage& page, int bits, int pad) {
    FormattedPage out;
    out.bits = bits;
    out.bytesPerLine = (page.width * bits + 7) / 8 + pad;
    // The zero fill supplies the dark 1-bit pixels, the fourth byte of 32-bit ones and the
    // padding, none of which the loop writes.
    out.bytes.assign(size_t(out.bytesPerLine) * page.height, 0);
    for (int r = 0; r < page.height; ++r) {
        uint8_t* line = out.bytes.data() + size_t(r) * out.bytesPerLine;
        for (int c = 0; c < page.width; ++c) {
            const uint8_t v = page.pixels[size_t(r) * page.width + c];
            switch (bits) {
                case 1:
                    if (v >= 128) line[c / 8] |= uint8_t(0x80 >> (c % 8));
                    break;
                case 8: line[c] = v; break;
                default:
                    for (int k = 0; k < 3; ++k) line[c * (bits / 8) + k] = v;
            }
        }
    }
    return out;
}

}  // namespace pcrtest
