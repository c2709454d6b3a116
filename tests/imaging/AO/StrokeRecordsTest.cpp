/* Stroke records: clearing, range copies and the slant bands of the
 * orientation code. */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "AO/AOStroke.h"

using namespace imva;

namespace {

std::unique_ptr<Stroke> MakeStroke(const std::vector<std::pair<int, int>>& points) {
    auto s = std::make_unique<Stroke>();
    std::memset(s.get(), 0, sizeof(Stroke));
    InitialStroke(s.get(), 200);
    for (size_t i = 0; i < points.size(); ++i) {
        s->list_x[i] = uint8_t(points[i].first);
        s->list_y[i] = uint8_t(points[i].second);
    }
    s->point_count = int32_t(points.size());
    return s;
}

}  // namespace

/* Five points: the chord runs from point 1 to point 3, and the refinement
 * compares point 0 with point 3. Rows are listed so that point 1 and 3 give
 * the wanted slant (row change per column change). */
TEST(StrokeRecords, SlantBandsAtTheirBoundaries) {
    struct Case {
        int x1, y1, x3, y3;  /* chord ends */
        int x0, y0;          /* first point */
        uint8_t ori;
        double slant;
    };
    const Case cases[] = {
        /* 0.175 (7/40) horizontal; 0.176 (22/125) falling; -0.176 rising */
        {107, 50, 100, 10, 50, 90, kStrokeHorizontal, 0.175},
        {122, 125, 100, 0, 50, 90, kStrokeFalling, 0.176},
        {100, 125, 122, 0, 50, 90, kStrokeRising, -0.176},
        /* 5.67 and more vertical, just below falling; -5.67 vertical */
        {167, 10, 110, 0, 20, 90, kStrokeVertical, 5.7},
        {166, 10, 110, 0, 20, 90, kStrokeFalling, 5.6},
        {110, 10, 167, 0, 20, 90, kStrokeVertical, -5.7},
        {110, 10, 166, 0, 20, 90, kStrokeRising, -5.6},
        /* slant exactly 1: row test fails (|3|), column test holds (0): vertical */
        {20, 20, 10, 10, 13, 10, kStrokeVertical, 1.0},
        /* slant exactly 1 with a flat row: horizontal first */
        {20, 20, 10, 10, 11, 30, kStrokeHorizontal, 1.0},
        /* slant exactly -1 with the same first point: stays rising */
        {10, 20, 20, 10, 23, 10, kStrokeRising, -1.0},
        /* -1 with a flat row (|x0 - x3| <= 1): horizontal */
        {10, 20, 20, 10, 21, 50, kStrokeHorizontal, -1.0},
        /* falling below 1 with a flat row becomes horizontal, above 1 with a flat column vertical */
        {15, 20, 10, 10, 11, 90, kStrokeHorizontal, 0.5},
        {30, 20, 10, 10, 90, 11, kStrokeVertical, 2.0},
        /* rising below -1 with a flat column becomes vertical */
        {10, 20, 30, 10, 90, 11, kStrokeVertical, -2.0},
    };
    for (const Case& c : cases) {
        auto s = MakeStroke({{c.x0, c.y0}, {c.x1, c.y1}, {60, 60}, {c.x3, c.y3}, {61, 61}});
        AssignStrokeOri(s.get(), 0);
        EXPECT_EQ(s->ori, c.ori) << "slant " << c.slant;
        EXPECT_NEAR(s->slant, c.slant, 1e-12) << "slant " << c.slant;
    }
}

TEST(StrokeRecords, ShortAndDegenerateChords) {
    auto one = MakeStroke({{5, 7}});
    AssignStrokeOri(one.get(), 0);
    EXPECT_EQ(one->ori, kStrokeVertical);
    EXPECT_EQ(one->slant, 1000.0);

    /* Five points whose points 1 and 3 share a column: slant 1000, vertical. */
    auto same = MakeStroke({{1, 1}, {2, 9}, {3, 4}, {8, 9}, {9, 1}});
    AssignStrokeOri(same.get(), 0);
    EXPECT_EQ(same->slant, 1000.0);
    EXPECT_EQ(same->ori, kStrokeVertical);

    /* Four points: the chord runs first to last. */
    auto four = MakeStroke({{10, 10}, {11, 12}, {12, 14}, {10, 30}});
    AssignStrokeOri(four.get(), 0);
    EXPECT_EQ(four->slant, 0.0);
    EXPECT_EQ(four->ori, kStrokeHorizontal);

    /* A start position after the chord's end, or a count past the record,
     * leaves the stroke alone. */
    auto bad = MakeStroke({{10, 10}, {11, 12}, {12, 14}, {10, 30}, {3, 3}});
    bad->ori = 77;
    AssignStrokeOri(bad.get(), 3);
    EXPECT_EQ(bad->ori, 77);
    bad->point_count = kStrokePoints + 1;
    AssignStrokeOri(bad.get(), 0);
    EXPECT_EQ(bad->ori, 77);
}

TEST(StrokeRecords, InitialStrokeKeepsTheTracedFields) {
    auto s = std::make_unique<Stroke>();
    std::memset(s.get(), 0xA5, sizeof(Stroke));
    InitialStroke(s.get(), 200);
    EXPECT_EQ(s->max_x, 0);
    EXPECT_EQ(s->max_y, 0);
    EXPECT_EQ(s->min_x, 200);
    EXPECT_EQ(s->min_y, 200);
    EXPECT_EQ(s->ori, 0);
    EXPECT_EQ(s->slant, 0.0);
    EXPECT_EQ(s->bend, 0.0);
    EXPECT_EQ(s->bend_offset, 0.0);
    EXPECT_EQ(s->far_x, 0u);
    EXPECT_EQ(s->far_y, 0u);
    EXPECT_EQ(s->bend_side, 0);
    EXPECT_EQ(s->mark_count, 0);
    EXPECT_EQ(s->mark_aux, 0u);
    EXPECT_EQ(s->point_count, 0);
    /* untouched */
    EXPECT_EQ(s->end_flags1, 0xA5);
    EXPECT_EQ(s->end_flags2, 0xA5);
    EXPECT_EQ(uint32_t(s->stroke_no), 0xA5A5A5A5u);
    EXPECT_EQ(s->far_index, 0xA5A5A5A5u);
    EXPECT_EQ(uint32_t(s->weight), 0xA5A5A5A5u);
    EXPECT_EQ(uint32_t(s->side_sum1[17]), 0xA5A5A5A5u);
    EXPECT_EQ(uint32_t(s->gap_run[199]), 0xA5A5A5A5u);
    EXPECT_EQ(uint32_t(s->gap_peak), 0xA5A5A5A5u);
    EXPECT_EQ(s->list_x[3], 0xA5);

    auto w = std::make_unique<AOWord>();
    std::memset(w.get(), 0x5A, sizeof(AOWord));
    InitialAOWord(w.get());
    EXPECT_EQ(w->rising_side1_count + w->falling_side1_count + w->rising_rest_count + w->falling_rest_count, 0);
    EXPECT_EQ(w->longest_horizontal | w->longest_vertical | w->longest_rising | w->longest_falling |
                  w->longest_any,
              0);
    EXPECT_EQ(w->zone_counts[1][2][3], 0x5A);
    EXPECT_EQ(w->edge_counts[3][0], 0x5A);
    EXPECT_EQ(w->zone_rows[1], 0x5A5A5A5A);
    EXPECT_EQ(w->rising_rest[0], 0x5A5A5A5A);
}

TEST(StrokeRecords, RangeCopyTakesTheBoxOfItsPoints) {
    auto src = MakeStroke({{9, 9}, {8, 8}, {40, 3}, {30, 12}, {31, 14}, {33, 16}, {35, 18}, {36, 20}, {1, 1}});
    auto dst = MakeStroke({});
    CopyStrokeEx(dst.get(), src.get(), 3, 7);
    ASSERT_EQ(dst->point_count, 5);
    EXPECT_EQ(dst->list_x[0], 30);
    EXPECT_EQ(dst->list_y[4], 20);
    EXPECT_EQ(dst->max_x, 36);
    EXPECT_EQ(dst->min_x, 30);
    EXPECT_EQ(dst->max_y, 20);
    EXPECT_EQ(dst->min_y, 12);
    /* Points 1 and 3 of the copy: (31,14)-(35,18): slant 1, row test fails,
     * column test fails: falling. */
    EXPECT_EQ(dst->ori, kStrokeFalling);
    EXPECT_DOUBLE_EQ(dst->slant, 1.0);

    /* CopyStroke copies the classified fields only. */
    auto plain = MakeStroke({});
    plain->weight = 99;
    CopyStroke(plain.get(), dst.get());
    EXPECT_EQ(plain->point_count, 5);
    EXPECT_EQ(plain->ori, kStrokeFalling);
    EXPECT_EQ(plain->list_x[4], 36);
    EXPECT_EQ(plain->weight, 99);

    /* Ranges past the record or reversed are refused. */
    auto untouched = MakeStroke({});
    CopyStrokeEx(untouched.get(), src.get(), 7, 3);
    CopyStrokeEx(untouched.get(), src.get(), 0, kStrokePoints);
    CopyStrokeEx(untouched.get(), src.get(), -1, 2);
    EXPECT_EQ(untouched->point_count, 0);
    EXPECT_EQ(untouched->min_x, 200);
}
