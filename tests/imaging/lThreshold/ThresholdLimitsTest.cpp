/* The limits of the dynamic threshold's measures, a case on each side: the
 * share of strong edges that picks the mode, the dark levels of a light
 * page, the floor of a dark background, the count of histogram hills and
 * the region analysis's packing level. */
#include <gtest/gtest.h>

#include <vector>

#include "lThreshold/LTInternal.h"
#include "lThreshold/lThreshold.h"

namespace {

using namespace imva;
using namespace imva::lt;

/* A reduced page of level 150 with a strong dark line (100) over `strong`
 * rows (or, `across`, columns of row 50) and a moderate one (125) over
 * `moderate` rows, from row 2: each pixel of a line gives one mark byte,
 * strong or not (a line across is marked in its vertical half). */
int32_t ModeOf(int strong, int moderate, bool across = false) {
    const int64_t w = 80, h = 104;
    std::vector<uint8_t> R(size_t(w * (h + 1)), 150), M(R.size(), 0);
    for (int r = 0; r < strong; ++r) R[size_t(across ? 50 * w + 10 + r : (2 + r) * w + 5)] = 100;
    for (int r = 0; r < moderate; ++r) R[size_t((2 + r) * w + 72)] = 125;
    const int32_t mode = MarkEdges(R.data(), M.data(), w, h, 20, 20);
    int64_t marks = 0, strongMarks = 0;
    for (int64_t r = 2; r < h; ++r)
        for (int64_t c = 1; c < w; ++c) marks += M[size_t(r * w + c)] != 0, strongMarks += (M[size_t(r * w + c)] & 0x44) != 0;
    EXPECT_EQ(strongMarks, strong);
    EXPECT_EQ(marks - strongMarks, moderate);
    return mode;
}

TEST(EdgeClass, TheShareOfStrongMarksPicksTheMode) {
    /* strong / (all - strong): below 0.5 gives 30, below 1.0 40, else 1. */
    const struct {
        int strong, moderate;
        bool across;
        int32_t mode;
    } cases[] = {{0, 100, false, 30}, {49, 100, false, 30}, {50, 100, false, 40}, {99, 100, false, 40},
                 {100, 100, false, 1}, {100, 99, false, 1},  {30, 0, false, 1},   {50, 100, true, 40},
                 {60, 60, true, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(ModeOf(c.strong, c.moderate, c.across), c.mode) << c.strong << " / " << c.moderate << " " << c.across;
}

TEST(LightPage, AtMostAHundredthOfThePaperAtLevels0To95) {
    /* 400 x 200 at 100 dpi: a thumbnail of 200 x 100 samples, all of them
     * paper (200) but the marks, which sit on sampled pixels apart from
     * each other; the limit is 20000 / 100 = 200. */
    const struct {
        uint8_t level;
        int marks;
        uint8_t light;
    } cases[] = {{95, 200, 1}, {95, 201, 0}, {96, 1000, 1}, {0, 201, 0}, {0, 200, 1}};
    for (const auto& c : cases) {
        std::vector<uint8_t> page(400 * 200, 200);
        for (int k = 0; k < c.marks; ++k) {
            const int tx = 2 + 2 * (k % 98), ty = 2 + 2 * (k / 98);
            page[size_t(2 * ty) * 400 + 2 * tx] = c.level;
        }
        NIDATA ni{};
        ni.InImage.ScanMode = 2;
        ni.InImage.BitsPerPixel = 8;
        ni.InImage.SamplePerPixel = 1;
        ni.InImage.Pixel = 400;
        ni.InImage.Line = 200;
        ni.InImage.BytesPerLine = 400;
        ni.InImage.XRes = ni.InImage.YRes = 100;
        ni.InImage.BackgroundColor = 255;
        LtValues().dyThreshold = 20;
        uint8_t mean = 0, light = 9;
        ASSERT_EQ(GetMean(page.data(), 400, 200, &mean, &light, &ni), 0);
        EXPECT_EQ(int(light), int(c.light)) << c.marks << " at " << int(c.level);
    }
}

/* The paper is sampled every second pixel below 200 dpi and every fourth
 * from 200 to 249 dpi: black dots on a lattice of 8 from (2, 2) on paper of
 * 200 (1800 dots, a sixteenth of the 2-pixel samples) are seen at 199 dpi
 * (a dark page, mean 187) and missed at 200 and 249 dpi. */
TEST(LightPage, TheSampleStepFollowsTheResolution) {
    const struct {
        uint16_t dpi;
        uint8_t light, mean;
    } cases[] = {{199, 0, 187}, {200, 1, 200}, {249, 1, 200}};
    for (const auto& c : cases) {
        const int W = 480, H = 240;
        std::vector<uint8_t> page(size_t(W) * H, 200);
        for (int y = 2; y < H; y += 8)
            for (int x = 2; x < W; x += 8) page[size_t(y) * W + x] = 0;
        NIDATA ni{};
        ni.InImage.ScanMode = 2;
        ni.InImage.BitsPerPixel = 8;
        ni.InImage.SamplePerPixel = 1;
        ni.InImage.Pixel = W;
        ni.InImage.Line = H;
        ni.InImage.BytesPerLine = W;
        ni.InImage.XRes = ni.InImage.YRes = c.dpi;
        ni.InImage.BackgroundColor = 255;
        LtValues().dyThreshold = 20;
        uint8_t mean = 0, light = 9;
        ASSERT_EQ(GetMean(page.data(), W, H, &mean, &light, &ni), 0);
        EXPECT_EQ(int(light), int(c.light)) << c.dpi;
        EXPECT_EQ(int(mean), int(c.mean)) << c.dpi;
    }
}

TEST(BackgroundLevel, ADarkLevelIsRaisedTo16) {
    const struct {
        uint8_t level, background;
        int32_t bkmax;
    } cases[] = {{5, 16, 26}, {16, 16, 26}, {17, 17, 17}, {40, 40, 40}};
    for (const auto& c : cases) {
        std::vector<uint8_t> T(50 * 10, c.level);
        NIDATA ni{};
        ni.InImage.ScanMode = 2;
        ni.InImage.BitsPerPixel = 8;
        ni.InImage.BackgroundColor = 0;
        LtValues().dyThreshold = 20;
        LtValues().bkMargin = 0;
        DetectBackgroundColor(T.data(), T.data(), &ni, 50, 10, 0);
        EXPECT_EQ(int(ni.InImage.BackgroundColor), int(c.background)) << int(c.level);
        EXPECT_EQ(LtValues().bkmax, c.bkmax) << int(c.level);
    }
}

/* The hills are found on h smoothed twice in place, five bins at a time from
 * bin 2 to 252: one bin of 62500 at level 100 spreads to the worked counts
 * below (each pass already uses the bins it has just smoothed). */
TEST(HistogramHills, TheSmoothingRunsInPlaceTwice) {
    Thumbnail t{};
    t.h[100] = 62500;
    t.N = 62500;
    int32_t peak[10], end[10];
    FindHistogramHills(t, peak, end);
    const uint32_t worked[12] = {0, 0, 2500, 6000, 10800, 11280, 10320, 7084, 5214, 3359, 2240, 1404};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(t.h[94 + i], worked[i]) << 94 + i;
}

TEST(HistogramHills, AtMostTenAreFound) {
    /* Hills 20 levels apart from level 12; ten of twelve are found, and a
     * search that runs out of hills ends with level 256. */
    for (int hills : {12, 9}) {
        Thumbnail t{};
        for (int k = 0; k < hills; ++k)
            for (int d = -4; d <= 4; ++d) t.h[12 + 20 * k + d] = uint32_t(1000 - 200 * (d < 0 ? -d : d));
        for (int v = 0; v < 256; ++v) t.N += t.h[v];
        int32_t peak[10], end[10];
        FindHistogramHills(t, peak, end);
        for (int k = 0; k < std::min(hills, 10); ++k) {
            EXPECT_GE(peak[k], 12 + 20 * k - 3) << hills << " hills, hill " << k;
            EXPECT_LE(peak[k], 12 + 20 * k + 3) << hills << " hills, hill " << k;
        }
        if (hills < 10) EXPECT_EQ(peak[hills], 256) << hills << " hills";
    }
}

TEST(RegionPacking, LevelFromThePageMean) {
    const struct {
        uint8_t mean, level;
    } cases[] = {{0, 65}, {64, 65}, {65, 65}, {66, 66}, {100, 100}, {128, 128}, {129, 128}, {200, 128}};
    for (const auto& c : cases) EXPECT_EQ(int(RegionPackingLevel(c.mean)), int(c.level)) << int(c.mean);
}

}  // namespace
