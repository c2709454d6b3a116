/* The zone reader's rotation: enclosing sizes, the turned content, and
 * nothing outside the source. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/ImvaMemory.h"
#include "mrd/MRDRotate.h"

using namespace imva;

namespace {

/* A page whose value grows along x only. */
std::vector<uint8_t> Gradient(int w, int h) {
    std::vector<uint8_t> g(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) g[size_t(y) * w + x] = uint8_t(10 + x / 5);
    return g;
}

TEST(MRDRotateImage, AResultTooLargeForABlockIsOutOfMemory) {
    /* 70000 x 70000 pixels do not fit a 32-bit block size: -4001 before
     * anything of the source is read. */
    const uint8_t pixel = 0;
    uint8_t* out = nullptr;
    int32_t w = 0, h = 0;
    EXPECT_EQ(MRDRotateImage(&pixel, &out, 70000, 70000, &w, &h, 0), -4001);
    EXPECT_EQ(out, nullptr);
}

TEST(MRDRotateImage, SizesAndTurnedGradient) {
    const std::vector<uint8_t> g = Gradient(1000, 200);
    const struct { double angle; int w, h; } cases[] = {{0, 1000, 200}, {90, 200, 1000}, {180, 1000, 200}};
    for (const auto& c : cases) {
        uint8_t* out = nullptr;
        int32_t w = 0, h = 0;
        ASSERT_EQ(MRDRotateImage(g.data(), &out, 1000, 200, &w, &h, c.angle), 0);
        EXPECT_EQ(w, c.w) << c.angle;
        EXPECT_EQ(h, c.h) << c.angle;
        /* The gradient then runs along the result's x (0, 180) or y (90):
           constant across the other axis inside the page. */
        for (int a = 5; a < (c.angle == 90 ? h : w) - 5; a += 37) {
            const int first = c.angle == 90 ? out[size_t(a) * w + 5] : out[size_t(5) * w + a];
            for (int b = 5; b < (c.angle == 90 ? w : h) - 5; b += 11) {
                const int v = c.angle == 90 ? out[size_t(a) * w + b] : out[size_t(b) * w + a];
                EXPECT_LE(std::abs(v - first), 1) << c.angle << " " << a << " " << b;
            }
        }
        /* 0 keeps the gradient rising to the right, 180 turns it. */
        if (c.angle != 90) {
            const int left = out[size_t(100) * w + 20], right = out[size_t(100) * w + 980];
            EXPECT_EQ(left < right, c.angle == 0) << c.angle;
        }
        FreeMemoryBlock(out);
    }
}

TEST(MRDRotateImage, ZeroAngleIsNotQuiteZero) {
    /* The degree factor is not exactly pi / 180: the content moves by a
       fraction of a pixel and the top row is 0 but for its first pixel. */
    const std::vector<uint8_t> g = Gradient(1000, 200);
    uint8_t* out = nullptr;
    int32_t w = 0, h = 0;
    ASSERT_EQ(MRDRotateImage(g.data(), &out, 1000, 200, &w, &h, 0), 0);
    EXPECT_NE(out[0], 0);
    int lit = 0;
    for (int x = 1; x < w; ++x) lit += out[x] != 0;
    EXPECT_EQ(lit, 0);
    FreeMemoryBlock(out);
}

TEST(MRDRotateImage, OutsideTheSourceIsZero) {
    const std::vector<uint8_t> g(100 * 100, 200);
    uint8_t* out = nullptr;
    int32_t w = 0, h = 0;
    ASSERT_EQ(MRDRotateImage(g.data(), &out, 100, 100, &w, &h, 45), 0);
    EXPECT_GE(w, 140);
    EXPECT_LE(w, 143);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[size_t(w) - 1], 0);
    EXPECT_EQ(out[size_t(h - 1) * w], 0);
    EXPECT_EQ(out[size_t(h / 2) * w + w / 2], 200);
    FreeMemoryBlock(out);
}

}  // namespace
