/* The document inside a carrier sheet on a drawn 100-dpi strip: the top
 * moved below the pattern, the sheet's end, the sides searched inside the
 * sheet, the edge map written back, and the early exits and failures. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "CDC/CDCCommon.h"
#include "CDCS/CDCSCropDeskew.h"
#include "COM/COMImageProcess.h"
#include "core/ImvaMemory.h"
#include "SheetScene.h"

using namespace imva;

namespace {

constexpr int kW = 900, kH = 1400, kSheetTop = 20, kSheetBottom = 1363, kSheetL = 20, kSheetR = 880;
constexpr int kDocL = 150, kDocR = 750, kDocT = 130, kDocB = 1000;

struct CropDeskew : ::testing::Test {
    CDC_INFO* info = nullptr;
    CDCS_CROP_STATE* cs = nullptr;
    std::vector<uint8_t> edgeBefore;

    void SetUp() override {
        cdcSetRearSide(1);
        ImvaResetCDC();
        cdcSetRearSide(1);
        cdcsResetCropState();
        info = cdcGetCDCInfo();
        cs = cdcsGetCropState();
        Draw();
    }
    void TearDown() override {
        cdcSetRearSide(1);
        ImvaResetCDC();  /* frees the planes and selects the first record set */
    }
    /* A light sheet with its pattern band, a white document with text
     * lines inside it, the sheet's edges a little darker than the backing. */
    void Draw() {
        auto* lum = static_cast<uint8_t*>(AllocateMemoryInternal(nullptr, kW * kH, 0));
        std::memset(lum, 200, size_t(kW) * kH);
        auto px = [&](int x, int y) -> uint8_t& { return lum[size_t(y) * kW + x]; };
        for (int y = kSheetTop; y <= kSheetBottom; ++y)
            for (int d = 0; d < 2; ++d) px(kSheetL + d, y) = px(kSheetR - d, y) = 150;
        for (int x = kSheetL; x <= kSheetR; ++x) px(x, kSheetTop) = px(x, kSheetBottom) = 150;
        for (int y = kSheetTop; y < kSheetTop + 84; ++y)
            for (int x = 25; x < 875; ++x) px(x, y) = 60;
        for (int y = kDocT; y < kDocB; ++y)
            for (int x = kDocL; x < kDocR; ++x) px(x, y) = (y % 40 < 8 && x > kDocL + 30 && x < kDocR - 30) ? 80 : 245;
        const int es = kW + 32;
        const uint32_t plane = uint32_t(es) * (kH + 32);
        auto* edge = static_cast<uint8_t*>(AllocateMemoryInternal(nullptr, plane * 2, kAllocZero));
        uint8_t* origin = edge + 16 * es + 16;
        cdcEdgeDetection_C1M(lum, origin, nullptr, kW, kH, kW, es, 0, 8, 0xC0);
        info->pSmpImageLum = lum;
        info->nSmpStep = kW;
        info->pEdge = edge;
        info->pEdgeOrigin = origin;
        info->nEdgeStep = es;
        info->nEdgeSize = plane;
        info->nWidth = kW;
        info->nHeight = kH;
        info->nResolution = 100;
        info->dAngleLast[0] = info->dAngleLast[1] = 0;
        SetBorders();
        info->nDocPos_Top = kSheetTop;
        info->nDocPos_Bottom = kSheetBottom;
        info->nDocPos_Left = kSheetL;
        info->nDocPos_Right = kSheetR;
        cdcGetInputInfo()->dEOPGap = 0.04;
        cs->nStartLeftX = kSheetL;
        cs->nStartRightX = kSheetR;
        cs->nInnerLeftX = kDocL;
        cs->nInnerRightX = kDocR;
        cs->nAltLeftX = kSheetL;
        cs->nAltLeftY = 600;
        cs->nAltRightX = kSheetR;
        cs->nAltRightY = 600;
        CDC_BACKGROUND_INFO* bg = cdcGetBgInfo();
        bg->nDoGetBackground[0] = 1;
        bg->backgroundVal[0] = 200;
        bg->backgroundLumDiff[0] = 10;
        edgeBefore.assign(edge, edge + plane);
    }
    /* The same sheet and document turned by `angle` degrees about the
     * sheet's top-left corner; the engine saw the turned sheet. */
    void DrawTurned(double angle, SheetScene* out) {
        SheetScene& sc = *out;
        sc.angle = angle;
        sc.xo = kSheetL;
        sc.yo = kSheetTop;
        const double w = (kSheetR - kSheetL) / 100.0, h = (kSheetBottom - kSheetTop) / 100.0;
        sc.Paint([&](double u, double v) {
            if (u < -0.01 || u > w + 0.01 || v < -0.01 || v > h + 0.01) return -1;
            if (u < 0.01 || u > w - 0.01 || v < 0.01 || v > h - 0.01) return 150;
            if (v < 0.84 && u > 0.05 && u < w - 0.05) return 60;
            const double du = u * 100 + kSheetL, dv = v * 100 + kSheetTop;
            if (du >= kDocL && du < kDocR && dv >= kDocT && dv < kDocB)
                return (int(dv) % 40 < 8 && du > kDocL + 30 && du < kDocR - 30) ? 80 : 245;
            return -1;
        });
        uint8_t* lum = info->pSmpImageLum;
        for (int y = 0; y < kH; ++y) std::memcpy(lum + size_t(y) * kW, &sc.lum[size_t(y) * sc.lumStride], kW);
        std::memset(info->pEdge, 0, info->nEdgeSize * 2);
        cdcEdgeDetection_C1M(lum, info->pEdgeOrigin, nullptr, kW, kH, kW, info->nEdgeStep, 0, 8, 0xC0);
        info->dAngleLast[0] = angle;
        auto at = [&](double u, double v, int* x, int* y) {
            double fx, fy;
            sc.Image(u, v, &fx, &fy);
            *x = int(std::lround(fx));
            *y = int(std::lround(fy));
        };
        at(w / 2, 0, &info->nBorderPos_T_X, &info->nBorderPos_T_Y);
        at(0, 5.8, &info->nBorderPos_L_X, &info->nBorderPos_L_Y);
        at(w, 5.8, &info->nBorderPos_R_X, &info->nBorderPos_R_Y);
        at(w / 2, h, &info->nBorderPos_B_X, &info->nBorderPos_B_Y);
        cs->nStartLeftX = info->nBorderPos_L_X;
        cs->nStartRightX = info->nBorderPos_R_X;
        int y;
        at((kDocL - kSheetL) / 100.0, 5.8, &cs->nInnerLeftX, &y);
        at((kDocR - kSheetL) / 100.0, 5.8, &cs->nInnerRightX, &y);
        cs->nAltLeftX = info->nBorderPos_L_X;
        cs->nAltLeftY = info->nBorderPos_L_Y;
        cs->nAltRightX = info->nBorderPos_R_X;
        cs->nAltRightY = info->nBorderPos_R_Y;
        edgeBefore.assign(info->pEdge, info->pEdge + info->nEdgeSize);
    }
    void SetBorders() {
        info->nBorderPos_T_X = 450;
        info->nBorderPos_T_Y = kSheetTop;
        info->nBorderPos_L_X = kSheetL;
        info->nBorderPos_L_Y = 600;
        info->nBorderPos_R_X = kSheetR;
        info->nBorderPos_R_Y = 600;
        info->nBorderPos_B_X = 450;
        info->nBorderPos_B_Y = kSheetBottom;
    }
    bool EdgeMapRestored() const { return std::memcmp(edgeBefore.data(), info->pEdge, edgeBefore.size()) == 0; }
    struct Args {
        int type = 1, merge = 0, blackSheet = 0, rear = 0, a5 = 0, duplex = 0;
    };
    int leftRefX = 25, leftRefY = kSheetTop, rightRefX = 875, rightRefY = kSheetTop;
    int Run(double* tail, const Args& g) {
        return cdcsCSCropDeskew(tail, g.rear, g.duplex, 0, 0.06, 0, 0, g.a5, g.merge, g.type, g.blackSheet, 0, leftRefX,
                                leftRefY, rightRefX, rightRefY, 0, 0.835);
    }
    int Run(double* tail) { return Run(tail, Args{}); }
    void ExpectBorders(int tx, int ty, int lx, int ly, int rx, int ry, int bx, int by) {
        EXPECT_EQ(tx, info->nBorderPos_T_X);
        EXPECT_EQ(ty, info->nBorderPos_T_Y);
        EXPECT_EQ(lx, info->nBorderPos_L_X);
        EXPECT_EQ(ly, info->nBorderPos_L_Y);
        EXPECT_EQ(rx, info->nBorderPos_R_X);
        EXPECT_EQ(ry, info->nBorderPos_R_Y);
        EXPECT_EQ(bx, info->nBorderPos_B_X);
        EXPECT_EQ(by, info->nBorderPos_B_Y);
    }
};

}  // namespace

TEST_F(CropDeskew, FindsTheDocumentInsideTheSheet) {
    double tail = -1;
    EXPECT_GT(Run(&tail), 0);
    EXPECT_EQ(0, info->nCropFailed[0]);
    /* the top moved below the 0.835-inch pattern, then 0.04 inch inward */
    EXPECT_EQ(kSheetTop + 84 + 4, info->nBorderPos_T_Y);
    /* the sides and the bottom of the document, not of the sheet */
    EXPECT_NEAR(kDocL, info->nBorderPos_L_X, 3);
    EXPECT_NEAR(kDocR, info->nBorderPos_R_X, 3);
    EXPECT_NEAR(kDocB, info->nBorderPos_B_Y, 4);
    /* the strip reached the sheet's end: no tail, 0.2 inch and more below */
    EXPECT_EQ(0, tail);
    EXPECT_GE(info->dExtraCropCompensationPage, 0.2);
    EXPECT_TRUE(EdgeMapRestored());
}

TEST_F(CropDeskew, MarksTheRegionOutsideTheDocument) {
    /* the engine's region-of-interest map, inside (255) everywhere */
    auto* roi = static_cast<uint8_t*>(AllocateMemoryInternal(nullptr, info->nEdgeSize, 0));
    std::memset(roi, 255, info->nEdgeSize);
    info->pROI = roi;
    info->pROIOrigin = roi + 16 * info->nEdgeStep + 16;
    info->nROIStep = info->nEdgeStep;
    info->nDoSetROI = 1;
    double tail = -1;
    EXPECT_GT(Run(&tail), 0);
    auto at = [&](int x, int y) { return info->pROIOrigin[y * info->nROIStep + x]; };
    EXPECT_EQ(0, at(kDocL - 40, 500));   /* the sheet left of the document */
    EXPECT_EQ(0, at(kDocR + 40, 500));   /* and right of it */
    EXPECT_EQ(0, at(450, kDocB + 100));  /* below it */
    EXPECT_NE(0, at(450, 500));          /* the document */
    EXPECT_NE(0, at(kDocL + 10, kDocT + 10));
    EXPECT_TRUE(EdgeMapRestored());
}

TEST_F(CropDeskew, SheetLengthDecidesWhereTheSheetEnds) {
    struct Case {
        int type, height, bottom, a5;
        double tail;  /* inches the sheet's end lies below the bottom point */
        int endRow;   /* bottom row when it is clamped to the sheet's end */
    } cases[] = {
        /* 12.59 inch below the pattern, less 0.2: row 104 + 1239 */
        {1, kH, 1200, 0, 1.43, 0},
        {1, kH, 1363, 0, 0, 1343},
        /* the small sheet: 4.07 inch */
        {0x20, kH, 480, 0, 0.11, 0},
        /* less than 4 inches below the 6.2-inch line: a bottom well above it takes 6.2 */
        {1, 1000, 690, 0, 0.14, 0},
        /* within the band around it only an A5 sheet takes 6.2 */
        {1, 1000, 715, 1, 0, 704},
        {1, 1000, 715, 0, 6.28, 0},
    };
    for (const auto& c : cases) {
        SetUp();
        info->nHeight = c.height;
        info->nBorderPos_B_Y = c.bottom;
        double tail = -1;
        Args g;
        g.type = c.type;
        g.a5 = c.a5;
        Run(&tail, g);
        EXPECT_NEAR(c.tail, tail, 1e-9) << c.type << " " << c.bottom;
        /* the rows between the bottom point and the sheet's end are rest below the document */
        if (c.endRow) EXPECT_GE(info->dExtraCropCompensationPage, double(c.bottom - c.endRow) / 100 - 1e-9);
        EXPECT_TRUE(EdgeMapRestored());
        TearDown();
    }
}

TEST_F(CropDeskew, EarlyExitsLeaveTheBorders) {
    double tail = -1;
    Args merge;
    merge.type = 0;
    merge.merge = 1;
    EXPECT_EQ(1, Run(&tail, merge));
    ExpectBorders(450, kSheetTop, kSheetL, 600, kSheetR, 600, 450, kSheetBottom);
    EXPECT_EQ(0, tail);
    /* a rear that follows its front takes the front's tail and state */
    info->DoCropReferFront = 1;
    cs->dFrontSheetTail = 0.75;
    info->nCropFailed[0] = 1;
    Args rear;
    rear.rear = 1;
    EXPECT_EQ(1, Run(&tail, rear));
    EXPECT_EQ(0.75, tail);
    EXPECT_EQ(1, info->nCropFailed[1]);
    info->DoCropReferFront = 0;
    info->nCropFailed[0] = info->nCropFailed[1] = 0;
    /* a black-backed sheet on a background of 24 or darker */
    cdcGetBgInfo()->backgroundVal[0] = 24;
    Args black;
    black.blackSheet = 1;
    EXPECT_EQ(1, Run(&tail, black));
    EXPECT_EQ(kSheetTop, info->nBorderPos_T_Y);
    EXPECT_TRUE(EdgeMapRestored());
}

TEST_F(CropDeskew, FailuresRestoreBordersAndEdgeMap) {
    cs->nStartLeftX = 22;  /* the sheet path starts from it; a failure undoes that */
    double tail = -1;
    /* the document below the pattern is shorter than 1.2 inch */
    info->nBorderPos_B_Y = 150;
    EXPECT_EQ(2, Run(&tail));
    EXPECT_EQ(1, info->nCropFailed[0]);
    ExpectBorders(450, kSheetTop, kSheetL, 600, kSheetR, 600, 450, 150);
    EXPECT_TRUE(EdgeMapRestored());
    /* memory runs out for the edge backup, then for the search arrays */
    for (uint64_t nth : {1u, 2u}) {
        info->nCropFailed[0] = 0;
        SetBorders();
        SetAllocationFailure(nth);
        EXPECT_EQ(-9, Run(&tail)) << nth;
        SetAllocationFailure(0);
        EXPECT_EQ(1, info->nCropFailed[0]);
        ExpectBorders(450, kSheetTop, kSheetL, 600, kSheetR, 600, 450, kSheetBottom);
        EXPECT_TRUE(EdgeMapRestored());
    }
    /* no edge map */
    info->nCropFailed[0] = 0;
    FreeMemoryInternal(info->pEdge);
    info->pEdge = nullptr;
    EXPECT_EQ(-6, Run(&tail));
    EXPECT_EQ(1, info->nCropFailed[0]);
    EXPECT_EQ(kSheetL, info->nBorderPos_L_X);
}

TEST_F(CropDeskew, FollowsTheSkewOfTheSheet) {
    for (double angle : {1.5, -1.5}) {
        SetUp();
        SheetScene sc(kW, kH, 200);
        DrawTurned(angle, &sc);
        /* the pattern's ends, as the recognition reports them */
        double x, y;
        sc.Image(0.05, 0, &x, &y);
        leftRefX = int(std::lround(x));
        leftRefY = int(std::lround(y));
        sc.Image((kSheetR - kSheetL) / 100.0 - 0.05, 0, &x, &y);
        rightRefX = int(std::lround(x));
        rightRefY = int(std::lround(y));
        double tail = -1;
        EXPECT_GT(Run(&tail), 0) << angle;
        EXPECT_EQ(0, info->nCropFailed[0]);
        /* each border point lies on the document's border line */
        auto frame = [&](int px, int py, double* u, double* v) { sc.Frame(px, py, u, v); };
        double u, v;
        frame(info->nBorderPos_L_X, info->nBorderPos_L_Y, &u, &v);
        EXPECT_NEAR((kDocL - kSheetL) / 100.0, u, 0.04) << angle;
        frame(info->nBorderPos_R_X, info->nBorderPos_R_Y, &u, &v);
        EXPECT_NEAR((kDocR - kSheetL) / 100.0, u, 0.04) << angle;
        frame(info->nBorderPos_B_X, info->nBorderPos_B_Y, &u, &v);
        EXPECT_NEAR((kDocB - kSheetTop) / 100.0, v, 0.05) << angle;
        /* the top below the pattern */
        frame(info->nBorderPos_T_X, info->nBorderPos_T_Y, &u, &v);
        EXPECT_NEAR(0.835 + 0.04, v, 0.03) << angle;
        EXPECT_TRUE(EdgeMapRestored());
        TearDown();
    }
}

TEST_F(CropDeskew, ADuplexRearMirrorsTheFrontsPatternEnds) {
    /* The rear of a duplex sheet is handed the front's pattern ends and
     * mirrors them at the width: its left end is the front's right one, its
     * right end the front's left one. Given the ends of the sheet it sees
     * that way, it finds the borders a front finds. */
    for (double angle : {5.0, -5.0}) {
        std::vector<int> found[2];
        for (int rear = 0; rear < 2; ++rear) {
            SetUp();
            SheetScene sc(kW, kH, 200);
            DrawTurned(angle, &sc);
            double x, y;
            sc.Image(0.05, 0, &x, &y);
            const int lx = int(std::lround(x)), ly = int(std::lround(y));
            sc.Image((kSheetR - kSheetL) / 100.0 - 0.05, 0, &x, &y);
            const int rx = int(std::lround(x)), ry = int(std::lround(y));
            Args g;
            if (rear) {
                g.rear = g.duplex = 1;
                leftRefX = kW - rx, leftRefY = ry, rightRefX = kW - lx, rightRefY = ly;
                CDC_BACKGROUND_INFO* bg = cdcGetBgInfo();
                bg->nDoGetBackground[1] = bg->nDoGetBackground[0];
                bg->backgroundVal[1] = bg->backgroundVal[0];
                bg->backgroundLumDiff[1] = bg->backgroundLumDiff[0];
                bg->nDoDetectHorizontal[1] = bg->nDoDetectHorizontal[0];
                info->dAngleLast[1] = info->dAngleLast[0];
            } else {
                leftRefX = lx, leftRefY = ly, rightRefX = rx, rightRefY = ry;
            }
            double tail = -1;
            EXPECT_GT(Run(&tail, g), 0) << angle << " " << rear;
            EXPECT_EQ(0, info->nCropFailed[rear]) << angle << " " << rear;
            found[rear] = {info->nBorderPos_T_X, info->nBorderPos_T_Y, info->nBorderPos_L_X, info->nBorderPos_L_Y,
                           info->nBorderPos_R_X, info->nBorderPos_R_Y, info->nBorderPos_B_X, info->nBorderPos_B_Y};
            TearDown();
        }
        EXPECT_EQ(found[0], found[1]) << angle;
    }
}

TEST_F(CropDeskew, DetectedSidesKeptForTheSheetCrop) {
    cdcsResetCropState();
    cdcsKeepDetectedSides(1);
    EXPECT_EQ(kSheetL, cs->nStartLeftX);
    EXPECT_EQ(kSheetR, cs->nStartRightX);
    EXPECT_EQ(kSheetL, cs->nInnerLeftX);
    EXPECT_EQ(600, cs->nAltRightY);
    /* a later strip keeps the page's start points */
    info->nBorderPos_L_X = 40;
    cdcsKeepDetectedSides(0);
    EXPECT_EQ(kSheetL, cs->nStartLeftX);
    EXPECT_EQ(40, cs->nInnerLeftX);
    /* with only what the detection keeps, the document is still found inside the sheet */
    SetBorders();
    cdcsResetCropState();
    cdcsKeepDetectedSides(1);
    double tail = -1;
    EXPECT_GT(Run(&tail), 0);
    EXPECT_NEAR(kDocL, info->nBorderPos_L_X, 3);
    EXPECT_NEAR(kDocR, info->nBorderPos_R_X, 3);
}

TEST_F(CropDeskew, ASideStepOfSixteenLevelsIsTheDocumentsOwnEdge) {
    /* Without a measured background and in shadow mode 0 the side searches
     * look for the document's own edge: a rise of 16 levels or more within
     * the first 0.08 inch inside the found border. A band 4 columns wide in
     * front of each side, `band` levels above the sheet, then the document
     * `step` levels above the band. A band of 8 levels makes no edge of its
     * own (the border is found at the document, its step one column in); one
     * of 14 does, and a large step 4 columns in moves the right border onto
     * the document (the left one is the bottom corner search's). */
    struct Case {
        int band, step, left, right;
    } cases[] = {
        {8, 15, 150, 750}, {8, 16, 151, 749}, {14, 15, 146, 754}, {14, 16, 146, 749},
    };
    for (const Case& c : cases) {
        SetUp();
        uint8_t* lum = info->pSmpImageLum;
        auto px = [&](int x, int y) -> uint8_t& { return lum[size_t(y) * kW + x]; };
        for (int y = kDocT; y < kDocB; ++y) {
            for (int d = 1; d <= 4; ++d) px(kDocL - d, y) = px(kDocR - 1 + d, y) = uint8_t(200 + c.band);
            for (int x = kDocL; x < kDocR; ++x)
                if (px(x, y) == 245) px(x, y) = uint8_t(200 + c.band + c.step);
        }
        std::memset(info->pEdge, 0, info->nEdgeSize);
        cdcEdgeDetection_C1M(lum, info->pEdgeOrigin, nullptr, kW, kH, kW, info->nEdgeStep, 0, 8, 0xC0);
        edgeBefore.assign(info->pEdge, info->pEdge + info->nEdgeSize);
        cdcGetBgInfo()->nDoGetBackground[0] = 0;
        cs->nShadowMode = 0;
        double tail = -1;
        EXPECT_EQ(1, Run(&tail)) << c.band << " " << c.step;
        EXPECT_EQ(c.left, info->nBorderPos_L_X) << c.band << " " << c.step;
        EXPECT_EQ(c.right, info->nBorderPos_R_X) << c.band << " " << c.step;
        EXPECT_EQ(0, info->nCropFailed[0]);
        EXPECT_TRUE(EdgeMapRestored());
        TearDown();
    }
}

TEST_F(CropDeskew, TheRightSidesProfileOnWorkedValues) {
    /* The same search on the right side, the columns from kDocR + 3 inward
     * given level by level (the border is found at kDocR + 4, on the
     * sheet's 200, so the first level is the profile's step 1); the
     * document carries the last level on. The profile reads 16 columns in:
     * - a fall of 40 levels or more is deep: the border is the column after
     *   it (step 6, 6 columns in); a lesser fall of 16 or more looks on for
     *   the next rise (step 8, 7 columns in is past the offset the bottom
     *   corner search keeps: no offset);
     * - rises summing to 18 over 4 steps after a dip: the border moves to
     *   where they start (2 columns); 17 do not;
     * - a fall, then the rise onto the document at step 15 (inside the
     *   profile: an offset of 14, not kept) or at step 16 (outside it: the
     *   border stays after the fall, 4 columns in). */
    struct Case {
        const char* name;
        std::vector<int> levels;
        int right;
    } cases[] = {
        {"fall 39", {214, 214, 214, 214, 175, 175, 175, 230}, 754},
        {"fall 40", {214, 214, 214, 214, 174, 174, 174, 230}, 748},
        {"rises 17", {214, 211, 215, 219, 223, 228}, 754},
        {"rises 18", {214, 211, 215, 219, 224, 229}, 752},
        {"rise at 15", {214, 214, 190, 190, 190, 190, 190, 190, 190, 190, 190, 190, 190, 190, 230}, 754},
        {"rise at 16", {214, 214, 190, 190, 190, 190, 190, 190, 190, 190, 190, 190, 190, 190, 190, 230}, 750},
    };
    for (const Case& c : cases) {
        SetUp();
        uint8_t* lum = info->pSmpImageLum;
        auto px = [&](int x, int y) -> uint8_t& { return lum[size_t(y) * kW + x]; };
        for (int y = kDocT; y < kDocB; ++y) {
            for (int x = kDocL; x < kDocR; ++x)
                if (px(x, y) == 245) px(x, y) = uint8_t(c.levels.back());
            for (size_t i = 0; i < c.levels.size(); ++i) px(kDocR + 3 - int(i), y) = uint8_t(c.levels[i]);
        }
        std::memset(info->pEdge, 0, info->nEdgeSize);
        cdcEdgeDetection_C1M(lum, info->pEdgeOrigin, nullptr, kW, kH, kW, info->nEdgeStep, 0, 8, 0xC0);
        edgeBefore.assign(info->pEdge, info->pEdge + info->nEdgeSize);
        cdcGetBgInfo()->nDoGetBackground[0] = 0;
        cs->nShadowMode = 0;
        double tail = -1;
        EXPECT_EQ(1, Run(&tail)) << c.name;
        EXPECT_EQ(c.right, info->nBorderPos_R_X) << c.name;
        EXPECT_EQ(0, info->nCropFailed[0]) << c.name;
        TearDown();
    }
}

TEST_F(CropDeskew, TheRightSidesProfileStartsOneColumnOutsideTheBorder) {
    /* The right side's profile of "fall 40" above (the border at kDocR + 4,
     * the deep fall 6 columns in) begins one column outside the border: the
     * step from that column onto the border column is its first. Backing
     * 50 levels darker than the sheet in that column (kDocR + 5) is a rise
     * of 50 onto the border, the document's own edge there: no offset. The
     * same backing one column further out (kDocR + 6) is not read. The
     * backing is in the image the profile reads, not in the edge map (there
     * at kDocR + 6 it would itself move the border out a column). */
    struct Case {
        const char* name;
        int column, right;
    } cases[] = {
        {"none", 0, 748},
        {"dark at kDocR + 5", kDocR + 5, 754},
        {"dark at kDocR + 6", kDocR + 6, 748},
    };
    const std::vector<int> levels = {214, 214, 214, 214, 174, 174, 174, 230};
    for (const Case& c : cases) {
        SetUp();
        uint8_t* lum = info->pSmpImageLum;
        auto px = [&](int x, int y) -> uint8_t& { return lum[size_t(y) * kW + x]; };
        for (int y = kDocT; y < kDocB; ++y) {
            for (int x = kDocL; x < kDocR; ++x)
                if (px(x, y) == 245) px(x, y) = uint8_t(levels.back());
            for (size_t i = 0; i < levels.size(); ++i) px(kDocR + 3 - int(i), y) = uint8_t(levels[i]);
        }
        std::memset(info->pEdge, 0, info->nEdgeSize);
        cdcEdgeDetection_C1M(lum, info->pEdgeOrigin, nullptr, kW, kH, kW, info->nEdgeStep, 0, 8, 0xC0);
        edgeBefore.assign(info->pEdge, info->pEdge + info->nEdgeSize);
        if (c.column)
            for (int y = kDocT; y < kDocB; ++y) px(c.column, y) = uint8_t(px(c.column, y) - 50);
        cdcGetBgInfo()->nDoGetBackground[0] = 0;
        cs->nShadowMode = 0;
        double tail = -1;
        EXPECT_EQ(1, Run(&tail)) << c.name;
        EXPECT_EQ(c.right, info->nBorderPos_R_X) << c.name;
        EXPECT_EQ(0, info->nCropFailed[0]) << c.name;
        TearDown();
    }
}

TEST_F(CropDeskew, TheBottomSearchLeavesOutTheMiddleColumnsOnABrightBacking) {
    /* On a backing no darker than 96, or one not measured, the bottom search
     * leaves the 0.04 inch on either side of the middle column out of its
     * lines: the bottom point is the middle one of the other columns of the
     * document's bottom edge (150..445 and 454..749), 454 rather than 450. */
    struct Case {
        int getBackground, background, bottomX;
    } cases[] = {{1, 200, 450}, {1, 97, 450}, {1, 96, 454}, {0, 200, 454}};
    for (const Case& c : cases) {
        SetUp();
        cdcGetBgInfo()->nDoGetBackground[0] = c.getBackground;
        cdcGetBgInfo()->backgroundVal[0] = c.background;
        double tail = -1;
        EXPECT_GT(Run(&tail), 0) << c.getBackground << " " << c.background;
        EXPECT_EQ(0, tail);
        EXPECT_EQ(c.bottomX, info->nBorderPos_B_X) << c.getBackground << " " << c.background;
        TearDown();
    }
}

TEST_F(CropDeskew, TheBordersInsideTheSheetOnWorkedValues) {
    /* The drawn document's border points to the pixel, on the measured
     * light backing and on an unmeasured one (the bottom search's middle
     * gap then moves the bottom point's column). */
    struct Case {
        int getBackground, tx, ty, lx, ly, rx, ry, bx, by;
    } cases[] = {{1, 450, 108, 150, 565, 750, 565, 450, 997}, {0, 450, 108, 151, 565, 749, 565, 454, 997}};
    for (const Case& c : cases) {
        SetUp();
        cdcGetBgInfo()->nDoGetBackground[0] = c.getBackground;
        double tail = -1;
        EXPECT_EQ(1, Run(&tail)) << c.getBackground;
        ExpectBorders(c.tx, c.ty, c.lx, c.ly, c.rx, c.ry, c.bx, c.by);
        TearDown();
    }
}
