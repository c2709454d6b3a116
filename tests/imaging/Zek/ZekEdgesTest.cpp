/* Edge marks: Sobel against OpenCV's 3 x 3 Sobel on random pages, the
 * border left as it was, and the 2 x 2 difference edges on each side of
 * their threshold and band. */
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

#include "core/ImvaMemory.h"
#include "Zek/Zek.h"
#include "Zek/ZekEdges.h"

namespace {

using namespace imva;

TEST(ZekEdgeSobel, MatchesOpenCVOnInnerPixelsAndKeepsTheBorder) {
    std::mt19937 rng(11);
    // The comparison is strict: with threshold 0 a pixel whose gradient sum is 0 stays unmarked.
    for (int threshold : {0, 100, 400, 1200}) {
        const int w = 37, h = 23;
        std::vector<uint8_t> img(w * h);
        for (auto& v : img) v = uint8_t(rng() % 256);
        // The filler 7 is neither 0 nor 255, so it shows that pixels which are no edge are left
        // alone, not cleared.
        std::vector<uint8_t> out(w * h, 7);
        uint8_t* o = out.data();
        ASSERT_EQ(ZekEdgeSobel(0, img.data(), w, h, &o, threshold, kZekUntracked), 0);
        cv::Mat src(h, w, CV_8U, img.data()), dx, dy;
        // An 8-bit result would saturate, as one derivative reaches 4 x 255 = 1020. The border
        // mode does not affect the comparison, which uses the gradients of inner pixels only.
        cv::Sobel(src, dx, CV_16S, 1, 0, 3, 1, 0, cv::BORDER_REPLICATE);
        cv::Sobel(src, dy, CV_16S, 0, 1, 3, 1, 0, cv::BORDER_REPLICATE);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool inner = x > 0 && y > 0 && x < w - 1 && y < h - 1;
                const int mag = std::abs(dx.at<int16_t>(y, x)) + std::abs(dy.at<int16_t>(y, x));
                const int expected = inner && mag > threshold ? 255 : 7;
                ASSERT_EQ(out[y * w + x], expected) << threshold << " at " << x << "," << y;
            }
    }
}

TEST(ZekEdgeSobel, AllocatesAZeroedOutputAndRefusesANullPointer) {
    std::vector<uint8_t> img(5 * 5, 0);
    // Index 12 is the centre (2, 2). Its diagonal neighbour (1, 1), index 6, gets 255 in both
    // derivatives, and 510 is above 10.
    img[12] = 255;
    uint8_t* out = nullptr;
    ASSERT_EQ(ZekEdgeSobel(0, img.data(), 5, 5, &out, 10, kZekUntracked), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[6], 255);
    // Allocated untracked, so the test has to release it.
    FreeMemoryInternal(out);
    EXPECT_EQ(ZekEdgeSobel(0, img.data(), 5, 5, nullptr, 10, kZekUntracked), -4);
}

TEST(ZekEdgeCross, DifferenceSumsOnEachSideOfTheLimits) {
    /* One 2 x 2 block P R / D Q = 100 60 / 40 0: s1 = |100 + 60 - 40 - 0| = 120,
     * s2 = |100 + 40 - 60 - 0| = 80, s3 = |100 + 0 - 60 - 40| = 0. */
    const uint8_t img[4] = {100, 60, 40, 0};
    // The band includes both limits, and a sum equal to the threshold counts too, unlike in the
    // Sobel routine. One of the three sums is enough: 80..80 is met by s2 alone, while 81..119
    // falls between s2 and s1 and marks nothing.
    struct Case {
        int low, high, threshold;
        uint8_t band, cross;
    };
    const Case cases[] = {
        {120, 120, 120, 255, 255}, {121, 200, 121, 0, 0}, {80, 80, 81, 255, 255}, {79, 79, 121, 0, 0},
        {0, 0, 0, 255, 255},       {81, 119, 200, 0, 0},
    };
    for (const Case& c : cases) {
        uint8_t band[4] = {}, cross[4] = {};
        // The routines take the address of a pointer, which an array cannot supply, hence these
        // two variables.
        uint8_t *pb = band, *pc = cross;
        ASSERT_EQ(ZekEdgeCrossBand(0, img, 2, 2, &pb, c.low, c.high, kZekUntracked), 0);
        ASSERT_EQ(ZekEdgeCross(0, img, 2, 2, &pc, c.threshold, kZekUntracked), 0);
        EXPECT_EQ(band[0], c.band) << c.low << ".." << c.high;
        EXPECT_EQ(cross[0], c.cross) << c.threshold;
        // The other three pixels have no complete block to their right and below, so they keep
        // their zeros.
        EXPECT_EQ(band[1] + band[2] + band[3] + cross[1] + cross[2] + cross[3], 0) << "only the top-left pixel of a block";
    }
    uint8_t* out = nullptr;
    EXPECT_EQ(ZekEdgeCross(0, nullptr, 2, 2, &out, 1, kZekUntracked), -4);
    EXPECT_EQ(ZekEdgeCrossBand(0, img, 2, 2, nullptr, 1, 2, kZekUntracked), -4);
}

}  // namespace
