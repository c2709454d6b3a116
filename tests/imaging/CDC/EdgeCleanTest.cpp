/* Edge cleaning: the entry's checks and status pairs, the width limits and
 * the erosion of a generated scan with dark borders, in place and copied. */
#include <gtest/gtest.h>

#include <vector>

#include "CDC/CDCPageFix.h"
#include "core/ImvaMemory.h"
#include "ScanGenerator.h"

namespace {

scangen::Page DarkBorders() {
    scangen::PageSpec spec;
    spec.dpi = 100;
    spec.channels = 1;
    spec.backing = scangen::Backing::Dark;
    spec.scanWidth = 7.0, spec.scanHeight = 9.0;
    spec.docWidth = 6.7, spec.docHeight = 8.75;
    spec.centreX = 0.2 + 3.35, spec.centreY = 0.1 + 4.375; /* left 0.2, top 0.1 inch */
    return scangen::Render(spec);
}

TEST(EdgeClean, ChecksAndStatusPairs) {
    std::vector<uint8_t> page(400 * 400, 230);
    uint8_t ir[4] = {0, 0, 0, 0};
    long status = 5;
    uint8_t* dst = nullptr;
    EXPECT_EQ(imva::cdcEdgeClean(0, 0, page.data(), &dst, 8, 0, 0, 400, 400, 400, 0, 0, 100, 100, ir, 0, 0.1, 0.1, 0.1,
                                 0.1, &status),
              -4003);
    EXPECT_EQ(status, -1007);
    EXPECT_EQ(dst, nullptr);
    EXPECT_EQ(imva::cdcEdgeClean(0, 0, page.data(), &dst, 8, 0, 0, 400, 400, 400, 0, 0, 0, 100, nullptr, 0, 0.1, 0.1,
                                 0.1, 0.1, &status),
              -4003);
    EXPECT_EQ(status, -1007);
    /* The resolution is checked with the size, before the destination's
     * sequence: a zero resolution and a colour sequence for a gray page. */
    EXPECT_EQ(imva::cdcEdgeClean(0, 0, page.data(), &dst, 8, 0, 1, 400, 400, 400, 0, 0, 0, 100, nullptr, 0, 0.1, 0.1,
                                 0.1, 0.1, &status),
              -4003);
    EXPECT_EQ(status, -1007);
    EXPECT_EQ(dst, nullptr);
    /* 40 dpi passes the entry but not the core; the block made is freed. */
    EXPECT_EQ(imva::cdcEdgeClean(0, 0, page.data(), &dst, 8, 0, 0, 400, 400, 400, 0, 0, 40, 100, nullptr, 0, 0.1, 0.1,
                                 0.1, 0.1, &status),
              -4002);
    EXPECT_EQ(status, -1014);
    EXPECT_EQ(dst, nullptr);
    /* A card-sized page (3 x 2 inches) is left unchanged: 0 with -1024. */
    std::vector<uint8_t> card(300 * 200, 20);
    EXPECT_EQ(imva::cdcEdgeClean(0, 0, card.data(), &dst, 8, 0, 0, 300, 200, 300, 0, 0, 100, 100, nullptr, 0, 0.1, 0.1,
                                 0.1, 0.1, &status),
              0);
    EXPECT_EQ(status, -1024);
    ASSERT_NE(dst, nullptr);
    EXPECT_EQ(dst[0], 20);
    imva::FreeMemoryBlock(dst);
}

TEST(EdgeClean, AGeneratedScanIsCleanedInPlaceAndTheWidthsAreLimited) {
    const scangen::Page page = DarkBorders();
    const int w = page.width, h = page.height;
    std::vector<uint8_t> px = page.pixels;
    uint8_t* dst = px.data();
    long status = 5;
    ASSERT_EQ(imva::cdcEdgeClean(0, 0, px.data(), &dst, 8, 0, 0, w, h, page.stride, 0, 0, 100, 100, nullptr, 0, 0.3,
                                 0.3, 0.3, 0.3, &status),
              0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dst, px.data());
    EXPECT_GT(px[size_t(h / 2) * page.stride + 10], 150);
    EXPECT_GT(px[size_t(4) * page.stride + w / 2], 150);
    /* Widths of 0 are cleaned as 0.02 inch: the 0.2 inch left border is then
     * out of reach of the band limit and stays dark in the middle rows. */
    std::vector<uint8_t> narrow = page.pixels;
    dst = narrow.data();
    ASSERT_EQ(imva::cdcEdgeClean(0, 0, narrow.data(), &dst, 8, 0, 0, w, h, page.stride, 0, 0, 100, 100, nullptr, 0, 0,
                                 0, 0, 0, &status),
              0);
    EXPECT_LT(narrow[size_t(h / 2) * page.stride + 18], 60);
    /* 1 inch is cleaned as 0.5 inch, like 0.5 itself: the same dark pixels
     * are left (the noise differs with the order the sides draw it in). */
    std::vector<uint8_t> wide = page.pixels, half = page.pixels;
    dst = wide.data();
    imva::cdcEdgeClean(0, 0, wide.data(), &dst, 8, 0, 0, w, h, page.stride, 0, 0, 100, 100, nullptr, 0, 1, 1, 1, 1,
                       &status);
    dst = half.data();
    imva::cdcEdgeClean(0, 0, half.data(), &dst, 8, 0, 0, w, h, page.stride, 0, 0, 100, 100, nullptr, 0, 0.5, 0.5, 0.5,
                       0.5, &status);
    std::vector<bool> wideDark(wide.size()), halfDark(half.size());
    for (size_t i = 0; i < wide.size(); ++i) wideDark[i] = wide[i] < 100, halfDark[i] = half[i] < 100;
    EXPECT_EQ(wideDark, halfDark);
}

/* A white page of 7 x 9 inches at 100 dpi whose left border is dark for
 * `border` inches. */
std::vector<uint8_t> LeftBorder(double border) {
    std::vector<uint8_t> px(700 * 900, 230);
    const int cols = int(border * 100 + 0.5);
    for (int y = 0; y < 900; ++y)
        for (int x = 0; x < cols; ++x) px[size_t(y * 700 + x)] = 20;
    return px;
}

TEST(EdgeClean, WidthsAbove0_5InchAreCleanedAs0_5Inch) {
    /* The erosion takes a strip of the width plus 0.16 inch along each side
     * for dark content and leaves a side alone whose strip is dark for 70 %
     * or more. A left width of 1 inch is 0.5 inch: the strip of 0.66 inch is
     * dark by 76 % beside a border of 0.5 inch (kept), by 64 % beside one of
     * 0.42 inch (cleaned). A border of 0.47 inch is cleaned within 0.5 inch
     * and kept within 0.49 inch, the strip one pixel narrower. */
    struct Case {
        double border, width;
        bool cleaned;
    } cases[] = {{0.5, 1.0, false},  {0.5, 0.5, false},  {0.42, 1.0, true}, {0.42, 0.4, false},
                 {0.47, 1.0, true},  {0.47, 0.5, true},  {0.47, 0.49, false}};
    for (const Case& c : cases) {
        std::vector<uint8_t> px = LeftBorder(c.border);
        uint8_t* dst = px.data();
        long status = 5;
        ASSERT_EQ(imva::cdcEdgeClean(0, 0, px.data(), &dst, 8, 0, 0, 700, 900, 700, 0, 0, 100, 100, nullptr, 0, 0.1,
                                     0.1, c.width, 0.1, &status),
                  0)
            << c.border << " " << c.width;
        int dark = 0;
        for (int y = 100; y < 800; ++y) dark += px[size_t(y * 700 + 20)] < 100;
        EXPECT_EQ(dark, c.cleaned ? 0 : 700) << c.border << " " << c.width;
    }
}

}  // namespace

TEST(EdgeClean, WidthsBelow0_02InchAreCleanedAs0_02Inch) {
    /* A page of 5 x 6 inches whose top border is dark on its left half,
     * `rows` deep. The band reaches 0.01 inch + the margin depth + 0.12 inch
     * in from the edge, and the fill one row past its corner run: 13 rows at
     * 74 dpi for a margin of round(0.02 x 74) = 1 row, 20 at 124 dpi for
     * round(0.02 x 124) = 2; a border one row deeper keeps its last row.
     * Widths of 0 and 0.02 inch are the same margin; 0.03 inch is 2 rows at
     * 74 dpi, and the deeper border is cleaned. */
    const struct {
        int dpi;
        double width;
        int rows, left; /* dark rows left in the middle of the border */
    } cases[] = {{74, 0, 13, 0},  {74, 0, 14, 1},  {74, 0.02, 14, 1}, {74, 0.03, 14, 0},
                 {124, 0, 20, 0}, {124, 0, 21, 1}, {124, 0.02, 21, 1}};
    for (const auto& c : cases) {
        const int W = c.dpi * 5, H = c.dpi * 6, cols = W / 2;
        std::vector<uint8_t> px(size_t(W) * H, 230);
        for (int y = 0; y < c.rows; ++y)
            for (int x = 0; x < cols; ++x) px[size_t(y) * W + x] = 20;
        uint8_t* dst = px.data();
        long status = 5;
        ASSERT_EQ(imva::cdcEdgeClean(0, 0, px.data(), &dst, 8, 0, 0, W, H, W, 0, 0, c.dpi, c.dpi, nullptr, 0, c.width,
                                     c.width, c.width, c.width, &status),
                  0);
        int left = 0;
        for (int y = 0; y < c.rows + 2; ++y) left += px[size_t(y) * W + cols / 2] < 100;
        EXPECT_EQ(left, c.left) << c.dpi << " dpi, width " << c.width << ", " << c.rows << " rows";
    }
}
