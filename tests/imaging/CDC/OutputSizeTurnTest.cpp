/* The output size's quarter turn, the small-angle rule without deskew, the
 * extra crop of small documents and the output margin. */
#include <gtest/gtest.h>

#include "CDC/CDCReadData.h"

namespace {

using namespace imva;

/* An upright document of 80 x 160 pixels at (10, 20) on a strip of
 * 1000 x 1200, x resolution 100 and y resolution 200. */
struct Size {
    CDC_INPUT_INFO in{};
    CDC_INFO info{};
    CDC_DOC_INFO doc{};
    CDC_OUTPUT_INFO out{};
    int width = 0, height = 0;
    Size() {
        in.XResolution = 100, in.YResolution = 200;
        info.DoCrop = 1, info.DoDeskew = 1;
        info.nBorderPos_T_X = 50, info.nBorderPos_T_Y = 20;
        info.nBorderPos_B_X = 50, info.nBorderPos_B_Y = 180;
        info.nBorderPos_L_X = 10, info.nBorderPos_L_Y = 100;
        info.nBorderPos_R_X = 90, info.nBorderPos_R_Y = 100;
    }
    int run(int orientation = 0) {
        return cdcGetOutputImageSize(0, &in, &info, &doc, &out, orientation, 1000, 1200, &width, &height);
    }
};

TEST(CdcOutputTurn, TheOrientationIsTakenInEighths) {
    const struct {
        int angle, turn;
    } cases[] = {{-90, 270}, {-1, 0}, {44, 0}, {45, 90}, {134, 90}, {135, 180}, {224, 180},
                 {225, 270}, {314, 270}, {315, 0}, {720, 0}};
    for (const auto& c : cases) {
        Size s; /* 200 x 160 pixels, at least 0.8 inch whichever way it is turned */
        s.info.nBorderPos_T_X = s.info.nBorderPos_B_X = 110;
        s.info.nBorderPos_R_X = 210;
        ASSERT_EQ(s.run(c.angle), 1) << c.angle;
        EXPECT_EQ(s.out.nOutRotate, c.turn) << c.angle;
        const bool turned = c.turn == 90 || c.turn == 270;
        EXPECT_EQ(s.width, turned ? 160 : 200) << c.angle;
        EXPECT_EQ(s.height, turned ? 200 : 160) << c.angle;
    }
}

TEST(CdcOutputTurn, WithoutDeskewAnglesWithin0_04DegreeBecome0) {
    const struct {
        double angle, kept;
    } cases[] = {{0.03, 0.0}, {-0.03, 0.0}, {0.04, 0.04}, {-0.04, -0.04}, {0.05, 0.05}};
    for (const auto& c : cases) {
        Size s;
        s.info.DoDeskew = 0;
        s.info.dAngleLast[0] = c.angle;
        ASSERT_EQ(s.run(), 1);
        EXPECT_DOUBLE_EQ(s.info.dAngleLast[0], c.kept) << c.angle;
        EXPECT_DOUBLE_EQ(s.doc.dDocAngle, c.kept) << c.angle;
        EXPECT_EQ(s.out.dOutAngle[0], 0.0) << c.angle;
    }
}

TEST(CdcOutputTurn, SmallDocumentsGrowAndTheMarginIsAddedOnEveryPath) {
    const struct {
        double docMax, margin;
        bool noEdge;
        int width, height, x0, y0;
    } cases[] = {
        {0.8, 0, false, 80, 160, 10, 20},   /* the long side 0.8 inch is not below 0.8 */
        {0.81, 0, false, 90, 180, 5, 10},   /* grows by 5 columns and 10 rows each side */
        {0.81, 0.1, false, 110, 220, -5, -10},
        {0, 0.1, false, 100, 200, 0, 0},
        {0, 0.1, true, 1020, 1240, -10, -20}, /* the whole strip gets the margin too */
    };
    for (const auto& c : cases) {
        Size s;
        s.info.dExtraCropCompensationDocMax = c.docMax;
        s.info.dExtraCropCompensation = 0.05;
        s.info.dCropCompensation[0] = c.margin;
        s.info.nCropFailed[0] = c.noEdge;
        EXPECT_EQ(s.run(), c.noEdge ? 102 : 1);
        EXPECT_EQ(s.width, c.width) << c.docMax << "/" << c.margin;
        EXPECT_EQ(s.height, c.height) << c.docMax << "/" << c.margin;
        EXPECT_EQ(s.out.CropPosX_Beg, c.x0) << c.docMax << "/" << c.margin;
        EXPECT_EQ(s.out.CropPosY_Beg, c.y0) << c.docMax << "/" << c.margin;
        EXPECT_EQ(s.out.CropPosX_End - s.out.CropPosX_Beg, c.width);
        EXPECT_EQ(s.out.CropPosY_End - s.out.CropPosY_Beg, c.height);
    }
}

}  // namespace
