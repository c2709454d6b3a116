/*
 * Turns the library's debug log on for a test's lifetime and reads it back from a temporary
 * folder, paints foreground pixels into working rasters, and runs the contour collection over
 * them. A rendered glyph takes the same way: drawn into a raster, traced, then reduced to its
 * largest contour.
 */
#include "AOTestSupport.h"

#include <fstream>
#include <sstream>

#include "GlyphRaster.h"
#include "core/ImvaDebug.h"
#include "TextFonts.h"

namespace aotest {

Log::Log(uint32_t word) { imva::SetDebugMode(word, dir_.path().c_str()); }

// Debug word 0 applies to the whole library, so Logs must not overlap. The folder still exists
// here, as dir_ is destroyed after this body.
Log::~Log() { imva::SetDebugMode(0, dir_.path().c_str()); }

std::string Log::Text() const { return vexo_test::FileExists(dir_.file("DebugLog.Log")) ? vexo_test::ReadFile(dir_.file("DebugLog.Log")) : ""; }

void Log::Clear() { std::ofstream(dir_.file("DebugLog.Log"), std::ios::trunc).close(); }

int Log::Count(const std::string& needle) const {
    const std::string text = Text();
    int n = 0;
    // Resuming one character on counts overlapping matches: "aa" occurs twice in "aaa".
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

// Characters other than '#' leave their pixel alone, so drawings can overlap; the art must fit
// inside the raster.
void Raster::Draw(int x, int y, const std::vector<std::string>& art) {
    for (size_t r = 0; r < art.size(); ++r)
        for (size_t c = 0; c < art[r].size(); ++c)
            if (art[r][c] == '#') px[size_t(y + int(r)) * imva::kAORaster + size_t(x) + c] = 255;
}

void Raster::Box(int x, int y, int w, int h) {
    for (int r = y; r < y + h; ++r)
        for (int c = x; c < x + w; ++c) px[size_t(r) * imva::kAORaster + size_t(c)] = 255;
}

Contours::Contours(const Raster& r) {
    imva::AOPCollectContours(r.px.data(), 300, imva::kAONeighbourOffsets, marks.data(), &list, &outer, &inner);
}

GlyphContour TraceGlyph(const std::string& face, uint32_t codePoint, int size, int quarters) {
    GlyphContour g;
    textpages::GlyphRenderer renderer(face);
    textpages::Glyph glyph;
    if (!renderer.ok() || !renderer.Render(codePoint, size, &glyph)) return g;
    std::vector<uint8_t> raster(imva::kAORasterBytes, 0);
    aotools::DrawGlyph(glyph, quarters, 100, 100, 128, raster.data());
    aotools::Traced t;
    aotools::Trace(raster.data(), &t);
    const imva::AOContour* c = aotools::Largest(t);
    if (!c) return g;
    // The points are copied because t ends with this call.
    g.points.assign(c->points, c->points + c->pointCount);
    g.inner = aotools::InnerInside(*c, t.inner);
    g.ok = true;
    return g;
}

}  // namespace aotest
