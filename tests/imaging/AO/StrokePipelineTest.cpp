/* The stroke pipeline: extraction on hand-drawn glyphs, end flags, the
 * glyph classifier's paths, the glyph zones and the votes of rendered
 * ideographs. */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AO/AOChineseProc.h"
#include "AO/AOStroke.h"
#include "core/ImvaMemory.h"
#include "TextFonts.h"

using namespace imva;

namespace {

/* A framed glyph image drawn from art ('#' ink, '+' outside the page),
 * stride `extra` wider. */
struct GlyphImage {
    int C = 0, R = 0, S = 0;
    std::vector<uint8_t> px;
    explicit GlyphImage(const std::vector<std::string>& art, int extra = 4) {
        R = int(art.size()) + 2;
        C = int(art[0].size()) + 2;
        S = C + extra;
        px.assign(size_t(R * S), 255);
        for (int r = 0; r < int(art.size()); ++r)
            for (int c = 0; c < int(art[size_t(r)].size()); ++c)
                if (art[size_t(r)][size_t(c)] != '.')
                    px[size_t((r + 1) * S + c + 1)] = art[size_t(r)][size_t(c)] == '#' ? 0 : 128;
    }
};

std::vector<std::string> Block(int w, int h) { return std::vector<std::string>(size_t(h), std::string(size_t(w), '#')); }

struct Extracted {
    std::vector<Stroke> strokes = std::vector<Stroke>(kStrokeRecords);
    AOWord word{};
    int32_t count = -1;
    std::vector<uint8_t> work;
    Extracted(const GlyphImage& g, int w, int zr0 = 0, int zr1 = 0, int zc0 = 0, int zc1 = 0) {
        std::memset(strokes.data(), 0, strokes.size() * sizeof(Stroke));
        std::memset(&word, 0, sizeof(word));
        word.zone_rows[0] = zr0, word.zone_rows[1] = zr1, word.zone_cols[0] = zc0, word.zone_cols[1] = zc1;
        work.assign(size_t(kStrokePlanes * g.R * g.S), 0xEE);
        StrokeExtract(g.px.data(), work.data(), strokes.data(), &count, &word, g.C, g.R, g.S, w, 0);
    }
    int Count(uint8_t ori) const {
        int n = 0;
        for (int k = 0; k < count; ++k) n += strokes[size_t(k)].ori == ori;
        return n;
    }
};

}  // namespace

/* A bar three pixels wide and 30 high, pen width 3: one vertical stroke
 * from the left outline; the top and bottom outlines classify as vertical
 * and make no horizontal stroke. */
TEST(StrokePipeline, BarGivesOneVerticalStroke) {
    const GlyphImage bar(Block(3, 30), 40); /* the stride bounds the run measurement */
    Extracted e(bar, 3, 11, 21, 2, 3);
    ASSERT_EQ(e.count, 1);
    const Stroke& s = e.strokes[0];
    EXPECT_EQ(s.ori, kStrokeVertical);
    EXPECT_EQ(s.stroke_no, 0);
    EXPECT_EQ(s.min_y, 1);
    EXPECT_EQ(s.max_y, 1);
    EXPECT_GE(s.point_count, 25);
    EXPECT_EQ(s.weight, 29); /* runV of the left column: 30 pixels, length - 1 */
    EXPECT_EQ(e.word.longest_vertical, 0);
    /* the planes: run lengths minus one through every ink pixel */
    const uint8_t* runH = e.work.data() + kPlaneRunH * bar.R * bar.S;
    const uint8_t* runV = e.work.data() + kPlaneRunV * bar.R * bar.S;
    EXPECT_EQ(runH[5 * bar.S + 2], 2);
    EXPECT_EQ(runV[5 * bar.S + 2], 29);
    EXPECT_EQ(runH[0], 0);
    /* tallies: the middle point at row 16 lies in the middle row third;
     * weight 29 >= 9 counts in the zone; the stroke crosses the top and
     * bottom bands (rows 7 and R - 9), not the left one */
    EXPECT_EQ(e.word.zone_counts[1][0][1], 1);
    EXPECT_EQ(e.word.edge_counts[0][1], 1);
    EXPECT_EQ(e.word.edge_counts[1][1], 1);
    EXPECT_EQ(e.word.edge_counts[2][1], 0); /* column 1 does not cross column 7 */
}

TEST(StrokePipeline, EmptyAndDegenerateGlyphs) {
    const GlyphImage blank(std::vector<std::string>(5, "....."));
    Extracted e(blank, 2);
    EXPECT_EQ(e.count, 0);
    Extracted none(GlyphImage(Block(2, 2)), 2);
    std::vector<uint8_t> work(64, 1);
    AOWord word;
    std::memset(&word, 0x33, sizeof(word));
    int32_t count = 7;
    std::vector<Stroke> strokes(1);
    StrokeExtract(blank.px.data(), work.data(), strokes.data(), &count, &word, 5, 0, 8, 2, 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(word.zone_counts[2][2][3], 0);
    EXPECT_EQ(word.edge_counts[3][3], 0);
}

TEST(StrokePipeline, HorizontalBarAndCross) {
    Extracted flat(GlyphImage(Block(30, 3)), 3, 1, 2, 10, 20);
    EXPECT_EQ(flat.Count(kStrokeHorizontal), 1);
    EXPECT_EQ(flat.Count(kStrokeVertical), 0);
    std::vector<std::string> cross(31, std::string(31, '.'));
    for (int i = 0; i < 31; ++i) {
        for (int k = 14; k < 17; ++k) cross[size_t(i)][size_t(k)] = '#', cross[size_t(k)][size_t(i)] = '#';
    }
    Extracted x(GlyphImage(cross), 3, 11, 22, 11, 22);
    EXPECT_GE(x.Count(kStrokeVertical), 1);
    EXPECT_GE(x.Count(kStrokeHorizontal), 1);
    EXPECT_EQ(x.Count(kStrokeRising) + x.Count(kStrokeFalling), 0);
}

TEST(StrokePipeline, DiagonalsGetTheirOrientation) {
    std::vector<std::string> rise(24, std::string(24, '.')), fall(24, std::string(24, '.'));
    for (int i = 0; i < 24; ++i)
        for (int k = 0; k < 4; ++k) {
            if (23 - i + k < 24) rise[size_t(i)][size_t(23 - i + k - (k > 0 && 23 - i + k >= 24))] = '#';
            if (i + k < 24) fall[size_t(i)][size_t(i + k)] = '#';
        }
    Extracted r(GlyphImage(rise), 3, 8, 16, 8, 16);
    Extracted f(GlyphImage(fall), 3, 8, 16, 8, 16);
    EXPECT_GE(r.Count(kStrokeRising), 1);
    EXPECT_EQ(r.Count(kStrokeFalling), 0);
    EXPECT_GE(f.Count(kStrokeFalling), 1);
    EXPECT_EQ(f.Count(kStrokeRising), 0);
}

TEST(StrokePipeline, GlyphZonesAndMedians) {
    struct Case {
        int w, h, pen;
    };
    /* horizontal median w, vertical median h: within 4 the larger, else the smaller */
    for (const Case c : {Case{3, 9, 3}, Case{3, 7, 7}, Case{8, 4, 8}, Case{12, 4, 4}}) {
        const GlyphImage g(Block(c.w, c.h), 0);
        AOWord word{};
        EXPECT_EQ(AOChineseGlyphZones(g.px.data(), g.C, g.R, g.S, &word), c.pen) << c.w << "x" << c.h;
    }
    /* no ink: third 0, lines at 0 and 1, medians 30 */
    const GlyphImage blank(std::vector<std::string>(6, "......"), 0);
    AOWord word;
    std::memset(&word, 0x44, sizeof(word));
    EXPECT_EQ(AOChineseGlyphZones(blank.px.data(), blank.C, blank.R, blank.S, &word), 30);
    EXPECT_EQ(word.zone_rows[0], 0);
    EXPECT_EQ(word.zone_rows[1], 1);
    EXPECT_EQ(word.zone_cols[0], 0);
    EXPECT_EQ(word.zone_cols[1], 1);
    /* a 6 x 9 block inside the frame: columns 1..6 hold 9 ink each (54):
     * thirds of 18 at columns 2 and 4; rows 1..9 hold 6 each: rows 3 and 6 */
    const GlyphImage block(Block(6, 9), 0);
    AOChineseGlyphZones(block.px.data(), block.C, block.R, block.S, &word);
    EXPECT_EQ(word.zone_cols[0], 2);
    EXPECT_EQ(word.zone_cols[1], 4);
    EXPECT_EQ(word.zone_rows[0], 3);
    EXPECT_EQ(word.zone_rows[1], 6);
    /* runs of 100 and more count in the last bin */
    const GlyphImage wide(Block(120, 2), 0);
    EXPECT_EQ(AOChineseGlyphZones(wide.px.data(), wide.C, wide.R, wide.S, &word), 2);
}

/* The direction map: a vertical bar of 12 pixels (255, one wide, on 0):
 * V = 4 .. 12 from its fourth pixel against H = 1; rows 9 .. 12 of the bar
 * take 30, rows 4 .. 8 column 1's mark. */
TEST(StrokePipeline, DirectionMapOfABar) {
    const int W = 7, H = 16;
    std::vector<uint8_t> g(size_t(W * H), 0), marks(size_t(W * H), 5);
    for (int r = 2; r < 14; ++r) g[size_t(r * W + 3)] = 255;
    for (int r = 0; r < H; ++r) marks[size_t(r * W + 1)] = uint8_t(100 + r);
    StrokeAnalysis(g.data(), marks.data(), W, H, W);
    for (int k = 1; k <= 12; ++k) {
        const int r = 1 + k;
        const uint8_t want = k >= 9 ? 30 : k >= 4 ? uint8_t(100 + r) : 5;
        EXPECT_EQ(marks[size_t(r * W + 3)], want) << "bar pixel " << k;
    }
    /* a bar that reaches the top row gets no vertical measure; a row run to
     * the last column no horizontal one */
    std::vector<uint8_t> top(size_t(W * H), 0), m2(size_t(W * H), 5);
    for (int r = 0; r < 12; ++r) top[size_t(r * W + 3)] = 255;
    for (int c = 1; c < W; ++c) top[size_t(13 * W + c)] = 255;
    StrokeAnalysis(top.data(), m2.data(), W, H, W);
    for (int r = 1; r < H - 1; ++r) EXPECT_EQ(m2[size_t(r * W + 3)], 5) << r;
    /* a 45-degree crossing ties: no mark; images of side 2 are left alone */
    std::vector<uint8_t> tiny(4, 255), m3(4, 9);
    StrokeAnalysis(tiny.data(), m3.data(), 2, 2, 2);
    EXPECT_EQ(m3, std::vector<uint8_t>(4, 9));
}

/* Every point of a left-outline walk takes one of its three tracing steps,
 * so the three running step counts of a vertical stroke together grow by
 * exactly one a point, also when the walk was cut so that a later point
 * came first. */
TEST(StrokePipeline, CutStrokesKeepTheirRunningStepCounts) {
    auto blank = [] { return std::vector<std::string>(30, std::string(30, '.')); };
    std::vector<std::string> seven = blank(), slope = blank(), step = blank();
    for (int i = 0; i < 30; ++i)
        for (int k = 0; k < 3; ++k) {
            seven[size_t(1 + k)][size_t(i)] = '#', seven[size_t(i)][size_t(25 + k)] = '#';
            /* a slanting start that turns straight down */
            slope[size_t(i)][size_t(std::max(12, 24 - i) + k)] = '#';
            step[size_t(i)][size_t((i < 12 ? 6 : 16) + k)] = '#';
            if (i >= 6 && i <= 18) step[size_t(11 + k)][size_t(i)] = '#';
        }
    int cutStrokes = 0;
    for (const auto& art : {seven, slope, step}) {
        Extracted e(GlyphImage(art), 3, 10, 20, 10, 20);
        for (int k = 0; k < e.count; ++k) {
            const Stroke& s = e.strokes[size_t(k)];
            if (s.ori != kStrokeVertical) continue;
            cutStrokes += s.steps_a[0] + s.steps_b[0] + s.steps_c[0] == 1;
            for (int p = 1; p < s.point_count; ++p) {
                const int grown = (s.steps_a[p] + s.steps_b[p] + s.steps_c[p]) -
                                  (s.steps_a[p - 1] + s.steps_b[p - 1] + s.steps_c[p - 1]);
                ASSERT_EQ(grown, 1) << "stroke " << k << " point " << p;
            }
        }
    }
    EXPECT_GE(cutStrokes, 1);
}

/* A rising and a falling bar three pixels wide that move one column more
 * at two rows: their diagonal outlines take a sideways step there. The
 * running side sums of the long stroke (C = 24 columns with the frame): a
 * row lower adds the column and C - column - 1; a sideways step takes one
 * off the shrinking side, for the row's earlier point too, and leaves the
 * other side as it was. */
TEST(StrokePipeline, SidewaysStepsOfADiagonalKeepTheOtherSideSum) {
    std::vector<std::string> rise(16, std::string(22, '.')), fall(16, std::string(22, '.'));
    for (int i = 0; i < 16; ++i) {
        const int shift = i >= 5 ? (i >= 10 ? 2 : 1) : 0;
        for (int k = 0; k < 3; ++k) {
            rise[size_t(i)][size_t(17 - i - shift + k)] = '#';
            fall[size_t(i)][size_t(i + shift + k)] = '#';
        }
    }
    const struct {
        const std::vector<std::string>* art;
        uint8_t ori;
        int points;
        /* point, its row and column, side_sum1, side_sum2 */
        std::vector<std::array<int, 5>> sums;
    } cases[] = {
        /* (10,9) holds 135 and 95; (11,8) would add 8 and 15, (11,7) is the step */
        {&rise, kStrokeRising, 17, {{0, 1, 18, 18, 5}, {10, 11, 8, 142, 110}, {11, 11, 7, 142, 110}, {12, 12, 6, 148, 127},
                                    {16, 16, 2, 161, 205}}},
        /* (4,4) holds 10 and 82; (5,5) would add 5 and 18, (5,6) is the step */
        {&fall, kStrokeFalling, 19, {{0, 1, 1, 1, 22}, {4, 5, 5, 15, 99}, {5, 5, 6, 15, 99}, {6, 6, 7, 22, 115},
                                     {10, 10, 11, 60, 168}, {11, 10, 12, 60, 168}, {18, 16, 19, 153, 211}}},
    };
    for (const auto& c : cases) {
        Extracted e(GlyphImage(*c.art), 3);
        const Stroke* longest = nullptr;
        for (int k = 0; k < e.count; ++k)
            if (e.strokes[size_t(k)].ori == c.ori && (!longest || e.strokes[size_t(k)].point_count > longest->point_count))
                longest = &e.strokes[size_t(k)];
        ASSERT_NE(longest, nullptr) << int(c.ori);
        ASSERT_EQ(longest->point_count, c.points) << int(c.ori);
        for (const auto& [p, row, col, sum1, sum2] : c.sums) {
            EXPECT_EQ(longest->list_x[p], row) << int(c.ori) << " point " << p;
            EXPECT_EQ(longest->list_y[p], col) << int(c.ori) << " point " << p;
            EXPECT_EQ(longest->side_sum1[p], sum1) << int(c.ori) << " point " << p;
            EXPECT_EQ(longest->side_sum2[p], sum2) << int(c.ori) << " point " << p;
        }
    }
}

/* The walks from a diagonal's ends climb only past paper: a pixel outside
 * the page (128) where paper is asked for stops the walk at the end point.
 * Each walk past paper would run along a thin stroke to a bar that meets
 * that end; at the end point itself no stroke meets it. Per case the
 * stroke's first point, the pixel beside its end that is paper or outside
 * the page, and which end's flags. A '+' also keeps the thin stroke from
 * being walked into the diagonal. */
TEST(StrokePipeline, EndWalksGoOnlyPastPaper) {
    auto blank = [] { return std::vector<std::string>(20, std::string(30, '.')); };
    std::vector<std::string> riseUp = blank(), fallUp = blank(), riseDown = blank(), fallDown = blank();
    /* rising, upper end (10, 8): the climb goes up-right while above is paper */
    for (int k = 0; k <= 6; ++k) riseUp[size_t(10 + k)][size_t(8 - k)] = '#';
    for (int k = 0; k <= 5; ++k) riseUp[size_t(9 - k)][size_t(9 + k)] = '#';
    for (int c = 14; c <= 27; ++c) riseUp[4][size_t(c)] = '#';
    riseUp[8][8] = '+';
    /* falling, upper end (10, 20): up-left while left is paper */
    for (int k = 0; k <= 6; ++k) fallUp[size_t(10 + k)][size_t(20 + k)] = '#';
    for (int k = 0; k <= 5; ++k) fallUp[size_t(9 - k)][size_t(19 - k)] = '#';
    for (int c = 2; c <= 14; ++c) fallUp[4][size_t(c)] = '#';
    fallUp[10][18] = '+';
    /* rising, lower end (10, 18): down-left while below is paper */
    for (int k = 0; k <= 6; ++k) riseDown[size_t(4 + k)][size_t(24 - k)] = '#';
    for (int k = 0; k <= 5; ++k) riseDown[size_t(11 + k)][size_t(17 - k)] = '#';
    for (int c = 0; c <= 12; ++c) riseDown[16][size_t(c)] = '#';
    riseDown[10][16] = '+';
    /* falling, lower end (10, 10): down-right while right is paper */
    for (int k = 0; k <= 6; ++k) fallDown[size_t(4 + k)][size_t(4 + k)] = '#';
    for (int k = 0; k <= 5; ++k) fallDown[size_t(11 + k)][size_t(11 + k)] = '#';
    for (int c = 16; c <= 29; ++c) fallDown[16][size_t(c)] = '#';
    fallDown[12][10] = '+';
    const struct {
        const char* what;
        std::vector<std::string>* art;
        uint8_t ori;
        int first[2], beside[2], end;
    } cases[] = {{"rising upper", &riseUp, kStrokeRising, {10, 8}, {9, 8}, 1},
                 {"falling upper", &fallUp, kStrokeFalling, {10, 20}, {10, 19}, 1},
                 {"rising lower", &riseDown, kStrokeRising, {4, 24}, {11, 18}, 2},
                 {"falling lower", &fallDown, kStrokeFalling, {4, 4}, {10, 11}, 2}};
    for (const auto& c : cases) {
        uint8_t flags[2] = {};
        for (const char beside : {'.', '+'}) {
            std::vector<std::string> art = *c.art;
            art[size_t(c.beside[0])][size_t(c.beside[1])] = beside;
            const Extracted e(GlyphImage(art), 2);
            const Stroke* s = nullptr;
            for (int k = 0; k < e.count; ++k) {
                const Stroke& t = e.strokes[size_t(k)];
                if (t.ori == c.ori && t.list_x[0] == c.first[0] + 1 && t.list_y[0] == c.first[1] + 1) s = &t;
            }
            ASSERT_NE(s, nullptr) << c.what << " beside " << beside;
            flags[beside == '+'] = c.end == 1 ? s->end_flags1 : s->end_flags2;
        }
        EXPECT_NE(flags[0], 0) << c.what << ": past paper the end reaches the bar";
        EXPECT_EQ(flags[1], 0) << c.what << ": the end stays where the walk ended";
    }
}
