/* Drawing a window into the working raster: the foreground check on its
 * histogram, the marks of both polarities, the part a page edge leaves and
 * the zero border. */
#include <gtest/gtest.h>

#include <vector>

#include "AO/AOPreprocess.h"

namespace {

using namespace imva;

// The fill of 77 is neither mark (255) nor background (0), so a test can tell an untouched raster
// from a cleared one. at() takes the column first.
struct Drawn {
    std::vector<uint8_t> raster = std::vector<uint8_t>(kAORasterBytes, 77);
    int32_t result = -1;
    uint8_t at(int c, int r) const { return raster[size_t(r) * kAORaster + size_t(c)]; }
};

// The window's right and bottom are inclusive and in page pixels: left 600 at step 2 ends at 1799,
// which is 600 samples. The histogram is passed in by the test, not counted from the page.
Drawn Draw(const std::vector<uint8_t>& page, int32_t w, int32_t h, int32_t code, int32_t bpl, int32_t step,
           int32_t low, int32_t high, const int32_t* histogram, uint8_t invert, int32_t left = 0, int32_t top = 0) {
    Drawn d;
    d.result = AOPBinarizeWindow(page.data(), w, h, code, bpl, step, left, top, left + 600 * step - 1,
                                 top + 600 * step - 1, d.raster.data(), low, high, histogram, invert);
    return d;
}

TEST(Binarize, TheForegroundCheckNeedsTenSamplesOnEachSide) {
    std::vector<uint8_t> page(100 * 100, 200);
    const struct {
        int selected, rest, result;
    } cases[] = {{9, 500, 3}, {10, 500, 0}, {500, 9, 3}, {500, 10, 0}, {0, 500, 3}};
    for (const auto& c : cases) {
        int32_t h[256] = {};
        // Bin 50 lies inside the range (-1, 128) and bin 200 outside, so these two bins set the
        // counts on each side of the check.
        h[50] = c.selected;
        h[200] = c.rest;
        EXPECT_EQ(Draw(page, 100, 100, kAOPixel8, 100, 1, -1, 128, h, 0).result, c.result)
            << c.selected << "/" << c.rest;
        /* Inverted, the selection is the complement. */
        EXPECT_EQ(Draw(page, 100, 100, kAOPixel8, 100, 1, 128, 256, h, 1).result, c.result);
    }
    int32_t h[256] = {};
    // Bin 0 equals the high bound and is therefore excluded, despite its 100 samples.
    h[0] = 100, h[200] = 100;
    const Drawn none = Draw(page, 100, 100, kAOPixel8, 100, 1, -1, 0, h, 0);
    EXPECT_EQ(none.result, 3) << "the range (-1, 0) selects nothing";
    EXPECT_EQ(none.at(5, 5), 77) << "raster untouched";
}

TEST(Binarize, GrayPixelsInsideTheOpenRangeAreMarked) {
    std::vector<uint8_t> page(600 * 600, 240);
    page[size_t(10) * 600 + 10] = 100;
    page[size_t(10) * 600 + 11] = 50;   /* = low: not inside */
    page[size_t(10) * 600 + 12] = 150;  /* = high: not inside */
    int32_t h[256] = {};
    // Made-up counts of 50 on each side get past the ten-sample check, which the page's single
    // pixel of 100 would not.
    h[100] = 50, h[240] = 50;
    const Drawn d = Draw(page, 600, 600, kAOPixel8, 600, 1, 50, 150, h, 0);
    ASSERT_EQ(d.result, 0);
    EXPECT_EQ(d.at(10, 10), 255);
    EXPECT_EQ(d.at(11, 10), 0);
    EXPECT_EQ(d.at(12, 10), 0);
    EXPECT_EQ(d.at(13, 10), 0);
}

TEST(Binarize, InvertedOneBitWindowsMarkWhiteAndTheOutsideOfThePage) {
    /* 100 x 50 1-bit page: white with one black pixel at (20, 20). */
    std::vector<uint8_t> page(13 * 50, 0xFF);
    // Rows take 13 bytes for 100 pixels. Column 20 is bit 4 from the top of byte 2, so clearing
    // 0x08 there makes that pixel black.
    page[20 * 13 + 2] &= uint8_t(~(0x80 >> 4));
    int32_t h[256] = {};
    // One-bit pages use only the two end bins: (-1, 128) selects black, and inverting marks the
    // rest.
    h[0] = 100, h[255] = 100;
    const Drawn d = Draw(page, 100, 50, kAOPixel1, 13, 1, -1, 128, h, 1);
    ASSERT_EQ(d.result, 0);
    EXPECT_EQ(d.at(20, 20), 0) << "black is background when inverted";
    EXPECT_EQ(d.at(21, 20), 255) << "white is foreground";
    EXPECT_EQ(d.at(300, 300), 255) << "beyond the page edge";
    // These three points lie beyond the page, where inversion marks 255, so a zero here can only
    // come from clearing the border.
    EXPECT_EQ(d.at(0, 300), 0) << "the border is always cleared";
    EXPECT_EQ(d.at(599, 10), 0);
    EXPECT_EQ(d.at(10, 599), 0);
    const Drawn plain = Draw(page, 100, 50, kAOPixel1, 13, 1, -1, 128, h, 0);
    EXPECT_EQ(plain.at(20, 20), 255);
    EXPECT_EQ(plain.at(21, 20), 0);
}

TEST(Binarize, AWindowAtTheRightEdgeFillsTheColumnsItCovers) {
    /* 250 page columns in the window at step 1; 251 at step 2 give 125. */
    for (const auto& c : {std::pair<int, int>{1, 250}, std::pair<int, int>{2, 125}}) {
        const int step = c.first, width = 600 + (step == 1 ? 250 : 251);
        // 1300 rows exceed the 1200 that step 2 spans, so only the right edge cuts the window.
        // Every pixel is 10, inside the range, so each covered column is marked: at step 2 column
        // 124 is the last and 125 stays zero.
        std::vector<uint8_t> page(size_t(width) * 1300, 10);
        int32_t h[256] = {};
        h[10] = 100, h[240] = 100;
        const Drawn d = Draw(page, width, 1300, kAOPixel8, width, step, -1, 128, h, 0, 600, 0);
        ASSERT_EQ(d.result, 0);
        EXPECT_EQ(d.at(c.second - 1, 5), 255) << step;
        EXPECT_EQ(d.at(c.second, 5), 0) << step;
    }
}

}  // namespace
