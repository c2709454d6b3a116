/* The carrier-sheet crop box on its way to the output step: worked boxes
 * for the size checks, extensions, clamps, enlargement, the conversion to
 * image pixels and the rear that takes its front's box mirrored. */
#include <gtest/gtest.h>

#include "CDC/CDCCommon.h"
#include "CDCS/CDCSCropDeskew.h"

using namespace imva;

namespace {

struct CropParameters : ::testing::Test {
    CDC_INFO* info = nullptr;
    void SetUp() override {
        cdcSetRearSide(1);
        ImvaResetCDC();
        cdcSetRearSide(1);
        cdcsResetCropState();
        info = cdcGetCDCInfo();
        info->nResolution = 100;
        info->nWidth = 150;
        info->nHeight = 150;
        info->fScaleX = info->fScaleY = 3.0f;
        info->nTopExRows = 0;
        Box(70, 20, 10, 70, 130, 70, 70, 120);
    }
    void TearDown() override { cdcSetRearSide(0); }
    void Box(int tx, int ty, int lx, int ly, int rx, int ry, int bx, int by) {
        info->nBorderPos_T_X = tx;
        info->nBorderPos_T_Y = ty;
        info->nBorderPos_L_X = lx;
        info->nBorderPos_L_Y = ly;
        info->nBorderPos_R_X = rx;
        info->nBorderPos_R_Y = ry;
        info->nBorderPos_B_X = bx;
        info->nBorderPos_B_Y = by;
    }
    void ExpectBox(int tx, int ty, int lx, int ly, int rx, int ry, int bx, int by) {
        EXPECT_EQ(tx, info->nBorderPos_T_X);
        EXPECT_EQ(ty, info->nBorderPos_T_Y);
        EXPECT_EQ(lx, info->nBorderPos_L_X);
        EXPECT_EQ(ly, info->nBorderPos_L_Y);
        EXPECT_EQ(rx, info->nBorderPos_R_X);
        EXPECT_EQ(ry, info->nBorderPos_R_Y);
        EXPECT_EQ(bx, info->nBorderPos_B_X);
        EXPECT_EQ(by, info->nBorderPos_B_Y);
    }
    int Run(int sheet = 1, int rear = 0, int merge = 0, int erode = 0, const int* sides = nullptr,
            double enlarge = 0, int* request = nullptr) {
        return cdcsSetCSParameters(rear, sheet, 0, merge, erode, sides, 300, 450, request, enlarge);
    }
};

}  // namespace

TEST_F(CropParameters, ConvertsToImagePixels) {
    int request = -1;
    EXPECT_EQ(1, Run(1, 0, 0, 0, nullptr, 0, &request));
    ExpectBox(210, 60, 30, 210, 390, 210, 210, 360);
    EXPECT_EQ(0, info->nCropFailed[0]);
    EXPECT_EQ(0, request);  /* an unskewed box needs no lines below */
    /* the sample row 0 lies nTopExRows below the image's first line */
    SetUp();
    info->nTopExRows = 5;
    EXPECT_EQ(1, Run());
    EXPECT_EQ(45, info->nBorderPos_T_Y);
}

TEST_F(CropParameters, ExtensionsThenClampsInsideTheImage) {
    info->ExtraCropT = 0.1;
    info->ExtraCropB = 0.05;
    info->ExtraCropL = 0.2;
    info->ExtraCropR = 0.25;
    info->dExtraCropCompensationPage = 1.0;
    EXPECT_EQ(1, Run());
    /* top 20 - 10, bottom 120 + 5; left 10 - 20 and right 130 + 25 clamped to 0 and 149 */
    ExpectBox(210, 30, 0, 210, 447, 210, 210, 375);
    EXPECT_DOUBLE_EQ(0.95, info->dExtraCropCompensationPage);
    /* a box already at the image edges stays there */
    SetUp();
    Box(70, 0, 0, 70, 149, 70, 70, 149);
    info->ExtraCropT = info->ExtraCropB = info->ExtraCropL = info->ExtraCropR = 0.3;
    EXPECT_EQ(1, Run());
    ExpectBox(210, 0, 0, 210, 447, 210, 210, 447);
}

TEST_F(CropParameters, SizeChecksRestoreTheFailingPair) {
    /* 0.85 inch wide: too narrow inside a sheet, wide enough without one */
    Box(70, 20, 10, 70, 95, 70, 70, 120);
    info->ExtraCropT = 0.1;
    EXPECT_EQ(2, Run(1));
    EXPECT_EQ(1, info->nCropFailed[0]);
    ExpectBox(210, 30, 30, 210, 285, 210, 210, 360);  /* top extended, sides as found */
    SetUp();
    Box(70, 20, 10, 70, 95, 70, 70, 120);
    EXPECT_EQ(1, Run(0));
    EXPECT_EQ(0, info->nCropFailed[0]);
    /* 0.85 inch high inside a sheet: top and bottom go back, sides extend */
    SetUp();
    Box(70, 20, 10, 60, 130, 60, 70, 105);
    info->ExtraCropT = 0.1;
    info->ExtraCropL = 0.05;
    EXPECT_EQ(2, Run(1));
    EXPECT_EQ(1, info->nCropFailed[0]);
    ExpectBox(210, 60, 15, 180, 390, 180, 210, 315);
    /* the minima, exactly: 0.9 inch and 1 inch */
    SetUp();
    Box(70, 20, 10, 60, 110, 60, 70, 110);
    EXPECT_EQ(1, Run(1));
    SetUp();
    Box(70, 20, 10, 60, 110, 60, 70, 109);
    EXPECT_EQ(2, Run(1));
    SetUp();
    Box(70, 20, 10, 60, 109, 60, 70, 120);
    EXPECT_EQ(2, Run(1));
}

TEST_F(CropParameters, MergeModeEnlargesOnAllSides) {
    EXPECT_EQ(1, Run(1, 0, 1, 0, nullptr, 2.0));
    /* (int)(x + 0.5) truncates toward zero: -540 becomes -539 */
    ExpectBox(210, -539, -569, 210, 990, 210, 210, 960);
    SetUp();
    EXPECT_EQ(1, Run(1, 0, 0, 0, nullptr, 2.0));  /* not in merge mode */
    EXPECT_EQ(60, info->nBorderPos_T_Y);
}

TEST_F(CropParameters, FollowingRearTakesTheFrontMirrored) {
    info->DoCropReferFront = 1;
    info->nCropFailed[0] = 0;
    ASSERT_EQ(1, Run(1, 0));
    /* the rear's own box is ignored */
    Box(1, 1, 1, 1, 1, 1, 1, 1);
    info->nCropFailed[1] = 1;
    int request = -1;
    EXPECT_EQ(1, Run(1, 1, 0, 0, nullptr, 0, &request));
    ExpectBox(300 - 210, 60, 300 - 390, 210, 300 - 30, 210, 300 - 210, 360);
    EXPECT_EQ(0, info->nCropFailed[1]);
    EXPECT_EQ(0, request);
    /* a skewed front: the rear's left corner is the front's right one
     * mirrored, its right corner the front's left one */
    SetUp();
    info->DoCropReferFront = 1;
    Box(80, 20, 10, 60, 130, 80, 60, 120);
    ASSERT_EQ(1, Run(1, 0));
    ExpectBox(240, 60, 30, 180, 390, 240, 180, 360);
    Box(1, 1, 1, 1, 1, 1, 1, 1);
    EXPECT_EQ(1, Run(1, 1));
    ExpectBox(300 - 240, 60, 300 - 390, 240, 300 - 30, 180, 300 - 180, 360);
    /* without a sheet type the rear converts its own box */
    Box(10, 10, 10, 10, 10, 10, 10, 10);
    EXPECT_EQ(1, Run(0, 1));
    ExpectBox(30, 30, 30, 30, 30, 30, 30, 30);
    /* with nRearSeparate it computes its own */
    cdcsGetCropState()->nRearSeparate = 1;
    Box(70, 20, 10, 70, 130, 70, 70, 120);
    EXPECT_EQ(1, Run(1, 1));
    ExpectBox(210, 60, 30, 210, 390, 210, 210, 360);
}

TEST_F(CropParameters, FailedDarkBorderCutRestoresTheBox) {
    info->ExtraCropT = 0.1;
    /* per-side cut without its side flags is refused by the cut */
    EXPECT_EQ(-2, Run(1, 0, 0, 4, nullptr));
    EXPECT_EQ(1, info->nCropFailed[0]);
    ExpectBox(210, 60, 30, 210, 390, 210, 210, 360);
    /* a document below 0.8 inch in the sample grid: cut warns, box kept */
    SetUp();
    const int sides[4] = {1, 1, 1, 1};
    EXPECT_EQ(2, Run(1, 0, 0, 3, sides));
    EXPECT_EQ(0, info->nCropFailed[0]);
}
