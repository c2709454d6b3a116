/* 3 x 3 morphology against OpenCV, histogram smoothing, the colour level
 * analysis and the histogram peak tests. */
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

#include "ImvaColorLevel.h"
#include "ImvaMorphology.h"
#include "ImvaPeakTests.h"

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

std::vector<uint8_t> Uniform(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> img(size_t(w) * h * 3);
    for (size_t i = 0; i < img.size(); i += 3) {
        img[i] = r;
        img[i + 1] = g;
        img[i + 2] = b;
    }
    return img;
}

TEST(ImvaColorLevel, PaperLevels) {
    int32_t r, g, b;
    auto grey = Uniform(100, 100, 200, 200, 200);
    ImvaColorLevelAnalysis(grey.data(), 100, 100, &r, &g, &b, 0, 100, nullptr, 0);
    EXPECT_EQ(r, 200);
    EXPECT_EQ(g, 200);
    EXPECT_EQ(b, 200);

    std::vector<uint8_t> mask(100 * 100, 255);
    ImvaColorLevelAnalysis(grey.data(), 100, 100, &r, &g, &b, 0, 100, mask.data(), 1);
    EXPECT_EQ(r, kNoColorLevel);
    EXPECT_EQ(b, kNoColorLevel);

    /* A very dark page whose most frequent levels are not all bright: 180. */
    auto dark = Uniform(100, 100, 30, 30, 30);
    ImvaColorLevelAnalysis(dark.data(), 100, 100, &r, &g, &b, 0, 100, nullptr, 0);
    EXPECT_EQ(r, 180);
    EXPECT_EQ(g, 180);
    /* An empty column range: 180 each, or no level with the mask flag. */
    ImvaColorLevelAnalysis(grey.data(), 100, 100, &r, &g, &b, 50, 50, nullptr, 0);
    EXPECT_EQ(g, 180);
    ImvaColorLevelAnalysis(grey.data(), 100, 100, &r, &g, &b, 50, 50, mask.data(), 1);
    EXPECT_EQ(g, kNoColorLevel);
}

TEST(ImvaColorLevel, TwoStrongPeaksTenLevelsApartGoToTheLargerCount) {
    /* 6000 pixels at 150 and 4000 at 160 in every channel. */
    std::vector<uint8_t> img(100 * 100 * 3);
    for (int i = 0; i < 10000; ++i) {
        const uint8_t v = i < 4000 ? 160 : 150;
        img[3 * i] = img[3 * i + 1] = img[3 * i + 2] = v;
    }
    int32_t r, g, b;
    ImvaColorLevelAnalysis(img.data(), 100, 100, &r, &g, &b, 0, 100, nullptr, 0);
    EXPECT_EQ(r, 150);
    EXPECT_EQ(b, 150);
}

/* A narrow triangular peak of the given height at a level. */
void AddPeak(int32_t* h, int level, int height) {
    for (int d = -3; d <= 3; ++d) h[level + d] += height * (4 - (d < 0 ? -d : d)) / 4;
}

TEST(ImvaPeakTests, SingleAndTwoPeaks) {
    int32_t h[256] = {};
    AddPeak(h, 200, 4000);
    int32_t flag = -1;
    ImvaSinglePeakTest(h, 10000, &flag);
    EXPECT_EQ(flag, 1);
    AddPeak(h, 60, 2000);
    ImvaSinglePeakTest(h, 10000, &flag);
    EXPECT_EQ(flag, 0); /* a second peak of half the height */
    ImvaTwoPeakTest(h, 10000, &flag);
    EXPECT_EQ(flag, 0); /* the second peak holds half of the first: not a clear pair */
    int32_t pair[256] = {};
    AddPeak(pair, 200, 4000);
    AddPeak(pair, 60, 1200);
    ImvaTwoPeakTest(pair, 10000, &flag);
    EXPECT_EQ(flag, 1);
    AddPeak(pair, 120, 1500); /* a third peak far from both */
    ImvaTwoPeakTest(pair, 10000, &flag);
    EXPECT_EQ(flag, 0);
}

TEST(ImvaPeakTests, ARisingHistogramRecordsNoPeak) {
    int32_t h[256] = {};
    for (int i = 0; i < 256; ++i) h[i] = i; /* never falls: no peak, M = h[0] at level 0 */
    int32_t flag = -1;
    ImvaTwoPeakTest(h, 1000, &flag);
    EXPECT_EQ(flag, 0);
}

TEST(ImvaPeakTests, RegionHistogramPeaks) {
    std::vector<uint8_t> image(10 * 4, 200);
    for (int x = 0; x < 3; ++x) image[x] = 20;
    int32_t hist[256] = {};
    int32_t count = 0;
    uint32_t dl, dc, bl, bc;
    ImvaRegionHistogramPeaks(image.data(), 10, 0, 0, 0, 9, 3, hist, &count, &dl, &dc, &bl, &bc);
    EXPECT_EQ(count, 40);
    EXPECT_EQ(dl, 20u);
    EXPECT_EQ(dc, 3u);
    EXPECT_EQ(bl, 200u);
    EXPECT_EQ(bc, 37u);
    /* An empty rectangle leaves everything at 0. */
    ImvaRegionHistogramPeaks(image.data(), 10, 0, 0, 3, 9, 2, hist, &count, &dl, &dc, &bl, &bc);
    EXPECT_EQ(dl + dc + bl + bc, 0u);
    EXPECT_EQ(count, 40);
}

}  // namespace
