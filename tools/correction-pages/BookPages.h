/* Book spreads as a flatbed sees them: two pages of text-like lines meeting
 * at a gutter whose shadow darkens the paper towards the binding, the lines
 * bending into the binding, each page turned by its own small angle. */
#ifndef VEXO_BOOK_PAGES_H
#define VEXO_BOOK_PAGES_H

#include <cstdint>
#include <vector>

namespace corrpages {

struct BookSpec {
    int width = 850;             /* pixels */
    int height = 1100;
    int channels = 1;            /* 1 gray, 3 R, G, B */
    bool verticalGutter = true;  /* pages left and right; false: above and below */
    double gutter = 0.5;         /* gutter position as a fraction of the width (or height) */
    double paper = 235;          /* paper level far from the gutter */
    double shadowDepth = 0.55;   /* fraction of the paper level lost at the gutter */
    double shadowWidth = 0.08;   /* decay length of the shadow, fraction of the page */
    double curl = 0;             /* lines bend by this many pixels at the gutter */
    double angle[2] = {0, 0};    /* page angles in degrees, counter-clockwise */
    bool blank = false;          /* no gutter, no shadow, no text */
    double noise = 1.5;          /* amplitude of the paper noise */
    uint32_t seed = 1;
};

struct BookPage {
    int width = 0, height = 0, channels = 1;
    std::vector<uint8_t> pixels;  /* rows packed */
    std::vector<uint8_t> ink;     /* 1 where the page carries print (or the gutter's own fold) */
    bool verticalGutter = true;
    int gutter = 0;               /* gutter column (or row) */
};

BookPage RenderBookSpread(const BookSpec& spec);

/* Standard deviation of the gray level of paper pixels (no ink) that lie at
 * least `margin` pixels from the gutter and the image border. */
double PaperStdDev(const BookPage& page, const uint8_t* pixels, int channels, int margin);

}  // namespace corrpages

#endif
