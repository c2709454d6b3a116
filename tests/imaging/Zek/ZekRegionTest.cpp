/* Region fill against cv::floodFill (8-connected) on random images, the
 * list modes and reuse, and the bounding box of matching pixels. */
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

#include "core/ImvaMemory.h"
#include "Zek/Zek.h"
#include "Zek/ZekLines.h"

namespace {

using namespace imva;

// Checks ZekFillRegionByValue, which recolours a connected region in place and reports its size
// and box, and ZekMatchBoundingBox, which searches a rectangle for a value. Random images are
// filled by both the toolkit and OpenCV and must agree pixel for pixel; small drawn images then
// pin down the edge cases and status codes. The fill takes two work buffers from the caller, who
// keeps them between calls and frees them according to their allocation mode.
constexpr uint64_t kGroup = 0x135;

// Wraps the caller's pixels without copying them, so a fill writes straight into px. bpl may
// exceed w, which leaves padding bytes at the end of each line.
zek_s_Image Gray(uint8_t* px, int w, int h, int bpl, int bits = 8) {
    zek_s_Image i{};
    i.cpData = px, i.iWidth = w, i.iHeight = h, i.iBytesPerLine = bpl, i.bBitsPerPixel = uint8_t(bits);
    return i;
}

TEST(ZekFillRegionByValue, AgreesWithOpenCvFloodFill) {
    std::mt19937 rng(135);
    zek_s_Buf a, b;
    ZekInitBuffer(&a, nullptr, 0, 0, kGroup, kZekTracked);
    // One work buffer belongs to the group and the other is a plain block, so both kinds of
    // allocation are exercised and each needs its own release below.
    ZekInitBuffer(&b, nullptr, 0, 0, kGroup, kZekPlain);
    for (int round = 0; round < 60; ++round) {
        const int w = 1 + int(rng() % 80), h = 1 + int(rng() % 80), bpl = w + int(rng() % 4);
        // Two to four levels give the values 0, 16, 32 and 48. None equals the fill value 200, so
        // the seed pixel is always fillable.
        const int levels = 2 + round % 3;
        // The matrix is bpl columns wide, padding included, so its line length matches the one
        // given to Gray. The padding gets random values as well, and a fill that strayed into it
        // would give a different area or box.
        cv::Mat m(h, bpl, CV_8U);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < bpl; ++x) m.at<uint8_t>(y, x) = uint8_t((rng() % levels) * 16);
        const int sx = int(rng() % w), sy = int(rng() % h);
        // The clone keeps OpenCV's fill out of m, which the toolkit has yet to fill.
        cv::Mat ref = m(cv::Rect(0, 0, w, h)).clone();
        cv::Rect box;
        // Both tolerances are 0, so pixels join the region when they equal the seed's value
        // exactly.
        const int area = cv::floodFill(ref, cv::Point(sx, sy), cv::Scalar(200), &box, cv::Scalar(0), cv::Scalar(0),
                                       8 | cv::FLOODFILL_FIXED_RANGE);
        zek_s_Image img = Gray(m.data, w, h, bpl);
        zek_s_Region r{};
        ASSERT_EQ(ZekFillRegionByValue(1, &img, sx, sy, 200, &r, &a, &b), 0);
        EXPECT_EQ(r.iPixelNumber, area);
        EXPECT_EQ(r.iLeft, box.x);
        EXPECT_EQ(r.iTop, box.y);
        EXPECT_EQ(r.iBoxWidth, box.width);
        EXPECT_EQ(r.iBoxHeight, box.height);
        EXPECT_EQ(r.iRight, box.x + box.width - 1);
        EXPECT_EQ(r.iBottom, box.y + box.height - 1);
        EXPECT_EQ(cv::countNonZero(m(cv::Rect(0, 0, w, h)) != ref), 0) << round;
        // Both work lists must be empty at the end, though their blocks stay allocated for the
        // next round.
        EXPECT_EQ(a.iDataNumber, 0);
        EXPECT_EQ(b.iDataNumber, 0);
        // Swapping lets the tracked and the plain buffer take turns in each role.
        std::swap(a, b);
    }
    // After the swaps, the mode tells which buffer holds the plain block. The group release
    // doesn't cover it, so it is freed by hand.
    FreeMemoryBlock(a.iAllocMode == kZekPlain ? a.cpBuf : b.cpBuf);
    ZekFreeGroup(1, kGroup);
    EXPECT_EQ(ZekTrackedBlocks(1), 0u);
}

TEST(ZekFillRegionByValue, WorkedCasesAndRefusals) {
    uint8_t px[5 * 4] = {
        0, 0, 0, 0, 0,  //
        0, 9, 0, 0, 0,  //
        0, 0, 9, 0, 0,  //
        0, 0, 0, 0, 9,
    };
    zek_s_Image img = Gray(px, 5, 4, 5);
    zek_s_Buf a, b;
    ZekInitBuffer(&a, nullptr, 0, 0, kGroup, kZekTracked);
    ZekInitBuffer(&b, nullptr, 0, 0, kGroup, kZekTracked);
    zek_s_Region r{};
    /* Two pixels touching at a corner are one region. */
    ASSERT_EQ(ZekFillRegionByValue(1, &img, 1, 1, 64, &r, &a, &b), 0);
    EXPECT_EQ(r.iPixelNumber, 2);
    EXPECT_EQ(px[2 * 5 + 2], 64);
    EXPECT_EQ(r.iBoxWidth, 2);
    /* A single pixel: count 1, a 1 x 1 box. */
    ASSERT_EQ(ZekFillRegionByValue(1, &img, 4, 3, 64, &r, &a, &b), 0);
    EXPECT_EQ(r.iPixelNumber, 1);
    EXPECT_EQ(r.iBoxWidth, 1);
    EXPECT_EQ(r.iBoxHeight, 1);
    // The pixel already holds 64 from the call before, so there is nothing to recolour and the
    // seed is refused.
    EXPECT_EQ(ZekFillRegionByValue(1, &img, 4, 3, 64, &r, &a, &b), Zek_SEEDMISMATCH);
    zek_s_Buf bad;
    // A buffer with mode 0 can't be grown; the call must fail before it writes a pixel.
    ZekInitBuffer(&bad, nullptr, 0, 0, kGroup, 0);
    EXPECT_EQ(ZekFillRegionByValue(1, &img, 0, 0, 7, &r, &bad, &b), Zek_NODATA);
    EXPECT_EQ(px[0], 0) << "nothing changed";
    SetAllocationFailure(1);
    zek_s_Buf c;
    // c has no block yet, so the fill has to allocate one and runs into the forced failure.
    ZekInitBuffer(&c, nullptr, 0, 0, kGroup, kZekTracked);
    EXPECT_EQ(ZekFillRegionByValue(1, &img, 0, 0, 7, &r, &c, &b), Zek_LOWMEMORY);
    SetAllocationFailure(0);
    ZekFreeGroup(1, kGroup);
}

TEST(ZekMatchBoundingBox, TheBoxItFinds) {
    const int w = 30, h = 12;
    std::vector<uint8_t> px(w * h, 0);
    zek_s_Image img = Gray(px.data(), w, h, w);
    const zek_s_Rect all{0, w - 1, 0, h - 1};
    zek_s_Rect out{};
    EXPECT_EQ(ZekMatchBoundingBox(&img, &all, &out, 5, 1), Zek_NOTFOUND);
    /* One horizontal run, columns 10 to 20 in line 5: the first column only. */
    for (int x = 10; x <= 20; ++x) px[5 * w + x] = 5;
    ASSERT_EQ(ZekMatchBoundingBox(&img, &all, &out, 5, 1), 0);
    EXPECT_EQ(out.iLeft, 10);
    EXPECT_EQ(out.iRight, 10);
    EXPECT_EQ(out.iTop, 5);
    EXPECT_EQ(out.iBottom, 5);
    /* An L: column 4 from line 2 to 9, and line 9 to column 25. The right
     * edge comes from the lines above the bottom only. */
    std::fill(px.begin(), px.end(), 0);
    for (int y = 2; y <= 9; ++y) px[y * w + 4] = 5;
    for (int x = 4; x <= 25; ++x) px[9 * w + x] = 5;
    px[3 * w + 12] = 5;
    ASSERT_EQ(ZekMatchBoundingBox(&img, &all, &out, 5, 1), 0);
    EXPECT_EQ(out.iLeft, 4);
    EXPECT_EQ(out.iRight, 12);
    EXPECT_EQ(out.iTop, 2);
    EXPECT_EQ(out.iBottom, 9);
    /* Mode 2 looks for other values; a 24-bit image or mode 3 is refused. */
    ASSERT_EQ(ZekMatchBoundingBox(&img, &all, &out, 0, 2), 0);
    EXPECT_EQ(out.iTop, 2);
    EXPECT_EQ(ZekMatchBoundingBox(&img, &all, &out, 0, 3), Zek_PARAERROR);
    // Ten pixels of three bytes make 30 bytes per line, so the 360 bytes of px also serve as this
    // image.
    zek_s_Image rgb = Gray(px.data(), 10, 12, 30, 24);
    EXPECT_EQ(ZekMatchBoundingBox(&rgb, &all, &out, 0, 1), Zek_PARAERROR);
}

}  // namespace
