/* The region-of-interest mask beyond the border lines, the flood fill
 * through edge-free paths and the shadow step; the bottom corners along the
 * bottom line; the right border's check against the left one; edge marking
 * on a dark background. */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CDC/CDCBlackBackgroundEdge.h"
#include "CDC/CDCBottomCorner.h"
#include "CDC/CDCCommon.h"
#include "CDC/CDCCropping.h"
#include "CDC/CDCROIBorders.h"
#include "core/ImvaMemory.h"

using namespace imva;

namespace {

constexpr int kW = 40, kH = 30, kPad = 16;

/* An edge map with 16-pixel margins like the engine's, and a mask that is
 * inside (1) everywhere. */
struct Maps {
    int es = kW + 2 * kPad;
    std::vector<uint8_t> edgeBuf = std::vector<uint8_t>(size_t(es) * (kH + 2 * kPad), 0);
    uint8_t* edge = edgeBuf.data() + kPad * es + kPad;
    std::vector<uint8_t> mask = std::vector<uint8_t>(size_t(kW) * kH, 1);
    uint8_t& E(int x, int y) { return edge[y * es + x]; }
    uint8_t M(int x, int y) const { return mask[size_t(y) * kW + x]; }
    int Marked() const {
        int n = 0;
        for (uint8_t v : mask) n += v == 0;
        return n;
    }
};

const int kNone[4] = {0, 0, 0, 0};

}  // namespace

TEST(RoiBorders, LinesWithoutEdgeMapMarkBeyondEachFlaggedSide) {
    Maps m;
    const int X[4] = {20, 5, 33, 20}, Y[4] = {4, 15, 15, 25};
    const int all[4] = {1, 1, 1, 1};
    ASSERT_EQ(1, cdcSetROIBorders(0xF0, 0, nullptr, 0, m.mask.data(), kW, kW, kH, 100, all, X, Y, 0.0, 0.02));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const bool out = y < 4 || y > 25 || x < 5 || x >= 33;
            ASSERT_EQ(out ? 0 : 1, m.M(x, y)) << x << "," << y;
        }
    /* no flag: nothing changes; a skewed top line follows its slope */
    Maps n;
    ASSERT_EQ(1, cdcSetROIBorders(0xF0, 0, nullptr, 0, n.mask.data(), kW, kW, kH, 100, kNone, X, Y, 0.0, 0.02));
    EXPECT_EQ(0, n.Marked());
    const int top[4] = {1, 0, 0, 0};
    const int Xs[4] = {0, 0, 0, 0}, Ys[4] = {10, 0, 0, 0};
    ASSERT_EQ(1, cdcSetROIBorders(0xF0, 0, nullptr, 0, n.mask.data(), kW, kW, kH, 100, top, Xs, Ys, 0.25, 0));
    for (int x = 0; x < kW; ++x) {
        const int line = 10 + ((x * 1024 + 2048) >> 12);
        EXPECT_EQ(0, n.M(x, line - 1)) << x;
        EXPECT_EQ(1, n.M(x, line)) << x;
    }
}

TEST(RoiBorders, WithEdgesTheMarkingStopsAtTheDocumentEdge) {
    Maps m;
    /* the document's top edge at row 8, columns 10..29; the line at row 5 */
    for (int x = 10; x < 30; ++x) m.E(x, 8) = 0x80;
    const int top[4] = {1, 0, 0, 0};
    const int X[4] = {20, 0, 0, 0}, Y[4] = {5, 0, 0, 0};
    ASSERT_EQ(1, cdcSetROIBorders(0xF0, 0, m.edge, m.es, m.mask.data(), kW, kW, kH, 100, top, X, Y, 0.0, 0.0));
    for (int x = 10; x < 30; ++x) {
        EXPECT_EQ(0, m.M(x, 8)) << x;  /* the walk marks the edge pixel and stops */
        EXPECT_EQ(1, m.M(x, 9)) << x;
    }
    /* columns without an edge below the line are marked to the last row */
    EXPECT_EQ(0, m.M(3, kH - 1));
    /* a line that sits on edges backs away from the document first */
    Maps b;
    for (int x = 0; x < kW; ++x) b.E(x, 5) = b.E(x, 6) = 0x40;
    const int Y6[4] = {6, 0, 0, 0};
    ASSERT_EQ(1, cdcSetROIBorders(0xF0, 0, b.edge, b.es, b.mask.data(), kW, kW, kH, 100, top, X, Y6, 0.0, 0.0));
    EXPECT_EQ(0, b.M(7, 4));
    EXPECT_EQ(0, b.M(7, 5));   /* the walk from row 4 marks row 4 (no edge), row 5 (edge) and stops */
    EXPECT_EQ(1, b.M(7, 6));
    /* edge bits outside the mask do not count */
    Maps o;
    for (int x = 0; x < kW; ++x) o.E(x, 8) = 0x01;
    ASSERT_EQ(1, cdcSetROIBorders(0xF0, 0, o.edge, o.es, o.mask.data(), kW, kW, kH, 100, top, X, Y, 0.0, 0.0));
    EXPECT_EQ(0, o.M(20, kH - 1));
}

TEST(RoiBorders, RefusalsAndCopyWhenTheEdgeMapHasNoMargins) {
    Maps m;
    const int X[4] = {0, 0, 0, 0}, Y[4] = {0, 0, 0, 0};
    const int all[4] = {1, 1, 1, 1};
    EXPECT_EQ(2, cdcSetROIBorders(0xF0, 0, nullptr, 0, m.mask.data(), kW, kW, kH, 49, all, X, Y, 0, 0));
    EXPECT_EQ(2, cdcSetROIBorders(0xF0, 0, nullptr, 0, nullptr, kW, kW, kH, 100, all, X, Y, 0, 0));
    EXPECT_EQ(-2, cdcSetROIBorders(0xF0, 0, nullptr, 0, m.mask.data(), kW, kW, kH, 100, nullptr, X, Y, 0, 0));
    EXPECT_EQ(0, m.Marked());
    /* a tight edge map is read through a padded copy; its allocation can fail */
    std::vector<uint8_t> tight(size_t(kW) * kH, 0);
    const int top[4] = {1, 0, 0, 0}, Yt[4] = {3, 0, 0, 0};
    SetAllocationFailure(1);
    EXPECT_EQ(-9, cdcSetROIBorders(0xF0, 0, tight.data(), kW, m.mask.data(), kW, kW, kH, 100, top, X, Yt, 0, 0.05));
    SetAllocationFailure(2);
    EXPECT_EQ(-9, cdcSetROIBorders(0xF0, 0, tight.data(), kW, m.mask.data(), kW, kW, kH, 100, top, X, Yt, 0, 0.05));
    SetAllocationFailure(0);
    EXPECT_EQ(0, m.Marked());
    EXPECT_EQ(1, cdcSetROIBorders(0xF0, 0, tight.data(), kW, m.mask.data(), kW, kW, kH, 100, top, X, Yt, 0, 0.05));
    EXPECT_EQ(kW * kH, m.Marked());  /* no edges: every column walked to the bottom */
}

TEST(RoiFill, FloodStopsAtClosedEdgesAndHonoursTheMargin) {
    Maps m;
    /* a closed ring of edge pixels around (10..29, 8..21); outside marked in row 0 */
    for (int x = 10; x < 30; ++x) m.E(x, 8) = m.E(x, 21) = 0x80;
    for (int y = 8; y < 22; ++y) m.E(10, y) = m.E(29, y) = 0x80;
    for (int x = 0; x < kW; ++x) m.mask[x] = 0;
    ASSERT_EQ(1, cdcFillROIBorders(0xF0, 0, nullptr, 0, m.edge, m.es, m.mask.data(), kW, kW, kH, 100, 0.0, 0, 0, 0,
                                   0, 0, 0));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const bool ring = (y == 8 || y == 21) ? (x >= 10 && x < 30) : (y > 8 && y < 21 && (x == 10 || x == 29));
            const bool insideRing = x > 10 && x < 29 && y > 8 && y < 21;
            ASSERT_EQ((ring || insideRing) ? 1 : 0, m.M(x, y)) << x << "," << y;
        }
    /* with a margin window of 3 the fill keeps two pixels away from edges */
    Maps w;
    for (int y = 0; y < kH; ++y) w.E(20, y) = 0x80;
    for (int y = 0; y < kH; ++y) w.mask[size_t(y) * kW] = 0;
    ASSERT_EQ(1, cdcFillROIBorders(0xF0, 0, nullptr, 0, w.edge, w.es, w.mask.data(), kW, kW, kH, 100, 0.03, 0, 0, 0,
                                   0, 0, 0));
    EXPECT_EQ(0, w.M(17, 10));
    EXPECT_EQ(1, w.M(18, 10));
    EXPECT_EQ(1, w.M(22, 10));
    /* no edge map: nothing to do */
    Maps z;
    EXPECT_EQ(1, cdcFillROIBorders(0xF0, 0, nullptr, 0, nullptr, 0, z.mask.data(), kW, kW, kH, 100, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(0, z.Marked());
    EXPECT_EQ(2, cdcFillROIBorders(0xF0, 0, nullptr, 0, z.edge, z.es, z.mask.data(), kW, 0, kH, 100, 0, 0, 0, 0, 0, 0, 0));
}

TEST(RoiFill, ShadowStepTakesDarkRunsNextToTheOutside) {
    Maps m;
    std::vector<uint8_t> lum(size_t(kW) * kH, 200);
    /* a dark shadow band rows 0..5 below the marked top rows 0..1; an edge row 12 keeps the flood out */
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < kW; ++x) lum[size_t(y) * kW + x] = 20;
    for (int x = 0; x < kW; ++x) {
        m.mask[x] = m.mask[kW + x] = 0;
        for (int y = 2; y < kH; ++y) m.E(x, y) = 0x80;  /* edges everywhere below: no flood */
    }
    ASSERT_EQ(1, cdcFillROIBorders(0xF0, 0, lum.data(), kW, m.edge, m.es, m.mask.data(), kW, kW, kH, 100, 0, 1, 30,
                                   -4, 0, 0, 0));
    /* at most -t - 1 = 3 pixels from row 2: rows 2, 3, 4 */
    EXPECT_EQ(0, m.M(7, 4));
    EXPECT_EQ(1, m.M(7, 5));
    /* -1 and a low threshold do nothing */
    Maps n = Maps();
    for (int x = 0; x < kW; ++x) {
        n.mask[x] = 0;
        for (int y = 1; y < kH; ++y) n.E(x, y) = 0x80;
    }
    ASSERT_EQ(1, cdcFillROIBorders(0xF0, 0, lum.data(), kW, n.edge, n.es, n.mask.data(), kW, kW, kH, 100, 0, 1, 30,
                                   -1, 0, 0, 0));
    ASSERT_EQ(1, cdcFillROIBorders(0xF0, 0, lum.data(), kW, n.edge, n.es, n.mask.data(), kW, kW, kH, 100, 0, 1, 23,
                                   -5, 0, 0, 0));
    EXPECT_EQ(kW, n.Marked());
    /* the copy cannot be allocated: the step is skipped, the result stays 1 */
    SetAllocationFailure(2);
    EXPECT_EQ(1, cdcFillROIBorders(0xF0, 0, lum.data(), kW, n.edge, n.es, n.mask.data(), kW, kW, kH, 100, 0, 1, 30,
                                   -5, 0, 0, 0));
    SetAllocationFailure(0);
    EXPECT_EQ(kW, n.Marked());
}

TEST(BottomCorner, RunEndsBecomeTheSideBorders) {
    Maps m;
    /* the bottom edge row 20 from column 6 to 31 */
    for (int x = 6; x < 32; ++x) m.E(x, 20) = 0x80;
    CDC_INFO info{};
    info.nBorderPos_B_X = 20;
    info.nBorderPos_B_Y = 20;
    info.nBorderPos_L_X = 10;
    info.nBorderPos_L_Y = 15;
    info.nBorderPos_R_X = 35;
    info.nBorderPos_R_Y = 15;
    int found[4] = {0, 1, 1, 0};
    ASSERT_EQ(1, cdcDetectBottomCorner(0xC0, &info, found, m.edge, kW, kH, m.es, 0.0, 12, 3, 5));
    EXPECT_EQ(6, info.nBorderPos_L_X);   /* further out than the left border */
    EXPECT_EQ(35, info.nBorderPos_R_X);  /* the run ends inside the right border: kept */
    /* the right border was not established: it takes the corner */
    info.nBorderPos_R_X = 35;
    found[2] = 0;
    ASSERT_EQ(1, cdcDetectBottomCorner(0xC0, &info, found, m.edge, kW, kH, m.es, 0.0, 12, 3, 5));
    EXPECT_EQ(32, info.nBorderPos_R_X);
    EXPECT_EQ(1, found[2]);
    /* short runs change nothing */
    Maps s;
    for (int x = 6; x < 10; ++x) s.E(x, 20) = 0x80;
    info.nBorderPos_L_X = 10;
    ASSERT_EQ(1, cdcDetectBottomCorner(0xC0, &info, found, s.edge, kW, kH, s.es, 0.0, 12, 3, 5));
    EXPECT_EQ(10, info.nBorderPos_L_X);
    SetAllocationFailure(1);
    EXPECT_EQ(-9, cdcDetectBottomCorner(0xC0, &info, found, s.edge, kW, kH, s.es, 0.0, 12, 3, 5));
    SetAllocationFailure(0);
}

/* The walk tells whether a run's end lies where the bottom border, followed
 * one column further, reaches the image's last two rows (the corner may lie
 * below the image) or stays above them. */
TEST(BottomCorner, RunEndsCutByTheImagesLastRows) {
    /* a border descending to the left, slope -0.25 through (24, 24), row
     * floor(24 - (x - 24) / 4); the last row (29) is left unmarked, as the
     * edge operators leave it */
    auto row = [](int x) { return int(std::floor(24 - (x - 24) * 0.25)); };
    struct Case {
        int first, last; /* the marked columns */
        int cutL, cutR;
    } const cases[] = {
        {10, 39, 0, 0}, /* starts on row 27: followed one column on, 27.25 */
        {8, 39, 1, 0},  /* starts on row 28: 28.25, the last two rows */
        {0, 39, 1, 0},  /* marked down to row 28, the border goes on below */
        {14, 30, 0, 0}, /* ends inside the image on row 22 */
    };
    for (const Case& c : cases) {
        Maps m;
        for (int x = c.first; x <= c.last; ++x)
            if (row(x) < kH - 1) m.E(x, row(x)) = 0x80;
        CDC_INFO info{};
        info.nBorderPos_B_X = info.nBorderPos_B_Y = 24;
        info.nBorderPos_L_X = 20, info.nBorderPos_L_Y = 15;
        info.nBorderPos_R_X = 30, info.nBorderPos_R_Y = 15;
        int found[4] = {0, 1, 1, 0}, cut[2] = {-1, -1};
        ASSERT_EQ(1, cdcDetectBottomCorner(0xC0, &info, found, m.edge, kW, kH, m.es, -0.25, 12, 3, 5, cut));
        EXPECT_EQ(c.cutL, cut[0]) << c.first;
        EXPECT_EQ(c.cutR, cut[1]) << c.first;
    }
    /* a border descending to the right, cut at its right end */
    Maps m;
    for (int x = 10; x <= 30; ++x) m.E(x, 20 + (x - 10) * 8 / 20) = 0x80;  /* row 28 at column 30 */
    CDC_INFO info{};
    info.nBorderPos_B_X = 10, info.nBorderPos_B_Y = 20;
    int found[4] = {0, 1, 1, 0}, cut[2] = {-1, -1};
    ASSERT_EQ(1, cdcDetectBottomCorner(0xC0, &info, found, m.edge, kW, kH, m.es, 0.4, 12, 3, 5, cut));
    EXPECT_EQ(0, cut[0]);
    EXPECT_EQ(1, cut[1]);
}

/* A right border found within 0.8 inch of the left one as it stood before
 * the side searches is none: it falls
 * back to the page box's right side halfway down (at 100 dpi, 80 pixels;
 * the page box's right side is column 190). */
TEST(SideBorders, ARightBorderNearTheLeftOneIsNone) {
    struct Case {
        int rx, ry, found;
        int keptX;
    } const cases[] = {
        {180, 50, 1, 190},  /* 80 to the right of (100, 50): none */
        {181, 50, 1, 181},  /* 81: kept */
        {148, 114, 1, 190}, /* 48 and 64 away, 80 in all: none */
        {150, 50, 0, 150},  /* nothing found: left as it is */
    };
    for (const Case& c : cases) {
        CDC_INFO info{};
        info.nResolution = 100;
        info.nBorderPos_L_X = 300, info.nBorderPos_L_Y = 50; /* found meanwhile: not read */
        info.nBorderPos_R_X = c.rx, info.nBorderPos_R_Y = c.ry;
        info.nDocPos_Top = 10, info.nDocPos_Bottom = 90, info.nDocPos_Right = 190;
        int found = c.found, shadow = 3;
        cdcCheckRightAgainstLeft(&info, 100, 50, &found, &shadow);
        EXPECT_EQ(c.keptX, info.nBorderPos_R_X) << c.rx;
        const bool none = c.found && c.keptX != c.rx;
        EXPECT_EQ(none ? 0 : c.found, found) << c.rx;
        EXPECT_EQ(none ? 0 : 3, shadow) << c.rx;
        EXPECT_EQ(none ? 50 : c.ry, info.nBorderPos_R_Y) << c.rx;
    }
}

TEST(BlackBackgroundEdge, MarksWhatStandsOutOfADarkBackground) {
    std::vector<uint8_t> lum(size_t(kW) * kH, 10);
    for (int y = 10; y < 20; ++y)
        for (int x = 12; x < 28; ++x) lum[size_t(y) * kW + x] = 200;  /* a bright document */
    Maps m;
    ASSERT_EQ(1, cdcGetBlackBackgroundEdge(0xFF, 0, 1, 3, lum.data(), nullptr, m.edge, kW, kH, kW, 0, m.es, 10, 4, 1));
    EXPECT_EQ(1, m.E(20, 15) & 1);  /* inside the bright area */
    EXPECT_EQ(0, m.E(5, 5) & 1);    /* the background */
    EXPECT_EQ(0, m.E(20, 15) & 0xFE);
    /* a pixel outside the mask is never marked */
    Maps r;
    std::vector<uint8_t> roi(size_t(kW) * kH, 0xFF);
    roi[size_t(15) * kW + 20] = 0;
    ASSERT_EQ(1, cdcGetBlackBackgroundEdge(0xFF, 0, 1, 3, lum.data(), roi.data(), r.edge, kW, kH, kW, kW, r.es, 10, 4, 1));
    EXPECT_EQ(0, r.E(20, 15));
    EXPECT_EQ(1, r.E(21, 15));
    /* a light background returns at once, even without planes */
    EXPECT_EQ(1, cdcGetBlackBackgroundEdge(0xFF, 0, 1, 3, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 70, 4, 1));
    EXPECT_EQ(-2, cdcGetBlackBackgroundEdge(0xFF, 0, 1, 3, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 69, 4, 1));
}

TEST(BlackBackgroundEdge, SideColumnsAreTheMarginOfAtLeastTwoOrTwoWhenFixed) {
    /* a one-pixel bright line in column 2: a side column's two-column block
     * sees it, a middle column's pixel test needs four differing neighbours */
    std::vector<uint8_t> lum(size_t(kW) * kH, 10);
    for (int y = 5; y < 16; ++y) lum[size_t(y) * kW + 2] = 200;
    struct Case {
        int fixed, margin, x, marked;
    } cases[] = {
        {1, 3, 2, 0}, {1, 3, 1, 1}, {1, 0, 1, 1}, /* fixed: columns 0 and 1 */
        {0, 0, 1, 1}, {0, 1, 1, 1}, {0, 1, 2, 0}, /* at least 2 */
        {0, 3, 2, 1}, {0, 3, 3, 0},
    };
    for (const Case& c : cases) {
        Maps m;
        ASSERT_EQ(1, cdcGetBlackBackgroundEdge(0xFF, 0, c.fixed, c.margin, lum.data(), nullptr, m.edge, kW, kH, kW, 0,
                                               m.es, 10, 4, 1));
        EXPECT_EQ(c.marked, m.E(c.x, 10) & 1) << c.fixed << "/" << c.margin << " at " << c.x;
    }
}
