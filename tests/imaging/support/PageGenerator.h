/* Seeded synthetic pages for the blank-page and Group 4 tests and
 * benchmarks (no fonts, no outside tools).
 *
 * A page is drawn on an RGB canvas: the scanner backing (dark, gray or
 * white), a paper rectangle with noise, text-like strokes in lines and
 * paragraphs at chosen places, specks, bleed-through, a page number, punch
 * holes, and optionally an infrared plane in which "colour" marks are bright
 * and "carbon" marks dark. It is then packed in the layouts the library
 * takes: 1-bit (set bit white, most significant bit first, rows optionally
 * padded with junk), 8-bit gray, 24-bit R G B and the two 32-bit layouts.
 * Bilevel Group 4 fixtures are built from explicit run lists or patterns. */
#ifndef VEXO_PAGE_GENERATOR_H
#define VEXO_PAGE_GENERATOR_H

#include <cstdint>
#include <random>
#include <vector>

namespace pagegen {

enum class Layout { Bits1, Gray8, Rgb24, Rgbx32, Xrgb32 };

/* NIDATA InImage.ScanMode and bits per pixel of a layout. */
uint8_t ScanModeOf(Layout layout);
int BitsOf(Layout layout);

struct Rect {
    int x, y, w, h;
};

class Canvas {
public:
    Canvas(int width, int height, uint8_t backing, uint32_t seed);
    int width() const { return w_; }
    int height() const { return h_; }

    /* Paper at a level (gray, or a tint) with Gaussian noise of sigma. */
    void Paper(Rect r, uint8_t level, double sigma = 2.0);
    void TintedPaper(Rect r, uint8_t red, uint8_t green, uint8_t blue, double sigma = 2.0);
    /* Lines of glyph-like strokes: cap height and stroke in pixels. `ink`
     * marks (infrared plane) 0 carbon (dark in infrared), 1 colour ink
     * (bright in infrared). */
    void TextLines(Rect area, int lines, int capHeight, int stroke, uint8_t ink = 20, int irKind = 0);
    /* A paragraph of lines filling the area at 1.6 x cap height spacing. */
    void Paragraph(Rect area, int capHeight, int stroke, uint8_t ink = 20, int irKind = 0);
    /* Isolated specks of 1 or 2 pixels. */
    void Specks(Rect area, int count, uint8_t ink = 40);
    /* Faint text (ink `delta` levels below the paper) as from the back. */
    void BleedThrough(Rect area, int capHeight, int stroke, int delta);
    /* A filled disc (punch hole) of the backing level. */
    void Hole(int cx, int cy, int radius);
    void FillRect(Rect r, uint8_t red, uint8_t green, uint8_t blue);
    /* Three-digit page number glyphs at a place. */
    void PageNumber(int x, int y, int capHeight, int stroke);

    const std::vector<uint8_t>& rgb() const { return rgb_; }
    std::vector<uint8_t> Gray() const;
    /* The infrared plane: paper and carbon as in gray, colour ink bright. */
    const std::vector<uint8_t>& Infrared() const { return ir_; }

private:
    void Put(int x, int y, uint8_t r, uint8_t g, uint8_t b, int irKind);
    void Glyph(int x, int y, int w, int h, int stroke, uint8_t ink, int irKind);
    int w_, h_;
    uint8_t backing_;
    std::vector<uint8_t> rgb_;
    std::vector<uint8_t> ir_;
    std::mt19937 rng_;
};

/* A page in one layout, ready for NIDATA. */
struct Packed {
    Layout layout;
    int width, height;
    uint32_t bytesPerLine;
    std::vector<uint8_t> data;
};

/* Packs an RGB image (or a gray one, channels 1). 1-bit: set where the gray
 * level is at least `threshold`; padBytes extra bytes a row of junk. */
Packed Pack(const std::vector<uint8_t>& pixels, int channels, int width, int height, Layout layout,
            int threshold = 128, int padBytes = 0, uint32_t seed = 1);

/* A gray image whose histogram is exactly `counts` (sum = width x height),
 * the levels placed by a seeded permutation. */
std::vector<uint8_t> FromCounts(int width, int height, const std::vector<int>& counts, uint32_t seed);

/* Bilevel fixtures, packed 1-bit (set bit white), rows ceil(w / 8) bytes
 * plus padBytes of junk. */
struct Bilevel {
    int width, height;
    uint32_t bytesPerLine;
    std::vector<uint8_t> data;
    bool White(int x, int y) const { return (data[size_t(y) * bytesPerLine + (x >> 3)] >> (7 - (x & 7))) & 1; }
    void Set(int x, int y, bool white);
};
Bilevel Blank(int width, int height, bool white, int padBytes = 0);
/* Each row alternates runs starting with white (a leading 0 makes it start black). */
Bilevel FromRuns(int width, const std::vector<std::vector<int>>& rows, int padBytes = 0);
Bilevel Checkerboard(int width, int height, int cell);
Bilevel Noise(int width, int height, double black, uint32_t seed, int padBytes = 0);
/* Ordered 4 x 4 Bayer dither of a gray ramp. */
Bilevel Dither(int width, int height);
/* Text-like strokes on white (a scanned letter). */
Bilevel TextPage(int width, int height, int dpi, uint32_t seed);

}  // namespace pagegen

#endif
