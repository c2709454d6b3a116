/* Seeded synthetic photographs of a document page on a desk, as a document
 * camera takes them: a text page at a known angle and perspective, on a
 * textured desk that is darker or brighter than the paper, under uneven
 * light, with sensor noise; 8-bit gray or 24-bit colour. The page's four
 * corners and its angle come with the photograph. */
#ifndef VEXO_CAMERA_PHOTO_H
#define VEXO_CAMERA_PHOTO_H

#include <cstdint>
#include <vector>

namespace cameraphotos {

/* Dark: a brown wooden desk; Slate: a dark gray mat, dark in every
 * channel; Bright: a white desk; BrightTinted: a light yellow one. */
enum class Surround { Dark, Slate, Bright, BrightTinted };

struct PhotoSpec {
    int width = 1200, height = 900;
    double pageHeight = 0.75;   /* of the photograph's height */
    double angle = 0;           /* page turn in degrees, clockwise on the photograph */
    double perspective = 0;     /* the page's top edge is this much shorter than its bottom edge */
    double shiftX = 0, shiftY = 0; /* centre offset in pixels */
    int quarters = 0;           /* the page's text turned clockwise by quarters */
    Surround surround = Surround::Dark;
    double light = 0.25;        /* brightness falls by up to this share across the photograph */
    double noise = 3.0;         /* Gaussian sigma */
    bool colour = true;         /* 24-bit R, G, B; else 8-bit gray */
    uint32_t seed = 1;
};

struct Point {
    double x, y;
};

struct Photo {
    int width = 0, height = 0, channels = 0;
    std::vector<uint8_t> pixels; /* rows packed */
    /* Corners of the page as it reads: top left, top right, bottom left,
     * bottom right, in photograph pixels. */
    Point corners[4];
    double angle = 0;      /* degrees, clockwise */
    int pageWidth = 0, pageHeight = 0; /* the page's own size in pixels at the photograph's scale */
};

Photo MakePhoto(const PhotoSpec& spec);

}  // namespace cameraphotos

#endif
