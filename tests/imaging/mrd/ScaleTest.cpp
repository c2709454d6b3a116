/* Scaling to 200 dpi and the local-mean threshold on small pages whose
 * answers follow from their construction. */
#include <gtest/gtest.h>

#include <vector>

#include "core/ImvaMemory.h"
#include "mrd/MRDScale.h"

using namespace imva;

namespace {

TEST(MRDScaleImage, BilinearSamplesOfALinearPage) {
    /* 7 x 4 at 300 dpi scales to 4 x 2, samples at x 0, 2, 4, 6 and y 0, 3;
       a linear page is reproduced exactly (the last column's sample uses
       the pair before it). */
    for (uint8_t mode : {uint8_t(2), uint8_t(4)}) {
        const int ch = mode == 4 ? 3 : 1;
        std::vector<uint8_t> page(7 * 4 * ch);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 7; ++x)
                for (int c = 0; c < ch; ++c) page[size_t((y * 7 + x) * ch + c)] = uint8_t(10 * x + 50 * y + c);
        uint8_t* out = nullptr;
        uint32_t w = 0, h = 0;
        ASSERT_EQ(MRDScaleImage(page.data(), 7, 4, 300, mode, &out, &w, &h), 0);
        ASSERT_EQ(w, 4u);
        ASSERT_EQ(h, 2u);
        const int want[2][4] = {{0, 20, 40, 60}, {150, 170, 190, 210}};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                for (int c = 0; c < ch; ++c) EXPECT_EQ(out[(y * 4 + x) * ch + c], want[y][x] + c) << x << "," << y;
        FreeMemoryBlock(out);
    }
}

TEST(MRDScaleImage, RefusesOtherModesAndDegeneratePages) {
    std::vector<uint8_t> page(600 * 600, 128);
    const struct { uint32_t w, h; uint16_t dpi; uint8_t mode; } cases[] = {
        {600, 600, 300, 3}, {600, 600, 300, 0x82}, {600, 600, 300, 1},
        {5, 3, 400, 2},   /* scales to 2 x 1 */
        {1, 600, 200, 2}, /* one column */
        {600, 600, 0, 2}};
    for (const auto& c : cases) {
        uint8_t* out = reinterpret_cast<uint8_t*>(1);
        uint32_t w = 7, h = 9;
        EXPECT_EQ(MRDScaleImage(page.data(), c.w, c.h, c.dpi, c.mode, &out, &w, &h), -4002) << c.w << " " << int(c.mode);
        EXPECT_EQ(out, reinterpret_cast<uint8_t*>(1));
        EXPECT_EQ(w, 7u);
        EXPECT_EQ(h, 9u);
    }
}

TEST(MRDAdaptiveThreshold, InkIsMoreThan25BelowTheLocalMean) {
    /* Paper 200; the mean of a 101 x 101 window with one darker pixel stays
       just under 200, so 174 is ink and 176 is not. */
    const int w = 120, h = 120;
    for (int v : {150, 174, 176, 190}) {
        std::vector<uint8_t> g(w * h, 200), b(w * h, 7);
        g[60 * w + 60] = uint8_t(v);
        ASSERT_EQ(MRDAdaptiveThreshold(g.data(), b.data(), w, h), 0);
        EXPECT_EQ(b[60 * w + 60], v < 175 ? 255 : 0) << v;
        EXPECT_EQ(b[0], 0);
        int ink = 0;
        for (uint8_t p : b) ink += p == 255;
        EXPECT_EQ(ink, v < 175 ? 1 : 0);
    }
}

}  // namespace
