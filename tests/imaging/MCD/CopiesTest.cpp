/* Crop-only and background-change copies and the three turns. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <opencv2/core.hpp>
#include <vector>

#include "MCD/MCDInternal.h"

namespace {

using namespace imva;

// The fixed seed gives the same page on every run. The upper bound of a uniform fill is exclusive,
// so 256 lets the bytes reach 255.
cv::Mat RandomPage(int w, int h, int type, uint32_t seed) {
    cv::Mat m(h, w, type);
    cv::RNG rng(seed);
    rng.fill(m, cv::RNG::UNIFORM, 0, 256);
    return m;
}

TEST(MCDCropOnly, CopiesTheBoxOfGrayAndColourPages) {
    for (int type : {CV_8UC1, CV_8UC3}) {
        const cv::Mat page = RandomPage(31, 23, type, 3);
        const int bpp = int(page.elemSize());
        struct Box {
            int x0, y0, x1, y1;
        };
        // The second corner is exclusive: 4,5 to 5,6 is a single pixel, and 0,0 to 31,23 is the
        // whole page.
        for (const Box b : {Box{4, 5, 5, 6}, Box{0, 0, 31, 23}, Box{10, 3, 29, 20}}) {
            const int w = b.x1 - b.x0, h = b.y1 - b.y0;
            std::vector<uint8_t> out(size_t(w * h * bpp));
            EXPECT_EQ(MCDCropOnly(page.data, 31, 23, b.x0, b.y0, b.x1, b.y1, 1, out.data(), 0, bpp), 0);
            // A sub-rectangle keeps the row stride of its page. The clone packs its rows without
            // gaps, as the crop does, so that one memcmp can cover the whole box.
            const cv::Mat expect = page(cv::Rect(b.x0, b.y0, w, h)).clone();
            EXPECT_EQ(0, std::memcmp(out.data(), expect.data, out.size())) << bpp << " " << w << "x" << h;
        }
    }
    /* Only 1 and 3 bytes a pixel are known. */
    const cv::Mat page = RandomPage(8, 8, CV_8UC4, 4);
    // The 64 bytes would hold the 4 by 4 box at 4 bytes a pixel. The marker value shows that
    // nothing at all is written for this depth.
    std::vector<uint8_t> out(64, 0xEE);
    MCDCropOnly(page.data, 8, 8, 0, 0, 4, 4, 1, out.data(), 0, 4);
    for (uint8_t v : out) EXPECT_EQ(v, 0xEE);
}

TEST(MCDChangeBackground, AngleZeroRestoresTheWindowInclusive) {
    const cv::Mat page = RandomPage(40, 30, CV_8UC3, 5);
    cv::Mat canvas(30, 40, CV_8UC3, cv::Scalar(1, 2, 3));
    // The window keeps its place on the canvas instead of moving to the origin. Its ends 20 and 12
    // are exclusive, so 15 by 8 pixels are restored.
    MCDChangeBackground(page.data, 40, 30, 5, 4, 20, 12, 1, 0.0, canvas.data, 0, 3);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool inside = x >= 5 && x <= 19 && y >= 4 && y <= 11;
            const cv::Vec3b expect = inside ? page.at<cv::Vec3b>(y, x) : cv::Vec3b(1, 2, 3);
            ASSERT_EQ(canvas.at<cv::Vec3b>(y, x), expect) << x << "," << y;
        }
    /* A window past the last row and column restores only what is on the page. */
    cv::Mat edge(30, 40, CV_8UC1, cv::Scalar(7));
    const cv::Mat gray = RandomPage(40, 30, CV_8UC1, 6);
    // Only the 10 by 10 pixels in columns 30 to 39 and rows 20 to 29 exist on the page. Without
    // clipping, column 40 would land in column 0 of the next row.
    MCDChangeBackground(gray.data, 40, 30, 30, 20, 60, 50, 1, 0.0, edge.data, 0, 1);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(edge.at<uint8_t>(y, x), (x >= 30 && y >= 20) ? gray.at<uint8_t>(y, x) : 7) << x << "," << y;
}

TEST(MCDChangeBackground, RotatedWindowCopiesTheBlocksItMapsTo) {
    const cv::Mat page = RandomPage(80, 60, CV_8UC1, 7);
    cv::Mat canvas(60, 80, CV_8UC1, cv::Scalar(0));
    const double angle = 0.25;
    // The window is given in the turned frame. All four corners map onto the page, for example
    // 50,30 to about 41,41, so no part of its area is lost to clipping.
    MCDChangeBackground(page.data, 80, 60, 20, 0, 50, 30, 1, angle, canvas.data, 0, 1);
    /* Every pixel either kept the background or carries the page's value; the
     * rotated window's centre is restored. */
    int restored = 0;
    // Zero marks an untouched pixel, so a restored pixel whose page value is 0 is not counted. The
    // lower bound below leaves room for these.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x)
            if (canvas.at<uint8_t>(y, x) != 0) {
                ASSERT_EQ(canvas.at<uint8_t>(y, x), page.at<uint8_t>(y, x));
                ++restored;
            }
    // The window centre 35,15 maps to 30.2,23.2 on the page, which truncates to column 30, row 23.
    const double c = std::cos(angle), s = std::sin(angle);
    const int cx = int(c * 35 - s * 15), cy = int(s * 35 + c * 15);
    EXPECT_EQ(canvas.at<uint8_t>(cy, cx), page.at<uint8_t>(cy, cx));
    // The window covers 900 pixels. The limits 810 and 1089 allow for uncounted zeros and for a
    // ragged edge along the slanted sides.
    EXPECT_GT(restored, 30 * 30 * 9 / 10);
    EXPECT_LT(restored, 33 * 33);
}

TEST(MCDTurnImage, EqualsOpenCvRotate) {
    for (int type : {CV_8UC1, CV_8UC3}) {
        // Unequal sides make a mix-up of width and height show up as bytes in the wrong order.
        const cv::Mat src = RandomPage(37, 21, type, 8);
        const int bpp = int(src.elemSize());
        struct Case {
            MCDTurn turn;
            int code;  // -1: no turn
        };
        for (const Case c : {Case{MCDTurn::QuarterCounterClockwise, cv::ROTATE_90_COUNTERCLOCKWISE},
                             Case{MCDTurn::QuarterClockwise, cv::ROTATE_90_CLOCKWISE},
                             Case{MCDTurn::Half, cv::ROTATE_180}, Case{MCDTurn::None, -1}}) {
            cv::Mat expect = src.clone();
            if (c.code >= 0) cv::rotate(src, expect, c.code);
            // A quarter turn swaps the sides but keeps the pixel count, so one size fits every
            // case.
            std::vector<uint8_t> out(src.total() * size_t(bpp));
            MCDTurnImage(src.data, 37, 21, bpp, c.turn, out.data());
            EXPECT_EQ(0, std::memcmp(out.data(), expect.data, out.size())) << c.code << " bpp " << bpp;
        }
    }
}

}  // namespace
