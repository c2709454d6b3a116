/* Helpers of the orientation detector's tests: the library log of a test
 * read back, working rasters drawn from text art, traced contours, and
 * rendered glyphs turned into contours. */
#ifndef VEXO_AO_TEST_SUPPORT_H
#define VEXO_AO_TEST_SUPPORT_H

#include <string>
#include <vector>

#include "AO/AOPreprocess.h"
#include "AO/AOTypes.h"
#include "core/ImvaLifecycle.h"
#include "TempDir.h"

namespace aotest {

/* Routes the library's log into a temporary folder at the given debug
 * word; Text() is what was written since the last Clear(). */
class Log {
public:
    explicit Log(uint32_t word = 0x80000001u);
    ~Log();
    std::string Text() const;
    void Clear();
    int Count(const std::string& needle) const;

private:
    vexo_test::TempDir dir_;
};

/* A 600 x 600 working raster; art rows ('#' foreground) drawn at (x, y). */
struct Raster {
    std::vector<uint8_t> px = std::vector<uint8_t>(imva::kAORasterBytes, 0);
    void Draw(int x, int y, const std::vector<std::string>& art);
    void Box(int x, int y, int w, int h);
    uint8_t* data() { return px.data(); }
};

/* The contours of a raster, traced by the detector's collection. */
struct Contours {
    std::vector<imva::AOPoint> points = std::vector<imva::AOPoint>(imva::kAOPointCapacity);
    std::vector<imva::AOContour> outerStore = std::vector<imva::AOContour>(imva::kAOContourCapacity);
    std::vector<imva::AOContour> innerStore = std::vector<imva::AOContour>(imva::kAOContourCapacity);
    std::vector<uint8_t> marks = std::vector<uint8_t>(imva::kAORasterBytes, 0);
    imva::AOPointList list{points.data(), 0, imva::kAOPointCapacity};
    imva::AOContourList outer{outerStore.data(), 0, imva::kAOContourCapacity};
    imva::AOContourList inner{innerStore.data(), 0, imva::kAOContourCapacity};
    explicit Contours(const Raster& r);
};

/* The outer contour of a glyph of a face at an em size, drawn upright and
 * turned clockwise by quarters; its points and inner count. */
struct GlyphContour {
    std::vector<imva::AOPoint> points;
    int inner = 0;
    bool ok = false;
};
GlyphContour TraceGlyph(const std::string& face, uint32_t codePoint, int size, int quarters = 0);

}  // namespace aotest

#endif
