#include "GlyphRaster.h"

#include <cstring>

#include "AOPreprocess.h"

namespace aotools {

void DrawGlyph(const textpages::Glyph& g, int quarters, int x0, int y0, int threshold, uint8_t* raster) {
    quarters = ((quarters % 4) + 4) % 4;
    const int w = quarters % 2 ? g.height : g.width, h = quarters % 2 ? g.width : g.height;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sx, sy;
            switch (quarters) {
                case 1: sx = y, sy = g.height - 1 - x; break;
                case 2: sx = g.width - 1 - x, sy = g.height - 1 - y; break;
                case 3: sx = g.width - 1 - y, sy = x; break;
                default: sx = x, sy = y; break;
            }
            const int rx = x0 + x, ry = y0 + y;
            if (rx < 1 || ry < 1 || rx > imva::kAORaster - 2 || ry > imva::kAORaster - 2) continue;
            if (g.coverage[size_t(sy) * g.width + sx] >= threshold) raster[ry * imva::kAORaster + rx] = 255;
        }
}

void Trace(const uint8_t* raster, Traced* t) {
    static std::vector<uint8_t> marks(imva::kAORasterBytes);
    std::fill(marks.begin(), marks.end(), 0);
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
    for (const imva::AOContour& i : inner)
        if (i.minX >= o.minX && i.minY >= o.minY && i.maxX <= o.maxX && i.maxY <= o.maxY) ++n;
    return n;
}

const imva::AOContour* Largest(const Traced& t) {
    const imva::AOContour* best = nullptr;
    for (const imva::AOContour& c : t.outer)
        if (!best || c.pointCount > best->pointCount) best = &c;
    return best;
}

}  // namespace aotools
