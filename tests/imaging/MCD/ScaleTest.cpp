/* Scaling of the gray image to the detection resolution. */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/ImvaMemory.h"
#include "MCD/MCDInternal.h"

namespace {

using namespace imva;

std::vector<uint8_t> Random(long w, long h, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(size_t(w * h));
    for (auto& p : v) p = uint8_t(rng());
    return v;
}

/* The resampling rule written out plainly: 2 x 2 block at the 16.16
 * position, moved back by one at the last column or row. */
uint8_t Expected(const std::vector<uint8_t>& s, long w, long h, long x, long y, double rx, double ry) {
    // The step is cut to 16.16 before it is multiplied: a ratio of 1.01 becomes 66191, and column
    // 76 maps to (76 * 66191) >> 16 = 76.
    const long sx = long(rx * 65536), sy = long(ry * 65536);
    const long u = (x * sx) >> 16, v = (y * sy) >> 16;
    // At the last column and row together the pixel stands alone, which also covers a 1 x 1 page.
    // Otherwise a move back needs at least two pixels in that direction.
    if (u > w - 2 && v > h - 2) return s[size_t(v * w + u)];
    const long u0 = u > w - 2 ? u - 1 : u, v0 = v > h - 2 ? v - 1 : v;
    const int a = s[size_t(v0 * w + u0)], b = s[size_t(v0 * w + u0 + 1)];
    const int c = s[size_t((v0 + 1) * w + u0)], d = s[size_t((v0 + 1) * w + u0 + 1)];
    // Each halving truncates, so the order counts: 3, 0, 1, 0 gives (1 + 0) / 2 = 0, where
    // dividing the sum by 4 would give 1.
    return uint8_t((((a + b) / 2) + ((c + d) / 2)) / 2);
}

// Owns the image the scaler allocates when handed a null pointer; the destructor frees it even
// when a failed ASSERT leaves the test early.
struct Scaled {
    uint8_t* image = nullptr;
    long w = 0, h = 0;
    double rx = 0, ry = 0;
    long memory = 0;
    ~Scaled() { FreeMemoryBlock(image); }
};

TEST(MCDScaleImage, TargetSizesRatiosAndPixelsFollowTheResolution) {
    struct Case {
        long w, h;
        uint16_t xres, yres;
        long dw, dh;
        double rx, ry;
    };
    // The ratio is the resolution over 100, held at 1 or more (99 dpi gives 1.0), and the size
    // divided by it is rounded up: 640 / 6 = 106.67 gives 107.
    const Case cases[] = {
        {301, 301, 300, 300, 101, 101, 3.0, 3.0},  // steps 196608
        {200, 90, 150, 100, 134, 90, 1.5, 1.0},    // across only
        {640, 480, 600, 200, 107, 240, 6.0, 2.0},
        {77, 33, 101, 99, 77, 33, 1.01, 1.0},      // 77 / 1.01 = 76.2, rounded up
        {1, 1, 300, 300, 1, 1, 3.0, 3.0},
    };
    for (const Case& c : cases) {
        const auto src = Random(c.w, c.h, uint32_t(c.w * 7 + c.h));
        Scaled s;
        ASSERT_EQ(MCDScaleImage(src.data(), c.w, c.h, c.xres, c.yres, &s.image, &s.w, &s.h, &s.rx, &s.ry, &s.memory),
                  0);
        ASSERT_EQ(s.w, c.dw) << c.w;
        ASSERT_EQ(s.h, c.dh) << c.h;
        EXPECT_EQ(s.rx, c.rx);
        EXPECT_EQ(s.ry, c.ry);
        EXPECT_EQ(s.memory, c.dw * c.dh);
        for (long y = 0; y < s.h; ++y)
            for (long x = 0; x < s.w; ++x)
                ASSERT_EQ(s.image[y * s.w + x], Expected(src, c.w, c.h, x, y, c.rx, c.ry))
                    << c.w << "x" << c.h << " at " << x << "," << y;
    }
}

TEST(MCDScaleImage, LastColumnAndRowUseTheBlockBeforeThem) {
    /* 301 x 301 at 300 dpi: target column 100 maps to source column 300. */
    std::vector<uint8_t> src(301 * 301, 0);
    src[300 * 301 + 300] = 200;  // bottom-right pixel is taken alone
    // Were the block moved up a row as well as left, it would take in this pixel and give 50
    // instead of 25.
    src[5 * 301 + 299] = 100;    // row 5 is not a target row: only the last column's block sees 299
    src[6 * 301 + 299] = 100;
    Scaled s;
    MCDScaleImage(src.data(), 301, 301, 300, 300, &s.image, &s.w, &s.h, &s.rx, &s.ry, &s.memory);
    EXPECT_EQ(s.image[100 * 101 + 100], 200);
    /* Target (100, 2): source rows 6 and 7, columns 299 and 300: ((100 + 0) / 2 + 0) / 2. */
    EXPECT_EQ(s.image[2 * 101 + 100], 25);
}

TEST(MCDScaleImage, AtOrBelow100DpiTheImageIsCopied) {
    const auto src = Random(50, 40, 3);
    Scaled s;
    MCDScaleImage(src.data(), 50, 40, 100, 75, &s.image, &s.w, &s.h, &s.rx, &s.ry, &s.memory);
    EXPECT_EQ(s.rx, 1.0);
    EXPECT_EQ(s.ry, 1.0);
    ASSERT_EQ(s.w * s.h, 2000);
    // Exact equality rules out the 2 x 2 averaging, which would alter random pixels even at a
    // ratio of 1.
    EXPECT_EQ(std::vector<uint8_t>(s.image, s.image + 2000), src);
}

TEST(MCDScaleImage, CallerBufferIsUsedAndNotCounted) {
    const auto src = Random(90, 60, 4);
    std::vector<uint8_t> target(30 * 20, 0xAA);
    // A non-null pointer on entry selects the caller's buffer, which must hold the whole 30 x 20
    // result.
    uint8_t* p = target.data();
    long w = 0, h = 0, memory = 5;
    double rx = 0, ry = 0;
    MCDScaleImage(src.data(), 90, 60, 300, 300, &p, &w, &h, &rx, &ry, &memory);
    EXPECT_EQ(p, target.data());
    EXPECT_EQ(memory, 5);
    EXPECT_EQ(target[0], Expected(src, 90, 60, 0, 0, 3.0, 3.0));
    EXPECT_EQ(target[599], Expected(src, 90, 60, 29, 19, 3.0, 3.0));
}

TEST(MCDScaleImage, The300DpiFormTakesTheGivenSizeAndRatios) {
    const auto src = Random(120, 90, 5);
    uint8_t* p = nullptr;
    long memory = 0;
    // The resolutions are 0, so the result can rest only on the given size and ratios. Target (59,
    // 44) maps to source (118, 88), the last block that fits without moving back.
    ASSERT_EQ(MCDScaleImage_300dpi(src.data(), 120, 90, 0, 0, &p, 60, 45, 2.0, 2.0, &memory), 0);
    EXPECT_EQ(memory, 60 * 45);
    for (long y = 0; y < 45; ++y)
        for (long x = 0; x < 60; ++x) ASSERT_EQ(p[y * 60 + x], Expected(src, 120, 90, x, y, 2.0, 2.0));
    FreeMemoryBlock(p);
}

}  // namespace
