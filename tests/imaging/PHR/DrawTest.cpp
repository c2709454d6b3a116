/* Punch-hole drawing routines: mask rectangles with inclusive corners, the
 * 3-pixel frame, outlines from the hole-outline table, the 1-pixel
 * rectangle, colour clamping and the straight-run test. */
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "PHR/PHRDraw.h"
#include "PHR/PHRTemplates.h"

namespace {

using namespace imva;
using Pixels = std::set<std::pair<int, int>>;

constexpr int kW = 120, kH = 120;

struct Canvas {
    std::vector<uint8_t> rgb = std::vector<uint8_t>(size_t(kW) * kH * 3, 0);
    Pixels painted() const {
        Pixels p;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (rgb[3 * (y * kW + x)] || rgb[3 * (y * kW + x) + 1] || rgb[3 * (y * kW + x) + 2]) p.insert({x, y});
        return p;
    }
};

TEST(PhrMaskRect, SetAndClearCoverTheCornersInclusive) {
    std::vector<uint8_t> plane(8 * 6, 0x10);
    phrSetMaskRect(2, 1, 4, 3, 0x03, plane.data(), 8);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x <= 4 && y >= 1 && y <= 3;
            EXPECT_EQ(plane[y * 8 + x], inside ? 0x13 : 0x10) << x << "," << y;
        }
    phrClearMaskRect(3, 2, 3, 2, 0x11, plane.data(), 8);
    EXPECT_EQ(plane[2 * 8 + 3], 0x02);
    EXPECT_EQ(plane[2 * 8 + 2], 0x13);
    phrClearMaskRect(0, 0, 7, 5, 0xFF, plane.data(), 8);
    for (uint8_t v : plane) EXPECT_EQ(v, 0);
}

TEST(PhrDrawFrame, PaintsAThreePixelBorderAndClampsTheColour) {
    Canvas c;
    phrDrawFrame(10, 20, 19, 29, c.rgb.data(), kW, 0, 300, -5, 128);
    const Pixels p = c.painted();
    /* 10 x 10 box less its 4 x 4 inside. */
    EXPECT_EQ(p.size(), 100u - 16u);
    EXPECT_EQ(p.count({13, 23}), 0u);
    EXPECT_EQ(p.count({12, 23}), 1u);
    EXPECT_EQ(p.count({16, 26}), 0u);
    EXPECT_EQ(p.count({17, 26}), 1u);
    const uint8_t* px = &c.rgb[3 * (20 * kW + 10)];
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 0);
    EXPECT_EQ(px[2], 128);
}

TEST(PhrDrawRectangle, DrawsTheCountedSidesOnly) {
    Canvas c;
    phrDrawRectangle(5, 6, 9, 12, 5, 7, 1, 2, 3, c.rgb.data(), kW);
    Pixels expected;
    for (int i = 0; i < 5; ++i) expected.insert({5 + i, 6}), expected.insert({5 + i, 12});
    for (int i = 0; i < 7; ++i) expected.insert({5, 6 + i}), expected.insert({9, 6 + i});
    EXPECT_EQ(c.painted(), expected);
    EXPECT_EQ(c.rgb[3 * (6 * kW + 5) + 2], 3);
}

class PhrOutlines : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(PHRBuildTemplates(&table, kW), 0); }
    void TearDown() override { PHRFreeTemplates(&table); }
    Pixels ListAt(int slot, int d, int x, int y) const {
        Pixels p;
        const PHRTemplateList& l = table.byDiameter[d].lists[slot];
        for (int k = 0; k < l.nCount; ++k) p.insert({x + l.pPoints[2 * k], y + l.pPoints[2 * k + 1]});
        return p;
    }
    PHRTemplateTable table{};
};

TEST_F(PhrOutlines, CircleIsTheTableRingOfItsDiameter) {
    Canvas c;
    phrDrawCircle(30, 40, 30 + 24, 999, &table, c.rgb.data(), kW, 999, 9, 9, 9);
    const Pixels ring = ListAt(kPHRRing, 25, 30, 40);
    ASSERT_FALSE(ring.empty());
    EXPECT_EQ(c.painted(), ring);
    Canvas none;
    phrDrawCircle(0, 0, 200, 0, &table, none.rgb.data(), kW, 0, 9, 9, 9); /* no such diameter */
    EXPECT_TRUE(none.painted().empty());
}

TEST_F(PhrOutlines, TallAndWideObroundsJoinTheirCapsWithThreePixelSides) {
    {
        Canvas c; /* tall: w = 21 < h = 61 */
        const int x0 = 10, y0 = 5, x1 = 30, y1 = 65;
        phrDrawObround(x0, y0, x1, y1, &table, c.rgb.data(), kW, 0, 1, 1, 1);
        Pixels expected = ListAt(kPHRRingUpper, 21, x0, y0);
        const Pixels lower = ListAt(kPHRRingLower, 21, x1, y1);
        expected.insert(lower.begin(), lower.end());
        for (int y = y0 + 11; y <= y1 - 11; ++y)
            for (int d = 0; d < 3; ++d) expected.insert({x0 + d, y}), expected.insert({x1 - d, y});
        EXPECT_EQ(c.painted(), expected);
    }
    {
        Canvas c; /* wide: w = 61 >= h = 20 */
        const int x0 = 5, y0 = 50, x1 = 65, y1 = 69;
        phrDrawObround(x0, y0, x1, y1, &table, c.rgb.data(), kW, 0, 1, 1, 1);
        Pixels expected = ListAt(kPHRRingLeft, 20, x0, y0);
        const Pixels right = ListAt(kPHRRingRight, 20, x1, y1);
        expected.insert(right.begin(), right.end());
        for (int x = x0 + 10; x <= x1 - 10; ++x)
            for (int d = 0; d < 3; ++d) expected.insert({x, y0 + d}), expected.insert({x, y1 - d});
        EXPECT_EQ(c.painted(), expected);
    }
}

/* The sides alone (a table without outlines): a tall box paints columns
 * x0..x0+2 and x1-2..x1 over the rows y0 + (w + 1) / 2 to y1 - (w + 1) / 2,
 * a wide or square one rows y0..y0+2 and y1-2..y1 over the columns
 * x0 + (h + 1) / 2 to x1 - (h + 1) / 2. */
TEST(PhrDrawObround, SidesStartAndEndHalfTheShortSideRoundedUpFromTheEnds) {
    const PHRTemplateTable none{};
    struct Case {
        int x0, y0, x1, y1;
        bool tall;
        int first, last; /* rows of a tall box's sides, columns of a wide one's */
    };
    const Case cases[] = {
        {10, 20, 16, 34, true, 24, 30},   /* w 7, h 15: 20 + 4, 34 - 4 */
        {10, 20, 17, 34, true, 24, 30},   /* w 8: (8 + 1) / 2 = 4 as well */
        {10, 20, 18, 34, true, 25, 29},   /* w 9: 5 */
        {10, 20, 23, 34, true, 27, 27},   /* w 14, h 15: one row */
        {10, 20, 24, 34, false, 18, 16},  /* w = h = 15: wide, no columns */
        {10, 20, 24, 33, false, 17, 17},  /* w 15, h 14: one column */
        {30, 40, 60, 48, false, 35, 55},  /* h 9: 30 + 5, 60 - 5 */
        {30, 40, 60, 47, false, 34, 56},  /* h 8: 4 */
        {30, 40, 60, 46, false, 34, 56},  /* h 7: 4 */
    };
    for (const Case& c : cases) {
        Canvas canvas;
        phrDrawObround(c.x0, c.y0, c.x1, c.y1, &none, canvas.rgb.data(), kW, 0, 1, 1, 1);
        Pixels expected;
        for (int v = c.first; v <= c.last; ++v)
            for (int d = 0; d < 3; ++d) {
                if (c.tall) expected.insert({c.x0 + d, v}), expected.insert({c.x1 - d, v});
                else expected.insert({v, c.y0 + d}), expected.insert({v, c.y1 - d});
            }
        EXPECT_EQ(canvas.painted(), expected) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
    }
}

TEST(PhrStraightContour, CountsThreePointRunsAgainstHalfThePoints) {
    struct Case {
        std::vector<int32_t> points;
        int expected;
    };
    const Case cases[] = {
        /* a straight vertical run of 5 points: 3 of 5 count, 6 > 5 */
        {{0, 0, 0, 1, 0, 2, 0, 3, 0, 4}, 1},
        /* horizontal run of 4 then a diagonal: 2 of 5 count, 4 <= 5 */
        {{0, 0, 1, 0, 2, 0, 3, 0, 4, 1}, 0},
        /* a staircase never counts */
        {{0, 0, 1, 1, 2, 2, 3, 3}, 0},
        /* same x but a step of 3 is no run of three */
        {{0, 0, 0, 1, 0, 3, 0, 4}, 0},
        /* 4 points, 2 runs: 4 > 4 fails */
        {{0, 0, 0, 1, 0, 2, 0, 3}, 0},
        /* 3 points, one run: 2 > 3 fails */
        {{5, 5, 6, 5, 7, 5}, 0},
        {{}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(phrIsStraightContour(c.points.data(), int(c.points.size() / 2)), c.expected);
}

}  // namespace
