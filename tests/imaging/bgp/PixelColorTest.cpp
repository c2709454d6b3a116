/* Single-pixel colour conversions: LCC bytes back to RGB (worked values and
 * a round trip through the forward formula) and RGB to HSV with its
 * largest-component rules. */
#include <gtest/gtest.h>

#include <cstdlib>

#include "bgp/BGPPixelColor.h"

namespace {

using namespace imva;

TEST(LCCToRGB, WorkedValuesKeepTheLowEightBits) {
    struct Case {
        uint8_t lcc[3], rgb[3];
    };
    const Case cases[] = {
        {{100, 128, 128}, {100, 100, 100}},
        {{100, 228, 128}, {200, 100, 0}},
        /* c2 = -128: R = B = 100 + 85, G = 100 - 170 = -70, stored as 186. */
        {{100, 128, 0}, {185, 186, 185}},
        /* c2 = 1: (2 c2) / 3 and (4 c2) / 3 truncate to 0 and 1. */
        {{50, 128, 129}, {50, 51, 50}},
        /* R = 250 + 100 + 0 = 350 wraps to 94. */
        {{250, 228, 128}, {94, 250, 150}},
    };
    for (const Case& c : cases) {
        uint8_t out[3];
        bgpLCCToRGB(c.lcc, out);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(out[i], c.rgb[i]) << int(c.lcc[0]) << "," << int(c.lcc[1]) << "," << int(c.lcc[2]) << " channel " << i;
    }
}

TEST(LCCToRGB, InvertsTheForwardFormulaUpToItsTruncations) {
    for (int r = 0; r < 256; r += 17)
        for (int g = 0; g < 256; g += 15)
            for (int b = 0; b < 256; b += 51) {
                /* Forward: L = (R + G + B) / 3, C1 = (R - B) / 2 + 128, C2 = (2G - R - B) / 4 + 128. */
                uint8_t px[3] = {uint8_t((r + g + b) / 3), uint8_t((r - b) / 2 + 128), uint8_t((2 * g - r - b) / 4 + 128)};
                bgpLCCToRGB(px, px); /* in place */
                /* Unclamped: a result of -1 near black is stored as 255, so compare modulo 256. */
                EXPECT_LE(std::abs(int8_t(px[0] - r)), 3) << r << "," << g << "," << b;
                EXPECT_LE(std::abs(int8_t(px[1] - g)), 3) << r << "," << g << "," << b;
                EXPECT_LE(std::abs(int8_t(px[2] - b)), 3) << r << "," << g << "," << b;
            }
}

TEST(RGBToHSV, WorkedValuesAndTheLargestComponentRules) {
    struct Case {
        int r, g, b, h, s, v;
    };
    const Case cases[] = {
        {255, 0, 0, 0, 100, 100},
        {0, 255, 0, 120, 100, 100},
        {0, 0, 255, 240, 100, 100},
        {128, 128, 128, 0, 0, 50},
        {0, 0, 0, 0, 0, 0},
        {255, 0, 128, 330, 100, 100},  /* R largest, G < B: -30 + 360 */
        {255, 0, 255, 300, 100, 100},  /* R > G and R = B counts as R */
        {255, 255, 0, 60, 100, 100},   /* R = G > B counts as G */
        {0, 255, 255, 180, 100, 100},  /* G = B > R counts as B */
        {200, 100, 50, 20, 75, 78},    /* 60 x 50 / 150; 150 x 100 / 200; 200 x 100 / 255 */
        {10, 20, 30, 210, 66, 11},     /* 240 + 60 x (-10) / 20; 2000 / 30 truncated */
    };
    for (const Case& c : cases) {
        int h = -1, s = -1, v = -1;
        ImvaRGBToHSV(c.r, c.g, c.b, &h, &s, &v);
        EXPECT_EQ(h, c.h) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(s, c.s) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(v, c.v) << c.r << "," << c.g << "," << c.b;
    }
}

}  // namespace
