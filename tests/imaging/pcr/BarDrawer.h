/* An independent drawer of patch-code pages for the reader's tests: a gray
 * page with four bars across it near the top and their mirror near the
 * bottom, from the patch-code geometry in inches (narrow bar 1/16, wide
 * bar 1/8, bar pitch 3/16), with shift, print gain, noise and a turn;
 * and the conversion of a gray page into the formats the reader takes. */
#ifndef VEXO_PCR_BAR_DRAWER_H
#define VEXO_PCR_BAR_DRAWER_H

#include <cstdint>
#include <vector>

namespace pcrtest {

struct SheetSpec {
    int pattern = 12;         /* bit 3 the first bar from the top, 1 wide */
    int dpi = 300;
    double width = 3.0;       /* page, inches */
    double height = 3.2;
    double top = 0.8;         /* first bar's upper edge, inches from the top */
    double left = 0.7;        /* bars run from left to width - left */
    double shiftX = 0, shiftY = 0;
    double gain = 0;          /* inches added to every bar (print gain or loss) */
    int paper = 235, ink = 25;
    int noise = 0;            /* uniform noise amplitude, levels */
    bool turned = false;      /* page turned 180 degrees */
    bool bottomCode = true;   /* the mirrored code near the bottom edge */
    uint32_t seed = 1;
};

struct GrayPage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  /* one byte a pixel, rows packed */
};

GrayPage DrawSheet(const SheetSpec& spec);

/* A page in the reader's formats: 1 bit (set bit light, threshold 128), 8
 * bits, 24 bits (R, G, B) or 32 bits (R, G, B, 0); rows padded by pad. */
struct FormattedPage {
    int bits = 8;
    int bytesPerLine = 0;
    std::vector<uint8_t> bytes;
};
FormattedPage Format(const GrayPage& page, int bits, int pad = 0);

}  // namespace pcrtest

#endif
