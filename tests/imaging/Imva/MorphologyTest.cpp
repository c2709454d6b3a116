/* 3 x 3 morphology against OpenCV and histogram smoothing. */
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

#include "Imva/ImvaMorphology.h"

namespace {

using namespace imva;

cv::Mat RandomBinary(int w, int h, double density, uint32_t seed) {
    std::mt19937 rng(seed);
    std::bernoulli_distribution on(density);
    cv::Mat m(h, w, CV_8U);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) m.at<uint8_t>(y, x) = on(rng) ? 255 : 0;
    return m;
}

TEST(ImvaMorphology, AgreesWithOpenCvOnRandomBinaryImages) {
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    std::mt19937 rng(11);
    for (int round = 0; round < 30; ++round) {
        const int w = 2 + int(rng() % 60), h = 2 + int(rng() % 60);
        const cv::Mat src = RandomBinary(w, h, 0.05 + 0.9 * (round % 10) / 10.0, uint32_t(round));
        cv::Mat grown255, grown0;
        /* Neighbours outside the image do not count: pad with the level that never wins. */
        cv::dilate(src, grown255, kernel, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::Scalar(0));
        cv::erode(src, grown0, kernel, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::Scalar(255));
        cv::Mat out(h, w, CV_8U);
        const uint32_t W = uint32_t(w), H = uint32_t(h);
        ASSERT_EQ(ImvaDilate3x3(src.data, W, H, out.data, W, H, 255), 0);
        EXPECT_EQ(cv::countNonZero(out != grown255), 0) << w << "x" << h;
        ASSERT_EQ(ImvaErode3x3(src.data, W, H, out.data, W, H, 255), 0);
        EXPECT_EQ(cv::countNonZero(out != grown0), 0);
        ASSERT_EQ(ImvaDilate3x3(src.data, W, H, out.data, W, H, 0), 0);
        EXPECT_EQ(cv::countNonZero(out != grown0), 0);
        ASSERT_EQ(ImvaErode3x3(src.data, W, H, out.data, W, H, 0), 0);
        EXPECT_EQ(cv::countNonZero(out != grown255), 0);
    }
}

TEST(ImvaMorphology, OtherLevelsAreCopiedAndBadValuesRefused) {
    const uint8_t src[9] = {0, 0, 0, 0, 255, 0, 0, 0, 77};
    uint8_t out[9];
    ASSERT_EQ(ImvaDilate3x3(src, 3, 3, out, 3, 3, 255), 0);
    EXPECT_EQ(out[8], 77);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(ImvaErode3x3(src, 3, 3, out, 3, 3, 128), -4002);
    for (uint8_t v : out) EXPECT_EQ(v, 128); /* filled with the value first */
}

TEST(ImvaHistogram, SmoothingDropsTheTermsOutsideTheRange) {
    int32_t h[256] = {};
    h[0] = 16;
    h[255] = 32;
    ImvaSmoothHistogram(h);
    EXPECT_EQ(h[0], 6);
    EXPECT_EQ(h[1], 4);
    EXPECT_EQ(h[2], 1);
    EXPECT_EQ(h[3], 0);
    EXPECT_EQ(h[255], 12);
    EXPECT_EQ(h[254], 8);
    EXPECT_EQ(h[253], 2);
}

}  // namespace
