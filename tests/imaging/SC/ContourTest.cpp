/* Contour sets and the contour tracer: the worked fixtures, the stop and
 * growth paths with their log lines, the filters, and random blob pages
 * against OpenCV's connected components and border following. */
#include <gtest/gtest.h>

#include <algorithm>
#include <opencv2/imgproc.hpp>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "SC/SCContours.h"
#include "TempDir.h"

namespace {

using namespace imva;

// One byte per pixel, row after row without padding. The tracer gets this buffer itself and not a
// copy, which is why several tests compare px before and after a trace.
struct Image {
    int64_t w, h;
    std::vector<uint8_t> px;
    uint8_t* data() { return px.data(); }
};

/* Rows of text, '#' object and anything else background. */
Image Art(std::vector<std::string> rows) {
    // The width is that of the first row, so there must be at least one row and all rows must be
    // equally long; a shorter one would shift every pixel after it.
    Image img{int64_t(rows[0].size()), int64_t(rows.size()), {}};
    for (auto& r : rows)
        for (char c : r) img.px.push_back(c == '#' ? 1 : 0);
    return img;
}

// Owns a contour set for one scope. The contours' points lie in the set's point buffer, so a
// contour taken from it by reference or by value must not be used after the Set is gone. The
// capacities are given as points, outer contours, inner contours.
struct Set {
    SCContourSet s{};
    explicit Set(int64_t points = 4096, int64_t outer = 1024, int64_t inner = 1024) {
        EXPECT_EQ(SCCreateContours(&s, points, outer, inner), 0);
    }
    ~Set() { SCFreeContours(&s); }
};

std::vector<SCPoint> PointsOf(const SCContour& c) { return {c.points, c.points + c.numPoints}; }

// Compares in order, so the starting pixel and the direction of the walk have to match as well as
// the pixels.
bool Same(const std::vector<SCPoint>& a, const std::vector<std::pair<int, int>>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].first || a[i].y != b[i].second) return false;
    return true;
}

// A 6 x 5 block with its top-left pixel at (1, 1) and a hole of two pixels, (3, 3) and (4, 3).
const std::vector<std::string> kBlockWithHole = {
    ".........", ".######..", ".######..", ".##..##..", ".######..", ".######..", ".........", "........."};

TEST(SCTrace, BlockWithAHoleGivesOuterAndInnerContours) {
    Image img = Art(kBlockWithHole);
    const auto before = img.px;
    Set set;
    ASSERT_EQ(SCTraceContours(img.data(), img.w, img.h, 0, &set.s), 0);
    EXPECT_EQ(img.px, before);
    ASSERT_EQ(set.s.numOuter, 1);
    ASSERT_EQ(set.s.numInner, 1);
    const SCContour& o = set.s.outer[0];
    EXPECT_EQ(o.kind, 1);
    // The outline of a 6 x 5 block has 2 * (6 + 5) - 4 = 18 pixels.
    EXPECT_EQ(o.numPoints, 18);
    /* Clockwise from the top-left pixel. */
    EXPECT_EQ(o.points[0].x, 1);
    EXPECT_EQ(o.points[0].y, 1);
    EXPECT_EQ(o.points[1].x, 2);
    EXPECT_EQ(o.points[1].y, 1);
    // The walk ends on the pixel below the start; the start is not repeated at the end.
    EXPECT_EQ(o.points[17].x, 1);
    EXPECT_EQ(o.points[17].y, 2);
    const SCContour& i = set.s.inner[0];
    EXPECT_EQ(i.kind, 5);
    /* From the pixel above the hole's left pixel, round the hole. */
    EXPECT_TRUE(Same(PointsOf(i), {{3, 2}, {2, 3}, {3, 4}, {4, 4}, {5, 3}, {4, 2}}));
    // The box of a hole's contour covers the object pixels round the hole and not the hole itself:
    // columns 2 to 5 for a hole in columns 3 and 4.
    EXPECT_EQ(i.left, 2);
    EXPECT_EQ(i.right, 5);
    EXPECT_EQ(i.top, 2);
    EXPECT_EQ(i.bottom, 4);
    // Outer and inner contours share one point buffer: 18 + 6.
    EXPECT_EQ(set.s.numPoints, 24);
}

// The 4 x 3 ring has a hole but gives no inner contour, since every one of its pixels is already
// on the outer one. The 8 x 6 frame has 2 * (8 + 6) - 4 = 24 outer points; its hole of 6 x 2 is
// bordered by 6 pixels above, 6 below and 2 on each side, 16 in all. A lone pixel is a contour of
// one point.
TEST(SCTrace, WorkedShapes) {
    struct Shape {
        std::vector<std::string> art;
        std::vector<int> outerPoints, innerPoints;
    } shapes[] = {
        {{"......", ".####.", ".#..#.", ".####.", "......"}, {10}, {}},
        {{"..........", ".########.", ".#......#.", ".#......#.", ".########.", ".########.", ".########.",
          ".........."},
         {24},
         {16}},
        {{"...", ".#.", "..."}, {1}, {}},
    };
    for (auto& sh : shapes) {
        Image img = Art(sh.art);
        Set set;
        ASSERT_EQ(SCTraceContours(img.data(), img.w, img.h, 0, &set.s), 0);
        ASSERT_EQ(size_t(set.s.numOuter), sh.outerPoints.size());
        ASSERT_EQ(size_t(set.s.numInner), sh.innerPoints.size());
        for (size_t k = 0; k < sh.outerPoints.size(); ++k) EXPECT_EQ(set.s.outer[k].numPoints, sh.outerPoints[k]);
        for (size_t k = 0; k < sh.innerPoints.size(); ++k) EXPECT_EQ(set.s.inner[k].numPoints, sh.innerPoints[k]);
    }
    /* The thick-bottomed frame: its hole contour starts below the hole's left
     * end (found by the outer-start test) and lies below its top. */
    Image frame = Art(shapes[1].art);
    Set set;
    ASSERT_EQ(SCTraceContours(frame.data(), frame.w, frame.h, 0, &set.s), 0);
    EXPECT_EQ(set.s.inner[0].points[0].x, 2);
    EXPECT_EQ(set.s.inner[0].points[0].y, 4);
    // The upper side of the frame is one pixel thick, so row 1 belongs to both the outer contour
    // and the hole's.
    EXPECT_EQ(set.s.inner[0].top, 1);
}

// The diamonds share only (5, 3). The walk passes it once on the way to the right one and once on
// the way back, and both visits are stored, so numPoints can be larger than the number of
// different pixels.
TEST(SCTrace, TwoDiamondsTouchingInAPixelMakeOneContourThroughItTwice) {
    Image img = Art({"...........", "...#...#...", "..###.###..", ".#########.", "..###.###..", "...#...#...",
                     "..........."});
    Set set;
    ASSERT_EQ(SCTraceContours(img.data(), img.w, img.h, 0, &set.s), 0);
    ASSERT_EQ(set.s.numOuter, 1);
    EXPECT_EQ(set.s.numInner, 0);
    int shared = 0;
    for (const SCPoint& p : PointsOf(set.s.outer[0])) shared += p.x == 5 && p.y == 3;
    EXPECT_EQ(shared, 2);
}

// A line has no inside, so the walk returns over its own pixels: four points out, then (3, 3) and
// (2, 2) again. The end (4, 3) is stored once.
TEST(SCTrace, ADiagonalLineIsWalkedOutAndBack) {
    Image img = Art({"......", ".#....", "..#...", "...##.", "......"});
    Set set;
    ASSERT_EQ(SCTraceContours(img.data(), img.w, img.h, 0, &set.s), 0);
    ASSERT_EQ(set.s.numOuter, 1);
    EXPECT_TRUE(Same(PointsOf(set.s.outer[0]), {{1, 1}, {2, 2}, {3, 3}, {4, 3}, {3, 3}, {2, 2}}));
}

// The outermost rows and columns count as background during the trace, which leaves a 5 x 3 block
// of the 7 x 5 image. Any nonzero value is object, here 9, and the border must hold that value
// again afterwards.
TEST(SCTrace, AFilledImageIsTracedInsideItsBorderAndRestored) {
    Image img{7, 5, std::vector<uint8_t>(35, 9)};
    Set set;
    ASSERT_EQ(SCTraceContours(img.data(), img.w, img.h, 0, &set.s), 0);
    ASSERT_EQ(set.s.numOuter, 1);
    const SCContour& o = set.s.outer[0];
    EXPECT_EQ(o.left, 1);
    EXPECT_EQ(o.right, 5);
    EXPECT_EQ(o.top, 1);
    EXPECT_EQ(o.bottom, 3);
    EXPECT_EQ(img.px, std::vector<uint8_t>(35, 9));
}

// Reads the whole log afresh at each call. Lines from earlier traces of the same test are still in
// it, so a search can also hit those.
std::string LogText(const vexo_test::TempDir& dir) { return vexo_test::ReadFile(dir.file("DebugLog.Log")); }

TEST(SCTrace, AFullPointBufferStopsOrGrows) {
    vexo_test::TempDir dir;
    DebugVarInitilize(0x80000002u, dir.path().c_str());
    Image img = Art(kBlockWithHole);
    {
        // Room for 3 of the 18 points and growth off (the fourth argument, 0): the trace stops
        // inside its first contour, which is then not counted. The position in the log is where
        // that contour starts.
        Set set(3);
        EXPECT_EQ(SCTraceContours(img.data(), img.w, img.h, 0, &set.s), -1);
        EXPECT_EQ(set.s.numOuter, 0);
        const std::string log = LogText(dir);
        EXPECT_NE(log.find("Warning! #3921 Buffer is full."), std::string::npos);
        EXPECT_NE(log.find("Error! #3658 Stop at (1, 1)"), std::string::npos);
    }
    {
        /* The first allocation is the tracer's marks, the second the grown
         * point buffer: its failure ends the trace with -4001. */
        Set failed(3);
        // Set only after the contour set exists, because the set's own allocations would be
        // counted too; put back to 0 right after the call so that later allocations succeed.
        SetAllocationFailure(2);
        EXPECT_EQ(SCTraceContours(img.data(), img.w, img.h, 1, &failed.s), -4001);
        SetAllocationFailure(0);
        EXPECT_EQ(failed.s.numOuter + failed.s.numInner, 0);
        // A failed growth leaves the old capacity in place.
        EXPECT_EQ(failed.s.maxPoints, 3);
        EXPECT_NE(LogText(dir).find("Error! Allocate memory failed."), std::string::npos);
    }
    Set grown(3);
    ASSERT_EQ(SCTraceContours(img.data(), img.w, img.h, 1, &grown.s), 0);
    // The buffer grows by 65536 points on top of the 3 it had.
    EXPECT_EQ(grown.s.maxPoints, 65539);
    EXPECT_EQ(grown.s.numOuter + grown.s.numInner, 2);
    // The growth happens in the middle of the first contour. The contours must point into the
    // buffer the set holds at the end, the inner one directly behind the 18 outer points.
    EXPECT_EQ(grown.s.outer[0].points, grown.s.points);
    EXPECT_EQ(grown.s.inner[0].points, grown.s.points + 18);
    SetDebugWord(0);
}

// Four lone pixels and room for two outer contours. The plain tracer gives up at the third, (7,
// 1), and keeps the two it has. The filtered one drops the third and the fourth with a warning for
// each and still returns 0.
TEST(SCTrace, AFullContourListStopsTheTracerButNotTheFilteredOne) {
    vexo_test::TempDir dir;
    DebugVarInitilize(0x80000002u, dir.path().c_str());
    const std::vector<std::string> art = {"..........", ".#..#..#..", "..........", ".#........", ".........."};
    {
        Image img = Art(art);
        // A point for every pixel, so that only the contour list can run full.
        Set set(img.w * img.h, 2, 2);
        EXPECT_EQ(SCTraceContours(img.data(), img.w, img.h, 0, &set.s), -1);
        EXPECT_EQ(set.s.numOuter, 2);
        const std::string log = LogText(dir);
        EXPECT_NE(log.find("Warning! #3145 Buffer is full."), std::string::npos);
        EXPECT_NE(log.find("Error! #4866 Stop at (7, 1)"), std::string::npos);
    }
    Image img = Art(art);
    Set set(img.w * img.h, 2, 2);
    // With every field zero no filter is active.
    SCTraceFilter off{};
    EXPECT_EQ(SCTraceContoursEx(img.data(), img.w, img.h, 0, &set.s, off), 0);
    EXPECT_EQ(set.s.numOuter, 2);
    const std::string log = LogText(dir);
    size_t warnings = 0;
    for (size_t p = log.find("#3145"); p != std::string::npos; p = log.find("#3145", p + 1)) ++warnings;
    EXPECT_EQ(warnings, 1u + 2u); /* one from the first run, two here */
    SetDebugWord(0);
}

// The page holds a block of 6 x 5 with 18 contour points and a lone pixel at (8, 2), so the widths
// 6 and 1 tell which of them a filter kept, in the order they were found.
TEST(SCTrace, FiltersOfTheSelectiveTracer) {
    const std::vector<std::string> art = {"..........", ".######...", ".######.#.", ".######...", ".######...",
                                          ".######...", "..........", ".........."};
    // Each call traces a fresh image into an empty set, so no filter sees the contours of the one
    // before.
    auto traced = [&](SCTraceFilter f) {
        Image img = Art(art);
        Set set;
        EXPECT_EQ(SCTraceContoursEx(img.data(), img.w, img.h, 0, &set.s, f), 0);
        std::vector<int64_t> widths;
        for (int64_t k = 0; k < set.s.numOuter; ++k) widths.push_back(set.s.outer[k].width);
        return widths;
    };
    SCTraceFilter f{};
    // The width range 1 to 2 alone would keep the dot and drop the block; the height range 5 to 5
    // does the opposite. The block is what remains.
    f.minOuterWidth = 1;
    f.maxOuterWidth = 2;
    f.minOuterHeight = f.maxOuterHeight = 5;
    EXPECT_EQ(traced(f), (std::vector<int64_t>{6})); /* both ranges on: the height decides */
    f.maxOuterWidth = 0;
    EXPECT_EQ(traced(f), (std::vector<int64_t>{6, 1})); /* height alone: no size test */
    SCTraceFilter points{};
    points.minPoints = 2;
    points.maxPoints = 100;
    EXPECT_EQ(traced(points), (std::vector<int64_t>{6}));
    points.minPoints = points.maxPoints = 1; /* on from a maximum of 1: the lone pixel */
    EXPECT_EQ(traced(points), (std::vector<int64_t>{1}));
    points.minPoints = 0, points.maxPoints = 0; /* off */
    EXPECT_EQ(traced(points).size(), 2u);
    // Rows 2 to 2 would cross both shapes, but a window whose first and last row are equal is
    // ignored. Rows 6 to 9 lie below both shapes, which end at row 5; the last row may be past the
    // image.
    SCTraceFilter window{};
    window.windowFirstRow = window.windowLastRow = 2; /* off */
    EXPECT_EQ(traced(window).size(), 2u);
    window.windowFirstRow = 6;
    window.windowLastRow = 9; /* on for an 8-row image: drops both */
    EXPECT_TRUE(traced(window).empty());
    // Row 7 is the last of the 8 rows. A window starting at 8 is ignored, so both contours stay.
    for (auto [first, on] : {std::pair<int, bool>{7, true}, {8, false}}) {
        window.windowFirstRow = first, window.windowLastRow = 20; /* on while it starts inside the image */
        EXPECT_EQ(traced(window).empty(), on) << first;
    }
    SCTraceFilter exclude{};
    exclude.excludeFirstRow = 2;
    exclude.excludeLastRow = 3;
    exclude.excludeFirstColumn = 7;
    exclude.excludeLastColumn = 9;
    EXPECT_EQ(traced(exclude), (std::vector<int64_t>{6})); /* the dot lies inside the rectangle */
}

// Unlike the contours of a set, a single contour repeats its start as the last point: 18 + 1 = 19.
// With growth on, a null buffer of capacity 0 is allocated by the call.
TEST(SCTrace, SingleContour) {
    Image img = Art(kBlockWithHole);
    SCPoint* buffer = nullptr;
    int64_t count = 0, capacity = 0;
    EXPECT_EQ(SCTraceSingleContour(1, 1, img.data(), img.w, img.h, 1, &buffer, &count, &capacity, 1), 19);
    EXPECT_EQ(count, 19);
    EXPECT_EQ(capacity, 65536);
    EXPECT_EQ(buffer[18].x, 1);
    EXPECT_EQ(buffer[18].y, 1);
    // (2, 2) has object pixels on all four sides. Only its diagonal neighbour (3, 3) is in the
    // hole, and the hole's contour passes it by, going from (3, 2) straight to (2, 3). It is
    // refused as a start.
    EXPECT_EQ(SCTraceSingleContour(2, 2, img.data(), img.w, img.h, 1, &buffer, &count, &capacity, 1), -4005);
    // A start on a background pixel is no error: it yields 0 points.
    EXPECT_EQ(SCTraceSingleContour(0, 0, img.data(), img.w, img.h, 1, &buffer, &count, &capacity, 1), 0);
    EXPECT_EQ(SCTraceSingleContour(1, 1, img.data(), img.w, img.h, 1, nullptr, &count, &capacity, 1), -4003);
    // The buffer allocated by the first call belongs to the caller.
    FreeMemoryBlock(buffer);
    SCPoint small[4];
    SCPoint* given = small;
    // A caller's own array on the stack, with growth off. Four points cannot hold the 19, and the
    // result is the same code as for a failed allocation.
    int64_t four = 4;
    EXPECT_EQ(SCTraceSingleContour(1, 1, img.data(), img.w, img.h, 1, &given, &count, &four, 0), -4001);
}

TEST(SCContourSet, AddGrowRemove) {
    vexo_test::TempDir dir;
    DebugVarInitilize(0x80000002u, dir.path().c_str());
    // A point capacity of 0 leaves the set without a point buffer; contours can be added to it all
    // the same.
    Set set(0, 1024, 1024);
    EXPECT_EQ(set.s.points, nullptr);
    EXPECT_EQ(set.s.maxPoints, 0);
    SCPoint p{0, 0};
    for (int k = 0; k < 1024; ++k) ASSERT_EQ(SCAddContour(&p, 1, 0, 0, 0, 0, kSCOuter, 0, &set.s), 0);
    EXPECT_EQ(SCAddContour(&p, 1, 0, 0, 0, 0, kSCOuter, 0, &set.s), -1);
    EXPECT_NE(LogText(dir).find("Warning! #3145 Buffer is full."), std::string::npos);
    // With growth on, the 1025th contour fits and the list has room for 1024 more. The box is
    // given as left, right, top, bottom with both ends included: width 6 - 1 + 1 = 6, centre (1 +
    // 6) / 2 = 3 rounded down.
    ASSERT_EQ(SCAddContour(&p, 1, 1, 6, 1, 5, kSCOuter, 1, &set.s), 0);
    EXPECT_EQ(set.s.maxOuter, 2048);
    const SCContour& c = set.s.outer[1024];
    EXPECT_EQ(c.centerX, 3);
    EXPECT_EQ(c.centerY, 3);
    EXPECT_EQ(c.width, 6);
    EXPECT_EQ(c.height, 5);
    // A kind of 7 is filed as an inner contour and stored as kSCInner. The centre of -3 and 0 is
    // -1.5 and rounds down to -2, where a plain integer division of -3 by 2 would give -1.
    ASSERT_EQ(SCAddContour(&p, 1, -3, 0, 0, 0, 7, 0, &set.s), 0);
    EXPECT_EQ(set.s.inner[0].kind, kSCInner);
    EXPECT_EQ(set.s.inner[0].centerX, -2);

    Set five(0, 8, 8);
    for (int k = 0; k < 5; ++k) SCAddContour(&p, 1, k, k, 0, 0, kSCOuter, 0, &five.s);
    // The last contour fills the gap, so the left edges now read 0, 1, 4, 3. The order of the list
    // is not kept, and an index or pointer to the last contour no longer holds after a removal.
    SCRemoveContour(kSCOuter, 2, nullptr, &five.s);
    EXPECT_EQ(five.s.numOuter, 4);
    EXPECT_EQ(five.s.outer[2].left, 4);
    SCRemoveContour(kSCOuter, 0, &five.s.outer[3], &five.s);
    EXPECT_EQ(five.s.numOuter, 3);
    EXPECT_EQ(five.s.outer[2].left, 4);
    SCRemoveContour(kSCInner, 0, nullptr, &five.s); /* empty: nothing happens */
    EXPECT_EQ(five.s.numInner, 0);
    SetDebugWord(0);
}

// The result is -1 inside, 0 on a contour point and 1 outside. The block covers columns 1 to 6 and
// rows 1 to 5; (8, 8) is past the image itself, which is allowed since only the points are passed.
TEST(SCContourSet, PointInContourOnTheBoxOutline) {
    Image img = Art({"........", ".######.", ".######.", ".######.", ".######.", ".######.", "........"});
    Set set;
    ASSERT_EQ(SCTraceContours(img.data(), img.w, img.h, 0, &set.s), 0);
    const SCContour& o = set.s.outer[0];
    struct {
        int x, y, expected;
    } cases[] = {{3, 3, -1}, {1, 1, 0}, {6, 3, 0}, {0, 3, 1}, {8, 8, 1}, {5, 4, -1}};
    for (auto& c : cases) EXPECT_EQ(SCPointInContour(c.x, c.y, o.points, o.numPoints), c.expected) << c.x << "," << c.y;
}

TEST(SCContourSet, PointInContourAgreesWithTheShapesOfRandomDiscs) {
    std::mt19937 rng(3);
    for (int round = 0; round < 20; ++round) {
        cv::Mat m = cv::Mat::zeros(60, 70, CV_8U);
        // Centres of 15 to 54 by 15 to 44 with half axes of at most 12 keep the shape off the
        // border of the 70 x 60 image, where the tracer would cut it.
        const cv::Point c(15 + int(rng() % 40), 15 + int(rng() % 30));
        cv::ellipse(m, c, cv::Size(3 + int(rng() % 10), 3 + int(rng() % 10)), double(rng() % 180), 0, 360,
                    cv::Scalar(1), cv::FILLED);
        Set set;
        ASSERT_EQ(SCTraceContours(m.data, m.cols, m.rows, 0, &set.s), 0);
        ASSERT_EQ(set.s.numOuter, 1);
        const SCContour& o = set.s.outer[0];
        std::set<std::pair<int, int>> ring;
        for (int64_t k = 0; k < o.numPoints; ++k) ring.insert({o.points[k].x, o.points[k].y});
        for (int y = 0; y < m.rows; ++y)
            for (int x = 0; x < m.cols; ++x) {
                // The expected value comes from the pixels: traced ones are 0, other object pixels
                // are inside, background is outside. This works because a filled ellipse has no
                // holes.
                const int expected = ring.count({x, y}) ? 0 : (m.at<uint8_t>(y, x) ? -1 : 1);
                ASSERT_EQ(SCPointInContour(x, y, o.points, o.numPoints), expected) << x << "," << y;
            }
    }
}

TEST(SCContourSet, ContainmentListsEveryContourInside) {
    /* A frame two pixels thick with a square in its hole. */
    Image img = Art({"............", ".##########.", ".##########.", ".##......##.", ".##..##..##.", ".##..##..##.",
                     ".##......##.", ".##########.", ".##########.", "............"});
    Set set;
    ASSERT_EQ(SCTraceContours(img.data(), img.w, img.h, 0, &set.s), 0);
    ASSERT_EQ(set.s.numOuter, 2);
    ASSERT_EQ(set.s.numInner, 1);
    ASSERT_EQ(SCBuildContainment(&set.s), 0);
    // Containment is listed at every depth: the frame holds the hole and the square, and the hole
    // holds the square again, which makes 2 + 1 + 0 = 3.
    EXPECT_EQ(set.s.numChildren, 3);
    const SCContour& frame = set.s.outer[0];
    const SCContour& square = set.s.outer[1];
    const SCContour& hole = set.s.inner[0];
    ASSERT_EQ(frame.numOuterChildren, 1);
    // Children are addresses in the set's own lists. A later removal, which moves the last
    // contour, can leave them pointing at a different one.
    EXPECT_EQ(frame.outerChildren[0], &square);
    ASSERT_EQ(frame.numInnerChildren, 1);
    EXPECT_EQ(frame.innerChildren[0], &hole);
    ASSERT_EQ(hole.numOuterChildren, 1);
    EXPECT_EQ(hole.outerChildren[0], &square);
    EXPECT_EQ(square.numOuterChildren + square.numInnerChildren, 0);
}

TEST(SCContourSet, Describe) {
    Set set(65536, 1024, 1024);
    char text[1000];
    // The figures come from the capacities and not from the use: 120 bytes for each of 1024
    // contours, 8 bytes for each of 65536 points, and 120 + 120 + 512 = 752 KB.
    SCDescribeContours(&set.s, text, sizeof text);
    EXPECT_EQ(std::string(text),
              "Outer contour size/capacity: 0 / 1024 (120 KB)\nInner contour size/capacity: 0 / 1024 (120 KB)\n"
              "Point buffer size/capacity: 0 / 65536 (512 KB)\nTotal structure capacity: 752 KB");
    // Text that does not fit is cut to 7 characters and the terminating zero.
    char tiny[8];
    SCDescribeContours(&set.s, tiny, sizeof tiny);
    EXPECT_EQ(std::string(tiny), "Outer c");
}

TEST(SCContourSet, AllocationFailuresLeaveNothingBehind) {
    SCContourSet s{};
    // The first allocation succeeds and the second fails, so the creation has to undo a half-built
    // set and leave its pointers null.
    SetAllocationFailure(2);
    EXPECT_EQ(SCCreateContours(&s, 10, 10, 10), -4001);
    SetAllocationFailure(0);
    EXPECT_EQ(s.points, nullptr);
    EXPECT_EQ(s.outer, nullptr);
    EXPECT_EQ(s.inner, nullptr);
    Image img = Art(kBlockWithHole);
    Set set;
    SetAllocationFailure(1);
    EXPECT_EQ(SCTraceContours(img.data(), img.w, img.h, 0, &set.s), -4001);
    SetAllocationFailure(0);
    EXPECT_EQ(set.s.numOuter, 0);
}

/* Random blob pages: discs, ellipses, rings and lone pixels. */
cv::Mat BlobPage(uint32_t seed) {
    std::mt19937 rng(seed);
    cv::Mat m = cv::Mat::zeros(90 + int(rng() % 40), 110 + int(rng() % 40), CV_8U);
    for (int k = 0; k < 18; ++k) {
        // Centres may lie anywhere, so shapes can overlap, merge and run over the border.
        const cv::Point c(int(rng() % m.cols), int(rng() % m.rows));
        const cv::Size axes(1 + int(rng() % 12), 1 + int(rng() % 12));
        // About one shape in three is an outline 1 to 3 pixels thick, which gives the pages holes.
        const int thickness = rng() % 3 == 0 ? 1 + int(rng() % 3) : cv::FILLED;
        cv::ellipse(m, c, axes, double(rng() % 180), 0, 360, cv::Scalar(255), thickness, cv::LINE_8);
    }
    for (int k = 0; k < 25; ++k) m.at<uint8_t>(int(rng() % m.rows), int(rng() % m.cols)) = 255;
    return m;
}

TEST(SCTrace, RandomBlobPagesAgreeWithOpenCv) {
    for (uint32_t seed = 1; seed <= 25; ++seed) {
        cv::Mat page = BlobPage(seed);
        // The tracer ignores the border pixels, so OpenCV gets a copy with the border cleared,
        // while the tracer gets the untouched page and must leave it as it was.
        cv::Mat inner = page.clone();
        inner.row(0).setTo(0);
        inner.row(inner.rows - 1).setTo(0);
        inner.col(0).setTo(0);
        inner.col(inner.cols - 1).setTo(0);

        cv::Mat labels, stats, centroids;
        // Label 0 is the background, hence the - 1. Eight neighbours are used because the tracer
        // also joins pixels that touch at a corner.
        const int n = cv::connectedComponentsWithStats(inner, labels, stats, centroids, 8) - 1;
        // The two sides may find the components in different orders, and two components can have
        // equal boxes; a multiset allows for both.
        std::multiset<std::vector<int>> boxes;
        for (int k = 1; k <= n; ++k)
            boxes.insert({stats.at<int>(k, cv::CC_STAT_LEFT), stats.at<int>(k, cv::CC_STAT_TOP),
                          stats.at<int>(k, cv::CC_STAT_WIDTH), stats.at<int>(k, cv::CC_STAT_HEIGHT)});
        std::vector<std::vector<cv::Point>> cvContours;
        std::vector<cv::Vec4i> hierarchy;
        cv::findContours(inner.clone(), cvContours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_NONE);
        std::multiset<std::set<std::pair<int, int>>> cvOuter;
        for (size_t k = 0; k < cvContours.size(); ++k) {
            // In this two-level hierarchy a contour with a parent is the border of a hole. Only
            // outer contours are compared here.
            if (hierarchy[k][3] >= 0) continue;
            // As sets of pixels the contours match whatever their start, direction or repeated
            // points.
            std::set<std::pair<int, int>> pts;
            for (auto& p : cvContours[k]) pts.insert({p.x, p.y});
            cvOuter.insert(pts);
        }

        const cv::Mat before = page.clone();
        // The capacities are small and growth is on, so a page with more contours or points than
        // this must still be traced in full.
        Set set(1024, 16, 16);
        ASSERT_EQ(SCTraceContours(page.data, page.cols, page.rows, 1, &set.s), 0);
        EXPECT_EQ(cv::countNonZero(page != before), 0);
        ASSERT_EQ(set.s.numOuter, n) << "seed " << seed;
        std::multiset<std::vector<int>> ours;
        std::multiset<std::set<std::pair<int, int>>> ourPoints;
        for (int64_t k = 0; k < set.s.numOuter; ++k) {
            const SCContour& c = set.s.outer[k];
            ours.insert({int(c.left), int(c.top), int(c.width), int(c.height)});
            std::set<std::pair<int, int>> pts;
            for (int64_t i = 0; i < c.numPoints; ++i) pts.insert({c.points[i].x, c.points[i].y});
            ourPoints.insert(pts);
        }
        EXPECT_EQ(ours, boxes) << "seed " << seed;
        EXPECT_EQ(ourPoints, cvOuter) << "seed " << seed;
    }
}

}  // namespace
