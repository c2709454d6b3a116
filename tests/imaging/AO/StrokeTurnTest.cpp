/* The quarter turn of a glyph's strokes and statistics. */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "AO/AOStroke.h"

using namespace imva;

namespace {

// Checks AOTurnWordQuarter on hand-made strokes and on random ones. A point (x, y), with x as the
// row and y as the column, is expected at (size - y, x), where size is the call's last argument,
// so the right side of the glyph becomes the top. Strokes and word statistics go in as separate
// source and destination records, and the tests read only the destination. Blank supplies the
// strokes; the zeroing must come before InitialStroke, which leaves some fields, such as weight,
// as it finds them.
Stroke Blank(int no) {
    Stroke s;
    std::memset(&s, 0, sizeof(s));
    InitialStroke(&s, 200);
    s.stroke_no = no;
    return s;
}

}  // namespace

TEST(StrokeTurn, HorizontalStrokeBecomesVertical) {
    std::vector<Stroke> src(1, Blank(0)), dst(1, Blank(0));
    for (int i = 0; i < 8; ++i) {
        src[0].list_x[i] = 5;
        src[0].list_y[i] = uint8_t(2 + i);
    }
    src[0].point_count = 8;
    // The box is set by hand because writing the lists does not update it; Blank leaves it
    // inverted at min 200, max 0.
    src[0].max_x = 5, src[0].min_x = 5, src[0].min_y = 2, src[0].max_y = 9;
    src[0].ori = kStrokeHorizontal;
    src[0].slant = 0.0;
    src[0].end_flags1 = 16;
    AOWord sw{}, dw{};
    // With size 20 the columns 2 to 9 become rows 18 down to 11, and row 5 becomes column 5. The
    // point order is kept, so the rows now descend along the list.
    AOTurnWordQuarter(src.data(), dst.data(), &sw, &dw, 1, 0, 20);
    const Stroke& d = dst[0];
    EXPECT_EQ(d.ori, kStrokeVertical);
    EXPECT_EQ(d.list_x[0], 18);
    EXPECT_EQ(d.list_x[7], 11);
    EXPECT_EQ(d.list_y[0], 5);
    EXPECT_EQ(d.list_y[7], 5);
    // The subtraction swaps the ends of the range: the new min_x is 20 - max_y = 11 and the new
    // max_x is 20 - min_y = 18.
    EXPECT_EQ(d.min_x, 11);
    EXPECT_EQ(d.max_x, 18);
    EXPECT_EQ(d.min_y, 5);
    EXPECT_EQ(d.max_y, 5);
    // A turn maps a slant to -1 / slant. Zero has no reciprocal, so 1000 stands for the vertical.
    EXPECT_EQ(d.slant, 1000.0);
    EXPECT_EQ(d.end_flags1, 0); /* straight strokes carry no end flags */
}

TEST(StrokeTurn, FallingStrokeReversesAndExchangesEnds) {
    // The stroke under test sits at index 1 behind a blank one with no points, so the call also
    // has to get past an empty stroke.
    std::vector<Stroke> src(2, Blank(0)), dst(2, Blank(0));
    src[1] = Blank(1);
    Stroke& f = src[1];
    for (int i = 0; i < 4; ++i) {
        f.list_x[i] = uint8_t(10 + i);
        f.list_y[i] = uint8_t(20 + i);
    }
    f.point_count = 4;
    f.ori = kStrokeFalling;
    f.end_flags1 = 64 | 16; /* lower, left */
    f.end_flags2 = 1 | 4 | 2; /* right, upper; bit 2 is dropped */
    f.bend_side = 1;
    f.bend_offset = 2.5;
    f.slant = 1.0;
    f.far_x = 11, f.far_y = 21;
    AOWord sw{}, dw{};
    AOTurnWordQuarter(src.data(), dst.data(), &sw, &dw, 2, 0, 30);
    const Stroke& d = dst[1];
    EXPECT_EQ(d.ori, kStrokeRising);
    // The list is reversed here, unlike the horizontal case: the last source point (13, 23) comes
    // first as (30 - 23, 13) = (7, 13). Because the ends change places, each end's flags must
    // change places too.
    EXPECT_EQ(d.list_x[0], 30 - 23);
    EXPECT_EQ(d.list_y[0], 13);
    EXPECT_EQ(d.list_x[3], 30 - 20);
    EXPECT_EQ(d.list_y[3], 10);
    EXPECT_EQ(d.end_flags1, 4 | 16);  /* from end 2: 1 -> 4, 4 -> 16 */
    EXPECT_EQ(d.end_flags2, 1 | 64);  /* from end 1: 64 -> 1, 16 -> 64 */
    EXPECT_EQ(d.bend_side, 1);
    // The offset changes sign while bend_side stays 1 for a falling stroke; a rising stroke's side
    // 2 becomes 1 in the next test.
    EXPECT_EQ(d.bend_offset, -2.5);
    EXPECT_EQ(d.slant, -1.0);
    // The far point moves like a list point: (11, 21) becomes (30 - 21, 11).
    EXPECT_EQ(d.far_x, 9u);
    EXPECT_EQ(d.far_y, 11u);
}

TEST(StrokeTurn, ListsSlotsAndCountersMove) {
    std::vector<Stroke> src(5, Blank(0)), dst(5, Blank(0));
    for (int k = 0; k < 5; ++k) src[size_t(k)] = Blank(k);
    src[2].ori = kStrokeRising;
    src[2].bend_side = 2;
    src[3].ori = kStrokeRising;
    src[3].bend_side = 3;
    src[4].ori = kStrokeRising;
    src[4].bend_side = 1;
    AOWord sw;
    std::memset(&sw, 0, sizeof(sw));
    sw.rising_rest[0] = 2, sw.rising_rest[1] = 3, sw.rising_rest_count = 2;
    sw.rising_side1[0] = 4, sw.rising_side1_count = 1;
    // Strokes 0 and 1 keep the zero ori and bend_side from Blank, yet they are expected to move
    // with their lists. The falling lists therefore pass to the rising ones whole, while the
    // rising strokes are sorted again by bend_side.
    sw.falling_side1[0] = 1, sw.falling_side1_count = 1;
    sw.falling_rest[0] = 0, sw.falling_rest_count = 1;
    sw.longest_horizontal = 1, sw.longest_vertical = 2, sw.longest_rising = 3, sw.longest_falling = 4;
    sw.longest_any = 2;
    sw.zone_counts[0][2][0] = 7;  /* top right, horizontal */
    sw.zone_counts[2][0][2] = 9;  /* bottom left, rising */
    sw.edge_counts[3][1] = 5;     /* right band, vertical */
    sw.edge_counts[0][3] = 6;     /* top band, falling */
    AOWord dw;
    // The non-zero fill shows that the turn writes the counters itself: the zero expected in
    // zone_counts[1][1][0] cannot be left over from before the call.
    std::memset(&dw, 0x77, sizeof(dw));
    AOTurnWordQuarter(src.data(), dst.data(), &sw, &dw, 5, 0, 40);
    // The slots hold stroke indexes, which a turn does not change; only the slots are exchanged,
    // horizontal with vertical and rising with falling.
    EXPECT_EQ(dw.longest_horizontal, 2);
    EXPECT_EQ(dw.longest_vertical, 1);
    EXPECT_EQ(dw.longest_rising, 4);
    EXPECT_EQ(dw.longest_falling, 3);
    EXPECT_EQ(dw.longest_any, 2);
    ASSERT_EQ(dw.rising_side1_count, 1);
    EXPECT_EQ(dw.rising_side1[0], 1);
    ASSERT_EQ(dw.rising_rest_count, 1);
    EXPECT_EQ(dw.rising_rest[0], 0);
    ASSERT_EQ(dw.falling_side1_count, 1);
    EXPECT_EQ(dw.falling_side1[0], 2);  /* bend_side 2 */
    ASSERT_EQ(dw.falling_rest_count, 2);
    EXPECT_EQ(dw.falling_rest[0], 4);   /* the source's rising_side1 first */
    EXPECT_EQ(dw.falling_rest[1], 3);
    EXPECT_EQ(dst[2].bend_side, 1);
    /* top right of the source lies top left after the turn... the cell of
     * row R, column C takes the source's row C, column 2 - R */
    EXPECT_EQ(dw.zone_counts[0][0][1], 7);
    EXPECT_EQ(dw.zone_counts[2][2][3], 9);
    EXPECT_EQ(dw.zone_counts[1][1][0], 0);
    EXPECT_EQ(dw.edge_counts[0][0], 5); /* top takes right, vertical -> horizontal */
    EXPECT_EQ(dw.edge_counts[2][2], 6); /* left takes top, falling -> rising */
}

/* Four turns with the sizes alternating give the source back. */
TEST(StrokeTurn, FourTurnsGiveTheSourceBack) {
    // The fixed seed makes every run use the same strokes.
    std::mt19937 rng(32);
    const int count = 40;
    std::vector<Stroke> a(count), b(count);
    const uint8_t oris[4] = {kStrokeHorizontal, kStrokeVertical, kStrokeRising, kStrokeFalling};
    for (int k = 0; k < count; ++k) {
        a[size_t(k)] = Blank(k);
        Stroke& s = a[size_t(k)];
        // At least one point, so the box below always comes from real coordinates.
        s.point_count = 1 + int(rng() % kStrokePoints);
        uint8_t mx = 0, my = 0, nx = 255, ny = 255;
        for (int i = 0; i < s.point_count; ++i) {
            s.list_x[i] = uint8_t(rng() % 60);
            s.list_y[i] = uint8_t(rng() % 45);
            mx = std::max(mx, s.list_x[i]), my = std::max(my, s.list_y[i]);
            nx = std::min(nx, s.list_x[i]), ny = std::min(ny, s.list_y[i]);
        }
        s.max_x = mx, s.max_y = my, s.min_x = nx, s.min_y = ny;
        s.ori = oris[k % 4];
        s.slant = k % 5 == 0 ? 0.0 : k % 5 == 1 ? 1000.0 : (double(rng() % 1000) - 500.0) / 37.0;
        // 85 is 64 + 16 + 4 + 1, the four bits that survive a turn. Horizontal and vertical
        // strokes get none, since a turn clears their flags and the comparison at the end would
        // fail.
        s.end_flags1 = s.ori >= 4 ? uint8_t(rng() & 85) : 0;
        s.end_flags2 = s.ori >= 4 ? uint8_t(rng() & 85) : 0;
        s.bend_side = uint8_t(rng() % 4);
    }
    AOWord w0{}, w1{}, w2{}, w3{}, w4{};
    w0.zone_counts[0][1][2] = 3;
    w0.edge_counts[1][3] = 4;
    std::vector<Stroke> c(count), d(count);
    // The size must follow the side that holds the columns: 45 at first, then 60 once the rows
    // have become columns. A point (x, y) goes through (45 - y, x), (60 - x, 45 - y) and (y, 60 -
    // x) back to (x, y).
    AOTurnWordQuarter(a.data(), b.data(), &w0, &w1, count, 0, 45);
    AOTurnWordQuarter(b.data(), c.data(), &w1, &w2, count, 0, 60);
    AOTurnWordQuarter(c.data(), d.data(), &w2, &w3, count, 0, 45);
    std::vector<Stroke> e(count);
    AOTurnWordQuarter(d.data(), e.data(), &w3, &w4, count, 0, 60);
    for (int k = 0; k < count; ++k) {
        const Stroke& s = a[size_t(k)];
        const Stroke& t = e[size_t(k)];
        ASSERT_EQ(t.point_count, s.point_count);
        EXPECT_EQ(0, std::memcmp(t.list_x, s.list_x, size_t(s.point_count))) << k;
        EXPECT_EQ(0, std::memcmp(t.list_y, s.list_y, size_t(s.point_count))) << k;
        EXPECT_EQ(t.max_x, s.max_x);
        EXPECT_EQ(t.min_x, s.min_x);
        EXPECT_EQ(t.max_y, s.max_y);
        EXPECT_EQ(t.min_y, s.min_y);
        EXPECT_EQ(t.ori, s.ori);
        EXPECT_EQ(t.end_flags1, s.end_flags1);
        EXPECT_EQ(t.end_flags2, s.end_flags2);
        EXPECT_EQ(t.bend_side, s.bend_side);
        if (s.slant == 0.0)
            EXPECT_DOUBLE_EQ(t.slant, -0.001) << "0 turns to 1000, and 1000 to -0.001";
        else
            EXPECT_NEAR(t.slant, s.slant, 1e-12 * std::max(1.0, std::abs(s.slant)));
    }
    // The cell travels from [0][1] through [1][0], [2][1] and [1][2] back to [0][1], and its class
    // alternates between 2 and 3.
    EXPECT_EQ(w4.zone_counts[0][1][2], 3);
    EXPECT_EQ(w4.edge_counts[1][3], 4);
}
