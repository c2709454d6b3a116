/* Seeded synthetic document pages for the orientation detector's tests,
 * benchmarks and the scanner emulator: lines of random words rendered with
 * FreeType in a script's fonts at any resolution, on plain or tinted paper,
 * optionally skewed, with light text on dark blocks, low contrast or
 * coloured ink; pages without text (blank, noise, halftone, rules); and
 * area pages whose text stands upright only inside a rectangle. Quarter
 * turns are exact pixel permutations, so the expected orientation of a
 * turned page is known. Pages are RGB; Pack gives the library's layouts. */
#ifndef VEXO_TEXT_PAGE_H
#define VEXO_TEXT_PAGE_H

#include <cstdint>
#include <string>
#include <vector>

namespace textpages {

enum class Script { Latin, Digits, Micr, Ideographs, Kana, Hangul };
enum class Content { Text, Blank, Noise, Halftone, Rules };

struct Colour {
    uint8_t r, g, b;
};

struct Rect {
    int x, y, w, h;
};

struct PageSpec {
    int dpi = 300;
    double widthInches = 8.27; /* A4 */
    double heightInches = 11.69;
    Content content = Content::Text;
    Script script = Script::Latin;
    std::vector<std::string> faces; /* empty: the script's default faces; one is picked per line */
    double pointSize = 11;
    Colour ink{25, 25, 25};
    Colour paper{248, 248, 245};
    double noise = 2.0;     /* Gaussian sigma of the paper and ink */
    double skew = 0;        /* degrees, counter-clockwise */
    int darkBlocks = 0;     /* blocks of paper-coloured text on ink-coloured ground */
    bool textBlock = false; /* text only in a block in the middle third of the page */
    uint32_t seed = 1;
};

struct Page {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb; /* 3 bytes a pixel, rows packed */
};

/* The faces a script is drawn with by default (installed ones only). */
std::vector<std::string> DefaultFaces(Script script);
/* Characters the script's words are made of (UTF-32). */
const std::u32string& CharacterPool(Script script);
/* A random word of the script. */
std::u32string RandomWord(Script script, uint32_t& state);

Page RenderPage(const PageSpec& spec);
/* The page turned clockwise by quarters x 90 degrees. */
Page Turn(const Page& page, int quarters);
/* A page whose text is upright inside `area` (with a blank margin of
 * `gutter` pixels around it) and turned by 180 degrees elsewhere. */
Page AreaPage(const PageSpec& spec, Rect area, int gutter);

enum class Layout { Bits1, Gray8, Rgb24, Rgbx32 };
struct Packed {
    Layout layout;
    int width = 0, height = 0;
    int bitsPerPixel = 0;
    uint32_t bytesPerLine = 0;
    std::vector<uint8_t> data;
};
/* 1-bit: a set bit where the gray level (3 R + 6 G + B) / 10 is at least
 * `threshold`, most significant bit first, rows padded by padBytes extra
 * bytes of 0x5A; gray uses the same level; 32-bit has a zero fourth byte. */
Packed Pack(const Page& page, Layout layout, int padBytes = 0, int threshold = 128);
int BitsOf(Layout layout);

}  // namespace textpages

#endif
