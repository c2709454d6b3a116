/* The resolution change against the sizes and invariants of its rules and an
 * independent transcription of the bilinear upscale. */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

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
                    ASSERT_NEAR(dst[(y * Wd + x) * ch + c], want, 1) << x << "," << y;
                }
        for (int c = 0; c < ch; ++c) {
            EXPECT_EQ(dst[c], src[c]);
            EXPECT_EQ(dst[((Hd - 1) * Wd + Wd - 1) * ch + c], src[((H - 1) * W + W - 1) * ch + c]);
        }
    }
}

}  // namespace
