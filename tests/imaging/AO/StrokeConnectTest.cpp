/* The anticlockwise tracer of single strokes and its corner test, on small
 * drawn stroke images and hand-made point chains. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "AO/AOStroke.h"
#include "AOTestSupport.h"

using namespace imva;

namespace {

/* A stroke image of 60 x 60 pixels (all background) with 255 lines. */
struct Image {
    static constexpr int32_t S = 60;
    std::vector<uint8_t> px = std::vector<uint8_t>(size_t(S) * S, 0);
    uint8_t& At(int32_t r, int32_t c) { return px[size_t(r) * S + size_t(c)]; }
    void Run(int32_t r0, int32_t c0, int32_t dr, int32_t dc, int32_t n) {
        for (int32_t k = 0; k < n; ++k) At(r0 + k * dr, c0 + k * dc) = 255;
    }
    int32_t Trace(int32_t r, int32_t c, Stroke* s, int32_t columnLimit = 49, int32_t rowLimit = 49) {
        return strokeConnectByUnClock(&At(r, c), r, c, columnLimit, rowLimit, S, s);
    }
};

Stroke Cleared() {
    Stroke s;
    std::memset(&s, 0, sizeof s);
    return s;
}

}  // namespace

TEST(StrokeConnect, CompareDescendingSortsLargestFirst) {
    int32_t v[] = {3, 9, 1};
    std::qsort(v, 3, sizeof v[0], AOCompareDescending);
    EXPECT_EQ(v[0], 9);
    EXPECT_EQ(v[1], 3);
    EXPECT_EQ(v[2], 1);
    const int32_t a = 3, b = 9, lo = INT32_MIN, hi = INT32_MAX;
    EXPECT_EQ(AOCompareDescending(&a, &b), 6);
    EXPECT_EQ(AOCompareDescending(&b, &a), -6);
    EXPECT_LT(AOCompareDescending(&hi, &lo), 0) << "no overflow at the extremes";
    EXPECT_GT(AOCompareDescending(&lo, &hi), 0);
}

/* Fewer than two moves: the seed becomes 20, a single moved-to pixel goes
 * back to 255, the record holds the seed at position 0 and no points, and
 * no exit line is written. */
TEST(StrokeConnect, SeedsWithoutAStroke) {
    aotest::Log log(1);
    for (int moves = 0; moves <= 1; ++moves) {
        Image im;
        im.At(10, 10) = 255;
        if (moves) im.At(11, 10) = 255;
        Stroke s = Cleared();
        s.point_count = 7;
        log.Clear();
        EXPECT_EQ(im.Trace(10, 10, &s), 0) << moves;
        EXPECT_EQ(im.At(10, 10), 20) << moves;
        if (moves) {
            EXPECT_EQ(im.At(11, 10), 255);
        }
        EXPECT_EQ(s.point_count, 0) << moves;
        EXPECT_EQ(s.list_x[0], 10);
        EXPECT_EQ(s.list_y[0], 10);
        EXPECT_EQ(log.Count("strokeConnectByUnClock in"), 1);
        EXPECT_EQ(log.Count("strokeConnectByUnClock out"), 0);
    }
}

/* Drawn shapes against their hand-worked traces. */
TEST(StrokeConnect, ShapesAndTheirCuts) {
    struct Case {
        const char* name;
        std::vector<std::vector<int32_t>> runs; /* row, column, row step, column step, length */
        int32_t seedRow, seedCol;
        int32_t shape, points, ori;
        int32_t minRow, maxRow, minCol, maxCol;
        std::vector<std::pair<int32_t, int32_t>> givenBack; /* pixels set back to 255 */
    };
    const Case cases[] = {
        /* The area test holds: one stroke, nothing cut. */
        {"falling diagonal", {{5, 5, 1, 1, 10}}, 5, 5, 1, 10, kStrokeFalling, 5, 14, 5, 14, {}},
        /* Six pixels down, five to the right of the bottom one: cut above
         * the corner, which goes back with the horizontal part. */
        {"L",
         {{5, 5, 1, 0, 6}, {10, 6, 0, 1, 5}},
         5,
         5,
         2,
         5,
         kStrokeVertical,
         5,
         9,
         5,
         5,
         {{10, 5}, {10, 6}, {10, 7}, {10, 8}, {10, 9}, {10, 10}}},
        /* Straight lines fail the area test (one span is 0) and are class
         * 2 although nothing is cut. */
        {"horizontal", {{5, 5, 0, 1, 11}}, 5, 5, 2, 11, kStrokeHorizontal, 5, 5, 5, 15, {}},
        {"vertical", {{5, 5, 1, 0, 11}}, 5, 5, 2, 11, kStrokeVertical, 5, 15, 5, 5, {}},
        /* Right along row 5, then down column 15: the trace takes the
         * diagonal into the column and is cut at the end of the row. */
        {"row then column",
         {{5, 5, 0, 1, 11}, {6, 15, 1, 0, 3}},
         5,
         5,
         2,
         10,
         kStrokeHorizontal,
         5,
         5,
         5,
         14,
         {{6, 15}, {7, 15}, {8, 15}}},
        /* Runs of three columns a row: the area test holds at 16 against
         * 5 x 3; one pixel less (14) fails it. */
        {"stair 3, 3, 3", {{5, 5, 0, 1, 3}, {6, 8, 0, 1, 3}, {7, 11, 0, 1, 3}}, 5, 5, 1, 9, kStrokeFalling, 5, 7, 5, 13,
         {}},
        {"stair 3, 3, 2", {{5, 5, 0, 1, 3}, {6, 8, 0, 1, 3}, {7, 11, 0, 1, 2}}, 5, 5, 2, 8, kStrokeFalling, 5, 7, 5, 12,
         {}},
        /* Down a column, then jogs of three and four pixels: the row of
         * four stands out by more than 2 and is the cut row, although the
         * row of three (by exactly 2) came first. */
        {"two jogs",
         {{5, 5, 1, 0, 10}, {15, 5, 0, 1, 3}, {16, 8, 0, 0, 1}, {17, 9, 0, 1, 4}, {18, 13, 0, 0, 1}},
         5,
         5,
         2,
         14,
         kStrokeFalling,
         5,
         16,
         5,
         8,
         {{17, 9}, {17, 10}, {17, 11}, {17, 12}, {18, 13}}},
        /* The seed moves to the right end of its run and the trace goes
         * left first; the column analysis finds nothing to cut. */
        {"seed moved right", {{5, 5, 0, 1, 6}, {6, 4, 0, 1, 1}}, 5, 5, 2, 7, kStrokeHorizontal, 5, 6, 4, 10, {}},
    };
    for (const Case& k : cases) {
        Image im;
        for (const auto& r : k.runs) im.Run(r[0], r[1], r[2], r[3], r[4]);
        const std::vector<uint8_t> before = im.px;
        Stroke s = Cleared();
        EXPECT_EQ(im.Trace(k.seedRow, k.seedCol, &s), k.shape) << k.name;
        EXPECT_EQ(s.point_count, k.points) << k.name;
        EXPECT_EQ(s.ori, k.ori) << k.name;
        EXPECT_EQ(s.min_x, k.minRow) << k.name;
        EXPECT_EQ(s.max_x, k.maxRow) << k.name;
        EXPECT_EQ(s.min_y, k.minCol) << k.name;
        EXPECT_EQ(s.max_y, k.maxCol) << k.name;
        /* Kept points are taken (the first is the seed), given-back
         * pixels are untaken, nothing else changed. */
        std::vector<uint8_t> expect = before;
        for (int32_t i = 0; i < s.point_count; ++i)
            expect[size_t(s.list_x[i]) * Image::S + s.list_y[i]] = i == 0 ? 60 : 128;
        for (const auto& g : k.givenBack) {
            EXPECT_EQ(before[size_t(g.first) * Image::S + size_t(g.second)], 255) << k.name << " fixture";
            expect[size_t(g.first) * Image::S + size_t(g.second)] = 255;
        }
        EXPECT_EQ(im.px, expect) << k.name;
    }
}

/* The seed move and the left-first order: the first traced point lies left
 * of the moved seed. */
TEST(StrokeConnect, MovedSeedTracesLeftFirst) {
    Image im;
    im.Run(5, 5, 0, 1, 6);
    im.At(6, 4) = 255;
    Stroke s = Cleared();
    im.Trace(5, 5, &s);
    EXPECT_EQ(s.list_x[0], 5);
    EXPECT_EQ(s.list_y[0], 10);
    EXPECT_EQ(s.list_y[1], 9);
    EXPECT_EQ(s.list_x[6], 6);
    EXPECT_EQ(s.list_y[6], 4);
    EXPECT_EQ(im.At(5, 10), 60);
    EXPECT_EQ(im.At(5, 5), 128);
}

/* The limits stop the trace (a move may land on the limit, then it
 * ends); a seed outside the 50 histogram bins makes no trace, and limits
 * past them are held at the bins. */
TEST(StrokeConnect, LimitsAndBins) {
    struct Case {
        int32_t columnLimit, rowLimit, points;
    };
    /* a vertical from row 5 to row 40 at column 5 */
    for (const Case& k : {Case{49, 49, 36}, Case{49, 20, 16}, Case{49, 21, 17}, Case{6, 49, 36}, Case{5, 49, 1},
                          Case{200, 200, 36}}) {
        Image im;
        im.Run(5, 5, 1, 0, 36);
        Stroke s = Cleared();
        const int32_t shape = im.Trace(5, 5, &s, k.columnLimit, k.rowLimit);
        EXPECT_EQ(k.points > 2 ? s.point_count : 1, k.points) << k.columnLimit << " " << k.rowLimit;
        EXPECT_EQ(shape, k.points > 2 ? 2 : 0);
    }
    Image im;
    im.Run(50, 5, 1, 0, 5);
    const std::vector<uint8_t> before = im.px;
    Stroke s = Cleared();
    EXPECT_EQ(im.Trace(50, 5, &s), 0);
    EXPECT_EQ(im.px, before);
    Image deep; /* a vertical through row 49: held at the last bin */
    deep.Run(40, 5, 1, 0, 15);
    EXPECT_EQ(deep.Trace(40, 5, &s, 100, 100), 2);
    EXPECT_EQ(s.point_count, 10);
    EXPECT_EQ(deep.At(50, 5), 255);
}

/* Random stroke images: every trace keeps what it took consistent with
 * the record: the kept points are the taken pixels, the box holds them,
 * at most 200 points, and only untaken pixels change. */
TEST(StrokeConnect, RandomImagesKeepRecordAndImageConsistent) {
    std::mt19937 rng(32);
    int32_t traced = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        Image im;
        const int density = 30 + int(rng() % 50);
        for (int32_t r = 0; r < 50; ++r)
            for (int32_t c = 0; c < 50; ++c)
                if (int(rng() % 100) < density) im.At(r, c) = 255;
        const int32_t r0 = 1 + int32_t(rng() % 45), c0 = 1 + int32_t(rng() % 45);
        im.At(r0, c0) = 255;
        const std::vector<uint8_t> before = im.px;
        Stroke s = Cleared();
        const int32_t shape = im.Trace(r0, c0, &s);
        ASSERT_GE(shape, 0);
        ASSERT_LE(shape, 2);
        int32_t taken = 0, dead = 0;
        for (size_t i = 0; i < im.px.size(); ++i) {
            if (im.px[i] != before[i]) {
                ASSERT_EQ(before[i], 255) << "trial " << trial;
            }
            taken += im.px[i] == 128 || im.px[i] == 60;
            dead += im.px[i] == 20;
        }
        if (shape == 0) {
            EXPECT_EQ(dead, 1) << trial;
            EXPECT_EQ(taken, 0) << trial;
            continue;
        }
        ++traced;
        ASSERT_GE(s.point_count, 1);
        ASSERT_LE(s.point_count, kStrokePoints);
        EXPECT_EQ(taken, s.point_count) << "trial " << trial;
        for (int32_t i = 0; i < s.point_count; ++i) {
            const uint8_t r = s.list_x[i], c = s.list_y[i];
            EXPECT_EQ(im.At(r, c), i == 0 ? 60 : 128) << trial;
            EXPECT_TRUE(r >= s.min_x && r <= s.max_x && c >= s.min_y && c <= s.max_y) << "trial " << trial;
            EXPECT_LT(r, 50);
            EXPECT_LT(c, 50);
        }
    }
    EXPECT_GT(traced, 1000);
}

/* A serpentine of more than 200 pixels: the record stops at 200 points. */
TEST(StrokeConnect, TwoHundredPointCap) {
    Image im;
    for (int32_t r = 1; r < 12; r += 2) {
        im.Run(r, 1, 0, 1, 45);
        im.At(r + 1, (r / 2) % 2 ? 1 : 45) = 255;
    }
    Stroke s = Cleared();
    im.Trace(1, 1, &s);
    EXPECT_LE(s.point_count, kStrokePoints);
    int32_t taken = 0;
    for (uint8_t v : im.px) taken += v == 128 || v == 60;
    EXPECT_EQ(taken, s.point_count);
    int32_t untaken = 0;
    for (uint8_t v : im.px) untaken += v == 255;
    EXPECT_GT(untaken, 0) << "the trace stopped before the serpentine's end";
}

/* The corner test on hand-made chains (not all connected: only the
 * positions the test reads matter), one case on each side of a branch. */
TEST(StrokeConnect, PointCheckBranches) {
    using P = std::vector<std::pair<int, int>>;
    const P L = {{5, 5}, {6, 5}, {7, 5}, {8, 5}, {9, 5}, {10, 5}, {10, 6}, {10, 7}, {10, 8}, {10, 9}, {10, 10}};
    struct Case {
        const char* name;
        P points;
        int32_t p, expect;
    };
    const Case cases[] = {
        {"p = 1", L, 1, 1},
        {"p = n - 2", L, 9, 1},
        /* chains whose step test cuts: only the position rule keeps p = 1 and p = n - 2 */
        {"p = 1 before a long step", {{5, 5}, {6, 6}, {7, 8}, {8, 9}, {9, 10}}, 1, 1},
        {"the same chain at p = 2", {{5, 5}, {6, 6}, {7, 8}, {8, 9}, {9, 10}}, 2, 0},
        {"p = n - 2 before a long step", {{5, 5}, {6, 7}, {7, 8}, {8, 9}, {10, 10}}, 3, 1},
        {"p = n - 3 before a long step", {{5, 5}, {6, 6}, {7, 7}, {8, 9}, {9, 10}, {10, 11}}, 3, 0},
        {"p = 0", {{5, 8}, {6, 7}, {7, 6}, {8, 6}, {9, 7}, {10, 8}, {11, 9}}, 0, 1},
        {"last point one row below the first", {{5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {6, 10}}, 3, 1},
        {"last point one column right of the first", {{5, 5}, {6, 9}, {7, 7}, {8, 8}, {9, 9}, {10, 6}}, 3, 1},
        /* step test */
        {"L corner", L, 5, 0},
        {"straight diagonal: no shared row or column", {{5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {10, 10}, {11, 11}},
         3, 0},
        {"back step, successor on the row, f = X[p-2]",
         {{5, 5}, {6, 6}, {7, 5}, {7, 6}, {8, 8}, {8, 9}, {10, 10}, {12, 12}}, 4, 1},
        {"back step, successor on the row, f != X[p-2]",
         {{5, 5}, {6, 6}, {6, 5}, {7, 6}, {8, 8}, {8, 9}, {10, 10}, {12, 12}}, 4, 0},
        {"long next step on the row, b - Y0 = 2 (Y[n-1] - b) - 5",
         {{5, 5}, {6, 6}, {7, 6}, {8, 7}, {8, 8}, {9, 10}, {9, 11}, {12, 12}}, 4, 1},
        {"long next step on the row, b - Y0 = 2 (Y[n-1] - b)",
         {{5, 6}, {6, 6}, {7, 6}, {8, 7}, {8, 8}, {9, 10}, {9, 11}, {12, 9}}, 4, 1},
        {"long next step on the row, b - Y0 = 2 (Y[n-1] - b) + 1",
         {{5, 5}, {6, 6}, {7, 6}, {8, 7}, {8, 8}, {9, 10}, {9, 11}, {12, 9}}, 4, 0},
        /* end test: column form (the zero product is m or u) */
        {"L above the corner: b = l = g", L, 4, 1},
        {"column form, b off both neighbours",
         {{5, 5}, {6, 8}, {7, 7}, {9, 7}, {8, 8}, {9, 9}, {10, 10}, {12, 12}}, 4, 0},
        {"column form, flat ends", {{5, 8}, {6, 8}, {7, 7}, {9, 7}, {8, 8}, {9, 9}, {10, 10}, {12, 10}}, 4, 1},
        {"column form, b = l, Y[p-2] != g", {{5, 5}, {6, 8}, {7, 6}, {9, 7}, {8, 8}, {9, 8}, {10, 10}, {12, 12}},
         4, 0},
        {"column form, b = l, Y[p-2] = g", {{5, 5}, {6, 8}, {7, 7}, {9, 7}, {8, 8}, {9, 8}, {10, 10}, {12, 12}},
         4, 1},
        {"column form at p = 3", {{5, 5}, {6, 7}, {8, 6}, {7, 7}, {8, 8}, {9, 8}, {9, 9}}, 3, 1},
        /* end test: row form (t or o is 0) */
        {"L after the corner: a = h = f", L, 6, 1},
        {"row form, a off both neighbours", {{5, 5}, {8, 6}, {6, 7}, {7, 9}, {8, 8}, {9, 9}, {10, 10}, {12, 12}}, 4,
         0},
        /* end test: both products */
        {"t = 0 and u = 0", {{5, 5}, {7, 3}, {8, 6}, {7, 7}, {8, 8}, {9, 7}, {9, 9}}, 3, 0},
        {"o = 0 and m = 0", {{5, 5}, {6, 7}, {8, 6}, {7, 7}, {8, 8}, {7, 9}, {9, 9}}, 3, 0},
        {"products of one sign", {{5, 5}, {5, 6}, {8, 6}, {7, 7}, {8, 8}, {9, 8}, {9, 9}}, 3, 1},
        {"opposite signs, |t| and |o| at most 1", {{5, 5}, {6, 9}, {8, 6}, {7, 7}, {8, 8}, {8, 8}, {9, 9}}, 3, 1},
        {"opposite signs, |m| > 1", {{5, 5}, {5, 9}, {8, 6}, {7, 7}, {8, 8}, {8, 8}, {9, 9}}, 3, 0},
        {"opposite signs, |m| and |u| at most 1", {{5, 5}, {5, 8}, {8, 6}, {7, 7}, {8, 8}, {9, 8}, {9, 9}}, 3, 1},
        {"opposite signs, |u| > 1", {{5, 5}, {5, 8}, {8, 6}, {7, 7}, {8, 8}, {8, 9}, {9, 9}}, 3, 0},
    };
    for (const Case& k : cases) {
        Stroke s = Cleared();
        for (const auto& pt : k.points) {
            s.list_x[s.point_count] = uint8_t(pt.first);
            s.list_y[s.point_count] = uint8_t(pt.second);
            ++s.point_count;
        }
        EXPECT_EQ(strokePointCheck(&s, k.p), k.expect) << k.name;
    }
}

/* The trace's log: entry and exit at level 1 when a stroke is assigned,
 * the corner test's lines under the routine's name. */
TEST(StrokeConnect, LogLines) {
    aotest::Log log(1);
    Image im;
    im.Run(5, 5, 1, 0, 6);
    im.Run(10, 6, 0, 1, 5);
    Stroke s = Cleared();
    im.Trace(5, 5, &s);
    EXPECT_EQ(log.Count("strokeConnectByUnClock in \n"), 1);
    EXPECT_EQ(log.Count("strokeConnectByUnClock out\n"), 1);
    EXPECT_GE(log.Count("strokePointCheck in \n"), 1);
    EXPECT_EQ(log.Count("strokePointCheck in \n"), log.Count("strokePointCheck out\n"));
}
