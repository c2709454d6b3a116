/*
 * Draws synthetic pages pixel by pixel and turns them into packed buffers for tests. Drawing goes
 * through Put, which clips to the canvas and writes the colour and infrared planes together. The
 * random strokes, specks and paper noise share one generator, so the same seed gives the same page
 * only if the calls come in the same order with the same arguments. Later calls paint over earlier
 * ones, so paper goes down before text and holes. Pack then converts the finished pixels, while
 * the bilevel builders set bits directly, starting from Blank.
 */
#include "PageGenerator.h"

#include <algorithm>
#include <cmath>

namespace pagegen {
namespace {

uint8_t Clamp(double v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : std::lround(v)); }

// The weights add up to 65536, so a pixel with three equal channels keeps its exact level: 200
// gives 200 x 65536 >> 16 = 200.
uint8_t GrayOf(const uint8_t* p) { return uint8_t((19595u * p[0] + 38470u * p[1] + 7471u * p[2]) >> 16); }

}  // namespace

uint8_t ScanModeOf(Layout layout) {
    switch (layout) {
        case Layout::Bits1: return 1;
        case Layout::Gray8: return 2;
        case Layout::Rgb24: return 4;
        case Layout::Rgbx32: return 8;
        default: return 16;
    }
}

int BitsOf(Layout layout) {
    switch (layout) {
        case Layout::Bits1: return 1;
        case Layout::Gray8: return 8;
        case Layout::Rgb24: return 24;
        default: return 32;
    }
}

// Both planes start at the backing level, so areas never drawn on read the same in gray and
// infrared.
Canvas::Canvas(int width, int height, uint8_t backing, uint32_t seed)
    : w_(width), h_(height), backing_(backing), rgb_(size_t(width) * height * 3, backing),
      ir_(size_t(width) * height, backing), rng_(seed) {}

// Pixels off the canvas are dropped, so callers may pass shapes that overhang an edge. An irKind
// of 0 copies the gray level to the infrared plane and 1 writes a bright 235; with any other value
// the infrared pixel keeps what it had.
void Canvas::Put(int x, int y, uint8_t r, uint8_t g, uint8_t b, int irKind) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    uint8_t* p = &rgb_[(size_t(y) * w_ + x) * 3];
    p[0] = r;
    p[1] = g;
    p[2] = b;
    if (irKind == 0) ir_[size_t(y) * w_ + x] = GrayOf(p);
    if (irKind == 1) ir_[size_t(y) * w_ + x] = 235;
}

void Canvas::TintedPaper(Rect r, uint8_t red, uint8_t green, uint8_t blue, double sigma) {
    std::normal_distribution<double> noise(0.0, sigma);
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) {
            // One noise value is shared by the three channels, so it changes brightness and not
            // the tint, except where a channel clamps. The draw comes before Put clips, so paper
            // beyond the canvas still advances the generator, while a sigma of 0 leaves it
            // untouched.
            const double n = sigma > 0 ? noise(rng_) : 0.0;
            Put(x, y, Clamp(red + n), Clamp(green + n), Clamp(blue + n), 0);
        }
}

void Canvas::Paper(Rect r, uint8_t level, double sigma) { TintedPaper(r, level, level, level, sigma); }

void Canvas::FillRect(Rect r, uint8_t red, uint8_t green, uint8_t blue) {
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) Put(x, y, red, green, blue, 0);
}

void Canvas::Glyph(int x, int y, int w, int h, int stroke, uint8_t ink, int irKind) {
    /* Two to four of: left, middle, right bar; top, middle, bottom bar; a diagonal. */
    const int count = 2 + int(rng_() % 3);
    // Kinds are drawn with repeats. A repeated kind paints the same pixels again, so a glyph can
    // show fewer bars than count.
    for (int k = 0; k < count; ++k) {
        const int kind = int(rng_() % 7);
        for (int i = 0; i < stroke; ++i) {
            if (kind < 3) {
                const int cx = x + (kind == 0 ? 0 : kind == 1 ? (w - stroke) / 2 : w - stroke) + i;
                for (int yy = y; yy < y + h; ++yy) Put(cx, yy, ink, ink, ink, irKind);
            } else if (kind < 6) {
                const int cy = y + (kind == 3 ? 0 : kind == 4 ? (h - stroke) / 2 : h - stroke) + i;
                for (int xx = x; xx < x + w; ++xx) Put(xx, cy, ink, ink, ink, irKind);
            } else {
                // The offset grows from 0 in the top row to w - stroke in the bottom row, which
                // keeps the diagonal inside the glyph box. The max avoids dividing by zero for a
                // glyph one row high.
                for (int yy = 0; yy < h; ++yy) Put(x + i + yy * (w - stroke) / std::max(1, h - 1), y + yy, ink, ink, ink, irKind);
            }
        }
    }
}

void Canvas::TextLines(Rect area, int lines, int capHeight, int stroke, uint8_t ink, int irKind) {
    // A cap height of 20 gives glyphs 12 wide, a gap of 3 and a pitch of 32. The minimums keep
    // tiny text advancing by whole pixels.
    const int glyphW = std::max(2, capHeight * 6 / 10), gap = std::max(1, capHeight * 15 / 100);
    const int pitch = std::max(capHeight + 1, capHeight * 16 / 10);
    for (int line = 0; line < lines; ++line) {
        const int y = area.y + line * pitch;
        if (y + capHeight > area.y + area.h) break;
        int x = area.x;
        while (x + glyphW <= area.x + area.w) {
            const int letters = 3 + int(rng_() % 6);
            for (int k = 0; k < letters && x + glyphW <= area.x + area.w; ++k) {
                Glyph(x, y, glyphW, capHeight, stroke, ink, irKind);
                x += glyphW + gap;
            }
            // This adds to the gap already left after the last letter: at cap height 20 a word
            // space is 3 + 10 = 13 pixels.
            x += capHeight / 2;
        }
    }
}

void Canvas::Paragraph(Rect area, int capHeight, int stroke, uint8_t ink, int irKind) {
    const int pitch = std::max(capHeight + 1, capHeight * 16 / 10);
    // The last line needs only its cap height, not a full pitch. For height 100 and cap height 20
    // this is (100 + 32 - 20) / 32 = 3 lines, the last one ending at 64 + 20 = 84.
    TextLines(area, (area.h + pitch - capHeight) / pitch, capHeight, stroke, ink, irKind);
}

void Canvas::Specks(Rect area, int count, uint8_t ink) {
    for (int k = 0; k < count; ++k) {
        // The max avoids a modulo by zero for an empty area. A two-pixel speck placed in the last
        // column or row reaches one pixel past the area.
        const int x = area.x + int(rng_() % uint32_t(std::max(1, area.w)));
        const int y = area.y + int(rng_() % uint32_t(std::max(1, area.h)));
        const int size = 1 + int(rng_() % 2);
        for (int dy = 0; dy < size; ++dy)
            for (int dx = 0; dx < size; ++dx) Put(x + dx, y + dy, ink, ink, ink, 0);
    }
}

void Canvas::BleedThrough(Rect area, int capHeight, int stroke, int delta) {
    /* Ink that only darkens the paper a little: take the paper level at the
     * area's centre. */
    const int cx = std::min(w_ - 1, area.x + area.w / 2), cy = std::min(h_ - 1, area.y + area.h / 2);
    const uint8_t paper = GrayOf(&rgb_[(size_t(cy) * w_ + cx) * 3]);
    // Kind 2 leaves the infrared plane as it was, so the show-through appears in the colour plane
    // only. The level comes from one pixel, so draw the paper first; its noise shifts the ink
    // level slightly.
    Paragraph(area, capHeight, stroke, uint8_t(std::max(0, paper - delta)), 2);
}

void Canvas::Hole(int cx, int cy, int radius) {
    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius) Put(x, y, backing_, backing_, backing_, 0);
}

void Canvas::PageNumber(int x, int y, int capHeight, int stroke) {
    const int glyphW = std::max(2, capHeight * 6 / 10);
    for (int k = 0; k < 3; ++k) Glyph(x + k * (glyphW + std::max(1, capHeight / 6)), y, glyphW, capHeight, stroke, 20, 0);
}

std::vector<uint8_t> Canvas::Gray() const {
    std::vector<uint8_t> g(size_t(w_) * h_);
    for (size_t i = 0; i < g.size(); ++i) g[i] = GrayOf(&rgb_[3 * i]);
    return g;
}

// The threshold and padBytes act on Bits1 only; the other layouts have tightly packed rows. A
// one-channel image is repeated into R, G and B for the colour layouts.
Packed Pack(const std::vector<uint8_t>& pixels, int channels, int width, int height, Layout layout, int threshold,
            int padBytes, uint32_t seed) {
    std::mt19937 junk(seed);
    Packed p{layout, width, height, 0, {}};
    auto gray = [&](size_t i) { return channels == 1 ? pixels[i] : GrayOf(&pixels[3 * i]); };
    auto rgb = [&](size_t i, int c) { return channels == 1 ? pixels[i] : pixels[3 * i + c]; };
    const size_t n = size_t(width) * height;
    switch (layout) {
        case Layout::Bits1: {
            p.bytesPerLine = uint32_t((width + 7) / 8 + padBytes);
            p.data.resize(size_t(p.bytesPerLine) * height);
            // Every byte gets junk first, and then just the bits within the width are set or
            // cleared. The spare bits of the last pixel byte and the padding stay junk, so code
            // that reads past the width gives visibly wrong results.
            for (auto& b : p.data) b = uint8_t(junk());
            for (int y = 0; y < height; ++y) {
                uint8_t* row = &p.data[size_t(y) * p.bytesPerLine];
                for (int x = 0; x < width; ++x) {
                    const uint8_t bit = uint8_t(0x80 >> (x & 7));
                    if (gray(size_t(y) * width + x) >= threshold)
                        row[x >> 3] |= bit;
                    else
                        row[x >> 3] &= uint8_t(~bit);
                }
            }
            break;
        }
        case Layout::Gray8:
            p.bytesPerLine = uint32_t(width);
            p.data.resize(n);
            for (size_t i = 0; i < n; ++i) p.data[i] = gray(i);
            break;
        case Layout::Rgb24:
            p.bytesPerLine = uint32_t(width * 3);
            p.data.resize(n * 3);
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < 3; ++c) p.data[3 * i + c] = rgb(i, c);
            break;
        default: {
            // Xrgb32 has its junk byte first and the colours at 1 to 3; Rgbx32 has the colours at
            // 0 to 2 and junk at 3.
            const int offset = layout == Layout::Xrgb32 ? 1 : 0;
            p.bytesPerLine = uint32_t(width * 4);
            p.data.resize(n * 4);
            for (size_t i = 0; i < n; ++i) {
                p.data[4 * i + (offset ? 0 : 3)] = uint8_t(junk());
                for (int c = 0; c < 3; ++c) p.data[4 * i + offset + c] = rgb(i, c);
            }
            break;
        }
    }
    return p;
}

std::vector<uint8_t> FromCounts(int width, int height, const std::vector<int>& counts, uint32_t seed) {
    std::vector<uint8_t> v;
    v.reserve(size_t(width) * height);
    for (size_t level = 0; level < counts.size(); ++level) v.insert(v.end(), size_t(counts[level]), uint8_t(level));
    // Counts that fall short are filled up with 255, and counts that exceed the size lose their
    // highest levels. A 2 x 2 image with counts {1, 2} holds 0, 1, 1, 255 before the shuffle.
    v.resize(size_t(width) * height, 255);
    std::mt19937 rng(seed);
    std::shuffle(v.begin(), v.end(), rng);
    return v;
}

void Bilevel::Set(int x, int y, bool white) {
    uint8_t& b = data[size_t(y) * bytesPerLine + (x >> 3)];
    const uint8_t bit = uint8_t(0x80 >> (x & 7));
    b = white ? uint8_t(b | bit) : uint8_t(b & ~bit);
}

Bilevel Blank(int width, int height, bool white, int padBytes) {
    Bilevel b{width, height, uint32_t((width + 7) / 8 + padBytes), {}};
    // The seed comes from the size alone, so two images of equal size and padding carry identical
    // junk and can be compared byte by byte.
    std::mt19937 junk(uint32_t(width * 31 + height));
    b.data.resize(size_t(b.bytesPerLine) * height);
    for (auto& v : b.data) v = uint8_t(junk()); /* junk beyond the width */
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) b.Set(x, y, white);
    return b;
}

Bilevel FromRuns(int width, const std::vector<std::vector<int>>& rows, int padBytes) {
    Bilevel b = Blank(width, int(rows.size()), true, padBytes);
    for (size_t y = 0; y < rows.size(); ++y) {
        int x = 0;
        bool white = true;
        for (int run : rows[y]) {
            // Runs are cut at the width, and pixels after the last run stay white from Blank. At
            // width 8, {0, 3, 2} gives black at 0 to 2 and white from 3 on.
            for (int k = 0; k < run && x < width; ++k) b.Set(x++, int(y), white);
            white = !white;
        }
    }
    return b;
}

Bilevel Checkerboard(int width, int height, int cell) {
    Bilevel b = Blank(width, height, true);
    // The top left cell is white. The cell size must not be 0, as it is a divisor.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) b.Set(x, y, ((x / cell) + (y / cell)) % 2 == 0);
    return b;
}

Bilevel Noise(int width, int height, double black, uint32_t seed, int padBytes) {
    Bilevel b = Blank(width, height, true, padBytes);
    std::mt19937 rng(seed);
    std::bernoulli_distribution dark(black);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) b.Set(x, y, !dark(rng));
    return b;
}

Bilevel Dither(int width, int height) {
    static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    Bilevel b = Blank(width, height, true);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int level = 256 * x / std::max(1, width); /* a left-to-right ramp */
            // The sixteen thresholds run from 8 to 248 in steps of 16. At level 128 the entries 0
            // to 7 pass, so half of each 4 x 4 tile is white; the left column, at level 0, is all
            // black.
            b.Set(x, y, level > kBayer[y & 3][x & 3] * 16 + 8);
        }
    return b;
}

Bilevel TextPage(int width, int height, int dpi, uint32_t seed) {
    // The 255 backing serves as noise-free paper, so at Pack's default threshold only the strokes
    // turn black. At 300 dpi the cap height is 30, the stroke 2 and the margin 300.
    Canvas c(width, height, 255, seed);
    const int cap = std::max(4, dpi / 10), stroke = std::max(1, dpi / 120), margin = dpi;
    c.Paragraph({margin, margin, width - 2 * margin, height - 2 * margin}, cap, stroke);
    const Packed p = Pack(c.Gray(), 1, width, height, Layout::Bits1);
    return Bilevel{width, height, p.bytesPerLine, p.data};
}

}  // namespace pagegen
