/* The carrier-sheet recognisers on sheets drawn from the pattern geometry:
 * two rows of eighth-inch cells (or a solid bar) below the pattern's top
 * line, a long edge at the pattern's depth, skewed or turned over; plain
 * pages and disabled types are not recognised. */
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <set>

#include "CDC/CDCCommon.h"
#include "CDCS/CDCSRecognition.h"
#include "core/ImvaMemory.h"
#include "SheetScene.h"

using namespace imva;

namespace {

/* The patterns as printed: the bright cells of rows A and B per type. */
struct Pattern {
    int cells;
    std::set<int> brightA, brightB;
    double depthA, depthB, endOffset;  /* end edge beyond the last cell, inches */
};
const Pattern kType1{68, {6, 29, 52, 63, 64, 65, 66, 67}, {61}, 0.345, 0.69, 0.093 - 0.04};
const Pattern kType5{68, {6, 28, 50}, {13, 14, 17, 18, 19}, 0.236, 0.472, 0.093};
const Pattern kType6{24, {5, 16, 17, 18, 20, 21, 22}, {16, 17, 18, 19, 20, 21, 22}, 0.335, 0.551, -0.087 - 0.04};

constexpr int kDark = 60, kBright = 210, kSheet = 200, kGray = 84;

/* Draws a cell pattern from u = cut on; `black` prints it light on a dark sheet. */
void DrawCells(SheetScene& sc, const Pattern& p, double cut = 0, bool black = false, const std::set<int>& grayA = {}) {
    const double end = p.cells * 0.125 + p.endOffset;
    const int band = black ? kSheet : kDark, cell = black ? 40 : kBright;
    sc.Paint([&](double u, double v) {
        if (u < cut || u >= end || v < 0 || v >= 0.835) return -1;
        const int t = int(std::floor(u / 0.125));
        const double cu = u - t * 0.125;
        const bool inCell = cu >= 0.01 && cu <= 0.115;
        if (inCell && p.brightA.count(t) && v >= p.depthA - 0.01 && v <= p.depthA + 0.065) return cell;
        if (inCell && grayA.count(t) && v >= p.depthA - 0.01 && v <= p.depthA + 0.065) return kGray;
        if (inCell && p.brightB.count(t) && v >= p.depthB - 0.01 && v <= p.depthB + 0.065) return cell;
        return band;
    });
    sc.EdgeLine(0.835, cut, end);
}

struct Result {
    int status = 0, type = -1, invert = -1, black = -1, lx = -1, ly = -1, rx = -1, ry = -1;
    double height = -1;
};

Result RunT1T2(int mask, int rear = 0, int duplex = 0, int preload = -1) {
    Result r;
    if (preload >= 0) r.type = preload;
    r.status = cdcsCSRecognition_T1T2(0, rear, duplex, mask, &r.type, &r.invert, &r.lx, &r.ly, &r.rx, &r.ry, &r.height);
    return r;
}
Result RunT5(int mask) {
    Result r;
    r.status = cdcsCSRecognition_T5(0, 0, 0, mask, &r.type, &r.invert, &r.lx, &r.ly, &r.rx, &r.ry, &r.height);
    return r;
}
Result RunT6(int mask, double w = 3.5, double h = 5.0) {
    Result r;
    r.status = cdcsCSRecognition_T6(0, 0, 0, mask, w, h, &r.type, &r.invert, &r.black, &r.lx, &r.ly, &r.rx, &r.ry,
                                    &r.height);
    return r;
}
Result RunT3T4(int mask, int rear = 0, int duplex = 0, int preload = -1) {
    Result r;
    if (preload >= 0) r.type = preload;
    r.status = cdcsCSRecognition_T3T4(rear, duplex, mask, &r.type, &r.invert, &r.lx, &r.ly, &r.rx, &r.ry, &r.height);
    return r;
}

class Recognition : public ::testing::Test {
protected:
    void SetUp() override {
        cdcSetRearSide(1);
        ImvaResetCDC();
        cdcSetRearSide(1);
    }
    void TearDown() override {
        /* the scene's planes are not the engine's to free */
        cdcGetCDCInfo()->pSmpImageLum = nullptr;
        cdcGetCDCInfo()->pEdgeOrigin = nullptr;
        cdcSetRearSide(0);
    }

    /* The engine saw the sheet's top at the pattern's top line and the
     * sheet's sides a little outside the pattern. */
    void Install(SheetScene& sc, int side = 0) {
        const int topX = sc.W / 2;
        sc.Install(side, topX, sc.TopRowAt(topX), int(sc.xo) - 10, sc.W - 5);
    }
    /* The end points expected on the pattern's top line. */
    void ExpectEnds(const SheetScene& sc, const Result& r, double leftU, double rightU, int tol = 2) {
        double x, y;
        sc.Image(leftU, 0, &x, &y);
        EXPECT_NEAR(x, r.lx, tol);
        EXPECT_NEAR(y, r.ly, 2);
        sc.Image(rightU, 0, &x, &y);
        EXPECT_NEAR(x, r.rx, tol);
        EXPECT_NEAR(y, r.ry, 2);
    }
};

}  // namespace

TEST_F(Recognition, Type1FoundUnskewedAndSkewedWithEndsAndTopLine) {
    for (double angle : {0.0, 1.5, -2.0}) {
        SheetScene sc(900, 180, kSheet);
        sc.angle = angle;
        sc.xo = 25;
        sc.yo = 60;
        DrawCells(sc, kType1);
        Install(sc);
        const Result r = RunT1T2(0);
        ASSERT_EQ(1, r.status);
        EXPECT_EQ(1, r.type) << angle;
        EXPECT_EQ(0, r.invert);
        /* left: the middle of the first cell; right: the end edge plus 0.04 inch */
        ExpectEnds(sc, r, 0.0625, 68 * 0.125 + kType1.endOffset + 0.04);
        EXPECT_NEAR(0.835, r.height, 0.02);  /* one row of quantisation */
        EXPECT_NEAR(sc.TopRowAt(sc.W / 2), cdcGetCDCInfo()->nBorderPos_T_Y, 1);
    }
}

TEST_F(Recognition, Type1TurnedOverIsReadMirrored) {
    SheetScene sc(900, 180, kSheet);
    sc.xo = 25;
    sc.yo = 60;
    DrawCells(sc, kType1);
    sc.Mirror();
    Install(sc);
    const Result r = RunT1T2(1);
    ASSERT_EQ(1, r.status);
    EXPECT_EQ(1, r.type);
    EXPECT_EQ(1, r.invert);
    const double rightEnd = 25 + (68 * 0.125 + kType1.endOffset) * 100;
    EXPECT_NEAR(sc.W - 1 - rightEnd - 4, r.lx, 2);
    EXPECT_NEAR(sc.W - 1 - (25 + 6.25), r.rx, 3);
    EXPECT_EQ(60, r.ly);
}

TEST_F(Recognition, Type2LacksItsFirstFifthOfAnInch) {
    SheetScene sc(900, 180, kSheet);
    sc.xo = 0;
    sc.yo = 50;
    DrawCells(sc, kType1, 0.197);
    Install(sc);
    const Result r = RunT1T2(2);
    ASSERT_EQ(1, r.status);
    EXPECT_EQ(2, r.type);
    EXPECT_EQ(0, r.invert);
    ExpectEnds(sc, r, 0.197 + 0.0625, 68 * 0.125 + kType1.endOffset + 0.04);
}

TEST_F(Recognition, Type5ReadInReadingOrderCountsAsTurned) {
    SheetScene sc(900, 180, kSheet);
    sc.xo = 25;
    sc.yo = 50;
    DrawCells(sc, kType5);
    Install(sc);
    const Result r = RunT5(17);
    ASSERT_EQ(1, r.status);
    EXPECT_EQ(17, r.type);
    EXPECT_EQ(1, r.invert);
    ExpectEnds(sc, r, 0.0625, 8.593);  /* no end refinement for this type */
    /* the cell-pattern recogniser of types 1 and 2 does not take it */
    SheetScene again(900, 180, kSheet);
    again.xo = 25;
    again.yo = 50;
    DrawCells(again, kType5);
    Install(again);
    EXPECT_EQ(0, RunT1T2(1).type);
}

TEST_F(Recognition, Type6DarkOnLightAndLightOnDark) {
    for (bool black : {false, true}) {
        SheetScene sc(380, 140, black ? 30 : kSheet);
        sc.xo = 25;
        sc.yo = 40;
        DrawCells(sc, kType6, 0, black);
        Install(sc);
        const Result r = RunT6(32);
        ASSERT_EQ(1, r.status);
        EXPECT_EQ(32, r.type) << black;
        EXPECT_EQ(0, r.invert);
        EXPECT_EQ(black ? 1 : 0, r.black);
        ExpectEnds(sc, r, 0.0625, 24 * 0.125 + kType6.endOffset + 0.04);
    }
}

TEST_F(Recognition, Type6SizeGateSkipsLargeDocuments) {
    SheetScene sc(380, 140, kSheet);
    sc.xo = 25;
    sc.yo = 40;
    DrawCells(sc, kType6);
    Install(sc);
    const Result wide = RunT6(32, 3.713, 5.0);
    EXPECT_EQ(1, wide.status);
    EXPECT_EQ(-1, wide.type);  /* nothing written */
    EXPECT_EQ(-1, RunT6(32, 3.0, 6.073).type);
    EXPECT_EQ(32, RunT6(32, 3.712, 6.07).type);
}

TEST_F(Recognition, PlainPageIsNotASheet) {
    SheetScene sc(900, 180, 230);
    /* lines of text: dark strokes with short edges */
    sc.Paint([](double u, double v) {
        const double line = std::fmod(v, 0.25), word = std::fmod(u, 0.9);
        return (line > 0.05 && line < 0.15 && word > 0.1 && word < 0.7 && std::fmod(u, 0.08) < 0.04) ? 30 : -1;
    });
    for (double d = 0.05; d < 1.7; d += 0.25) sc.EdgeLine(d, 0.1, 0.7);
    sc.yo = 20;
    Install(sc);
    const Result r = RunT1T2(0);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(0, r.type);
    EXPECT_EQ(0, r.lx);
    EXPECT_EQ(0, r.rx);
    EXPECT_DOUBLE_EQ(0.835, r.height);  /* no pattern edge: scale 1 */
    EXPECT_EQ(0, RunT5(17).type);
    EXPECT_EQ(0, RunT3T4(13).type);
    EXPECT_EQ(20, cdcGetCDCInfo()->nBorderPos_T_Y);  /* untouched */
}

TEST_F(Recognition, SkipsWriteNothing) {
    SheetScene sc(900, 180, kSheet);
    sc.xo = 25;
    sc.yo = 50;
    DrawCells(sc, kType1);
    Install(sc);
    /* a mask without the type */
    Result r = RunT1T2(4);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(-1, r.type);
    EXPECT_EQ(-1, RunT5(1).type);
    EXPECT_EQ(-1, RunT6(1).type);
    EXPECT_EQ(-1, RunT3T4(4).type);
    /* the rear of a duplex page whose front found no sheet */
    r = RunT1T2(1, 1, 1, 0);
    EXPECT_EQ(0, r.type);
    EXPECT_EQ(-1, r.lx);
    /* the side's strip was refused by the engine */
    cdcGetCDCInfo()->nCropFailed[0] = 1;
    r = RunT1T2(1);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(-1, r.type);
    EXPECT_EQ(-1.0, r.height);
}

TEST_F(Recognition, AllocationFailures) {
    SheetScene sc(900, 180, kSheet);
    sc.xo = 25;
    sc.yo = 50;
    DrawCells(sc, kType1);
    Install(sc);
    /* the first pass fails; the retry recognises the sheet */
    SetAllocationFailure(1);
    Result r = RunT1T2(1);
    SetAllocationFailure(0);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(1, r.type);
    /* on a duplex rear the zero type just written makes the retry skip */
    Install(sc, 1);
    SetAllocationFailure(1);
    r = RunT1T2(1, 1, 1, 1);
    SetAllocationFailure(0);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(0, r.type);
    EXPECT_EQ(0, r.lx);
    EXPECT_EQ(-1.0, r.height);  /* not written by the failed pass */
}

namespace {
/* A solid bar 0.06 to 0.415 inch below the pattern top, the pattern edge
 * 0.475 inch below it. */
void DrawBar(SheetScene& sc, double length) {
    sc.Paint([&](double u, double v) {
        if (u < 0 || u >= length) return -1;
        if (v >= 0.06 && v < 0.415) return 20;
        return -1;
    });
    sc.EdgeLine(0.475, 0, length);
}
}  // namespace

TEST_F(Recognition, BarTypesByLength) {
    struct Case {
        int mask;
        double length;
        int type;
    } cases[] = {{13, 8.593, 13}, {5, 8.593, 5}, {12, 8.396, 12}, {8, 8.396, 8}};
    for (const auto& c : cases)
        for (double angle : {0.0, 1.0}) {
            SheetScene sc(900, 120, kSheet);
            sc.angle = angle;
            sc.xo = 20;
            sc.yo = 40;
            DrawBar(sc, c.length);
            Install(sc);
            const Result r = RunT3T4(c.mask);
            ASSERT_EQ(1, r.status);
            EXPECT_EQ(c.type, r.type) << c.mask << " " << angle;
            EXPECT_EQ(0, r.invert);
            EXPECT_DOUBLE_EQ(0.475, r.height);
            ExpectEnds(sc, r, 0, c.length, 2);
        }
    /* a bar a tenth too short is no bar of either length */
    SheetScene sc(900, 120, kSheet);
    sc.xo = 20;
    sc.yo = 40;
    DrawBar(sc, 7.6);
    Install(sc);
    EXPECT_EQ(0, RunT3T4(13).type);
    EXPECT_EQ(0, RunT3T4(12).type);
}

TEST_F(Recognition, BarNarrowStripAndAllocationFailures) {
    SheetScene narrow(600, 120, kSheet);
    narrow.xo = 0;
    narrow.yo = 40;
    DrawBar(narrow, 5.9);
    Install(narrow);
    Result r = RunT3T4(13);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(0, r.type);
    EXPECT_DOUBLE_EQ(0.475, r.height);

    SheetScene sc(900, 120, kSheet);
    sc.xo = 20;
    sc.yo = 40;
    DrawBar(sc, 8.593);
    Install(sc);
    for (uint64_t nth : {1u, 2u}) {
        SetAllocationFailure(nth);
        r = RunT3T4(13);
        SetAllocationFailure(0);
        EXPECT_EQ(-9, r.status) << nth;
        EXPECT_EQ(0, r.type);
        EXPECT_EQ(0, r.lx);
        EXPECT_EQ(-1.0, r.height);
    }
    EXPECT_EQ(40, cdcGetCDCInfo()->nBorderPos_T_Y);
}

TEST_F(Recognition, OneAndEightThreadsAgree) {
    SheetScene sc(900, 180, kSheet);
    sc.angle = 1.2;
    sc.xo = 25;
    sc.yo = 60;
    DrawCells(sc, kType1);
    Result r[2];
    for (int i = 0; i < 2; ++i) {
        omp_set_num_threads(i ? 8 : 1);
        Install(sc);
        r[i] = RunT1T2(1);
    }
    EXPECT_EQ(r[0].type, r[1].type);
    EXPECT_EQ(r[0].lx, r[1].lx);
    EXPECT_EQ(r[0].ry, r[1].ry);
    EXPECT_EQ(r[0].height, r[1].height);
}

TEST_F(Recognition, RetryTakesAnEdgeNearTheFirstEstimateAsThePatternTop) {
    /* the engine's top lies 0.3 inch below the pattern's top line; the
     * sheet's top edge is in the edge map too */
    SheetScene sc(900, 200, kSheet);
    sc.xo = 25;
    sc.yo = 60;
    DrawCells(sc, kType1);
    sc.EdgeLine(0.0, 0, 68 * 0.125);
    const int topX = sc.W / 2;
    sc.Install(0, topX, sc.TopRowAt(topX) + 30, 15, sc.W - 5);
    const Result r = RunT1T2(1);
    ASSERT_EQ(1, r.status);
    EXPECT_EQ(1, r.type);
    EXPECT_NEAR(60, r.ly, 1);
    EXPECT_DOUBLE_EQ(0.835, r.height);  /* the retry's scale is 1 */
    EXPECT_NEAR(60, cdcGetCDCInfo()->nBorderPos_T_Y, 1);
}

/* The key cells of types 1 and 2 (row A: 6, 29, 52, 63, 64 weigh 2; 65, 66,
 * 67 weigh 1) must sum to 8 at the pattern's place. A bright key adds its
 * weight; one beside a bright cell its weight too, less 1 when it is dark
 * and weighs 2; a dark one between cells that are not bright takes its
 * weight off; an undecided one there adds 1 when it weighs 2. A cell
 * printed gray, 24 levels above the dark band before it, leaves itself and
 * that cell undecided; the cell after key 67 lies past the last cell read.
 * The whole pattern sums to 13. Worked: dark 6 gives -2, gray 29 or 52 gives
 * 1 each; dark 64 between bright 63 and 65 gives 1; dark 64, 65, 66 give 1,
 * -1, 1; dark 65, 66, 67 give 1, -1, -1; dark 66, 67 give 1, -1. */
TEST_F(Recognition, Type1KeyCellsMustSumToEight) {
    struct Case {
        std::set<int> dark, gray;
        int sum;
    } cases[] = {
        {{6, 64}, {}, 8},           {{6, 64}, {29}, 7},           {{6}, {29}, 8},
        {{6}, {29, 52}, 7},         {{64}, {29, 52}, 10},         {{64, 65, 66}, {29, 52}, 8},
        {{64, 65, 66}, {6, 29, 52}, 7}, {{65, 66, 67}, {29}, 8},  {{65, 66, 67}, {29, 52}, 7},
        {{66, 67}, {6, 29, 52}, 8}, {{6, 66, 67}, {}, 7},
    };
    SheetScene whole(900, 180, kSheet);
    whole.xo = 25;
    whole.yo = 60;
    DrawCells(whole, kType1);
    Install(whole);
    const Result full = RunT1T2(1);
    ASSERT_EQ(1, full.type);
    for (const Case& c : cases) {
        Pattern p = kType1;
        for (int d : c.dark) p.brightA.erase(d);
        for (int g : c.gray) p.brightA.erase(g);
        SheetScene sc(900, 180, kSheet);
        sc.xo = 25;
        sc.yo = 60;
        DrawCells(sc, p, 0, false, c.gray);
        Install(sc);
        const Result r = RunT1T2(1);
        EXPECT_EQ(1, r.status) << "case " << (&c - cases);
        EXPECT_EQ(c.sum >= 8 ? 1 : 0, r.type) << "case " << (&c - cases);
        EXPECT_EQ(c.sum >= 8 ? full.lx : 0, r.lx) << "case " << (&c - cases);
        EXPECT_EQ(c.sum >= 8 ? full.rx : 0, r.rx) << "case " << (&c - cases);
    }
}
