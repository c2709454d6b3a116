/* The stroke debug pictures, read back from the debug folder. */
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "AO/AOStroke.h"
#include "core/ImvaDebug.h"
#include "TempDir.h"

using namespace imva;

namespace {

struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* At(uint32_t row, uint32_t column) const { return &rgb[3 * (size_t(row) * width + column)]; }
};

Picture Read(const std::string& path) {
    Picture p;
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (!t) return p;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &p.width);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &p.height);
    p.rgb.resize(size_t(3) * p.width * p.height);
    for (uint32_t y = 0; y < p.height; ++y) TIFFReadScanline(t, &p.rgb[size_t(3) * p.width * y], y);
    TIFFClose(t);
    return p;
}

bool Is(const uint8_t* px, uint8_t r, uint8_t g, uint8_t b) { return px[0] == r && px[1] == g && px[2] == b; }

/* Debug pictures on, into private folders of the test's own. */
struct Dumps {
    vexo_test::TempDir dir;
    Dumps() {
        for (const char* sub : {"Sketch", "SketchS"}) {
            std::filesystem::create_directory(dir.file(sub));
            std::filesystem::permissions(dir.file(sub), std::filesystem::perms::owner_all);
        }
        DebugVarInitilize(kDebugImages | 7u, dir.path().c_str());
    }
    ~Dumps() { DebugVarInitilize(0, ""); }
};

}  // namespace

/* A one-row box (top = bottom) is a full row; a box reaching past the
 * canvas is clipped; a box with bottom above top draws nothing. */
TEST(StrokeDebug, MatchBox) {
    Dumps d;
    const int32_t W = 20, H = 10, S = 24;
    std::vector<uint8_t> gray(size_t(S) * H, 100);
    DrawMatchBox(gray.data(), 3, 2, 3, 9, W, H, S, 0, 1);
    DrawMatchBox(gray.data(), 5, 15, 40, 60, W, H, S, 0, 2);
    DrawMatchBox(gray.data(), 8, 0, 7, 5, W, H, S, 0, 3);
    DrawMatchBox(gray.data(), 0, 0, 0, 0, W, H, S, 1, 0);
    const Picture p = Read(d.dir.file("match.tif"));
    ASSERT_EQ(p.width, uint32_t(S));
    ASSERT_EQ(p.height, uint32_t(H));
    /* the gray image fills the first 20 columns; the rest of the stride is 0 */
    for (uint32_t x = 0; x < 24; ++x) {
        const uint8_t g = x < 20 ? 100 : 0;
        EXPECT_TRUE(x >= 2 && x <= 9 ? Is(p.At(3, x), 255, 0, 0) : Is(p.At(3, x), g, g, g)) << x;
    }
    EXPECT_TRUE(Is(p.At(5, 15), 0, 255, 0));
    EXPECT_TRUE(Is(p.At(5, 23), 0, 255, 0)); /* the top row, clipped at the canvas */
    EXPECT_TRUE(Is(p.At(9, 15), 0, 255, 0)); /* the left column down to the last row */
    EXPECT_TRUE(Is(p.At(7, 16), 100, 100, 100));
    EXPECT_TRUE(Is(p.At(8, 0), 100, 100, 100));
}

/* Stroke points in their orientation's colours; a larger image the second
 * time gives a larger picture. */
TEST(StrokeDebug, Sketch) {
    Dumps d;
    std::vector<Stroke> s(3);
    std::memset(s.data(), 0, s.size() * sizeof(Stroke));
    const uint8_t oris[3] = {kStrokeVertical, kStrokeFalling, 255};
    for (int k = 0; k < 3; ++k) {
        s[size_t(k)].ori = oris[k];
        s[size_t(k)].point_count = 2;
        s[size_t(k)].list_x[0] = uint8_t(1 + k), s[size_t(k)].list_y[0] = 2;
        s[size_t(k)].list_x[1] = 200, s[size_t(k)].list_y[1] = 200; /* off the canvas */
    }
    std::vector<uint8_t> gray(16 * 8, 50);
    DrawStrokeSketch(gray.data(), s.data(), 3, 16, 8, 16, 7, 0);
    const Picture p = Read(d.dir.file("Sketch/7stoke.tif"));
    ASSERT_EQ(p.width, 16u);
    ASSERT_EQ(p.height, 8u);
    EXPECT_TRUE(Is(p.At(1, 2), 0, 255, 0));
    EXPECT_TRUE(Is(p.At(2, 2), 255, 255, 0));
    EXPECT_TRUE(Is(p.At(3, 2), 128, 128, 128));
    EXPECT_TRUE(Is(p.At(0, 0), 50, 50, 50));

    std::vector<uint8_t> larger(32 * 12, 60);
    DrawStrokeSketch(larger.data(), s.data(), 1, 32, 12, 32, 8, 2);
    const Picture q = Read(d.dir.file("SketchS/8stoke.tif"));
    EXPECT_EQ(q.width, 32u);
    EXPECT_EQ(q.height, 12u);
    DrawStrokeSketch(gray.data(), s.data(), 1, 16, 8, 16, 9, 1); /* release */
}

/* The section picture: marked pixels red, the others gray, rows of a
 * source wider than the picture read at their own step. */
TEST(StrokeDebug, Section) {
    Dumps d;
    const int32_t W = 6, H = 4, S = 8;
    std::vector<uint8_t> gray(size_t(S) * H), marks(size_t(S) * H, 0);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < S; ++x) gray[size_t(y * S + x)] = uint8_t(10 * y + x);
    marks[1 * S + 2] = 1, marks[3 * S + 5] = 200;
    marks[2 * S + 6] = 1; /* beyond the picture's columns */
    DrawStrokeSection(gray.data(), marks.data(), W, H, S);
    const Picture p = Read(d.dir.file("strokeSection.tif"));
    ASSERT_EQ(p.width, uint32_t(W));
    ASSERT_EQ(p.height, uint32_t(H));
    for (uint32_t y = 0; y < uint32_t(H); ++y)
        for (uint32_t x = 0; x < uint32_t(W); ++x) {
            const uint8_t g = uint8_t(10 * y + x);
            const bool red = (y == 1 && x == 2) || (y == 3 && x == 5);
            EXPECT_TRUE(red ? Is(p.At(y, x), 255, 0, 0) : Is(p.At(y, x), g, g, g)) << y << "," << x;
        }
}

/* Without debug images nothing is written. */
TEST(StrokeDebug, SectionOnlyWithDebugImages) {
    vexo_test::TempDir dir;
    DebugVarInitilize(7u, dir.path().c_str());
    std::vector<uint8_t> gray(16, 100), marks(16, 1);
    DrawStrokeSection(gray.data(), marks.data(), 4, 4, 4);
    DebugVarInitilize(0, "");
    EXPECT_FALSE(std::filesystem::exists(dir.file("strokeSection.tif")));
}
