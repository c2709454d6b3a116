/* Border trimming on synthetic camera photographs and on hand-made bands. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "CameraPhoto.h"
#include "CDFC/CropDeskewForCamera.h"
#include "core/ImvaLifecycle.h"
#include "core/ImvaMemory.h"

using namespace imva;

namespace {

NIDATA Data(bool colour, uint32_t w, uint32_t h) {
    NIDATA d;
    std::memset(&d, 0, sizeof(d));
    d.InImage.ScanMode = colour ? 4 : 2;
    d.InImage.BitsPerPixel = colour ? 24 : 8;
    d.InImage.Pixel = w;
    d.InImage.Line = h;
    return d;
}

struct Trimmed {
    int32_t status = -1, width = 0, height = 0, left = -1, top = -1;
};

/* Trims the photograph and finds where the result lies in it. */
Trimmed Trim(const cameraphotos::Photo& p) {
    Trimmed t;
    const int ch = p.channels;
    std::vector<uint8_t> out(p.pixels.size());
    NIDATA d = Data(ch == 3, uint32_t(p.width), uint32_t(p.height));
    t.status = CDFCFillEdge(p.pixels.data(), p.width, p.height, 200, out.data(), out.size(), &t.width, &t.height, &d);
    if (t.status != 0) return t;
    for (int y = 0; y + t.height <= p.height && t.left < 0; ++y)
        for (int x = 0; x + t.width <= p.width; ++x) {
            bool same = true;
            for (int r = 0; r < t.height && same; r += 17)
                same = std::memcmp(&out[size_t(r) * t.width * ch], &p.pixels[(size_t(y + r) * p.width + x) * ch],
                                   size_t(t.width) * ch) == 0;
            if (same) {
                t.left = x, t.top = y;
                break;
            }
        }
    return t;
}

}  // namespace

/* An upright page on a dark desk, on a tinted bright one, 8 and 24 bits:
 * the bands without paper go, to within the reduction's step. The page's
 * true box comes from the generator. The left and top scans reach only
 * 3/8 of the reduced width and height: a page whose left edge lies beyond
 * keeps the desk from that column on (column 3 x (400 / 8) x 3 = 450). */
TEST(CameraFillEdge, TrimsTheDeskAroundAnUprightPage) {
    struct Case {
        cameraphotos::Surround surround;
        bool colour;
        double shiftX;
    };
    for (const Case c : {Case{cameraphotos::Surround::Dark, true, 0}, Case{cameraphotos::Surround::Dark, false, 120},
                         Case{cameraphotos::Surround::BrightTinted, true, -90}}) {
        cameraphotos::PhotoSpec spec;
        spec.surround = c.surround;
        spec.colour = c.colour;
        spec.shiftX = c.shiftX;
        const cameraphotos::Photo p = cameraphotos::MakePhoto(spec);
        const Trimmed t = Trim(p);
        ASSERT_EQ(t.status, 0);
        const double left = p.corners[0].x, top = p.corners[0].y;
        const double right = p.corners[3].x, bottom = p.corners[3].y;
        if (left > 450)
            EXPECT_EQ(t.left, 450);
        else
            EXPECT_NEAR(t.left, left, 8) << int(c.surround) << c.colour;
        EXPECT_NEAR(t.top, top, 8);
        EXPECT_NEAR(t.left + t.width, right, 8);
        EXPECT_NEAR(t.top + t.height, bottom, 8);
        printf("[ trim ] surround %d colour %d: box %d,%d %dx%d against %.1f,%.1f %.1fx%.1f\n", int(c.surround), c.colour,
               t.left, t.top, t.width, t.height, left, top, right - left, bottom - top);
    }
}

/* A desk brighter than the paper by less than the colour tolerance counts
 * as paper: the whole photograph comes back. */
TEST(CameraFillEdge, WhiteDeskIsPaper) {
    cameraphotos::PhotoSpec spec;
    spec.surround = cameraphotos::Surround::Bright;
    spec.width = 600, spec.height = 450;
    const cameraphotos::Photo p = cameraphotos::MakePhoto(spec);
    const Trimmed t = Trim(p);
    ASSERT_EQ(t.status, 0);
    EXPECT_EQ(t.width, 600);
    EXPECT_EQ(t.height, 450);
}

/* Ratio 1 below 300 pixels. A band of three dark columns at the left edge
 * is shorter than six: the first pass keeps bound 0, the second sets it to
 * the first column with paper. A band of eight dark rows at the bottom
 * moves the bottom bound in the first pass already. */
TEST(CameraFillEdge, BandsAtTheEdges) {
    const int W = 120, H = 100;
    std::vector<uint8_t> g(size_t(W * H), 200);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < 3; ++x) g[size_t(y * W + x)] = 0;
    for (int y = H - 8; y < H; ++y)
        for (int x = 0; x < W; ++x) g[size_t(y * W + x)] = 0;
    std::vector<uint8_t> out(g.size());
    NIDATA d = Data(false, W, H);
    int32_t ow = 0, oh = 0;
    ASSERT_EQ(CDFCFillEdge(g.data(), W, H, 200, out.data(), out.size(), &ow, &oh, &d), 0);
    EXPECT_EQ(ow, W - 3);
    /* rows 92..99 dark: the first pass ends on the innermost dark row (92),
     * the second on the first row with paper after the edge band (91) */
    EXPECT_EQ(oh, 92);
    EXPECT_EQ(out[0], 200);

    /* all paper or no paper at all: the whole source */
    std::vector<uint8_t> plain(size_t(W * H), 200);
    ASSERT_EQ(CDFCFillEdge(plain.data(), W, H, 200, out.data(), out.size(), &ow, &oh, &d), 0);
    EXPECT_EQ(ow, W);
    EXPECT_EQ(oh, H);
}

TEST(CameraFillEdge, RefusalsAndAllocationFailures) {
    const int W = 90, H = 70;
    std::vector<uint8_t> g(size_t(W * H * 3), 180), out(g.size());
    NIDATA d = Data(true, W, H);
    int32_t ow = -7, oh = -7;
    EXPECT_EQ(CDFCFillEdge(g.data(), W, H, 200, nullptr, 0, &ow, &oh, &d), kCDFCNullResult);
    EXPECT_EQ(CDFCFillEdge(g.data(), W, H, 200, out.data(), size_t(W * H * 3) - 1, &ow, &oh, &d), kCDFCUnsupported);
    EXPECT_EQ(ow, -7);
    /* a page without width or height */
    EXPECT_EQ(CDFCFillEdge(g.data(), 0, H, 200, out.data(), out.size(), &ow, &oh, &d), kCDFCUnsupported);
    EXPECT_EQ(CDFCFillEdge(g.data(), W, 0, 200, out.data(), out.size(), &ow, &oh, &d), kCDFCUnsupported);
    EXPECT_EQ(ow, -7);
    NIDATA four = Data(true, W, H);
    four.InImage.BitsPerPixel = 32;
    EXPECT_EQ(CDFCFillEdge(g.data(), W, H, 200, out.data(), out.size(), &ow, &oh, &four), kCDFCUnsupported);
    four.InImage.BitsPerPixel = 1;
    EXPECT_EQ(CDFCFillEdge(g.data(), W, H, 200, out.data(), out.size(), &ow, &oh, &four), kCDFCUnsupported);

    SetDebugMode(0x20000000u, "/tmp"); /* memory accounting */
    for (uint64_t nth = 1; nth <= 4; ++nth) {
        MemoryUsage_Reset();
        SetAllocationFailure(nth);
        const int32_t status = CDFCFillEdge(g.data(), W, H, 200, out.data(), out.size(), &ow, &oh, &d);
        SetAllocationFailure(0);
        EXPECT_EQ(status, kCDFCNoMemory) << nth;
        EXPECT_EQ(MemoryUsage_Current(), 0u) << nth;
        EXPECT_EQ(+d.InImage.Pixel, uint32_t(W));
    }
    SetDebugMode(0, "/tmp");
    EXPECT_EQ(CDFCFillEdge(g.data(), W, H, 200, out.data(), out.size(), &ow, &oh, &d), 0);
}

/* The trimming judges the page by the rows CDFCTrimRows marks alone: with
 * every other row scrambled it keeps the same box, on photographs of each
 * depth, odd sizes, reduced and not (a smaller side under 600 is not
 * reduced and every row counts), and a height the ratio divides, where no
 * row below weighs and only one row in three is marked. Scrambling the
 * marked rows as well moves the box, so the marks are not idle. */
TEST(CameraFillEdge, BoxFromTheMarkedRowsAlone) {
    struct Case {
        int width, height;
        bool colour;
        uint32_t seed;
    } cases[] = {{1201, 901, true, 1}, {1203, 1607, false, 2}, {2885, 2405, true, 3}, {599, 451, true, 4},
                 {3001, 2003, false, 5}, {1200, 900, true, 6}};
    for (const Case& k : cases) {
        cameraphotos::PhotoSpec spec;
        spec.width = k.width, spec.height = k.height, spec.colour = k.colour, spec.seed = k.seed;
        spec.surround = cameraphotos::Surround::Dark;
        const cameraphotos::Photo p = cameraphotos::MakePhoto(spec);
        const size_t rowBytes = size_t(p.width) * size_t(p.channels);
        std::vector<uint8_t> marks(size_t(p.height), 7);
        CDFCTrimRows(p.width, p.height, marks.data());
        size_t marked = 0;
        for (const uint8_t m : marks) {
            ASSERT_LE(m, 1);
            marked += m;
        }
        const bool reduced = std::min(p.width, p.height) >= 600;
        if (k.width == 1200)
            EXPECT_EQ(marked, size_t(p.height / 3));
        else if (reduced)
            EXPECT_LT(marked, size_t(p.height)) << k.width;
        else
            EXPECT_EQ(marked, size_t(p.height)) << k.width;

        auto box = [&](const std::vector<uint8_t>& page) {
            NIDATA d = Data(k.colour, uint32_t(p.width), uint32_t(p.height));
            std::vector<int32_t> b(4, -1);
            EXPECT_EQ(CDFCTrimBox(page.data(), p.width, p.height, 200, &d, b.data()), 0);
            return b;
        };
        const std::vector<int32_t> want = box(p.pixels);
        std::vector<uint8_t> others = p.pixels, all = p.pixels;
        for (int y = 0; y < p.height; ++y) {
            uint8_t* row = (marks[size_t(y)] ? all.data() : others.data()) + size_t(y) * rowBytes;
            for (size_t x = 0; x < rowBytes; ++x) row[x] = uint8_t(x * 37 + size_t(y) * 11);
        }
        for (int y = 0; y < p.height; ++y)
            if (!marks[size_t(y)]) std::memcpy(&all[size_t(y) * rowBytes], &others[size_t(y) * rowBytes], rowBytes);
        EXPECT_EQ(box(others), want) << k.width << "x" << k.height;
        EXPECT_NE(box(all), want) << k.width << "x" << k.height;

        /* CDFCFillEdge keeps that box */
        std::vector<uint8_t> out(p.pixels.size());
        NIDATA d = Data(k.colour, uint32_t(p.width), uint32_t(p.height));
        int32_t ow = 0, oh = 0;
        ASSERT_EQ(CDFCFillEdge(p.pixels.data(), p.width, p.height, 200, out.data(), out.size(), &ow, &oh, &d), 0);
        EXPECT_EQ(ow, want[2] - want[0] + 1);
        EXPECT_EQ(oh, want[3] - want[1] + 1);
    }
}
