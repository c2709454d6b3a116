/* The three edge removals of the edge map on worked values: beside a side
 * along its slope, below the clean band of the end-of-page gap (8 rows and
 * the worst block's count above it), and above the previous document's
 * bottom line. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CDC/CDCEdgeProcessing.h"

namespace {

using namespace imva;

struct Map {
    int W, H;
    std::vector<uint8_t> px;
    Map(int w, int h, uint8_t v = 0xFF) : W(w), H(h), px(size_t(w) * h, v) {}
    uint8_t* data() { return px.data(); }
    uint8_t at(int x, int y) const { return px[size_t(y) * W + x]; }
    /* The end of the cleared run that starts the row (0 when none, W when
     * the whole row is cleared), and the start of the one that ends it (W
     * when none). */
    int FirstKept(int y) const {
        int x = 0;
        while (x < W && at(x, y) == 0) ++x;
        return x;
    }
    int FirstCleared(int y) const {
        int x = W;
        while (x > 0 && at(x - 1, y) == 0) --x;
        return x;
    }
    void Rows(int y0, int y1, uint8_t v) {
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < W; ++x) px[size_t(y) * W + x] = v;
    }
};

TEST(CdcRemoveEdgeSide, ClearsBeyondTheSideAlongItsSlope) {
    /* The line through (column, row) crosses row 0 at
     * trunc(column - row tan + 0.5) and moves (i h + 2048) >> 12 columns by
     * row i, h = trunc(4096 tan + 0.5): at 2 degrees h = 143, at -2 degrees
     * h = -142. A rising side clears the columns left of the line, the
     * others those from the line on. */
    const struct {
        double angle;
        int column, row, y;
        int keptFrom, clearedFrom; /* the left run cleared up to keptFrom, or from clearedFrom on */
    } cases[] = {
        {0, 500, 0, 0, 0, 500},     {0, 500, 0, 399, 0, 500},   {2, 50, 100, 0, 47, 800},
        {2, 50, 100, 399, 61, 800}, {-2, 50, 100, 0, 0, 53},    {-2, 50, 100, 399, 0, 39},
        /* -10 degrees from column 2 (h = -721): the line reaches column 0
         * at row 9 and leaves the map at row 15; those rows are cleared
         * whole. */
        {-10, 2, 0, 8, 0, 1},       {-10, 2, 0, 9, 800, 0},     {-10, 2, 0, 30, 800, 0},
        /* a rising side through column 1: column 0 alone; half a degree
         * still rises */
        {2, 1, 0, 0, 1, 800},       {0.5, 50, 0, 0, 50, 800},
    };
    for (const auto& c : cases) {
        Map m(800, 400);
        cdcRemoveEdgeSide(m.data(), m.W, m.H, m.W, c.angle, c.column, c.row);
        const std::string what = "angle " + std::to_string(c.angle) + " row " + std::to_string(c.y);
        EXPECT_EQ(m.FirstKept(c.y), c.keptFrom) << what;
        EXPECT_EQ(m.FirstCleared(c.y), c.clearedFrom) << what;
    }
}

TEST(CdcSeekAndRemoveEdgeBottom, ClearsFromEightRowsAboveTheCleanBand) {
    /* A map of 120 x 100 with blocks of 12, bands of 5 rows, at most 4 hits
     * a block of rows with more than 4 marked pixels, a gap of 30 rows and
     * the default start 50, angle 0 at centre 60: the removal clears the
     * start row left of the centre (columns 0 .. 60) and every row below. */
    const struct {
        const char* what;
        int gapRows, bandRows, W;
        int start;
    } cases[] = {
        /* the last 10 rows empty: the first band tried (rows 94 .. 98) is
         * clean, the start is 8 rows above it */
        {"clean end", 30, 5, 120, 86},
        /* two rows of that band with 5 marked pixels in the first block: its
         * count 2 moves the start up by 2 */
        {"two hits", 30, 5, 120, 84},
        /* marks in the last 10 rows: the band rises until only 4 of its
         * rows are marked (rows 89 .. 93), 8 and 4 rows above it */
        {"next document", 30, 5, 120, 77},
        /* marks everywhere but row 94: the first band has 4 marked rows, no
         * more than allowed, 8 and 4 rows above it */
        {"four hits", 30, 5, 120, 82},
        /* a gap of 12 rows ends the search at row 88 before a clean band:
         * the default start */
        {"short gap", 12, 5, 120, 50},
        /* a map narrower than a block has no block: the default start */
        {"narrow", 30, 5, 11, 50},
    };
    for (const auto& c : cases) {
        Map m(c.W, 100);
        const std::string what = c.what;
        if (what == "next document") m.Rows(80, 90, 0);
        else if (what == "four hits") m.Rows(94, 95, 0);
        else m.Rows(90, 100, 0);
        if (what == "two hits")
            for (int y : {95, 96})
                for (int x = 0; x < 5; ++x) m.px[size_t(y) * m.W + x] = 0x10;
        if (what == "short gap") m.Rows(90, 100, 0xFF);
        const int centre = c.W == 120 ? 60 : 5;
        cdcSeekAndRemoveEdgeBottom(m.data(), m.W, m.H, m.W, 0, centre, 50, c.gapRows, 12, c.bandRows, 4, 4);
        for (int y = 0; y < 100; ++y) {
            if (y < c.start) EXPECT_TRUE(m.at(0, y) != 0 && m.at(m.W - 1, y) != 0) << what << " row " << y;
            if (y > c.start) EXPECT_EQ(m.FirstKept(y), m.W) << what << " row " << y;
        }
        EXPECT_EQ(m.FirstKept(c.start), centre + 1) << what;
        EXPECT_NE(m.at(m.W - 1, c.start), 0) << what;
    }
    /* A clean band within 8 rows of the top: the start is row 0. */
    Map top(120, 14);
    top.Rows(8, 14, 0);
    cdcSeekAndRemoveEdgeBottom(top.data(), top.W, top.H, top.W, 0, 60, 10, 14, 12, 5, 4, 4);
    EXPECT_EQ(top.FirstKept(0), 61);
    EXPECT_EQ(top.FirstKept(1), 120);
    /* Band rows as many as the gap rows: nothing changes. */
    Map m(120, 100);
    cdcSeekAndRemoveEdgeBottom(m.data(), m.W, m.H, m.W, 0, 60, 50, 5, 12, 5, 4, 4);
    EXPECT_EQ(m.px, std::vector<uint8_t>(size_t(120) * 100, 0xFF));
}

TEST(CdcEdgeRemoval, AMapOfOnePixelIsCleared) {
    /* Every routine works on a map of one row of one pixel, a step of 1. */
    for (int routine = 0; routine < 3; ++routine) {
        uint8_t px = 0xFF;
        if (routine == 0) cdcRemoveEdgeSide(&px, 1, 1, 1, 0, 0, 0);
        if (routine == 1) cdcSeekAndRemoveEdgeBottom(&px, 1, 1, 1, 0, 0, 0, 2, 12, 1, 4, 4);
        if (routine == 2) cdcRemoveLastEdgeBottom(&px, 1, 1, 1, 100, 0, 1, 1, 0);
        EXPECT_EQ(px, 0) << routine;
    }
}

TEST(CdcRemoveLastEdgeBottom, ClearsAboveThePreviousBottomLine) {
    /* At 100 dpi an extra of 0.1 inch adds 10 rows to the left row c and
     * the bottom row d. */
    const struct {
        double angle;
        int c, d;
        int x, y;
        bool cleared;
    } cases[] = {
        /* Under a degree, the first min(c + 10, d + 10, H) rows whole. */
        {0.5, 20, 25, 199, 29, true},
        {0.5, 20, 25, 0, 30, false},
        {0.5, 20, 15, 199, 24, true},
        {0.5, 20, 15, 0, 25, false},
        {0.5, -15, 25, 0, 0, false},
        /* At 5 degrees (h = -357) the line rises from row 30 at column 0
         * by a row every 11 or 12 columns to row 13 at the last column; all
         * on and above it is cleared. */
        {5, 20, 30, 0, 30, true},
        {5, 20, 30, 0, 31, false},
        {5, 20, 30, 5, 30, true},
        {5, 20, 30, 6, 30, false},
        {5, 20, 30, 6, 29, true},
        {5, 20, 30, 189, 14, true},
        {5, 20, 30, 190, 14, false},
        {5, 20, 30, 199, 13, true},
        {5, 20, 30, 199, 14, false},
    };
    for (const auto& c : cases) {
        Map m(200, 100);
        cdcRemoveLastEdgeBottom(m.data(), m.W, m.H, m.W, 100, c.angle, c.c, c.d, 0.1);
        EXPECT_EQ(m.at(c.x, c.y) == 0, c.cleared)
            << "angle " << c.angle << " c " << c.c << " d " << c.d << " at " << c.x << ", " << c.y;
    }
}

}  // namespace
