/* The document edge operator's background pass: with the line-background
 * flag but without the two background lines it marks the foreground as it
 * does without the flag, instead of reading lines that are not there. */
#include <gtest/gtest.h>

#include <vector>

#include "CDC/CDCEdgeProcessing.h"

namespace {

TEST(DocEdgesLineBackground, MissingBackgroundLinesFallBackToTheLevelTest) {
    constexpr int W = 30, H = 20;
    std::vector<uint8_t> lum(size_t(W) * H, 120);
    for (int y = 6; y < 14; ++y)
        for (int x = 8; x < 22; ++x) lum[size_t(y) * W + x] = 230;
    std::vector<int> lineA(W, 120), lineB(W, 120);
    auto edges = [&](int lineBg, const int* a, const int* b) {
        std::vector<uint8_t> map(size_t(W) * H, 0);
        EXPECT_EQ(imva::cdcGetDocEdges(1, 1, 0, 3, lum.data(), W, H, W, map.data(), W, H, W, 1, 120, 10, 12, 120,
                                       120, lineBg, a, b),
                  1);
        return map;
    };
    const std::vector<uint8_t> plain = edges(0, nullptr, nullptr);
    EXPECT_EQ(plain[size_t(10) * W + 15] & 0x20, 0x20); /* inside the bright block */
    EXPECT_EQ(edges(1, nullptr, nullptr), plain);
    EXPECT_EQ(edges(1, lineA.data(), nullptr), plain);
    /* with both lines the line test runs: the same block, marked by it */
    EXPECT_EQ(edges(1, lineA.data(), lineB.data())[size_t(10) * W + 15] & 0x20, 0x20);
}

}  // namespace
