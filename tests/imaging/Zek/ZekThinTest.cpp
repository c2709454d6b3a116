/* Thinning: the 3-pixel bar, the lone pixel, and random shapes against
 * OpenCV's Zhang-Suen thinning (white object there, black object here). */
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#ifdef VEXO_HAVE_XIMGPROC
#include <opencv2/ximgproc.hpp>
#endif
#include <random>
#include <vector>

#include "core/ImvaMemory.h"
#include "Zek/ZekThin.h"

namespace {

using namespace imva;

#ifdef VEXO_HAVE_XIMGPROC
// Counts object pixels, which are 0 here on a background of 255, for the tests that run ZekThin on
// small drawn images. Thinning must leave lines one pixel wide, keep lone pixels and agree with
// OpenCV where its thinning module is available. The result goes through a pointer to a pointer:
// it may name a buffer of the caller, even the input itself, or hold null, in which case the
// routine allocates the result and the caller frees it.
int Objects(const std::vector<uint8_t>& img) {
    int n = 0;
    for (uint8_t v : img) n += v == 0;
    return n;
}
#endif

TEST(ZekThin, ThreePixelBarBecomesOneLineAndALonePixelStays) {
    const int w = 12, h = 7;
    std::vector<uint8_t> img(w * h, 255);
    for (int y = 2; y <= 4; ++y)
        for (int x = 1; x <= 10; ++x) img[y * w + x] = 0;
    img[0 * w + 11] = 0; /* lone pixel in a corner */
    // The preset 9 is neither object nor background, so the last check finds any pixel left
    // unwritten.
    std::vector<uint8_t> out(w * h, 9);
    uint8_t* o = out.data();
    ASSERT_EQ(ZekThin(img.data(), w, h, &o), 0);
    for (int x = 0; x < w; ++x) {
        int column = 0;
        for (int y = 1; y < h; ++y) column += out[y * w + x] == 0;
        EXPECT_LE(column, 1) << "column " << x;
    }
    int line = 0;
    for (int x = 0; x < w; ++x) line += out[3 * w + x] == 0;
    // Thinning also eats into the ends of the bar, so fewer than its 10 columns may remain.
    EXPECT_GE(line, 6) << "the line keeps the bar's middle row";
    EXPECT_EQ(out[11], 0) << "an isolated object pixel stays";
    for (uint8_t v : out) EXPECT_TRUE(v == 0 || v == 255);
}

TEST(ZekThin, MatchesOpenCVZhangSuenOnRandomShapes) {
#ifndef VEXO_HAVE_XIMGPROC
    GTEST_SKIP() << "OpenCV's ximgproc module is not installed for this target";
#else
    std::mt19937 rng(5);
    for (int t = 0; t < 20; ++t) {
        const int w = 40, h = 30;
        cv::Mat white(h, w, CV_8U, cv::Scalar(0));
        for (int k = 0; k < 4; ++k) {
            cv::Point a(int(rng() % (w - 4)) + 2, int(rng() % (h - 4)) + 2);
            cv::Point b(int(rng() % (w - 4)) + 2, int(rng() % (h - 4)) + 2);
            // Lines are 2 to 5 pixels thick, so there is something to thin and they can spill onto
            // the image border.
            cv::line(white, a, b, cv::Scalar(255), 2 + int(rng() % 4));
        }
        /* Keep a background frame: OpenCV leaves the outermost pixels alone. */
        cv::rectangle(white, cv::Rect(0, 0, w, h), cv::Scalar(0), 1);
        cv::Mat thinned;
        cv::ximgproc::thinning(white, thinned, cv::ximgproc::THINNING_ZHANGSUEN);
        std::vector<uint8_t> img(w * h);
        // The same shapes with the colours swapped, since OpenCV thins white and ZekThin black.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) img[y * w + x] = white.at<uint8_t>(y, x) ? 0 : 255;
        uint8_t* out = nullptr;
        ASSERT_EQ(ZekThin(img.data(), w, h, &out), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(out[y * w + x] == 0, thinned.at<uint8_t>(y, x) != 0) << t << " at " << x << "," << y;
        // Agreement alone would also hold if neither side removed anything.
        EXPECT_LT(Objects(std::vector<uint8_t>(out, out + w * h)), Objects(img));
        FreeMemoryInternal(out);
    }
#endif
}

TEST(ZekThin, InPlaceAndNullOutput) {
    std::vector<uint8_t> img = {255, 255, 255, 255, 0, 255, 255, 255, 255};
    // Input and output are the same block, so the routine must not depend on the input staying
    // intact.
    uint8_t* o = img.data();
    ASSERT_EQ(ZekThin(img.data(), 3, 3, &o), 0);
    EXPECT_EQ(img[4], 0);
    // A missing pointer argument is refused, unlike a valid pointer that holds null.
    EXPECT_EQ(ZekThin(img.data(), 3, 3, nullptr), -4);
}

}  // namespace
