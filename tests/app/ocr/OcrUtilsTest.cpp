// The recognition engine's geometry and file-name utilities.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "OcrUtils.h"

namespace {

// cv::Mat takes rows before columns, so height comes first there, while this helper takes the
// width first.
cv::Mat Page(int width, int height) { return cv::Mat(height, width, CV_8UC3, cv::Scalar(255, 255, 255)); }

TEST(OcrUtils, ScaleParamByTargetSize) {
    struct Case {
        int width, height, target, dstWidth, dstHeight;
    };
    // The longer side is scaled to the target, then both sides are rounded down to a multiple of
    // 32. In the first case 1100 x 1124 / 2100 is about 588, which becomes 18 x 32 = 576, and 1124
    // becomes 35 x 32 = 1120.
    const Case cases[] = {
        {2100, 1100, 1124, 1120, 576},  // a 2000 x 1000 page with padding 50
        {900, 700, 900, 896, 672},     // an 800 x 600 page with padding 50: not scaled
        {300, 200, 300, 288, 192},
        {120, 110, 120, 96, 96},
        {40, 20, 40, 32, 32},  // sides below 32 become 32
        {640, 320, 640, 640, 320},  // multiples of 32 stay
        {100, 100, 100, 96, 96},    // a square uses the height
    };
    for (const Case& c : cases) {
        const ScaleParam s = getScaleParam(Page(c.width, c.height), c.target);
        EXPECT_EQ(s.srcWidth, c.width);
        EXPECT_EQ(s.srcHeight, c.height);
        EXPECT_EQ(s.dstWidth, c.dstWidth) << c.width << "x" << c.height;
        EXPECT_EQ(s.dstHeight, c.dstHeight) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(s.ratioWidth, float(c.dstWidth) / float(c.width));
        EXPECT_FLOAT_EQ(s.ratioHeight, float(c.dstHeight) / float(c.height));
    }
    const ScaleParam s = getScaleParam(Page(2100, 1100), 1124);
    // The ratios come from the rounded sizes, 1120 / 2100 and 576 / 1100, so they differ between
    // the axes. Boxes have to be scaled back with the ratio of their own axis.
    EXPECT_NEAR(s.ratioWidth, 0.53333, 1e-5);
    EXPECT_NEAR(s.ratioHeight, 0.52364, 1e-5);
}

TEST(OcrUtils, ScaleParamByFactorIsOneMultipleLower) {
    // The type of the second argument picks the overload: an int is a target size, a float a
    // factor. Writing 1 instead of 1.0f would ask for a one-pixel target.
    const ScaleParam s = getScaleParam(Page(1000, 640), 1.0f);
    EXPECT_EQ(s.dstWidth, 960);  // 1000 is not a multiple: (31 - 1) x 32
    EXPECT_EQ(s.dstHeight, 640);
    EXPECT_EQ(getScaleParam(Page(1000, 640), 0.5f).dstWidth, 448);   // 500 -> (15 - 1) x 32
    // 40 holds one multiple of 32, and one lower would be 0, so the minimum of 32 applies.
    EXPECT_EQ(getScaleParam(Page(1000, 40), 1.0f).dstHeight, 32);
}

TEST(OcrUtils, RotateCropImageStraightensAndLaysTallLinesDown) {
    cv::Mat page = Page(200, 200);
    // A dark mark at the top-left of the tall box, to see where it ends up.
    cv::rectangle(page, cv::Rect(10, 10, 5, 5), cv::Scalar(0, 0, 0), cv::FILLED);
    const cv::Mat wide = getRotateCropImage(page, {{10, 10}, {110, 10}, {110, 40}, {10, 40}});
    EXPECT_EQ(wide.cols, 100);
    EXPECT_EQ(wide.rows, 30);
    // At 30 x 100 the crop is taller than 1.5 times its width, so it is turned. The mark in its
    // first five columns ends up in rows 25 to 29, where row 27 is probed.
    const cv::Mat tall = getRotateCropImage(page, {{10, 10}, {40, 10}, {40, 110}, {10, 110}});
    EXPECT_EQ(tall.cols, 100);
    EXPECT_EQ(tall.rows, 30);
    // Turned a quarter counter-clockwise: the top-left corner goes to the bottom-left.
    EXPECT_LT(tall.at<cv::Vec3b>(27, 2)[0], 128);
    EXPECT_GT(tall.at<cv::Vec3b>(2, 2)[0], 128);

    EXPECT_EQ(getRotateCropImage(page, {{0, 0}, {20, 0}, {20, 30}, {0, 30}}).cols, 30);  // 30 = 1.5 x 20: turned
    // The limit is 1.5 x 21 = 31.5, so a height of 31 stays just below it.
    EXPECT_EQ(getRotateCropImage(page, {{0, 0}, {21, 0}, {21, 31}, {0, 31}}).cols, 21);  // not turned
    EXPECT_TRUE(getRotateCropImage(page, {{5, 5}, {5, 5}, {5, 9}, {5, 9}}).empty());    // no width
}

TEST(OcrUtils, AdjustTargetImgFitsIntoTheFrame) {
    cv::Mat line(50, 100, CV_8UC3, cv::Scalar(0, 0, 0));
    // The height sets the scale: 32 / 50 = 0.64 makes the width 64, and white fills columns 64 to
    // 191.
    const cv::Mat fit = adjustTargetImg(line, 192, 32);
    ASSERT_EQ(fit.size(), cv::Size(192, 32));
    EXPECT_EQ(fit.at<cv::Vec3b>(16, 63), cv::Vec3b(0, 0, 0));  // scaled to 64 x 32 at the left
    EXPECT_EQ(fit.at<cv::Vec3b>(16, 64), cv::Vec3b(255, 255, 255));
    cv::Mat longLine(32, 400, CV_8UC3, cv::Scalar(255, 255, 255));
    // The line already has the target height, so it is cut at the right and not squeezed. The
    // black column 191 is the last one kept; shrinking 400 columns to 192 would have moved it to
    // about column 92.
    longLine.col(191).setTo(cv::Scalar(0, 0, 0));
    const cv::Mat cut = adjustTargetImg(longLine, 192, 32);
    ASSERT_EQ(cut.size(), cv::Size(192, 32));
    EXPECT_EQ(cut.at<cv::Vec3b>(5, 191), cv::Vec3b(0, 0, 0));
}

TEST(OcrUtils, TurnsAndThickness) {
    cv::Mat m = (cv::Mat_<uchar>(2, 3) << 1, 2, 3, 4, 5, 6);
    const cv::Mat turned = matRotateClockWise180(m);
    EXPECT_EQ(turned.at<uchar>(0, 0), 6);
    EXPECT_EQ(m.at<uchar>(0, 0), 6);  // in place: the caller's matrix turns too
    const cv::Mat quarter = matRotateClockWise90((cv::Mat_<uchar>(2, 3) << 1, 2, 3, 4, 5, 6));
    // Size is width by height, so two rows of three become three rows of two. The old left column,
    // read from the bottom up, is the new first row: 4, 1.
    EXPECT_EQ(quarter.size(), cv::Size(2, 3));
    EXPECT_EQ(quarter.at<uchar>(0, 0), 4);
    EXPECT_EQ(quarter.at<uchar>(0, 1), 1);

    // The thickness is the shorter side divided by 1000 without remainder, plus 2: 999 gives 2,
    // 1000 gives 3 and 2999 gives 4.
    EXPECT_EQ(getThickness(Page(2000, 999)), 2);
    EXPECT_EQ(getThickness(Page(1000, 1000)), 3);
    EXPECT_EQ(getThickness(Page(2999, 4000)), 4);
}

TEST(OcrUtils, FileNames) {
    EXPECT_EQ(getDebugImgFilePath("dir/", "p.jpg", 3, "-part-"), "dir/p.jpg-part-3.jpg");
    EXPECT_EQ(getResultTxtFilePath("dir/", "p.jpg"), "dir/p.jpg-result.txt");
    EXPECT_EQ(getResultImgFilePath("dir/", "p.jpg"), "dir/p.jpg-result.jpg");
    EXPECT_EQ(getSrcImgFilePath("dir/", "p.jpg"), "dir/p.jpg");
    // Each byte is widened on its own and no UTF-8 is decoded, so an incomplete sequence is
    // accepted. The cast through char repeats the sign extension on platforms where char is
    // signed.
    EXPECT_EQ(strToWstr("a\xc3"), std::wstring({L'a', wchar_t(char(0xc3))}));
    EXPECT_EQ(getAngleIndexes({{1, 0.5f, 0}, {0, 0.7f, 0}, {-1, 0, 0}}), (std::vector<int>{1, 0, -1}));
}

}  // namespace
