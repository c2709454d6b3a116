/* Test-area reduction: margins in pixels, the fit check and the copy. */
#include <gtest/gtest.h>

#include <vector>

#include "core/ImvaMemory.h"
#include "MCD/MCDInternal.h"

namespace {

using namespace imva;

struct Reduced {
    long result = 0, w = -7, h = -7;
    double left = -1, top = -1, right = -1, bottom = -1;
    uint8_t* image = nullptr;
    ~Reduced() { FreeMemoryBlock(image); }
};

/* Margins given in pixels: at 25.4 dpi one millimetre is one pixel. */
void Reduce(const std::vector<uint8_t>& src, long w, long h, double top, double bottom, double left, double right,
            Reduced& r) {
    r.result = MCDReduceTestArea(src.data(), w, h, &r.image, &r.w, &r.h, 254, 254, top / 10, bottom / 10, left / 10,
                                 right / 10, &r.left, &r.top, &r.right, &r.bottom);
}

std::vector<uint8_t> Ramp(long w, long h) {
    std::vector<uint8_t> v(size_t(w * h));
    for (long i = 0; i < w * h; ++i) v[size_t(i)] = uint8_t((i / w) * 3 + (i % w) * 7);
    return v;
}

TEST(MCDReduceTestArea, MarginsRoundHalfUpAndTheInnerRectangleIsCopied) {
    const auto src = Ramp(1000, 800);
    Reduced r;
    Reduce(src, 1000, 800, 10.0, 12.5, 7.4, 20.6, r);
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.bottom, 13);
    EXPECT_EQ(r.left, 7);
    EXPECT_EQ(r.right, 21);
    ASSERT_EQ(r.w, 972);
    ASSERT_EQ(r.h, 777);
    for (long y = 0; y < r.h; y += 37)
        for (long x = 0; x < r.w; x += 13) ASSERT_EQ(r.image[y * r.w + x], src[size_t((10 + y) * 1000 + 7 + x)]);
    EXPECT_EQ(r.image[776 * 972 + 971], src[size_t(786 * 1000 + 978)]);
    /* The buffer has room for the framed image: its tail beyond the copy is zero. */
    EXPECT_EQ(r.image[974 * 779 - 1], 0);
}

TEST(MCDReduceTestArea, TwoMillimetresAt100DpiAreEightPixels) {
    const auto src = Ramp(300, 200);
    Reduced r;
    /* 2.0 mm of a 300-dpi scan divided by the ratio 3.0, converted with 300 dpi. */
    r.result = MCDReduceTestArea(src.data(), 300, 200, &r.image, &r.w, &r.h, 300, 300, 2.0 / 3, 2.0 / 3, 2.0 / 3,
                                 2.0 / 3, &r.left, &r.top, &r.right, &r.bottom);
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(r.left, 8);
    EXPECT_EQ(r.bottom, 8);
    EXPECT_EQ(r.w, 284);
    EXPECT_EQ(r.h, 184);
}

TEST(MCDReduceTestArea, FitCheckUsesTruncatedMargins) {
    const auto src = Ramp(20, 800);
    struct Case {
        double top, bottom;
        long result, h;
    };
    const Case cases[] = {
        {400.0, 399.0, 0, 1},   // 799 = height - 1 passes
        {400.0, 400.0, -1, -7}, // refused, nothing written
        {399.6, 399.6, 0, 0},   // passes, rounds to 400 + 400: nothing copied
        {0, 0, 0, 800},
    };
    for (const Case& c : cases) {
        Reduced r;
        Reduce(src, 20, 800, c.top, c.bottom, 0, 0, r);
        EXPECT_EQ(r.result, c.result) << c.top << "+" << c.bottom;
        EXPECT_EQ(r.h, c.h) << c.top << "+" << c.bottom;
        if (c.result == -1) EXPECT_EQ(r.top, -1);
    }
    Reduced across;
    Reduce(src, 20, 800, 0, 0, 10, 10, across);
    EXPECT_EQ(across.result, -1);
}

}  // namespace
