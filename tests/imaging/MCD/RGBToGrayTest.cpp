/* Colour to the engine's gray. */
#include <gtest/gtest.h>

#include <vector>

#include "MCD/MCDInternal.h"

namespace {

using namespace imva;

// Converts a single three-byte pixel and returns its gray. The result starts at 0xEE, a value no
// case in the table expects, so a call that writes nothing fails.
uint8_t Convert(uint8_t c0, uint8_t c1, uint8_t c2, int option, uint8_t bg) {
    NIDATA ni{};
    ni.InImage.ScanMode = 4;
    ni.InImage.BackgroundColor = bg;
    const uint8_t px[3] = {c0, c1, c2};
    uint8_t g = 0xEE;
    MCDRGBToGray(px, 1, 1, &g, &ni, option, nullptr, 0);
    return g;
}

TEST(MCDRGBToGray, BrightestChannelWithDarkColoursLifted) {
    struct Case {
        uint8_t c0, c1, c2;
        int option;
        uint8_t bg, gray;
    };
    // The gray is the brightest channel, raised by 20 when the spread is at least 26 and the
    // brightest is at most 39: {39, 13, 20} spans 26 and gives 59, while {0, 0, 40} stays 40. With
    // option 20 and a background of 200 or more the darkest channel is taken instead, without the
    // lift, so {0, 0, 30} gives 0.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0},         {0, 0, 30, 0, 0, 50},      {0, 0, 26, 0, 0, 46},  // spread 26 lifts
        {0, 0, 25, 0, 0, 25},       {10, 20, 35, 0, 0, 35},    {0, 0, 39, 0, 0, 59},
        {0, 0, 40, 0, 0, 40},       {200, 100, 50, 0, 0, 200}, {39, 13, 20, 0, 0, 59},
        {200, 180, 190, 20, 255, 180},  // darkest on a light lid in option 20
        {200, 180, 190, 20, 200, 180},  {200, 180, 190, 20, 199, 200}, {200, 180, 190, 0, 255, 200},
        {0, 0, 30, 20, 255, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Convert(c.c0, c.c1, c.c2, c.option, c.bg), c.gray)
            << int(c.c0) << "," << int(c.c1) << "," << int(c.c2) << " option " << c.option << " bg " << int(c.bg);
}

TEST(MCDRGBToGray, FourBytePixelLayouts) {
    /* Two pixels; the byte that is not a channel is bright and must be ignored. */
    struct Case {
        uint8_t mode;
        std::vector<uint8_t> pixels;
    };
    // Mode 8 has the spare byte last, mode 16 has it first and 132 has none. The brightest
    // channels, 60 and 70, lie above the lift's limit, so they come out unchanged.
    const Case cases[] = {
        {8, {10, 60, 30, 250, 70, 20, 10, 250}},
        {16, {250, 10, 60, 30, 250, 70, 20, 10}},
        {132, {10, 60, 30, 70, 20, 10}},
    };
    for (const Case& c : cases) {
        NIDATA ni{};
        ni.InImage.ScanMode = c.mode;
        uint8_t g[2] = {};
        MCDRGBToGray(c.pixels.data(), 2, 1, g, &ni, 0, nullptr, 0);
        EXPECT_EQ(g[0], 60) << int(c.mode);
        EXPECT_EQ(g[1], 70) << int(c.mode);
    }
}

TEST(MCDRGBToGray, BandsLandOneAfterAnother) {
    const long w = 3;
    std::vector<uint8_t> b0(size_t(10 * w * 3)), b2(size_t(5 * w * 3));
    for (size_t i = 0; i < b0.size(); ++i) b0[i] = uint8_t(100 + i / 3 / w);  // row r of band 0: 100 + r
    for (size_t i = 0; i < b2.size(); ++i) b2[i] = uint8_t(200 + i / 3 / w);
    MULTIBANDIMAGE bands[3] = {};
    bands[0].pBand = b0.data();
    bands[0].dwLines = 10;
    // An empty band between two filled ones must add no rows, so band 2 starts at gray row 10.
    bands[1].pBand = nullptr;
    bands[1].dwLines = 0;
    bands[2].pBand = b2.data();
    bands[2].dwLines = 5;
    NIDATA ni{};
    ni.InImage.ScanMode = 4;
    std::vector<uint8_t> gray(size_t(16 * w), 0xEE);
    MCDRGBToGray(nullptr, w, 0, gray.data(), &ni, 0, bands, 3);
    for (long r = 0; r < 10; ++r) EXPECT_EQ(gray[size_t(r * w + 2)], 100 + r);
    for (long r = 0; r < 5; ++r) EXPECT_EQ(gray[size_t((10 + r) * w)], 200 + r);
    EXPECT_EQ(gray[size_t(15 * w)], 0xEE);  // nothing past the bands
}

}  // namespace
