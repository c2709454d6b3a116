/* The shape scores on drawn candidate masks: the worked square cases, the
 * circle search on a drawn ring, the diameter windows that try nothing, the
 * half-circle side codes, the slot on a drawn stadium rim, the interior
 * test's edge share, and the transient marks cleared again. */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PHR/PHRMatch.h"

namespace {

using namespace imva;

struct Grid {
    int w, h;
    std::vector<uint8_t> mask, gray, colour, background;
    PHRTemplateTable* table;
    PHRMaskSet m{};
    Grid(int width, int height) : w(width), h(height), mask(size_t(w) * h), gray(size_t(w) * h, 200),
                                  colour(size_t(w) * h), background(size_t(w) * h) {
        table = new PHRTemplateTable;
        EXPECT_EQ(PHRBuildTemplates(table, w), 0);
        m.pColorMask = colour.data(), m.pBackgroundMask = background.data();
    }
    ~Grid() {
        PHRFreeTemplates(table);
        delete table;
    }
    PHRGrid G() { return {mask.data(), gray.data(), w, h, table}; }
    void Set(int x, int y) { mask[size_t(y) * w + x] = 1; }
    /* A ring of candidate pixels: centre (cx, cy) in halves, diameter d, 3 thick. */
    void Ring(int x0, int y0, int d) {
        for (int j = 0; j < d; ++j)
            for (int i = 0; i < d; ++i) {
                const int r = (2 * i - (d - 1)) * (2 * i - (d - 1)) + (2 * j - (d - 1)) * (2 * j - (d - 1));
                if (r <= d * d && r > (d - 6) * (d - 6)) Set(x0 + i, y0 + j);
            }
    }
};

TEST(PHRSquareScore, WorkedFrames) {
    Grid g(80, 80);
    for (int y = 10; y < 50; ++y)
        for (int x = 10; x < 50; ++x)
            if (x < 13 || x > 46 || y < 13 || y > 46) g.Set(x, y);
    const PHRBox box{10, 10, 49, 49};
    EXPECT_EQ(PHRSquareScore(box, g.G(), 1024, 1024), 1024);
    EXPECT_EQ(PHRSquareScore(box, g.G(), 1382, 1638), 1382);
    /* The found square is the drawn one, from a box a little off. */
    PHRBox found{};
    EXPECT_EQ(PHRFindSquareHole({12, 8, 51, 47}, g.G(), 1024, 1024, &found), 1024);
    EXPECT_EQ(found.x0, 10);
    EXPECT_EQ(found.y1, 49);
    Grid top(80, 80);
    for (int y = 10; y < 13; ++y)
        for (int x = 10; x < 50; ++x) top.Set(x, y);
    EXPECT_EQ(PHRSquareScore(box, top.G(), 1024, 1024), 0) << "120 of 444 rim pixels";
}

/* A frame 10 .. 49 whose one side is 4 pixels thick: the edge search
 * stops on the side's outer column (its window of three ties the inner
 * one and comes first), and the square found lies one pixel inside it,
 * where the 3-pixel rim is full and the interior empty; each side is the
 * far end of its edge's search window of one pixel either way. */
TEST(PHRSquareScore, AThickSideIsMatchedOnItsInnerThreePixels) {
    const struct {
        const char* side;
        int thickLeft, thickTop, thickRight, thickBottom;
        PHRBox found;
    } cases[] = {
        {"left", 1, 0, 0, 0, {11, 10, 49, 49}},
        {"top", 0, 1, 0, 0, {10, 11, 49, 49}},
        {"right", 0, 0, 1, 0, {10, 10, 48, 49}},
        {"bottom", 0, 0, 0, 1, {10, 10, 49, 48}},
        {"none", 0, 0, 0, 0, {10, 10, 49, 49}},
    };
    for (const auto& c : cases) {
        Grid g(80, 80);
        for (int y = 10; y < 50; ++y)
            for (int x = 10; x < 50; ++x)
                if (x < 13 + c.thickLeft || x > 46 - c.thickRight || y < 13 + c.thickTop || y > 46 - c.thickBottom)
                    g.Set(x, y);
        PHRBox found{};
        EXPECT_EQ(PHRFindSquareHole({10, 10, 49, 49}, g.G(), 1024, 1024, &found), 1024) << c.side;
        EXPECT_EQ(std::vector<int32_t>({found.x0, found.y0, found.x1, found.y1}),
                  std::vector<int32_t>({c.found.x0, c.found.y0, c.found.x1, c.found.y1}))
            << c.side;
    }
}

/* Exact frames, 3 pixels wide, given as their own box: a frame of an
 * allowed size is found whole (1024); one just outside the size rules
 * (sides 18 .. 80, one side at least 30, one at most 50) can only be
 * matched one pixel off, so it scores less. Each rule has a frame on
 * either side of its limit, both ways round. */
TEST(PHRSquareScore, TheFineSearchKeepsOnlyBoxesOfTheAllowedSizes) {
    const struct {
        int w, h;
        bool whole;
    } cases[] = {
        {18, 40, true}, {17, 40, false}, {80, 40, true}, {81, 40, false},
        {30, 29, true}, {29, 29, false}, {30, 30, true}, {40, 20, true},
        {60, 50, true}, {51, 51, false}, {50, 50, true}, {50, 80, true},
    };
    for (const auto& c : cases)
        for (const bool turned : {false, true}) {
            const int w = turned ? c.h : c.w, h = turned ? c.w : c.h;
            Grid g(130, 130);
            for (int y = 20; y < 20 + h; ++y)
                for (int x = 20; x < 20 + w; ++x)
                    if (x < 23 || x > 16 + w || y < 23 || y > 16 + h) g.Set(x, y);
            PHRBox found{};
            const int32_t s = PHRFindSquareHole({20, 20, 19 + w, 19 + h}, g.G(), 1024, 1024, &found);
            const int fw = found.x1 - found.x0 + 1, fh = found.y1 - found.y0 + 1;
            EXPECT_GE(fw, 18) << w << "x" << h;
            EXPECT_LE(fw, 80) << w << "x" << h;
            EXPECT_GE(fh, 18) << w << "x" << h;
            EXPECT_LE(fh, 80) << w << "x" << h;
            EXPECT_TRUE(fw >= 30 || fh >= 30) << w << "x" << h;
            EXPECT_TRUE(fw <= 50 || fh <= 50) << w << "x" << h;
            if (c.whole) {
                EXPECT_EQ(s, 1024) << w << "x" << h;
                EXPECT_EQ(std::vector<int32_t>({found.x0, found.y0, found.x1, found.y1}),
                          std::vector<int32_t>({20, 20, 19 + w, 19 + h}))
                    << w << "x" << h;
            } else {
                EXPECT_GT(s, 0) << w << "x" << h;
                EXPECT_LT(s, 1024) << w << "x" << h;
            }
        }
}

/* A frame 50 wide and h high at columns 30 .. 79, given the box 30 .. 77:
 * on a page 80 wide the search region ends on the frame's outer column 79,
 * and the right edge's first window (columns 77 .. 79, 3h pixels) is over
 * 1.5 x (h + 20), so the given 77 is kept and the fine search reaches 78
 * only. Without column 79 in the sums that window (2h) stays within the
 * limit for h up to 60 and the next one (78 .. 76, 2h + 6) passes it from
 * h 49 on: the edge moves to 78 and the frame is found whole. One column
 * wider, the region's last column is empty and the frame is found. The
 * same frame turned, on the page's bottom edge, tests the last row. */
TEST(PHRSquareScore, TheRegionsLastColumnAndRowCountInTheEdgeSums) {
    const struct {
        int size, h;
        int32_t score, x1;
    } cases[] = {
        {80, 48, 945, 78}, {80, 49, 944, 78}, {80, 60, 934, 78}, {80, 61, 933, 78},
        {81, 49, 1024, 79}, {81, 60, 1024, 79}, {81, 61, 933, 78},
    };
    for (const auto& c : cases)
        for (const bool turned : {false, true}) {
            Grid g(turned ? 100 : c.size, turned ? c.size : 100);
            for (int a = 10; a < 10 + c.h; ++a)
                for (int b = 30; b < 80; ++b)
                    if (b < 33 || b > 76 || a < 13 || a > 6 + c.h) turned ? g.Set(a, b) : g.Set(b, a);
            auto turn = [&](PHRBox r) { return turned ? PHRBox{r.y0, r.x0, r.y1, r.x1} : r; };
            PHRBox found{};
            EXPECT_EQ(PHRFindSquareHole(turn({30, 10, 77, 9 + c.h}), g.G(), 1024, 1024, &found), c.score)
                << c.size << " " << c.h << " " << turned;
            const PHRBox want = turn({30, 10, c.x1, 9 + c.h});
            EXPECT_EQ(std::vector<int32_t>({found.x0, found.y0, found.x1, found.y1}),
                      std::vector<int32_t>({want.x0, want.y0, want.x1, want.y1}))
                << c.size << " " << c.h << " " << turned;
        }
}

TEST(PHRCircleScore, DrawnRingsAndDiameterWindows) {
    Grid g(120, 120);
    g.Ring(30, 40, 44);
    EXPECT_EQ(PHRCircleScore(30, 40, 44, g.G(), 512, 1024, 1024, 1024), 1024);
    PHRBox found{};
    EXPECT_EQ(PHRFindCircleHole({31, 41, 72, 82}, 30, 80, g.G(), 1536, 5120, &found), 1536);
    EXPECT_EQ(found.x0, 30);
    EXPECT_EQ(found.y0, 40);
    EXPECT_EQ(found.x1, 73);
    /* A 20 x 20 box with the range 30 .. 80: dmin 30 above dmax 25, nothing tried. */
    found = {};
    EXPECT_EQ(PHRFindCircleHole({30, 40, 49, 59}, 30, 80, g.G(), 1024, 1024, &found), 0);
    /* A filled disc is no ring: its interior share rejects it. */
    Grid disc(120, 120);
    for (int y = 40; y < 84; ++y)
        for (int x = 30; x < 74; ++x) disc.Set(x, y);
    EXPECT_EQ(PHRCircleScore(30, 40, 44, disc.G(), 512, 1024, 1024, 1024), 0);
    /* Half-circle side codes outside 1 .. 4 score nothing. */
    EXPECT_EQ(PHRHalfCircleScore(30, 40, 44, 5, g.G(), 1024, 1024), 0);
    EXPECT_EQ(PHRHalfCircleScore(30, 40, 44, 0, g.G(), 1024, 1024), 0);
    EXPECT_EQ(PHRHalfCircleScore(30, 40, 44, 1, g.G(), 1024, 1024), 1024);
    EXPECT_EQ(PHRHalfCircleScore(73, 83, 44, 2, g.G(), 1024, 1024), 1024);
}

/* The diameters tried run from the box's shorter side (less one) less 4 up
 * to its longer side (less one) plus 6: a drawn ring of 44 is found whole
 * from a box of side 48 or of side 38 around it, and not from one of 49 or
 * of 37. */
TEST(PHRCircleScore, TheDiameterRangeFollowsTheBoxOnEachSide) {
    Grid g(120, 120);
    g.Ring(30, 40, 44);
    const struct {
        PHRBox box;
        bool whole;
    } cases[] = {
        {{28, 38, 76, 86}, true}, {{28, 38, 77, 87}, false}, {{33, 43, 71, 81}, true}, {{33, 43, 70, 80}, false},
    };
    for (const auto& c : cases) {
        PHRBox found{};
        const int32_t s = PHRFindCircleHole(c.box, 30, 80, g.G(), 1536, 5120, &found);
        const bool whole = s == 1536 && found.x0 == 30 && found.y0 == 40 && found.x1 == 73 && found.y1 == 83;
        EXPECT_EQ(whole, c.whole) << c.box.x1 - c.box.x0 << ": " << s;
    }
}

/* The square search looks 10 pixels beyond the box: an edge narrows onto
 * the frame only when the region's first three rows or columns hold less
 * than one and a half lines. A frame 40 x 40 at 30 .. 69 given as a box 9
 * pixels off is found whole; 10 pixels off, the region starts on the
 * frame's side, that edge stays where the box put it and no placement
 * near it holds the frame. Each side, both ways round. */
TEST(PHRSquareScore, TheSearchRegionReachesTenPixelsPastTheBox) {
    Grid g(130, 130);
    for (int y = 30; y < 70; ++y)
        for (int x = 30; x < 70; ++x)
            if (x < 33 || x > 66 || y < 33 || y > 66) g.Set(x, y);
    for (const int off : {9, 10})
        for (const int side : {0, 1, 2, 3}) {
            PHRBox box{30, 30, 69, 69};
            const int dx = side == 0 ? off : side == 1 ? -off : 0, dy = side == 2 ? off : side == 3 ? -off : 0;
            box = {box.x0 + dx, box.y0 + dy, box.x1 + dx, box.y1 + dy};
            PHRBox found{};
            const int32_t s = PHRFindSquareHole(box, g.G(), 1024, 1024, &found);
            const bool whole = s == 1024 && found.x0 == 30 && found.y0 == 30 && found.x1 == 69 && found.y1 == 69;
            EXPECT_EQ(whole, off == 9) << off << " side " << side << ": " << s;
        }
}

TEST(PHRDoublePunch, TwoRingsAndTheirMarks) {
    Grid g(160, 120);
    g.Ring(30, 30, 46);
    g.Ring(50, 30, 46);
    /* Only the outer rims count: each ring's part inside the other is no rim. */
    const int32_t joint = PHRDoubleCircleScore(30, 30, 50, 30, 46, g.G(), 1024, 1024);
    EXPECT_GT(joint, 700);
    PHRBox a{}, b{};
    EXPECT_GT(PHRFindDoublePunchHole({30, 30, 95, 75}, g.G(), 1536, 5120, &a, &b), 0);
    for (uint8_t v : g.mask) ASSERT_EQ(v & 24, 0) << "marks cleared";
    EXPECT_EQ(PHRCheckDoubleInterior(a, b, g.G(), g.m), 1);
    for (uint8_t v : g.mask) ASSERT_EQ(v & 24, 0);
    /* A 60 x 130 box: dmin 65 above dmax 60, nothing tried. */
    EXPECT_EQ(PHRFindDoublePunchHole({10, 10, 69, 139}, g.G(), 1024, 1024, &a, &b), 0);
}

TEST(PHRSlot, DrawnStadium) {
    Grid g(220, 120);
    /* A lying slot 160 x 44: two half rings and straight sides 3 thick. */
    const int x0 = 20, y0 = 30, d = 44, len = 160;
    g.Ring(x0, y0, d);
    g.Ring(x0 + len - d, y0, d);
    /* the rings' facing halves lie inside the slot: cleared */
    for (int x = x0 + d / 2; x < x0 + len - d / 2; ++x)
        for (int y = y0 + 3; y < y0 + d - 3; ++y) g.mask[size_t(y) * g.w + x] = 0;
    for (int x = x0 + d / 2; x < x0 + len - d / 2; ++x)
        for (int t = 0; t < 3; ++t) g.Set(x, y0 + t), g.Set(x, y0 + d - 1 - t);
    const int32_t s = PHRSlotScore({x0, y0, x0 + len - 1, y0 + d - 1}, g.G(), 1024, 1024);
    EXPECT_GT(s, 900);
    PHRBox found{};
    EXPECT_GT(PHRFindEllipseHole({x0 + 2, y0 + 2, x0 + len - 3, y0 + d - 3}, g.G(), 1382, 1638, &found), 0);
    EXPECT_NEAR(found.x1 - found.x0 + 1, len, 6);
    /* With the sides wiped the rim falls under half: no slot. */
    for (int x = x0 + d / 2; x < x0 + len - d / 2; ++x)
        for (int t = 0; t < 3; ++t) g.mask[size_t(y0 + t) * g.w + x] = g.mask[size_t(y0 + d - 1 - t) * g.w + x] = 0;
    EXPECT_EQ(PHRSlotScore({x0, y0, x0 + len - 1, y0 + d - 1}, g.G(), 1024, 1024), 0);
}

TEST(PHRInterior, EdgeShareAndBackground) {
    Grid g(100, 100);
    const PHRBox box{10, 10, 69, 69}; /* rectangle interior 16 .. 63: 48 x 48 = 2304 */
    EXPECT_EQ(PHRCheckRectInterior(box, g.G(), g.m), 1);
    /* Isolated dark pixels make three edges each (the step from the left
     * neighbour, the step to the right one, the step from the one above):
     * 20 pass (60 x 1024 < 2304 x 28), 21 fail. */
    for (int dots : {20, 21}) {
        Grid k(100, 100);
        for (int i = 0; i < dots; ++i) k.gray[size_t(20 + 4 * (i / 10)) * 100 + 20 + 4 * (i % 10)] = 100;
        EXPECT_EQ(PHRCheckRectInterior(box, k.G(), k.m), dots == 20 ? 1 : 0) << dots;
    }
    /* On a non-white backing a quarter of the inside must be background-like. */
    g.m.bNonWhiteBackground = 1;
    EXPECT_EQ(PHRCheckRectInterior(box, g.G(), g.m), 0);
    std::fill(g.background.begin(), g.background.end(), 255);
    EXPECT_EQ(PHRCheckRectInterior(box, g.G(), g.m), 1);
    /* A disc box narrower than 32 has no disc of 20 inside: it fails. */
    EXPECT_EQ(PHRCheckDiscInterior({10, 10, 40, 40}, g.G(), g.m), 0);
    EXPECT_EQ(PHRCheckDiscInterior({10, 10, 41, 41}, g.G(), g.m), 1);
}

/* The interior's limits on each side, over the 2304 positions of the
 * rectangle 16 .. 63: a line across it whose step is 50 levels makes no
 * edge and one of 51 makes 96 (beside and on the line, over the 2.7 %);
 * on a non-white backing 1728 colourful positions (three quarters) pass
 * and 1729 fail, 576 background-like ones (a quarter) pass and 575 fail. */
TEST(PHRInterior, StepsAndMaskSharesOnEachSideOfTheirLimits) {
    const PHRBox box{10, 10, 69, 69};
    for (const bool across : {false, true})
        for (const int step : {50, 51}) {
            Grid g(100, 100);
            for (int t = 16; t <= 63; ++t) g.gray[across ? size_t(40) * 100 + t : size_t(t) * 100 + 40] = uint8_t(200 - step);
            EXPECT_EQ(PHRCheckRectInterior(box, g.G(), g.m), step == 50 ? 1 : 0) << step << " " << across;
        }
    const struct {
        bool colour;
        int marked, pass;
    } shares[] = {{true, 1728, 1}, {true, 1729, 0}, {false, 576, 1}, {false, 575, 0}};
    for (const auto& s : shares) {
        Grid g(100, 100);
        g.m.bNonWhiteBackground = 1;
        if (s.colour) std::fill(g.background.begin(), g.background.end(), 255);
        int n = 0;
        for (int y = 16; y <= 63; ++y)
            for (int x = 16; x <= 63; ++x)
                if (n++ < s.marked) (s.colour ? g.colour : g.background)[size_t(y) * 100 + x] = 255;
        EXPECT_EQ(PHRCheckRectInterior(box, g.G(), g.m), s.pass) << s.colour << " " << s.marked;
    }
}

}  // namespace
