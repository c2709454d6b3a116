/* Erosion of one side: the raw depth of a gray band, the too-shallow sides,
 * the dark-strip flag and the profile clean-up of a notch. */
#include <gtest/gtest.h>

#include <vector>

#include "CDC/CDCDocProcess.h"

namespace {

const int kRgb[3] = {0, 1, 2};

/* A gray top side of w columns and h rows at 200 dpi. */
imva::CdcSideErosion TopSide(std::vector<uint8_t>& px, int w, int h) {
    imva::CdcSideErosion s;
    s.edge = px.data();
    s.offsets = kRgb;
    s.lines = w;
    s.lineStep = 1;
    s.inStep = w;
    s.extent = h;
    s.M = 40, s.ML = 40, s.e1 = 2, s.K = 24, s.Q = 24, s.R14 = 28, s.b0 = 2, s.S4 = 8, s.c0 = 6, s.h2 = 4;
    s.G6 = 120, s.I1 = 200, s.d = 2, s.s4 = 8, s.r4 = 8, s.h2f = 4;
    return s;
}

TEST(ErodeSide, AGrayTopBandOfThirtyRowsIsMeasuredAsThirtyTwoAndRepainted) {
    const int w = 300, h = 200;
    std::vector<uint8_t> px(size_t(w) * h, 230);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < w; ++x) px[size_t(y) * w + x] = 20;
    imva::CdcSideErosion s = TopSide(px, w, h);
    ASSERT_EQ(imva::cdcErodeDarkBorderIndep(s), 1);
    /* Rows 0 to 32 are refilled from the 230 inside: no dark pixel is left. */
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < w; ++x) {
            const int v = px[size_t(y) * w + x];
            ASSERT_GE(v, 224) << x << "," << y;
            ASSERT_LE(v, 236) << x << "," << y;
        }
}

TEST(ErodeSide, ASideTooShallowOrEmptyIsLeftAlone) {
    const int w = 50, h = 74; /* M + e1 + Q + S4 = 74: one row more is needed */
    for (int extent : {73, 74}) {
        std::vector<uint8_t> px(size_t(w) * h, 230);
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < 10; ++y) px[size_t(y) * w + x] = 20;
        imva::CdcSideErosion s = TopSide(px, w, extent);
        s.h2 = 0;
        ASSERT_EQ(imva::cdcErodeDarkBorderIndep(s), 1);
        EXPECT_EQ(px[0] == 20, extent == 73) << extent;
    }
    std::vector<uint8_t> px(size_t(w) * h, 20);
    imva::CdcSideErosion s = TopSide(px, w, h);
    s.M = 0;
    EXPECT_EQ(imva::cdcErodeDarkBorderIndep(s), 1);
    s.M = 40, s.lines = 0;
    EXPECT_EQ(imva::cdcErodeDarkBorderIndep(s), 1);
    EXPECT_EQ(px[0], 20);
    s.edge = nullptr, s.lines = w;
    EXPECT_EQ(imva::cdcErodeDarkBorderIndep(s), -2);
}

TEST(ErodeSide, WithTheDarkStripFlagOnlyTheOutOfImagePartIsPainted) {
    const int w = 300, h = 200;
    std::vector<uint8_t> px(size_t(w) * h, 230);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < w; ++x) px[size_t(y) * w + x] = 20;
    std::vector<int> out(w, 0);
    for (int x = 100; x < 200; ++x) out[x] = 5;
    const int given[3] = {250, 0, 0}; /* a gray page takes the first */
    imva::CdcSideErosion s = TopSide(px, w, h);
    s.darkStrip = 1, s.out = out.data(), s.given = 1, s.colour = given;
    ASSERT_EQ(imva::cdcErodeDarkBorderIndep(s), 1);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < 8; ++y) {
            const bool painted = x >= 100 && x < 200 && y < 7; /* D = out + 1, band D + 1 */
            EXPECT_EQ(px[size_t(y) * w + x], painted ? 250 : 20) << x << "," << y;
        }
}

TEST(ErodeSide, ANarrowSpikeIsBridgedFromItsNeighbours) {
    /* Columns 3 rows deep, column 150 reaches 15: the notch test bridges its
     * depth from the neighbours (smoothing off), so its dark pixels below the
     * neighbours' band are not taken for band and stay. */
    const int w = 300, h = 200;
    std::vector<uint8_t> px(size_t(w) * h, 230);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < (x == 150 ? 15 : 3); ++y) px[size_t(y) * w + x] = 20;
    imva::CdcSideErosion s = TopSide(px, w, h);
    s.I1 = 0, s.h2 = 0; /* keep the shallow band; no smoothing */
    ASSERT_EQ(imva::cdcErodeDarkBorderIndep(s), 1);
    EXPECT_EQ(px[size_t(10) * w + 150], 20);
    EXPECT_GE(px[size_t(1) * w + 100], 224);
}

}  // namespace
