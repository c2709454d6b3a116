/* The stroke geometry tests: corner search, direction test, box overlap
 * and the repainting of a stroke's end, on hand-made strokes. */
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "AO/AOStroke.h"

using namespace imva;

namespace {

/* A stroke through (row, column) points with the given box. */
Stroke Make(std::initializer_list<std::pair<int, int>> points, int minRow, int maxRow, int minCol, int maxCol) {
    Stroke s;
    std::memset(&s, 0, sizeof(s));
    for (const auto& p : points) {
        s.list_x[s.point_count] = uint8_t(p.first);
        s.list_y[s.point_count] = uint8_t(p.second);
        ++s.point_count;
    }
    s.min_x = uint8_t(minRow), s.max_x = uint8_t(maxRow), s.min_y = uint8_t(minCol), s.max_y = uint8_t(maxCol);
    return s;
}

}  // namespace

/* With the chord from (0, 0) to (1, 0) a point's distance measure is its
 * column; a point on the box counts a fifth more. */
TEST(StrokeGeometry, CornerSearch) {
    const struct {
        const char* what;
        Stroke s;
        int32_t found, index;
    } cases[] = {
        {"two points", Make({{0, 0}, {5, 9}}, 0, 5, 0, 9), 0, -1},
        {"collinear", Make({{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 0, 3, 0, 3), 0, -1},
        {"10 on the box beats 11 off it", Make({{0, 0}, {5, 10}, {3, 11}, {1, 0}}, 0, 5, 0, 20), 1, 1},
        {"13 off the box beats 10 on it", Make({{0, 0}, {5, 10}, {3, 13}, {1, 0}}, 0, 5, 0, 20), 1, 2},
        {"equal: the first", Make({{0, 0}, {2, 7}, {3, 7}, {1, 0}}, 0, 5, 0, 20), 1, 1},
    };
    for (const auto& c : cases) {
        int32_t index = -1;
        EXPECT_EQ(strokeAnalysis(&c.s, &index), c.found) << c.what;
        EXPECT_EQ(index, c.index) << c.what;
    }
    /* from position 1 the chord runs (5, 10)-(1, 0): the point (3, 13) is
     * off it; from position 2 no inner point is left */
    const Stroke s = Make({{0, 0}, {5, 10}, {3, 13}, {1, 0}}, 0, 5, 0, 20);
    int32_t index = -1;
    EXPECT_EQ(strokeAnalysisEx(&s, &index, 1), 1);
    EXPECT_EQ(index, 2);
    index = -1;
    EXPECT_EQ(strokeAnalysisEx(&s, &index, 2), 0);
    EXPECT_EQ(index, -1);
}

TEST(StrokeGeometry, DirectionTest) {
    const struct {
        const char* what;
        int32_t p[8];
        double threshold;
        int32_t result;
    } cases[] = {
        {"parallel", {0, 0, 2, 2, 5, 5, 6, 6}, 1.0, 1},
        {"antiparallel", {0, 0, 2, 2, 6, 6, 5, 5}, 1.0, 1},
        {"perpendicular, threshold 0", {0, 0, 0, 3, 0, 0, 4, 0}, 0.0, 1},
        {"perpendicular", {0, 0, 0, 3, 0, 0, 4, 0}, 0.01, 0},
        {"45 degrees at 0.5", {0, 0, 1, 0, 0, 0, 1, 1}, 0.5, 1},
        {"45 degrees above 0.5", {0, 0, 1, 0, 0, 0, 1, 1}, 0.5000001, 0},
        {"a point, not a segment", {3, 3, 3, 3, 0, 0, 1, 1}, 0.0, 0},
        {"byte-wide differences", {0, 0, 255, 255, 255, 0, 0, 255}, 0.0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FirstCheckConnectOri(c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5], c.p[6], c.p[7], c.threshold),
                  c.result)
            << c.what;
}

TEST(StrokeGeometry, BoxOverlap) {
    const Stroke a = Make({{10, 10}}, 10, 20, 10, 20);
    const struct {
        const char* what;
        Stroke b;
        int32_t result;
    } cases[] = {
        {"inside", Make({{0, 0}}, 12, 14, 12, 14), 1},
        {"sharing an edge", Make({{0, 0}}, 20, 30, 12, 14), 1},
        {"sharing a corner", Make({{0, 0}}, 0, 10, 0, 10), 1},
        {"one row below", Make({{0, 0}}, 21, 30, 10, 20), 0},
        {"one column left", Make({{0, 0}}, 10, 20, 0, 9), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckOverlap(&a, &c.b), c.result) << c.what;
        EXPECT_EQ(CheckOverlap(&c.b, &a), c.result) << c.what;
    }
}

/* A horizontal stroke on row 5 whose source is ink up to column 4. */
TEST(StrokeGeometry, EraseStrokeTail) {
    constexpr int32_t kStride = 16;
    std::vector<uint8_t> source(kStride * 8, 255);
    for (int c = 0; c <= 4; ++c) source[5 * kStride + c] = 0;
    const Stroke line = Make({{5, 0}, {5, 1}, {5, 2}, {5, 3}, {5, 4}, {5, 5}, {5, 6}, {5, 7}, {5, 8}, {5, 9}}, 5, 5, 0, 9);
    const struct {
        int32_t index, result, newIndex;
    } cases[] = {{2, 0, 2}, {9, 0, 9}, {3, 2, 5}, {4, 2, 5}, {5, 2, 5}, {6, 2, 5}, {8, 0, 8}};
    for (const auto& c : cases) {
        std::vector<uint8_t> destination(source.size(), 0);
        int32_t index = c.index;
        EXPECT_EQ(AOEraseStrokeTail(source.data(), destination.data(), &line, 0, 0, kStride, &index), c.result)
            << c.index;
        EXPECT_EQ(index, c.newIndex) << c.index;
        for (int col = 0; col < kStride; ++col)
            EXPECT_EQ(destination[5 * kStride + col], c.result == 2 && col >= 5 && col <= 9 ? 255 : 0)
                << c.index << " column " << col;
    }

    /* all paper: nothing changes */
    const std::vector<uint8_t> paper(source.size(), 255);
    std::vector<uint8_t> destination(source.size(), 0);
    int32_t index = 5;
    EXPECT_EQ(AOEraseStrokeTail(paper.data(), destination.data(), &line, 0, 0, kStride, &index), 0);
    EXPECT_EQ(index, 5);

    /* points that jump from column 3 to 6: the walk still steps one
     * column a point, so it samples and paints columns 4, 5 and 6 */
    const Stroke jump = Make({{5, 0}, {5, 1}, {5, 2}, {5, 3}, {5, 6}, {5, 7}, {5, 8}}, 5, 5, 0, 8);
    std::vector<uint8_t> inkTo3(source.size(), 255);
    for (int c = 0; c <= 3; ++c) inkTo3[5 * kStride + c] = 0;
    index = 3;
    EXPECT_EQ(AOEraseStrokeTail(inkTo3.data(), destination.data(), &jump, 0, 0, kStride, &index), 2);
    EXPECT_EQ(index, 4);
    for (int col = 0; col < kStride; ++col)
        EXPECT_EQ(destination[5 * kStride + col], col >= 4 && col <= 6 ? 255 : 0) << "column " << col;
}
