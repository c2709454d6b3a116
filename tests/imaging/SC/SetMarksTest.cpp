/* Emptying a contour set keeps its buffers; marking ORs each list's colour
 * into its contours' pixels. */
#include <gtest/gtest.h>

#include <vector>

#include "SC/SCSetMarks.h"

namespace {

using namespace imva;

TEST(SCSetMarks, ResetKeepsBuffersAndMarkOrsColours) {
    SCPoint points[3] = {{1, 0}, {2, 1}, {0, 2}};
    SCContour outer = {};
    outer.points = points;
    outer.numPoints = 2;
    SCContour inner = {};
    inner.points = points + 2;
    inner.numPoints = 1;
    SCContour* children[2] = {&inner, &inner};
    SCContourSet set = {points, 3, 3, &outer, 1, 1, &inner, 1, 1, children, 2, 2};
    // Four pixels wide, three rows, three bytes each. Starting from 0x01 separates an OR from a
    // plain store: 0x10 must give 0x11, not 0x10.
    std::vector<uint8_t> img(4 * 3 * 3, 0x01);
    // The first triple colours the outer contour and the second the inner one. 0x140 does not fit
    // a byte, so 0x40 is ORed in and 0x01 becomes 0x41.
    const int32_t first[3] = {0x10, 0x20, 0x140}, second[3] = {0x02, 0, 0x80};
    SCMarkContours(img.data(), 4, 0, first, second, &set);
    auto px = [&](int x, int y) { return &img[3 * (x + y * 4)]; };
    EXPECT_EQ(px(1, 0)[0], 0x11);
    EXPECT_EQ(px(1, 0)[1], 0x21);
    EXPECT_EQ(px(1, 0)[2], 0x41) << "the low byte of the colour";
    EXPECT_EQ(px(2, 1)[0], 0x11);
    EXPECT_EQ(px(0, 2)[0], 0x03);
    EXPECT_EQ(px(0, 2)[2], 0x81);
    // Pixel (3, 2) lies on neither contour, so it must keep its starting value.
    EXPECT_EQ(px(3, 2)[0], 0x01);
    EXPECT_EQ(SCResetContours(&set), 0);
    EXPECT_EQ(set.numPoints + set.numOuter + set.numInner + set.numChildren, 0);
    EXPECT_EQ(set.points, points);
    EXPECT_EQ(set.maxPoints, 3);
    EXPECT_EQ(set.outer, &outer);
    EXPECT_EQ(set.children, children);
}

}  // namespace
