/* The colour level analysis and the histogram peak tests. */
#include <gtest/gtest.h>

#include <vector>

#include "ImvaColorLevel.h"
#include "ImvaPeakTests.h"

namespace {

using namespace imva;

std::vector<uint8_t> Uniform(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> img(size_t(w) * h * 3);
    for (size_t i = 0; i < img.size(); i += 3) {
        img[i] = r;
        img[i + 1] = g;
        img[i + 2] = b;
    }
    return img;
}

TEST(ImvaColorLevel, PaperLevels) {
    int32_t r, g, b;
    auto grey = Uniform(100, 100, 200, 200, 200);
    ImvaColorLevelAnalysis(grey.data(), 100, 100, &r, &g, &b, 0, 100, nullptr, 0);
    EXPECT_EQ(r, 200);
    EXPECT_EQ(g, 200);
    EXPECT_EQ(b, 200);

    std::vector<uint8_t> mask(100 * 100, 255);
    ImvaColorLevelAnalysis(grey.data(), 100, 100, &r, &g, &b, 0, 100, mask.data(), 1);
    EXPECT_EQ(r, kNoColorLevel);
    EXPECT_EQ(b, kNoColorLevel);

    /* A very dark page whose most frequent levels are not all bright: 180. */
    auto dark = Uniform(100, 100, 30, 30, 30);
    ImvaColorLevelAnalysis(dark.data(), 100, 100, &r, &g, &b, 0, 100, nullptr, 0);
    EXPECT_EQ(r, 180);
    EXPECT_EQ(g, 180);
    /* An empty column range: 180 each, or no level with the mask flag. */
    ImvaColorLevelAnalysis(grey.data(), 100, 100, &r, &g, &b, 50, 50, nullptr, 0);
    EXPECT_EQ(g, 180);
    ImvaColorLevelAnalysis(grey.data(), 100, 100, &r, &g, &b, 50, 50, mask.data(), 1);
    EXPECT_EQ(g, kNoColorLevel);
}

TEST(ImvaColorLevel, TwoStrongPeaksTenLevelsApartGoToTheLargerCount) {
    /* 6000 pixels at 150 and 4000 at 160 in every channel. */
    std::vector<uint8_t> img(100 * 100 * 3);
    for (int i = 0; i < 10000; ++i) {
        const uint8_t v = i < 4000 ? 160 : 150;
        img[3 * i] = img[3 * i + 1] = img[3 * i + 2] = v;
    }
    int32_t r, g, b;
    ImvaColorLevelAnalysis(img.data(), 100, 100, &r, &g, &b, 0, 100, nullptr, 0);
    EXPECT_EQ(r, 150);
    EXPECT_EQ(b, 150);
}

/* A narrow triangular peak of the given height at a level. */
void AddPeak(int32_t* h, int level, int height) {
    for (int d = -3; d <= 3; ++d) h[level + d] += height * (4 - (d < 0 ? -d : d)) / 4;
}

TEST(ImvaPeakTests, SingleAndTwoPeaks) {
    int32_t h[256] = {};
    AddPeak(h, 200, 4000);
    int32_t flag = -1;
    ImvaSinglePeakTest(h, 10000, &flag);
    EXPECT_EQ(flag, 1);
    AddPeak(h, 60, 2000);
    ImvaSinglePeakTest(h, 10000, &flag);
    EXPECT_EQ(flag, 0); /* a second peak of half the height */
    ImvaTwoPeakTest(h, 10000, &flag);
    EXPECT_EQ(flag, 0); /* the second peak holds half of the first: not a clear pair */
    int32_t pair[256] = {};
    AddPeak(pair, 200, 4000);
    AddPeak(pair, 60, 1200);
    ImvaTwoPeakTest(pair, 10000, &flag);
    EXPECT_EQ(flag, 1);
    AddPeak(pair, 120, 1500); /* a third peak far from both */
    ImvaTwoPeakTest(pair, 10000, &flag);
    EXPECT_EQ(flag, 0);
}

TEST(ImvaPeakTests, ARisingHistogramRecordsNoPeak) {
    int32_t h[256] = {};
    for (int i = 0; i < 256; ++i) h[i] = i; /* never falls: no peak, M = h[0] at level 0 */
    int32_t flag = -1;
    ImvaTwoPeakTest(h, 1000, &flag);
    EXPECT_EQ(flag, 0);
}

TEST(ImvaPeakTests, RegionHistogramPeaks) {
    std::vector<uint8_t> image(10 * 4, 200);
    for (int x = 0; x < 3; ++x) image[x] = 20;
    int32_t hist[256] = {};
    int32_t count = 0;
    uint32_t dl, dc, bl, bc;
    ImvaRegionHistogramPeaks(image.data(), 10, 0, 0, 0, 9, 3, hist, &count, &dl, &dc, &bl, &bc);
    EXPECT_EQ(count, 40);
    EXPECT_EQ(dl, 20u);
    EXPECT_EQ(dc, 3u);
    EXPECT_EQ(bl, 200u);
    EXPECT_EQ(bc, 37u);
    /* An empty rectangle leaves everything at 0. */
    ImvaRegionHistogramPeaks(image.data(), 10, 0, 0, 3, 9, 2, hist, &count, &dl, &dc, &bl, &bc);
    EXPECT_EQ(dl + dc + bl + bc, 0u);
    EXPECT_EQ(count, 40);
}

}  // namespace
