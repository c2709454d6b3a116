/* The dark-band fill of one side: the given colour, the background clusters
 * sampled inside the band, the dark-sample and previous-line fallbacks and
 * the out-of-image limit of a dark fill. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "CDC/CDCDocProcess.h"

namespace {

const int kRgb[3] = {0, 1, 2};

/* The caller's fill record of each line. */
std::vector<imva::CdcLineFill> Fills(int lines) { return std::vector<imva::CdcLineFill>(size_t(lines)); }

/* A gray top side: columns are the lines, rows the depth. */
struct Gray {
    int w, h;
    std::vector<uint8_t> px;
    Gray(int width, int height, uint8_t v) : w(width), h(height), px(size_t(width) * height, v) {}
    uint8_t& at(int x, int y) { return px[size_t(y) * w + x]; }
    int Fill(const std::vector<int>& depth, const std::vector<int>& out, int bg = 104, int r4 = 1, int h2f = 2) {
        return imva::cdcFillDarkBand(depth.data(), out.data(), w, px.data(), 1, w, h, 1, kRgb, bg, 0, nullptr, 1, 4,
                                     r4, h2f, 20, 48, 6, 0, Fills(w).data());
    }
};

TEST(DarkBandFill, AGrayBandTakesTheBackgroundInsideItWithNoiseOfSix) {
    Gray g(6, 40, 230);
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 10; ++y) g.at(x, y) = 20;
    std::srand(3);
    ASSERT_EQ(g.Fill(std::vector<int>(6, 9), std::vector<int>(6, 0)), 1);
    bool varied = false;
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 10; ++y) {
            EXPECT_GE(g.at(x, y), 224);
            EXPECT_LE(g.at(x, y), 236);
            varied |= g.at(x, y) != 230;
        }
    EXPECT_TRUE(varied);
    EXPECT_EQ(g.at(0, 10), 230);
}

TEST(DarkBandFill, TheGivenColourIsPaintedExactlyOnTheBandAndTheOutOfImagePart) {
    const int w = 4, h = 20;
    std::vector<uint8_t> px(size_t(w) * h * 3, 50);
    const int blue[3] = {0, 0, 255};
    const std::vector<int> depth = {3, 0, 5, 30}, out(4, 0);
    ASSERT_EQ(imva::cdcFillDarkBand(depth.data(), out.data(), w, px.data(), 3, long(w) * 3, h, 3, kRgb, 104, 1, blue,
                                    1, 4, 1, 1, 20, 48, 6, 0, Fills(w).data()),
              1);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            const uint8_t* p = &px[(size_t(y) * w + x) * 3];
            const int n = x == 1 ? 0 : std::min(depth[x] + 1, h);
            if (y < n) {
                EXPECT_EQ(p[0], 0);
                EXPECT_EQ(p[1], 0);
                EXPECT_EQ(p[2], 255);
            } else {
                EXPECT_EQ(p[2], 50) << x << "," << y;
            }
        }
}

TEST(DarkBandFill, AllDarkSamplesFillOnlyTheOutOfImagePartWithTheirMean) {
    Gray g(1, 40, 60);
    std::srand(5);
    ASSERT_EQ(g.Fill({12}, {5}), 1);
    for (int y = 0; y < 5; ++y) {
        EXPECT_GE(g.at(0, y), 54);
        EXPECT_LE(g.at(0, y), 66);
    }
    for (int y = 5; y < 40; ++y) EXPECT_EQ(g.at(0, y), 60);
    /* Without out-of-image pixels, a later line is left as it is. */
    Gray none(2, 40, 60);
    ASSERT_EQ(none.Fill({0, 12}, {0, 0}), 1);
    for (int y = 0; y < 40; ++y) EXPECT_EQ(none.at(1, y), 60);
}

TEST(DarkBandFill, ADarkFillOfLineZeroWithoutOutOfImagePixelsLeavesItAlone) {
    /* The band reaches the far end: the sampling depth s = X - 1 is the only
     * sample, and it is dark; the dark fill covers only out-of-image pixels. */
    Gray g(1, 10, 90);
    ASSERT_EQ(g.Fill({20}, {0}), 1);
    for (int y = 0; y < 10; ++y) EXPECT_EQ(g.at(0, y), 90);
}

TEST(DarkBandFill, TwoClustersOfSixAndFourTakeTheLargerOne) {
    /* One line, samples at depths 11 .. 20 (d 1, s4 9): six of 200, four of 120. */
    Gray g(1, 30, 200);
    for (int y = 0; y < 10; ++y) g.at(0, y) = 20;
    for (int y = 17; y <= 20; ++y) g.at(0, y) = 120;
    std::srand(1);
    const std::vector<int> depth = {9}, out = {0};
    ASSERT_EQ(imva::cdcFillDarkBand(depth.data(), out.data(), 1, g.px.data(), 1, 1, 30, 1, kRgb, 104, 0, nullptr, 1, 9,
                                    1, 1, 20, 48, 6, 0, Fills(1).data()),
              1);
    for (int y = 0; y < 10; ++y) {
        EXPECT_GE(g.at(0, y), 194);
        EXPECT_LE(g.at(0, y), 206);
    }
    /* Four of 120 against six of 200: with 120 first, cluster 1 is 120 (4),
     * cluster 2 is 200 (6): the larger still wins. */
    Gray h(1, 30, 200);
    for (int y = 0; y < 10; ++y) h.at(0, y) = 20;
    for (int y = 11; y <= 14; ++y) h.at(0, y) = 120;
    imva::cdcFillDarkBand(depth.data(), out.data(), 1, h.px.data(), 1, 1, 30, 1, kRgb, 104, 0, nullptr, 1, 9, 1, 1, 20,
                          48, 6, 0, Fills(1).data());
    EXPECT_GE(h.at(0, 0), 194);
}

TEST(DarkBandFill, ALineWithoutSamplesTakesTheLargestFillOfThePreviousLinesAboveTheThreshold) {
    /* Line 2's band reaches the far end, so it samples nothing of its own;
     * its neighbours are too deep (o > s4) to lend samples. */
    Gray g(3, 40, 150);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 10; ++y) g.at(x, y) = 30;
    for (int y = 0; y < 40; ++y) g.at(2, y) = 30;
    std::srand(2);
    /* r4 = 1: no neighbours; h2f = 2 looks back over lines 0 and 1. */
    ASSERT_EQ(g.Fill({9, 9, 45}, {0, 0, 0}, 104, 1, 2), 1);
    for (int y = 0; y < 40; ++y) {
        EXPECT_GE(g.at(2, y), 144) << y;
        EXPECT_LE(g.at(2, y), 156) << y;
    }
    /* With a threshold above the previous fills, the line stays. */
    Gray k(3, 40, 150);
    for (int y = 0; y < 40; ++y) k.at(2, y) = 30;
    ASSERT_EQ(k.Fill({9, 9, 45}, {0, 0, 0}, 151, 1, 2), 1);
    for (int y = 0; y < 40; ++y) EXPECT_EQ(k.at(2, y), 30);
}

TEST(DarkBandFill, ColourDarkSamplesMustBeNearNeutral) {
    /* A dark blue (Y about 33, far from neutral) is not a dark sample but a
     * light cluster candidate; a dark gray is. */
    EXPECT_TRUE(imva::cdcIsDarkNeutral(30, 30, 30, 104, 0));
    EXPECT_FALSE(imva::cdcIsDarkNeutral(0, 0, 140, 104, 0));
    EXPECT_FALSE(imva::cdcIsDarkNeutral(110, 110, 110, 104, 0));
    /* (64, 64, 120): Y 70, Cb - 128 = 28, below the 56 of lumas from 64. */
    EXPECT_TRUE(imva::cdcIsDarkNeutral(64, 64, 120, 104, 0));
    /* (40, 40, 119): Y 49, Cb - 128 = 39 below 40; (40, 40, 120): 40, not
     * below, but below the strong mode's 48. */
    EXPECT_TRUE(imva::cdcIsDarkNeutral(40, 40, 119, 104, 0));
    EXPECT_FALSE(imva::cdcIsDarkNeutral(40, 40, 120, 104, 0));
    EXPECT_TRUE(imva::cdcIsDarkNeutral(40, 40, 120, 104, 1));
}

TEST(DarkBandFill, BadArgumentsAndMemory) {
    std::vector<uint8_t> px(10, 0);
    const int d[1] = {1}, o[1] = {0};
    EXPECT_EQ(imva::cdcFillDarkBand(nullptr, o, 1, px.data(), 1, 1, 10, 1, kRgb, 104, 0, nullptr, 1, 4, 1, 1, 20, 48,
                                    6, 0, Fills(1).data()),
              -2);
    EXPECT_EQ(imva::cdcFillDarkBand(d, o, 1, px.data(), 1, 1, 10, 1, kRgb, 104, 1, nullptr, 1, 4, 1, 1, 20, 48, 6, 0,
                                    Fills(1).data()),
              -2);
    EXPECT_EQ(imva::cdcFillDarkBand(d, o, 1, px.data(), 1, 1, 10, 1, kRgb, 104, 0, nullptr, 1, 4, 1, 1, 20, 48, 6, 0,
                                    nullptr),
              -2);
}

}  // namespace
