/* The resolution change against the sizes and invariants of its rules and an
 * independent transcription of the bilinear upscale. */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "FailingAllocations.h"
#include "OvraImageProc/ImageOps.h"

using namespace ovrsane;

namespace {

TEST(ResolutionChange, A4GreyThreeHundredToTwoHundred) {
    const uint32_t W = 2480, H = 3508;
    std::vector<uint8_t> src(W * H, 200), dst(1653 * 2338 + 16, 0);
    Image_Info i{W, H, W, 8, 300};
    AlterImageResolution(src.data(), dst.data(), &i, 200);
    EXPECT_EQ(i.Width, 1653u);
    EXPECT_EQ(i.Height, 2338u);
    EXPECT_EQ(i.BytesPerLine, 1653u);
    EXPECT_EQ(i.Resolution, 200);
    for (size_t k = 0; k < (size_t)1653 * 2338; ++k) ASSERT_EQ(dst[k], 200) << k; /* a flat page stays flat */
}

TEST(ResolutionChange, LineArtDownscaleRowsAndEqualResolution) {
    const uint32_t W = 2480, H = 40;
    std::vector<uint8_t> src((W / 8) * H, 0xFF), dst(207 * 40, 0);
    Image_Info i{W, H, W / 8, 1, 300};
    AlterImageResolution(src.data(), dst.data(), &i, 200);
    EXPECT_EQ(i.Width, 1653u);
    EXPECT_EQ(i.BytesPerLine, 207u);
    EXPECT_EQ(i.Height, 26u);
    for (uint32_t y = 0; y < i.Height; ++y)
        for (uint32_t x = 0; x < 1653; ++x) ASSERT_TRUE(dst[y * 207 + x / 8] >> (7 - x % 8) & 1);
    std::vector<uint8_t> untouched(100, 7);
    Image_Info same{10, 10, 10, 8, 300};
    AlterImageResolution(src.data(), untouched.data(), &same, 300);
    EXPECT_EQ(untouched, std::vector<uint8_t>(100, 7));
    EXPECT_EQ(same.Width, 10u);
}

TEST(ResolutionChange, DownscaleKeepsTheLinesTheTableSelects) {
    /* 600 to 300 dpi: every output line merges two source lines by the step table. */
    const uint32_t W = 8, H = 10;
    std::vector<uint8_t> src(W * H);
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x) src[y * W + x] = (uint8_t)(y * 20);
    std::vector<uint8_t> dst(4 * 5, 0);
    Image_Info i{W, H, W, 8, 600};
    AlterImageResolution(src.data(), dst.data(), &i, 300);
    EXPECT_EQ(i.Width, 4u);
    EXPECT_EQ(i.Height, 5u);
    for (uint32_t y = 1; y < 5; ++y) EXPECT_GE(dst[y * 4], dst[(y - 1) * 4]); /* monotonic page stays monotonic */
    EXPECT_EQ(dst[0], 0);
}

/* 600 to 500 dpi on a 5 x 5 grey page: the step table (step 750 000) gives
 * lines 0, (1 + 2) / 2, (2 + 3 x 3) / 4 and 4; thinning by g = 800 000 gives
 * pixels 0, (6 p1 + 4 p2) / 10, (4 p2 + 6 p3) / 10, (2 p3 + 8 p4) / 10. */
TEST(ResolutionChange, DownscaleMergesLinesThenThinsPixelsAtFixedWeights) {
    const uint8_t rowBase[5] = {0, 10, 50, 101, 200};
    std::vector<uint8_t> src(25);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) src[y * 5 + x] = (uint8_t)(rowBase[y] + 10 * x);
    std::vector<uint8_t> dst(16, 0xA5);
    Image_Info i{5, 5, 5, 8, 600};
    AlterImageResolution(src.data(), dst.data(), &i, 500);
    EXPECT_EQ(i.Width, 4u);
    EXPECT_EQ(i.Height, 4u);
    EXPECT_EQ(i.BytesPerLine, 4u);
    EXPECT_EQ(i.Resolution, 500);
    const std::vector<uint8_t> want = {0, 14, 26, 38, 30, 44, 56, 68, 88, 102, 114, 126, 200, 214, 226, 238};
    EXPECT_EQ(dst, want);
    /* colour, each byte of a pixel by itself: (p, 255 - p, p); the middle
     * channel's third line merges to 166.75 - 10 x, truncated */
    std::vector<uint8_t> rgb(75);
    for (int k = 0; k < 25; ++k) {
        rgb[3 * k] = rgb[3 * k + 2] = src[k];
        rgb[3 * k + 1] = (uint8_t)(255 - src[k]);
    }
    std::vector<uint8_t> out(48, 0xA5);
    Image_Info c{5, 5, 15, 24, 600};
    AlterImageResolution(rgb.data(), out.data(), &c, 500);
    EXPECT_EQ(c.BytesPerLine, 12u);
    const uint8_t middle[16] = {255, 241, 229, 217, 225, 211, 199, 187, 166, 152, 140, 128, 55, 41, 29, 17};
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(out[3 * k], want[k]) << k;
        EXPECT_EQ(out[3 * k + 1], middle[k]) << k;
        EXPECT_EQ(out[3 * k + 2], want[k]) << k;
    }
}

/* Line art from 300 to 200 dpi: lines 0 and 2; output bit x is input bit
 * floor(10 / 6 x), so bits 0, 1, 3, 5, 6, 8. */
TEST(ResolutionChange, LineArtDownscaleTakesTheRatioPixels) {
    const std::vector<uint8_t> src = {0x96, 0xC0, 0xFF, 0xFF, 0x10, 0x00};
    std::vector<uint8_t> dst(2, 0xA5);
    Image_Info i{10, 3, 2, 1, 300};
    AlterImageResolution(src.data(), dst.data(), &i, 200);
    EXPECT_EQ(i.Width, 6u);
    EXPECT_EQ(i.Height, 2u);
    EXPECT_EQ(i.BytesPerLine, 1u);
    EXPECT_EQ(dst, (std::vector<uint8_t>{0xBC, 0x20}));
}

/* Line-art upscale runs over whole bytes: 8 source pixels (a 10-pixel row
 * gives up the 2 past its last whole byte) spread over 16 output bits, the
 * padding bits of a 10-pixel output row included: xs = 7 x / 15. */
TEST(ResolutionChange, LineArtUpscaleSpreadsWholeBytes) {
    const struct { uint32_t width, bytes; uint16_t to; uint32_t outWidth; } cases[] = {
        {10, 2, 480, 16},
        {8, 1, 390, 10},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> src = {0xB2, 0xFF};
        std::vector<uint8_t> dst(2, 0xA5);
        Image_Info i{c.width, 1, c.bytes, 1, 300};
        AlterImageResolution(src.data(), dst.data(), &i, c.to);
        EXPECT_EQ(i.Width, c.outWidth) << c.to;
        EXPECT_EQ(i.Height, 1u);
        EXPECT_EQ(i.BytesPerLine, 2u);
        EXPECT_EQ(dst, (std::vector<uint8_t>{0xCF, 0x0C})) << c.to;
    }
    /* Over a second line of clear bits the rows between weigh the first by 2/3 and 1/3. */
    const std::vector<uint8_t> two = {0xB2, 0x00};
    std::vector<uint8_t> dst(8, 0xA5);
    Image_Info i{8, 2, 1, 1, 300};
    AlterImageResolution(two.data(), dst.data(), &i, 600);
    EXPECT_EQ(i.Height, 4u);
    EXPECT_EQ(dst, (std::vector<uint8_t>{0xCF, 0x0C, 0x8E, 0x04, 0x00, 0x00, 0x00, 0x00}));
}

/* Two lines to one: the step table would give a line for each source line;
 * only the first fits the output. A row of 5100 thinned to 5083 pixels
 * needs the pixel after the last one; the row's last pixel stands for it. */
TEST(ResolutionChange, DownscaleWritesAndReadsOnlyItsLines) {
    const uint32_t W = 5100;
    std::vector<uint8_t> src(2 * W, 100);
    for (uint32_t x = 0; x < W; ++x) src[W + x] = 7;
    std::vector<uint8_t> dst(5083);
    Image_Info i{W, 2, W, 8, 300};
    AlterImageResolution(src.data(), dst.data(), &i, 299);
    EXPECT_EQ(i.Width, 5083u);
    EXPECT_EQ(i.Height, 1u);
    EXPECT_EQ(dst, std::vector<uint8_t>(5083, 100));
}

/* A page without lines or pixels still gets the record of the new resolution. */
TEST(ResolutionChange, EmptyPageGetsTheNewRecord) {
    const struct { Image_Info in; uint16_t to; Image_Info out; } cases[] = {
        {{3, 0, 3, 8, 300}, 200, {2, 0, 2, 8, 200}},
        {{0, 4, 0, 8, 300}, 600, {0, 8, 0, 8, 600}},
        {{0, 4, 0, 24, 300}, 150, {0, 2, 0, 24, 150}},
        {{16, 0, 2, 1, 300}, 600, {32, 0, 4, 1, 600}},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> src(8, 9);
        std::vector<uint8_t> dst(8, 0xA5);
        Image_Info i = c.in;
        AlterImageResolution(src.data(), dst.data(), &i, c.to);
        EXPECT_EQ(i.Width, c.out.Width) << c.to;
        EXPECT_EQ(i.Height, c.out.Height) << c.to;
        EXPECT_EQ(i.BytesPerLine, c.out.BytesPerLine) << c.to;
        EXPECT_EQ(i.Resolution, c.out.Resolution) << c.to;
        EXPECT_EQ(dst, std::vector<uint8_t>(8, 0xA5)) << c.to;
    }
}

/* A downscale that cannot have its line buffers or step table produces no
 * line; the record still describes the new resolution. */
TEST(ResolutionChange, DownscaleWithoutItsBuffersProducesNoLine) {
    for (int bpp : {1, 8}) {
        const std::vector<uint8_t> src(9 * 3, 50);
        std::vector<uint8_t> dst(9 * 3, 0xA5);
        Image_Info i{9, 3, bpp == 1 ? 2u : 9u, (uint16_t)bpp, 300};
        {
            vexo_test::FailAllocations fail;
            AlterImageResolution(src.data(), dst.data(), &i, 200);
        }
        EXPECT_EQ(dst, std::vector<uint8_t>(9 * 3, 0xA5)) << bpp;
        EXPECT_EQ(i.Width, 6u);
        EXPECT_EQ(i.Height, 2u);
        EXPECT_EQ(i.BytesPerLine, bpp == 1 ? 1u : 6u);
        EXPECT_EQ(i.Resolution, 200);
    }
}

TEST(ResolutionChange, UpscaleIsBilinearAndKeepsTheCorners) {
    const uint32_t W = 7, H = 5;
    std::mt19937 rng(2);
    for (int bpp : {8, 24}) {
        const int ch = bpp / 8;
        std::vector<uint8_t> src(W * H * ch);
        for (auto& b : src) b = (uint8_t)rng();
        const uint32_t Wd = 14, Hd = 10;
        std::vector<uint8_t> dst(Wd * Hd * ch);
        Image_Info i{W, H, W * ch, (uint16_t)bpp, 600};
        AlterImageResolution(src.data(), dst.data(), &i, 1200);
        ASSERT_EQ(i.Width, Wd);
        ASSERT_EQ(i.Height, Hd);
        for (uint32_t y = 0; y < Hd; ++y)
            for (uint32_t x = 0; x < Wd; ++x)
                for (int c = 0; c < ch; ++c) {
                    double ys = y * (H - 1.0) / (Hd - 1), xs = x * (W - 1.0) / (Wd - 1);
                    int y0 = (int)ys, x0 = (int)xs, y1 = std::min<int>(y0 + 1, H - 1), x1 = std::min<int>(x0 + 1, W - 1);
                    double fy = ys - y0, fx = xs - x0;
                    auto p = [&](int xx, int yy) { return (double)src[(yy * W + xx) * ch + c]; };
                    double v = (1 - fx) * (1 - fy) * p(x0, y0) + fx * (1 - fy) * p(x1, y0) +
                               (1 - fx) * fy * p(x0, y1) + fx * fy * p(x1, y1);
                    int want = v >= 254.5 ? 255 : v <= 0.5 ? 0 : (int)v;
                    ASSERT_EQ(dst[(y * Wd + x) * ch + c], want) << x << "," << y;
                }
        for (int c = 0; c < ch; ++c) {
            EXPECT_EQ(dst[c], src[c]);
            EXPECT_EQ(dst[((Hd - 1) * Wd + Wd - 1) * ch + c], src[((H - 1) * W + W - 1) * ch + c]);
        }
    }
}

}  // namespace
