/* The border tracer and the contour collection on hand-drawn rasters: a
 * single pixel, a 3 x 3 square, rings of both thicknesses, a rule too long
 * to keep, the area filter, the raster border and a point list that cannot
 * take a whole trace. */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "AOTestSupport.h"

namespace {

using namespace imva;
using aotest::Contours;
using aotest::Raster;

TEST(ContourTrace, ASinglePixelIsOnePointAndDropped) {
    Raster r;
    r.Draw(100, 100, {"#"});
    std::vector<AOPoint> store(8);
    std::vector<uint8_t> marks(kAORasterBytes, 0);
    AOPointList list{store.data(), 0, 8};
    EXPECT_EQ(AOPTraceContour(100, 100, r.data(), 0, kAONeighbourOffsets, marks.data(), &list), 1);
    EXPECT_EQ(marks[100 * kAORaster + 100], 1);
    Contours c(r);
    EXPECT_EQ(c.outer.count, 0);
    EXPECT_EQ(c.inner.count, 0);
}

TEST(ContourTrace, ASquareRunsClockwiseBackToItsStart) {
    Raster r;
    r.Draw(10, 20, {"###", "###", "###"});
    Contours c(r);
    ASSERT_EQ(c.outer.count, 1);
    const AOContour& k = c.outer.contours[0];
    ASSERT_EQ(k.pointCount, 9) << "eight border pixels and the return to the start";
    const int expected[9][2] = {{10, 20}, {11, 20}, {12, 20}, {12, 21}, {12, 22}, {11, 22}, {10, 22}, {10, 21}, {10, 20}};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(k.points[i].x, expected[i][0]) << i;
        EXPECT_EQ(k.points[i].y, expected[i][1]) << i;
    }
    EXPECT_EQ(k.minX, 10);
    EXPECT_EQ(k.maxX, 12);
    EXPECT_EQ(k.width, 3);
    EXPECT_EQ(k.height, 3);
    EXPECT_EQ(k.centreX, 11);
    EXPECT_EQ(k.centreY, 21);
    EXPECT_EQ(c.inner.count, 0);
}

TEST(ContourTrace, ThickRingsHaveAHoleThinRingsDoNot) {
    Raster thick;
    thick.Draw(50, 50, {"######", "######", "##..##", "##..##", "######", "######"});
    Contours t(thick);
    ASSERT_EQ(t.outer.count, 1);
    ASSERT_EQ(t.inner.count, 1) << "found from the pixel above the hole";
    EXPECT_EQ(t.inner.contours[0].minY, 51);
    EXPECT_EQ(t.inner.contours[0].maxY, 54);
    EXPECT_EQ(t.inner.contours[0].points[0].x, 52);
    EXPECT_EQ(t.inner.contours[0].points[0].y, 51);
    Raster thin;
    thin.Draw(50, 50, {"#####", "#...#", "#...#", "#...#", "#####"});
    Contours n(thin);
    EXPECT_EQ(n.outer.count, 1);
    EXPECT_EQ(n.inner.count, 0) << "the outer trace marked every pixel of the ring";
}

TEST(ContourTrace, ALongRuleIsDroppedButMarked) {
    Raster r;
    r.Box(5, 200, 590, 3);
    r.Draw(100, 300, {"####", "####", "####"});
    Contours c(r);
    ASSERT_EQ(c.outer.count, 1) << "only the small box is kept";
    EXPECT_EQ(c.outer.contours[0].minY, 300);
    for (int x = 5; x < 595; ++x) ASSERT_EQ(c.marks[200 * kAORaster + x], 1) << x;
    EXPECT_EQ(c.list.count, c.outer.contours[0].pointCount) << "the rule's points are not kept";
}

TEST(ContourTrace, TheAreaFilterDropsContoursTouchingTheExcludedArea) {
    Raster r;
    r.Draw(100, 100, {"####", "####", "####", "####"}); /* box 100..103 */
    r.Draw(200, 100, {"####", "####", "####", "####"}); /* box 200..203 */
    auto collect = [&](AOArea work, AOArea excluded, int32_t left, int32_t top, int32_t step) {
        Contours c(Raster{});
        AOPCollectContoursInArea(r.data(), 300, kAONeighbourOffsets, c.marks.data(), left, top, step, work, excluded,
                                 &c.list, &c.outer, &c.inner);
        std::vector<int32_t> kept;
        for (int i = 0; i < c.outer.count; ++i) kept.push_back(c.outer.contours[i].minX);
        return kept;
    };
    EXPECT_EQ(collect({0, 0, 599, 599}, {300, 0, 400, 10}, 0, 0, 1), (std::vector<int32_t>{100, 200}));
    EXPECT_EQ(collect({0, 0, 599, 599}, {203, 103, 400, 400}, 0, 0, 1), (std::vector<int32_t>{100}))
        << "one pixel in common";
    EXPECT_EQ(collect({0, 0, 599, 599}, {204, 104, 400, 400}, 0, 0, 1), (std::vector<int32_t>{100, 200}));
    EXPECT_EQ(collect({150, 0, 599, 599}, {0, 0, 0, 0}, 0, 0, 1), (std::vector<int32_t>{200})) << "outside the work";
    /* Page areas put into the raster by the window's corner and the step:
     * (1200 - 800) / 2 = 200 is the second box's left. */
    EXPECT_EQ(collect({1200, 0, 5000, 5000}, {0, 0, 0, 0}, 800, 0, 2), (std::vector<int32_t>{200}));
}

TEST(ContourTrace, TheRasterBorderIsNeverScanned) {
    Raster r;
    r.Box(0, 0, 600, 1);
    r.Box(0, 599, 600, 1);
    r.Box(0, 0, 1, 600);
    r.Box(599, 0, 1, 600);
    Contours c(r);
    EXPECT_EQ(c.outer.count, 0);
    EXPECT_EQ(c.inner.count, 0);
}

/* A point list with room for fewer points than a trace: the trace writes
 * no point past the list and the contour is not kept. */
TEST(ContourTrace, ATracePastThePointListIsRejected) {
    Raster r;
    r.Draw(100, 100, {"#####", "#####", "#####", "#####", "#####"}); /* 17 border points */
    for (const int32_t room : {5, 16, 17}) {
        std::vector<AOPoint> store(static_cast<size_t>(room));
        std::vector<AOContour> outerStore(4), innerStore(4);
        std::vector<uint8_t> marks(kAORasterBytes, 0);
        AOPointList list{store.data(), 0, room};
        AOContourList outer{outerStore.data(), 0, 4}, inner{innerStore.data(), 0, 4};
        AOPCollectContours(r.data(), 300, kAONeighbourOffsets, marks.data(), &list, &outer, &inner);
        EXPECT_EQ(outer.count, room >= 17 ? 1 : 0) << room;
        EXPECT_EQ(list.count, room >= 17 ? 17 : 0);
        EXPECT_EQ(marks[102 * kAORaster + 104], 1) << "the border is marked all the same";
    }
}

TEST(ContourTrace, FullListsDropFurtherContours) {
    Raster r;
    for (int k = 0; k < 5; ++k) r.Draw(20 + 10 * k, 20, {"###", "###", "###"});
    Contours c(r);
    std::vector<AOContour> small(2);
    AOContourList two{small.data(), 0, 2};
    std::vector<uint8_t> marks(kAORasterBytes, 0);
    AOPointList list{c.points.data(), 0, kAOPointCapacity};
    AOPCollectContours(r.data(), 300, kAONeighbourOffsets, marks.data(), &list, &two, &c.inner);
    EXPECT_EQ(two.count, 2);
    EXPECT_EQ(list.count, 18);
}

TEST(ContourTrace, GroupingBySize) {
    /* Records of eleven words: the ninth is the size, the eighth the reference. */
    int32_t records[7][11] = {};
    const int32_t sizes[7][2] = {{30, 0}, {100, 200}, {100, 50}, {500, 0}, {200, 0}, {0, 0}, {7, 0}};
    for (int i = 0; i < 7; ++i) {
        records[i][8] = sizes[i][0];
        records[i][7] = sizes[i][1];
        records[i][0] = i;
    }
    int32_t count = -1;
    AOPGroupBySize(records, 7, &count);
    EXPECT_EQ(count, 6) << "a size of 0 is not placed";
    const int32_t order[6] = {2, 1, 0, 4, 3, 6};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(records[i][0], order[i]) << i;
}

/* The group of a record by its size and reference: 0 to 5, 6 for none. */
int GroupOf(int32_t size, int32_t ref) {
    if (size >= 49 && size <= 179) return size >= ref ? 0 : 1;
    if (size >= 17 && size <= 48) return 2;
    if (size >= 180 && size <= 384) return 3;
    if (size > 384) return 4;
    return size > 0 ? 5 : 6;
}

TEST(ContourTrace, GroupingBySizeAtEveryBoundary) {
    /* Sizes on both sides of each group's limits, references on both sides
     * of the size, in several orders; each scan in turn moves its records
     * to the front by exchange. */
    const int32_t sizes[][2] = {{16, 0},  {17, 0},  {48, 0},    {49, 0},   {179, 0}, {180, 0},  {384, 0}, {385, 0},
                                {1, 0},   {0, 0},   {-1, 0},    {100, 100}, {100, 101}, {49, 49}, {179, 180},
                                {49, 50}, {48, 99}, {180, 900}};
    constexpr int n = int(sizeof sizes / sizeof sizes[0]);
    for (const int seed : {1, 5, 7, 11, 13, 17}) {
        int32_t records[n][11] = {};
        for (int i = 0; i < n; ++i) {
            const int j = (i * seed + seed) % n; /* a permutation: seed and n share no factor */
            records[i][8] = sizes[j][0], records[i][7] = sizes[j][1], records[i][0] = j;
        }
        std::vector<std::vector<int32_t>> want;
        for (const auto& r : records) want.emplace_back(r, r + 11);
        int placed = 0;
        for (int g = 0; g <= 5; ++g)
            for (int i = placed; i < n; ++i)
                if (GroupOf(want[size_t(i)][8], want[size_t(i)][7]) == g) std::swap(want[size_t(i)], want[size_t(placed++)]);
        int32_t count = -1;
        ASSERT_EQ(AOPGroupBySize(records, n, &count), 0);
        EXPECT_EQ(count, placed) << seed;
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(std::vector<int32_t>(records[i], records[i] + 11), want[size_t(i)]) << "seed " << seed << " at " << i;
    }
}

}  // namespace
