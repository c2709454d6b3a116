/* The whole-page sequence's clearing of the end-of-page gap turns its line
 * about the map's centre column, or about the point where the document's
 * side crosses the last row when that lies past the centre. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "CDC/CDCCommon.h"
#include "CDC/CDCCropDeskew.h"
#include "CDC/CDCEdgeProcessing.h"

namespace {

using namespace imva;

/* A page at 100 dpi (or `res`) on a dark background, W columns by H rows
 * (800 and 600 unless given): a 2 x 4 inch document turned by `angle` about
 * its centre (cx, cy; cy 250 unless given), its outline edge pixels around
 * foreground, and one edge pixel in every 12-column block of each row from
 * 5 inches down (a block row of 4 or fewer edge pixels does not spoil a
 * clean band). */
struct GapPage {
    const int W, H, kStep, dpi, kDotRow;
    const double cy, angle0;
    double c, s, cx;
    std::vector<uint8_t> edge = std::vector<uint8_t>(size_t(kStep) * (H + 32), 0);
    std::vector<uint8_t> lum = std::vector<uint8_t>(size_t(W) * H, 20);
    CDC_INFO info{};
    const int shadowFlags[4] = {1, 1, 1, 1};
    uint8_t* origin = edge.data() + 16 * kStep + 16;

    std::vector<int> marked; /* the columns Mark drew in every dot row */

    GapPage(double angle, double centreX, int height = 600, double centreY = 250, int width = 800, int res = 100)
        : W(width),
          H(height),
          kStep(width + 32),
          dpi(res),
          kDotRow(5 * res),
          cy(centreY),
          angle0(angle),
          c(std::cos(angle * M_PI / 180)),
          s(std::sin(angle * M_PI / 180)),
          cx(centreX) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const double dx = x - cx, dy = y - cy;
                const double du = dpi - std::fabs(dx * c - dy * s), dv = 2 * dpi - std::fabs(dx * s + dy * c);
                if (du < 0 || dv < 0) continue;
                origin[size_t(y) * kStep + x] = std::min(du, dv) < 1.5 ? 0xE0 : 0x20;
                lum[size_t(y) * W + x] = 200;
            }
        for (int y = kDotRow; y < H; ++y)
            for (int x = 6; x < W; x += 12) origin[size_t(y) * kStep + x] = 0xE0;
        info.pEdge = edge.data();
        info.nEdgeSize = uint32_t(edge.size());
        info.pEdgeOrigin = origin;
        info.nEdgeStep = kStep;
        info.nWidth = W;
        info.nHeight = H;
        info.nResolution = dpi;
        info.fScaleX = info.fScaleY = 3.0f;
        info.pSmpImageLum = lum.data();
        info.nSmpStep = W;
        info.nDocPos_Top = 20;
        info.nDocPos_Left = 20;
        info.nDocPos_Right = W - 20;
        info.nDocPos_Bottom = H - 20;
    }
    /* five edge pixels in every block row of the dots: no band is clean */
    void Dense() {
        for (int y = kDotRow; y < H; ++y)
            for (int x = 0; x + 12 <= W; x += 12)
                for (int k = 0; k < 5; ++k) origin[size_t(y) * kStep + x + 2 * k] = 0xE0;
    }
    /* an edge pixel in each of `columns` in every row of the dots */
    void Mark(const std::vector<int>& columns) {
        for (int y = kDotRow; y < H; ++y)
            for (int x : columns) origin[size_t(y) * kStep + x] = 0xE0;
        marked.insert(marked.end(), columns.begin(), columns.end());
    }
    int Run(double eopGap = 0.5) {
        const CdcPageFlags p{1, 20, 1, 1, 1, 0, 1, 0, 1, 1, 0, shadowFlags, 0};
        int request = -1;
        return cdcCropDeskew(p, &info, &request, W * 3, 0, H * 3, eopGap);
    }
    std::vector<uint8_t> Gap() const {
        return std::vector<uint8_t>(origin + size_t(kDotRow) * kStep, origin + size_t(H - 1) * kStep + W);
    }
    /* the gap of the page as drawn, cleared about `centre` at `angle`, of
     * `gap` rows with a clean band of `band` (30 rows for 0.5 inch) */
    std::vector<uint8_t> ClearedAbout(double angle, int centre, bool dense = false, int gap = 50, int band = 30) const {
        GapPage drawn(angle0, cx, H, cy, W, dpi);
        if (dense) drawn.Dense();
        drawn.Mark(marked);
        cdcSeekAndRemoveEdgeBottom(drawn.origin, W, H, kStep, angle, centre, H - gap, gap, 12, band, std::min(band, 4),
                                   4);
        return drawn.Gap();
    }
    /* the first row from the top of the dots at column x that was cleared */
    int FirstClearedDot(int x) const {
        for (int y = kDotRow; y < H; ++y)
            if (origin[size_t(y) * kStep + x] == 0) return y;
        return H;
    }
};

}  // namespace

/* With the gap 0.5 inch deep and its last 30 rows clean, the line runs 8
 * rows above them, through row 561 at its centre column, and falls (angle
 * -4) or rises (angle 4) by 286/4096 of a row a column; every dot below it is
 * cleared. The centre is column 400 unless the document's side crosses the
 * last row on the far side of it: the right side left of column 400 at -4
 * degrees, the left side right of it at 4 degrees; then it is that column,
 * at most 100 columns (an inch) from 400. The whole gap is the one the
 * clearing leaves about that centre on the page as drawn. */
TEST(BottomGapCentre, TheLineTurnsAboutTheCentreOrWhereTheSideCrossesTheLastRow) {
    struct Case {
        double angle, cx;
        int centre;
        int cleared[3]; /* first cleared dot row in columns 102, 402 and 702 */
    } cases[] = {
        {-4, 150, 300, {547, 569, 590}}, /* right side near column 226: the centre stops at 300 */
        {-4, 180, 302, {547, 569, 590}}, /* right side near column 276, crossing at 302 */
        {-4, 250, 373, {542, 564, 585}}, /* right side near column 347 */
        {-4, 400, 400, {540, 562, 583}}, /* right side right of 400 */
        {-4, 550, 400, {540, 562, 583}},
        {-4, 620, 400, {540, 562, 583}},
        {4, 180, 400, {583, 561, 540}},  /* left side left of 400 */
        {4, 250, 400, {583, 561, 540}},
        {4, 400, 400, {583, 561, 540}},
        {4, 550, 474, {588, 567, 545}},  /* left side near column 453 (473 clears alike) */
        {4, 620, 500, {590, 569, 547}},  /* left side near column 523: the centre stops at 500 */
    };
    for (const Case& c : cases) {
        GapPage page(c.angle, c.cx);
        ASSERT_EQ(1, page.Run()) << c.angle << " " << c.cx;
        const int columns[3] = {102, 402, 702};
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(c.cleared[k], page.FirstClearedDot(columns[k]))
                << "angle " << c.angle << " document at " << c.cx << " column " << columns[k];
        EXPECT_TRUE(page.Gap() == page.ClearedAbout(page.info.dAngleLast[0], c.centre))
            << "angle " << c.angle << " document at " << c.cx;
    }
}

/* The crossing is rounded twice, each time at a half: where the side's point
 * moves along the border by its row x tan, and where it moves on to the last
 * row by the map's height x tan. These pages bring one of the products within
 * 0.01 of a half: heights of 622 and 665 rows (x tan 4 degrees: 43.4945 and
 * 46.5013), or the document 15 rows higher, 41 lower or, turned the other
 * way, 30 or 70 higher (its top then beyond the map's). */
TEST(BottomGapCentre, TheCrossingIsRoundedAtHalves) {
    struct Case {
        double angle, cx;
        int height;
        double cy;
        int centre;
    } cases[] = {
        {-4, 250, 622, 250, 373}, {-4, 250, 665, 250, 373}, {4, 550, 622, 250, 475}, {4, 550, 665, 250, 480},
        {-4, 250, 600, 235, 374}, {-4, 250, 600, 291, 365}, {4, 570, 600, 220, 496}, {4, 550, 600, 180, 480},
    };
    for (const Case& c : cases) {
        GapPage page(c.angle, c.cx, c.height, c.cy);
        ASSERT_EQ(1, page.Run()) << c.angle << " " << c.cx << " " << c.height << " " << c.cy;
        EXPECT_TRUE(page.Gap() == page.ClearedAbout(page.info.dAngleLast[0], c.centre))
            << "angle " << c.angle << " document at " << c.cx << ", " << c.cy << " height " << c.height;
    }
}

/* The shift applies at any turn, however small (the page turned 0.5 degrees
 * is measured at 0.3 and h is then 21/4096), and only on a map wider than 6
 * inches: on one of 600 columns the line turns about column 300 whatever the
 * sides do, on one of 602 about where the side crosses. */
TEST(BottomGapCentre, TheShiftNeedsAMapWiderThanSixInches) {
    struct Case {
        double angle, cx;
        int width, centre;
    } cases[] = {
        {0.5, 550, 800, 453}, {-0.5, 250, 800, 351}, {-4, 150, 600, 300},
        {-4, 150, 602, 269},  {4, 450, 600, 300},    {4, 450, 602, 374},
    };
    for (const Case& c : cases) {
        GapPage page(c.angle, c.cx, 600, 250, c.width);
        ASSERT_EQ(1, page.Run()) << c.angle << " " << c.cx << " " << c.width;
        EXPECT_TRUE(page.Gap() == page.ClearedAbout(page.info.dAngleLast[0], c.centre))
            << "angle " << c.angle << " document at " << c.cx << " width " << c.width;
    }
}

/* The clean band is 30 rows or one row fewer than the gap, whichever is
 * less (gaps of 0.25, 0.3 and 0.31 inch); where no band of the gap is
 * clean, the line runs through the gap's first row. */
TEST(BottomGapCentre, TheBandIsAtMostOneRowShortOfTheGap) {
    struct Case {
        bool dense;
        double eopGap;
        int gap, band;
    } cases[] = {{false, 0.25, 25, 24}, {false, 0.3, 30, 29}, {false, 0.31, 31, 30}, {true, 0.5, 50, 30}};
    for (const Case& c : cases) {
        GapPage page(-4, 400);
        if (c.dense) page.Dense();
        ASSERT_EQ(1, page.Run(c.eopGap)) << c.eopGap;
        EXPECT_TRUE(page.Gap() == page.ClearedAbout(page.info.dAngleLast[0], 400, c.dense, c.gap, c.band))
            << "gap " << c.eopGap << (c.dense ? " dense" : "");
    }
}

/* The clean band is 0.3 inch of rows (trunc(0.30000000000000004 x R)): 30 at
 * 100 dpi, 60 at 200 and 90 at 300, where 0.306 inch would give 61 and 91.
 * The search starts with the band ending on the last row, so a band one row
 * taller moves the line up a row. The page is the 100-dpi one drawn at 200
 * or 300 dpi (the dots stay one in 12 columns). */
TEST(BottomGapCentre, TheBandIsThreeTenthsOfAnInchAtAnyResolution) {
    struct Case {
        int dpi, band, column, cleared; /* first cleared dot row in the dot column next to the centre */
    } cases[] = {{200, 60, 798, 1131}, {300, 90, 1206, 1702}};
    for (const Case& c : cases) {
        const int k = c.dpi / 100;
        GapPage page(-4, 400 * k, 600 * k, 250 * k, 800 * k, c.dpi);
        ASSERT_EQ(1, page.Run()) << c.dpi;
        const int gap = 50 * k;
        EXPECT_EQ(c.cleared, page.FirstClearedDot(c.column)) << c.dpi << " dpi";
        EXPECT_TRUE(page.Gap() == page.ClearedAbout(page.info.dAngleLast[0], 400 * k, false, gap, c.band))
            << c.dpi << " dpi";
    }
}

/* The band is read in blocks of 12 columns, a block row holding more than 4
 * edge pixels counting against it. Edge pixels in columns 0, 2, 4 and 6 of
 * every block leave 4 in each block of 12 (and of 11), but 5 in the block of
 * 13 columns 0-12: the band is clean and the line runs 8 rows above it
 * (row 561 at the centre). Pixels in columns 12, 14, 16, 22 with the dot at
 * 18 give the second block 5 (blocks of 11 hold 4 and 2 of them, blocks of
 * 13 hold 2 and 4): no band is clean and the line runs through the gap's
 * first row, 550. */
TEST(BottomGapCentre, TheBandIsReadInBlocksOfTwelveColumns) {
    std::vector<int> fourInEach;
    for (int x = 0; x + 12 <= 800; x += 12)
        for (int k = 0; k < 4; ++k) fourInEach.push_back(x + 2 * k);
    struct Case {
        std::vector<int> columns;
        bool clean;
        int cleared; /* first cleared dot row in column 402 */
    } cases[] = {{fourInEach, true, 562}, {{12, 14, 16, 22}, false, 551}};
    for (const Case& c : cases) {
        GapPage page(-4, 400);
        page.Mark(c.columns);
        ASSERT_EQ(1, page.Run()) << c.clean;
        EXPECT_EQ(c.cleared, page.FirstClearedDot(402)) << (c.clean ? "clean" : "no clean band");
        EXPECT_TRUE(page.Gap() == page.ClearedAbout(page.info.dAngleLast[0], 400))
            << (c.clean ? "clean" : "no clean band");
    }
}
