/* Gray photo pages made of vertical flat patches, so that every row has the
 * same make-up and the pipeline's margin check finds no band; each patch is
 * a run of columns of one level, of levels spread evenly around it, or of
 * levels shaped as a triangle or a rising ramp. */
#ifndef VEXO_TEST_FLAT_PATCH_PAGES_H
#define VEXO_TEST_FLAT_PATCH_PAGES_H

#include <cmath>
#include <cstdint>
#include <vector>

namespace pgtest {

enum class Shape { Flat, Even, Triangle, Ramp };

struct Patch {
    int level;
    int columns;
    Shape shape;
    int half;  /* the levels reach this far from the patch's level */
};

struct Page {
    uint32_t width, height;
    std::vector<uint8_t> pixels;
};

inline int LevelOf(const Patch& p, int c) {
    const double u = (c + 0.5) / p.columns;
    int off = 0;
    switch (p.shape) {
        case Shape::Flat: break;
        case Shape::Even: off = c % (2 * p.half + 1) - p.half; break;
        case Shape::Triangle: {
            const double x = u < 0.5 ? -1 + std::sqrt(2 * u) : 1 - std::sqrt(2 * (1 - u));
            off = int(std::lround(x * p.half));
            break;
        }
        case Shape::Ramp: off = int(std::lround(std::sqrt(u) * p.half)) - p.half; break;
    }
    const int v = p.level + off;
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

/* The patches side by side across the page, left to right. */
inline Page MakePage(uint32_t width, uint32_t height, const std::vector<Patch>& patches) {
    Page page{width, height, std::vector<uint8_t>(size_t(width) * height)};
    uint32_t x = 0;
    for (const Patch& p : patches)
        for (int c = 0; c < p.columns && x < width; ++c, ++x) {
            const uint8_t v = uint8_t(LevelOf(p, c));
            for (uint32_t y = 0; y < height; ++y) page.pixels[size_t(y) * width + x] = v;
        }
    return page;
}

}  // namespace pgtest

#endif
