/* 3 x 3 morphology against OpenCV and histogram smoothing. */
#include <gtest/gtest.h>

#include <algorithm>
#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

#include "Imva/ImvaMorphology.h"

namespace {

using namespace imva;

// Checks 3 x 3 growth and shrinking of two-level images, and the smoothing of a 256-bin histogram.
// Random images with fixed seeds are compared with OpenCV, which covers plain black and white at
// equal sizes. A slow pixel-by-pixel model then covers what that comparison leaves out: a third
// level, very small images and destinations larger than the source. Small hand-made inputs settle
// the refusals and the exact smoothing weights.
cv::Mat RandomBinary(int w, int h, double density, uint32_t seed) {
    std::mt19937 rng(seed);
    std::bernoulli_distribution on(density);
    cv::Mat m(h, w, CV_8U);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) m.at<uint8_t>(y, x) = on(rng) ? 255 : 0;
    return m;
}

/* The growth as first written, pixel by pixel over the clamped
 * neighbourhood: the reference for the row-wise form. */
void ReferenceMorph(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst, uint32_t dstWidth,
                    uint32_t dstHeight, uint8_t value, bool dilate) {
    // The whole destination is filled first, so bytes that the copy below does not reach keep the
    // value.
    std::fill(dst, dst + size_t(dstWidth) * dstHeight, value);
    // The level that spreads: 255 for dilate with 255 or erode with 0, and 0 for the other two
    // pairs. Erosion is thus the growth of the opposite level.
    const uint8_t grow = (dilate == (value == 255)) ? 255 : 0, other = grow ? 0 : 255;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t v = src[size_t(y) * width + x];
            bool touches = false;
            // The coordinates are unsigned, so y - 1 at row 0 would wrap to a huge number; the
            // window is cut at the image edges instead.
            for (uint32_t yy = y > 0 ? y - 1 : 0; yy <= std::min(y + 1, height - 1); ++yy)
                for (uint32_t xx = x > 0 ? x - 1 : 0; xx <= std::min(x + 1, width - 1); ++xx)
                    touches = touches || src[size_t(yy) * width + xx] == grow;
            // Rows are packed at the source width even in a wider destination: a 3 x 5 source in a
            // 4 x 6 destination writes the first 15 bytes and leaves the last 9 at the fill value.
            // Only the opposite level can change, so a third level stays as it is.
            dst[size_t(y) * width + x] = v == other && touches ? grow : v;
        }
}

TEST(ImvaMorphology, AgreesWithOpenCvOnRandomBinaryImages) {
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    std::mt19937 rng(11);
    for (int round = 0; round < 30; ++round) {
        const int w = 2 + int(rng() % 60), h = 2 + int(rng() % 60);
        // The density runs from 0.05 to 0.86 in ten steps, so both sparse and crowded images
        // occur, each step three times with different seeds.
        const cv::Mat src = RandomBinary(w, h, 0.05 + 0.9 * (round % 10) / 10.0, uint32_t(round));
        cv::Mat grown255, grown0;
        /* Neighbours outside the image do not count: pad with the level that never wins. */
        cv::dilate(src, grown255, kernel, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::Scalar(0));
        cv::erode(src, grown0, kernel, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::Scalar(255));
        cv::Mat out(h, w, CV_8U);
        const uint32_t W = uint32_t(w), H = uint32_t(h);
        // Only the data pointer is passed, without a row stride. This works because a Mat
        // allocated in one piece has no padding between its rows.
        ASSERT_EQ(ImvaDilate3x3(src.data, W, H, out.data, W, H, 255), 0);
        EXPECT_EQ(cv::countNonZero(out != grown255), 0) << w << "x" << h;
        ASSERT_EQ(ImvaErode3x3(src.data, W, H, out.data, W, H, 255), 0);
        EXPECT_EQ(cv::countNonZero(out != grown0), 0);
        // With value 0 the two operations change places: dilating 0 has to equal eroding 255.
        ASSERT_EQ(ImvaDilate3x3(src.data, W, H, out.data, W, H, 0), 0);
        EXPECT_EQ(cv::countNonZero(out != grown0), 0);
        ASSERT_EQ(ImvaErode3x3(src.data, W, H, out.data, W, H, 0), 0);
        EXPECT_EQ(cv::countNonZero(out != grown255), 0);
    }
}

/* Sizes down to one pixel, odd widths and widths past a vector step, three
 * levels mixed (the third is copied), a destination larger than the source. */
TEST(ImvaMorphology, MatchesThePixelByPixelGrowth) {
    struct Size {
        uint32_t w, h, dstW, dstH;
    };
    const Size sizes[] = {{1, 1, 1, 1}, {1, 7, 1, 7},   {7, 1, 7, 1},     {2, 2, 2, 2},     {3, 5, 4, 6},
                          {17, 9, 17, 9}, {31, 4, 40, 4}, {33, 33, 33, 33}, {65, 3, 65, 5}, {129, 11, 130, 11}};
    std::mt19937 rng(5);
    for (const Size& s : sizes)
        for (const int mix : {0, 1, 2}) {
            std::vector<uint8_t> src(size_t(s.w) * s.h);
            for (uint8_t& v : src) {
                const uint32_t r = rng() % 10;
                // Mix 0 gives about 30 % of 255 and mix 1 about 60 %. In mix 2 a draw of 0 gives
                // 77, draws 1 to 8 give 255 and only 9 gives 0.
                v = mix == 2 && r == 0 ? 77 : (r < uint32_t(3 + 3 * mix) ? 255 : 0);
            }
            for (const uint8_t value : {uint8_t(0), uint8_t(255)})
                for (const bool dilate : {false, true}) {
                    // The result starts at 9, a level found in neither the source nor the fill, so
                    // a byte that was never written shows up as a difference.
                    std::vector<uint8_t> want(size_t(s.dstW) * s.dstH), got(want.size(), 9);
                    ReferenceMorph(src.data(), s.w, s.h, want.data(), s.dstW, s.dstH, value, dilate);
                    const int status = dilate ? ImvaDilate3x3(src.data(), s.w, s.h, got.data(), s.dstW, s.dstH, value)
                                              : ImvaErode3x3(src.data(), s.w, s.h, got.data(), s.dstW, s.dstH, value);
                    ASSERT_EQ(status, 0);
                    EXPECT_EQ(got, want) << s.w << "x" << s.h << " mix " << mix << " value " << int(value)
                                         << (dilate ? " dilate" : " erode");
                }
        }
}

TEST(ImvaMorphology, OtherLevelsAreCopiedAndBadValuesRefused) {
    const uint8_t src[9] = {0, 0, 0, 0, 255, 0, 0, 0, 77};
    uint8_t out[9];
    ASSERT_EQ(ImvaDilate3x3(src, 3, 3, out, 3, 3, 255), 0);
    // This pixel touches the 255 in the centre but is neither 0 nor 255, so it is copied, while
    // the 0 in the opposite corner grows to 255.
    EXPECT_EQ(out[8], 77);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(ImvaErode3x3(src, 3, 3, out, 3, 3, 128), -4002);
    for (uint8_t v : out) EXPECT_EQ(v, 128); /* filled with the value first */
    /* A destination smaller than the source is filled and refused, never
     * written past. */
    std::vector<uint8_t> small(4, 9);
    EXPECT_EQ(ImvaDilate3x3(src, 3, 3, small.data(), 2, 2, 255), -4002);
    for (uint8_t v : small) EXPECT_EQ(v, 255);
}

TEST(ImvaHistogram, SmoothingDropsTheTermsOutsideTheRange) {
    int32_t h[256] = {};
    // The weights are 1, 4, 6, 4, 1 over 16, so 16 at level 0 spreads as 6, 4 and 1. The divisor
    // stays 16 at the ends, so the 5 parts that fall outside are lost.
    h[0] = 16;
    h[255] = 32;
    ImvaSmoothHistogram(h);
    EXPECT_EQ(h[0], 6);
    // This needs the original 16 of level 0. Taking its already smoothed 6 would give 6 * 4 / 16 =
    // 1.
    EXPECT_EQ(h[1], 4);
    EXPECT_EQ(h[2], 1);
    EXPECT_EQ(h[3], 0);
    EXPECT_EQ(h[255], 12);
    EXPECT_EQ(h[254], 8);
    EXPECT_EQ(h[253], 2);
}

}  // namespace
