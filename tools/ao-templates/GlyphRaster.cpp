/*
 * Turns a glyph's coverage bitmap into outer and inner contours. A caller may first turn the glyph
 * by a few degrees with Skewed, then stamps it into a raster with DrawGlyph, passes that raster to
 * Trace and picks the glyph's own contour with Largest. Drawing and skewing both walk the target
 * pixels and look up the source, so a turn leaves no holes. Nothing is kept between calls.
 */
#include "GlyphRaster.h"

#include <cmath>
#include <cstring>

#include "AO/AOPreprocess.h"

namespace aotools {

void DrawGlyph(const textpages::Glyph& g, int quarters, int x0, int y0, int threshold, uint8_t* raster) {
    // Negative turns wrap as well: -1 becomes 3.
    quarters = ((quarters % 4) + 4) % 4;
    const int w = quarters % 2 ? g.height : g.width, h = quarters % 2 ? g.width : g.height;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sx, sy;
            // A glyph 3 wide and 5 high turned once covers 5 x 3 pixels, and its target (0, 0)
            // reads source (0, 4), the lower left corner.
            switch (quarters) {
                case 1: sx = y, sy = g.height - 1 - x; break;
                case 2: sx = g.width - 1 - x, sy = g.height - 1 - y; break;
                case 3: sx = g.width - 1 - y, sy = x; break;
                default: sx = x, sy = y; break;
            }
            const int rx = x0 + x, ry = y0 + y;
            // Drops what would fall on the raster's outermost rows and columns, so only 1 to 598
            // is written. Uncovered pixels are not cleared, so the caller supplies a zeroed
            // raster.
            if (rx < 1 || ry < 1 || rx > imva::kAORaster - 2 || ry > imva::kAORaster - 2) continue;
            if (g.coverage[size_t(sy) * g.width + sx] >= threshold) raster[ry * imva::kAORaster + rx] = 255;
        }
}

void Trace(const uint8_t* raster, Traced* t) {
    std::vector<uint8_t> marks(imva::kAORasterBytes, 0);
    // The lists below hold raw pointers into these vectors, so they get their full capacity before
    // the collection runs.
    t->points.assign(imva::kAOPointCapacity, imva::AOPoint{0, 0});
    t->outer.assign(imva::kAOContourCapacity, imva::AOContour{});
    t->inner.assign(imva::kAOContourCapacity, imva::AOContour{});
    imva::AOPointList points{t->points.data(), 0, imva::kAOPointCapacity};
    imva::AOContourList outer{t->outer.data(), 0, imva::kAOContourCapacity};
    imva::AOContourList inner{t->inner.data(), 0, imva::kAOContourCapacity};
    imva::AOPCollectContours(raster, 300, imva::kAONeighbourOffsets, marks.data(), &points, &outer, &inner);
    t->outer.resize(size_t(outer.count));
    t->inner.resize(size_t(inner.count));
}

int InnerInside(const imva::AOContour& o, const std::vector<imva::AOContour>& inner) {
    int n = 0;
    // Compares boxes only, with shared edges counting as inside.
    for (const imva::AOContour& i : inner)
        if (i.minX >= o.minX && i.minY >= o.minY && i.maxX <= o.maxX && i.maxY <= o.maxY) ++n;
    return n;
}

textpages::Glyph Skewed(const textpages::Glyph& g, double degrees) {
    if (degrees == 0) return g;
    // The diagonal plus a margin holds the glyph at any angle: 30 x 40 gives a side of 52. Zero
    // degrees keeps the original size instead.
    const int m = int(std::ceil(std::hypot(g.width, g.height))) + 2;
    textpages::Glyph out;
    out.width = out.height = m;
    out.coverage.assign(size_t(m) * m, 0);
    for (int y = 0; y < m; ++y)
        for (int x = 0; x < m; ++x) {
            double sx, sy;
            SkewSource(g, m, degrees, x, y, &sx, &sy);
            // Rounds down also below zero: -0.25 gives pixel -1 and fraction 0.75, so the glyph's
            // edge blends with the empty outside.
            const int ix = int(std::floor(sx)), iy = int(std::floor(sy));
            const double fx = sx - ix, fy = sy - iy;
            auto at = [&](int px, int py) {
                return px < 0 || py < 0 || px >= g.width || py >= g.height ? 0.0
                                                                          : double(g.coverage[size_t(py) * g.width + px]);
            };
            out.coverage[size_t(y) * m + x] =
                uint8_t(std::lround((at(ix, iy) * (1 - fx) + at(ix + 1, iy) * fx) * (1 - fy) +
                                    (at(ix, iy + 1) * (1 - fx) + at(ix + 1, iy + 1) * fx) * fy));
        }
    return out;
}

void SkewSource(const textpages::Glyph& g, int m, double degrees, double x, double y, double* sx, double* sy) {
    const double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    const double dx = x - m / 2.0, dy = y - m / 2.0;
    *sx = g.width / 2.0 + c * dx - s * dy;
    *sy = g.height / 2.0 + s * dx + c * dy;
}

// Has to stay in step with the switch in DrawGlyph; width and height are those before the turn.
void UnturnPoint(int width, int height, int quarters, double x, double y, double* sx, double* sy) {
    quarters = ((quarters % 4) + 4) % 4;
    switch (quarters) {
        case 1: *sx = y, *sy = height - 1 - x; break;
        case 2: *sx = width - 1 - x, *sy = height - 1 - y; break;
        case 3: *sx = width - 1 - y, *sy = x; break;
        default: *sx = x, *sy = y; break;
    }
}

const imva::AOContour* Largest(const Traced& t) {
    const imva::AOContour* best = nullptr;
    // On a tie the first contour wins. The result points into t.outer and lasts only as long as
    // that vector is unchanged.
    for (const imva::AOContour& c : t.outer)
        if (!best || c.pointCount > best->pointCount) best = &c;
    return best;
}

}  // namespace aotools
