/* Finishing a stroke: far point and bend, the least-squares slant against a
 * plain fit, the bulge side and the longest-stroke slots with their ties. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "AO/AOStroke.h"

using namespace imva;

namespace {

struct Glyph {
    std::vector<Stroke> strokes = std::vector<Stroke>(8);
    AOWord word{};
    Glyph() {
        for (size_t i = 0; i < strokes.size(); ++i) {
            std::memset(&strokes[i], 0, sizeof(Stroke));
            InitialStroke(&strokes[i], 200);
            strokes[i].stroke_no = int32_t(i);
        }
        std::memset(&word, 0, sizeof(word));
        InitialAOWord(&word);
    }
    /* Traces points into stroke k and finishes it with its own box. */
    Stroke& Finish(int k, uint8_t ori, int weight, const std::vector<std::pair<int, int>>& pts, int width = 100) {
        Stroke& s = strokes[size_t(k)];
        s.ori = ori;
        s.weight = weight;
        uint8_t mx = 0, my = 0, nx = 255, ny = 255;
        for (size_t i = 0; i < pts.size(); ++i) {
            s.list_x[i] = uint8_t(pts[i].first);
            s.list_y[i] = uint8_t(pts[i].second);
            mx = std::max<uint8_t>(mx, s.list_x[i]);
            my = std::max<uint8_t>(my, s.list_y[i]);
            nx = std::min<uint8_t>(nx, s.list_x[i]);
            ny = std::min<uint8_t>(ny, s.list_y[i]);
        }
        FinishStroke(&s, mx, my, nx, ny, int32_t(pts.size()), 0, &word, 64, width);
        return s;
    }
};

std::vector<std::pair<int, int>> Line(int r0, int c0, int dr, int dc, int n) {
    std::vector<std::pair<int, int>> p;
    for (int i = 0; i < n; ++i) p.push_back({r0 + i * dr, c0 + i * dc});
    return p;
}

}  // namespace

TEST(StrokeFinish, FarPointBendAndOffset) {
    Glyph g;
    /* Two points: no inner point, so the far point is point 1; bend 0. */
    Stroke& two = g.Finish(1, kStrokeVertical, 2, {{3, 4}, {9, 5}});
    EXPECT_EQ(two.far_index, 1u);
    EXPECT_EQ(two.far_x, 9u);
    EXPECT_EQ(two.far_y, 5u);
    EXPECT_EQ(two.bend, 0.0);
    EXPECT_DOUBLE_EQ(two.slant, 1.0 / 6.0);

    /* Straight: no inner point off the chord, so again point 1. */
    Stroke& straight = g.Finish(2, kStrokeFalling, 5, Line(10, 10, 1, 1, 5));
    EXPECT_EQ(straight.far_index, 1u);
    EXPECT_EQ(straight.far_x, 11u);
    EXPECT_EQ(straight.bend, 0.0);

    /* A bow: chord (0,0)-(8,0); inner points bulge to column 3 at row 4 and
     * to 3 again at row 5 (the first maximum wins). */
    Stroke& bow = g.Finish(3, kStrokeVertical, 9, {{0, 0}, {2, 2}, {4, 3}, {5, 3}, {8, 0}});
    EXPECT_EQ(bow.far_index, 2u);
    EXPECT_EQ(bow.far_x, 4u);
    EXPECT_EQ(bow.far_y, 3u);
    EXPECT_DOUBLE_EQ(bow.bend, 24.0 / 5.0); /* |(0-4)(0-3) - (0-3)(8-4)| = 24 */
    EXPECT_DOUBLE_EQ(bow.bend_offset, 3.0);

    /* All rows equal: offset 0 and slant 1000. */
    Stroke& flat = g.Finish(4, kStrokeHorizontal, 7, Line(5, 2, 0, 1, 8));
    EXPECT_EQ(flat.bend_offset, 0.0);
    EXPECT_EQ(flat.slant, 1000.0);
}

/* The fit against a plain double computation on points near row 255, where
 * n * sum(a^2) leaves 32 bits. */
TEST(StrokeFinish, LeastSquaresMatchesAPlainFit) {
    std::vector<uint8_t> a(200), b(200);
    for (int i = 0; i < 200; ++i) {
        a[size_t(i)] = uint8_t(255 - (i % 7));
        b[size_t(i)] = uint8_t((i * 37) % 251);
    }
    double slope = 0, intercept = 0;
    ASSERT_EQ(LineFitLeastSquares(a.data(), b.data(), 1, 200, &slope, &intercept), 0);
    double sa = 0, sb = 0, saa = 0, sab = 0;
    for (int i = 0; i < 200; ++i) {
        sa += a[size_t(i)];
        sb += b[size_t(i)];
        saa += double(a[size_t(i)]) * a[size_t(i)];
        sab += double(a[size_t(i)]) * b[size_t(i)];
    }
    const double expect = (200 * sab - sa * sb) / (200 * saa - sa * sa);
    EXPECT_NEAR(slope, expect, 1e-12);
    EXPECT_NEAR(intercept, (sb - expect * sa) / 200, 1e-9);

    EXPECT_EQ(LineFitLeastSquares(a.data(), b.data(), 1, 0, &slope, &intercept), 90);
    EXPECT_EQ(slope, 1000.0);
    const uint8_t same[3] = {4, 4, 4}, any[3] = {1, 2, 3};
    EXPECT_EQ(LineFitLeastSquares(same, any, 1, 3, &slope, &intercept), 90);
    EXPECT_EQ(intercept, 0.0);
    /* stride 2 reads every other sample */
    const uint8_t inter[6] = {0, 99, 1, 99, 2, 99}, val[6] = {5, 0, 7, 0, 9, 0};
    EXPECT_EQ(LineFitLeastSquares(inter, val, 2, 3, &slope, &intercept), 0);
    EXPECT_DOUBLE_EQ(slope, 2.0);
    EXPECT_DOUBLE_EQ(intercept, 5.0);
}

TEST(StrokeFinish, BulgeSideOfLongDiagonals) {
    /* A rising stroke of 20 points that bows: bend above 1.5; pen width 3
     * (20 > 9). Running sums choose the side. */
    auto bowed = [](int sum1Last, int sum2Last, int sum2First, uint8_t ori) {
        Glyph g;
        std::vector<std::pair<int, int>> pts;
        for (int i = 0; i < 20; ++i) pts.push_back({40 - i, 5 + i + (i > 3 && i < 16 ? 4 : 0)});
        Stroke& s = g.strokes[1];
        s.side_sum1[19] = sum1Last;
        s.side_sum2[19] = sum2Last;
        s.side_sum2[0] = sum2First;
        g.Finish(1, ori, 20, pts, 3);
        return std::make_pair(int(g.strokes[1].bend_side), g.word);
    };
    /* k = (21 - 40) + 1 = -18, yn = 24: side 2 when sum1 + 18*24 <= sum2 + 18*first */
    auto [side2, w2] = bowed(0, 432, 0, kStrokeRising);
    EXPECT_EQ(side2, 2);
    EXPECT_EQ(w2.rising_rest_count, 1);
    auto [side1, w1] = bowed(1, 432, 0, kStrokeRising);
    EXPECT_EQ(side1, 1);
    EXPECT_EQ(w1.rising_side1_count, 1);
    EXPECT_EQ(w1.rising_side1[0], 1);
    /* falling: y0 = 5, columnLimit 64: side 1 when sum1 + 18*5 < sum2 + 18*(64-24-1) */
    auto [f1, wf1] = bowed(611, 0, 0, kStrokeFalling);
    EXPECT_EQ(f1, 1);
    EXPECT_EQ(wf1.falling_side1_count, 1);
    auto [f2, wf2] = bowed(612, 0, 0, kStrokeFalling); /* 702 < 702 fails */
    EXPECT_EQ(f2, 2);
    EXPECT_EQ(wf2.falling_rest_count, 1);
}

TEST(StrokeFinish, StraightOrShortDiagonals) {
    Glyph g;
    /* Chord (0,0)-(3,3), point (1,3): d = 3 * 2 = 6, bend 6/4 = 1.5: straight. */
    Stroke& edge = g.Finish(1, kStrokeRising, 4, {{0, 0}, {1, 3}, {2, 2}, {3, 3}}, 1);
    EXPECT_DOUBLE_EQ(edge.bend, 1.5);
    EXPECT_EQ(edge.bend_side, 3);
    EXPECT_EQ(g.word.rising_rest_count, 1);
    /* Chord (0,0)-(4,4), point (1,3): d = 4 * 2 = 8, bend 1.6: a side. */
    Stroke& bent = g.Finish(2, kStrokeRising, 4, {{0, 0}, {1, 3}, {2, 2}, {3, 3}, {4, 4}}, 1);
    EXPECT_DOUBLE_EQ(bent.bend, 1.6);
    EXPECT_TRUE(bent.bend_side == 1 || bent.bend_side == 2) << int(bent.bend_side);
    /* Not more than three pen widths of points (6 = 3 x 2): no side. */
    Stroke& shortOne = g.Finish(3, kStrokeFalling, 4, Line(0, 0, 1, 1, 6), 2);
    EXPECT_EQ(shortOne.bend_side, 0);
    EXPECT_EQ(g.word.falling_rest_count, 1);
    /* The connection tracer's pen width 100 switches the side off. */
    Stroke& traced = g.Finish(4, kStrokeFalling, 4, Line(0, 0, 1, 2, 120), 100);
    EXPECT_EQ(traced.bend_side, 0);
}

/* The longest-stroke slots: weight first, then point count; an empty slot
 * (0) is stroke 0's when stroke 0 has the orientation. */
TEST(StrokeFinish, SlotUpdatesAndTies) {
    struct Step {
        int k;
        uint8_t ori;
        int weight, points;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int horizontal, any;
    };
    const Case cases[] = {
        {"equal weight and points: the later", {{1, 1, 5, 3}, {2, 1, 5, 3}}, 2, 2},
        {"equal weight, fewer points: the earlier", {{1, 1, 5, 4}, {2, 1, 5, 3}}, 1, 1},
        {"heavier later", {{1, 1, 5, 9}, {2, 1, 6, 2}}, 2, 2},
        {"lighter later", {{1, 1, 6, 2}, {2, 1, 5, 9}}, 1, 1},
        {"stroke 0 horizontal, 9 against 9: stays 0", {{0, 1, 9, 3}, {1, 1, 9, 9}}, 0, 1},
        {"stroke 0 horizontal, 10 against 9", {{0, 1, 9, 3}, {1, 1, 10, 2}}, 1, 1},
        {"stroke 0 vertical: taken at once", {{0, 2, 50, 3}, {1, 1, 1, 2}}, 1, 0},
    };
    for (const Case& c : cases) {
        Glyph g;
        for (const Step& st : c.steps) g.Finish(st.k, st.ori, st.weight, Line(5, 1, 0, 1, st.points));
        EXPECT_EQ(g.word.longest_horizontal, c.horizontal) << c.name;
        EXPECT_EQ(g.word.longest_any, c.any) << c.name;
    }
}

/* More diagonal strokes than a list holds: the 201st is dropped. */
TEST(StrokeFinish, FullListsTakeNoMore) {
    std::vector<Stroke> strokes(202);
    AOWord word{};
    InitialAOWord(&word);
    for (int k = 0; k < 202; ++k) {
        std::memset(&strokes[size_t(k)], 0, sizeof(Stroke));
        InitialStroke(&strokes[size_t(k)], 200);
        strokes[size_t(k)].stroke_no = k;
        strokes[size_t(k)].ori = kStrokeRising;
        strokes[size_t(k)].list_x[0] = 9;
        strokes[size_t(k)].list_x[1] = 8;
        strokes[size_t(k)].list_y[1] = 1;
        FinishStroke(&strokes[size_t(k)], 9, 1, 8, 0, 2, 0, &word, 16, 3);
    }
    EXPECT_EQ(word.rising_rest_count, 200);
    EXPECT_EQ(word.rising_rest[199], 199);
}

TEST(StrokeFinish, ParallelChords) {
    Glyph g;
    Stroke& a = g.Finish(1, kStrokeFalling, 1, Line(0, 0, 1, 1, 10));
    Stroke& b = g.Finish(2, kStrokeFalling, 1, Line(0, 0, 1, 2, 10)); /* 18.4 degrees apart: 0.8 */
    Stroke& c = g.Finish(3, kStrokeFalling, 1, Line(0, 0, 0, 1, 10)); /* 45 degrees: 0.5 */
    EXPECT_TRUE(StrokesParallel(&a, &b));
    EXPECT_FALSE(StrokesParallel(&a, &c));
    EXPECT_TRUE(StrokesParallel(&c, &c));
}

/* Finishing points 3..8 of a ten-point stroke: the far point (5, 7) over
 * that chord at range position 2, the points and running sums moved to
 * the front and rebased, the bend over count + 1, and the slots by point
 * count: an empty slot takes the stroke, a longer named stroke keeps
 * longest_any. */
TEST(StrokeFinish, SubStroke) {
    std::vector<Stroke> s(2);
    std::memset(s.data(), 0, s.size() * sizeof(Stroke));
    s[0].point_count = 10;
    Stroke& t = s[1];
    t.stroke_no = 1;
    t.ori = kStrokeVertical;
    for (int k = 0; k < 10; ++k) {
        t.list_x[k] = uint8_t(k), t.list_y[k] = uint8_t(k == 5 ? 7 : k);
        t.side_sum1[k] = 10 * k, t.steps_c[k] = k * k, t.gap_run[k] = 100 + k;
    }
    AOWord word;
    InitialAOWord(&word);
    FinishSubStroke(&t, 3, 8, 8, 8, 3, 3, 6, &word);
    EXPECT_EQ(t.far_x, 5u);
    EXPECT_EQ(t.far_y, 7u);
    EXPECT_EQ(t.far_index, 2u);
    for (int k = 0; k <= 5; ++k) {
        EXPECT_EQ(t.list_x[k], 3 + k);
        EXPECT_EQ(t.side_sum1[k], 10 * (3 + k) - 20);
        EXPECT_EQ(t.steps_c[k], (3 + k) * (3 + k) - 4);
        EXPECT_EQ(t.gap_run[k], 103 + k);
    }
    EXPECT_DOUBLE_EQ(t.bend, 10.0 / 7.0);
    EXPECT_DOUBLE_EQ(t.bend_offset, 2.0);
    EXPECT_EQ(t.point_count, 6);
    EXPECT_EQ(word.longest_vertical, 1);
    EXPECT_EQ(word.longest_any, 0);

    /* a range past the record's points changes nothing but the box and count */
    Stroke u = t;
    FinishSubStroke(&u, 195, 205, 1, 1, 0, 0, 3, &word);
    EXPECT_EQ(u.list_x[0], t.list_x[0]);
    EXPECT_EQ(u.point_count, 3);
}
