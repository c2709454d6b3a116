/* The colour reduction: every output pixel is the 2 x 2 box average of its
 * source pixels, each of R, G and B apart and written R, G, B whatever the
 * source's channel order; a gray source's average comes three times. */
#include <gtest/gtest.h>

#include <vector>

#include "CDC/CDCResizeImage.h"

namespace {

TEST(ResizeRGB, BoxAveragesInRGBOrder) {
    const int w = 9, h = 7;
    struct Case {
        int channels, sequence;
        int r, g, b; /* offsets of R, G, B in a source pixel */
    } cases[] = {{3, 1, 0, 1, 2}, {3, 3, 2, 1, 0}, {4, 2, 0, 1, 2}, {4, 5, 1, 2, 3}, {1, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        std::vector<uint8_t> src(size_t(w) * h * c.channels);
        for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t((i * 37 + i / 5 * 11) & 0xFF);
        const int stride = w * c.channels;
        int W = 0, H = 0;
        ASSERT_EQ(imva::cdcGetResizeInfo(w, h, h, 0, &W, &H, nullptr, nullptr, 2.0f, 2.0f), 1);
        ASSERT_EQ(W, 4);
        ASSERT_EQ(H, 3);
        std::vector<uint8_t> out(size_t(W) * 3 * H, 0xEE);
        ASSERT_EQ(imva::cdcResizeRGB(src.data(), nullptr, out.data(), 8, c.channels, c.sequence, w, h, stride, W, H,
                                     W * 3, 100, 2.0f, 2.0f),
                  1);
        auto s = [&](int x, int y, int o) { return int(src[size_t(y) * stride + size_t(x) * c.channels + o]); };
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const int offsets[3] = {c.r, c.g, c.b};
                for (int k = 0; k < 3; ++k) {
                    const int o = offsets[k];
                    const int want = (s(2 * x, 2 * y, o) + s(2 * x + 1, 2 * y, o) + s(2 * x, 2 * y + 1, o) +
                                      s(2 * x + 1, 2 * y + 1, o)) >> 2;
                    EXPECT_EQ(int(out[size_t(y) * W * 3 + x * 3 + k]), want)
                        << c.channels << "/" << c.sequence << " at " << x << "," << y << " channel " << k;
                }
            }
    }
    std::vector<uint8_t> src(size_t(w) * h * 3), out(12 * 3);
    EXPECT_EQ(imva::cdcResizeRGB(src.data(), nullptr, nullptr, 8, 3, 1, w, h, w * 3, 4, 3, 12, 100, 2.0f, 2.0f), -2);
    EXPECT_EQ(imva::cdcResizeRGB(src.data(), nullptr, out.data(), 8, 3, 1, w, h, w * 3, 4, 3, 12, 0, 2.0f, 2.0f), -2);
    EXPECT_LT(imva::cdcResizeRGB(src.data(), nullptr, out.data(), 8, 3, 7, w, h, w * 3, 4, 3, 12, 100, 2.0f, 2.0f), 1);
}

}  // namespace
