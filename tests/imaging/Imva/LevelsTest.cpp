/* The colour level analysis and the histogram peak tests. */
#include <gtest/gtest.h>

#include <vector>

#include "Imva/ImvaColorLevel.h"
#include "Imva/ImvaPeakTests.h"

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

TEST(ImvaPeakTests, ALopsidedPeakByItsHalfWidths) {
    /* A peak of 4000 at 150 that ends at once on the right (floor and half
     * widths 1) and falls by `slope` a level on the left: floor widths 1
     * and 46 or 48 differ by 26 or more, so the half widths decide: 1 + 24
     * keeps a single peak, 1 + 25 does not. */
    for (auto [slope, flag] : {std::pair<int, int32_t>{90, 1}, {85, 0}}) {
        int32_t h[256] = {};
        for (int j = 0; 4000 - slope * j > 0; ++j) h[150 - j] = 4000 - slope * j;
        int32_t f = -1;
        ImvaSinglePeakTest(h, 10000, &f);
        EXPECT_EQ(f, flag) << slope;
    }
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

namespace {

/* A gray image (R = G = B) of `counts` pixels at each listed level. */
std::vector<uint8_t> GrayOfCounts(const std::vector<std::pair<int, int>>& counts, int* w, int* h) {
    std::vector<uint8_t> levels;
    for (auto [level, n] : counts) levels.insert(levels.end(), size_t(n), uint8_t(level));
    *w = 100;
    *h = int((levels.size() + 99) / 100);
    levels.resize(size_t(*w) * *h, levels.empty() ? 0 : levels.back());
    std::vector<uint8_t> rgb;
    for (uint8_t v : levels) rgb.insert(rgb.end(), 3, v);
    return rgb;
}

int32_t GreenLevel(const std::vector<std::pair<int, int>>& counts, bool masked = false) {
    int w = 0, h = 0;
    const auto rgb = GrayOfCounts(counts, &w, &h);
    std::vector<uint8_t> mask(size_t(w) * h, 0);
    int32_t r = 0, g = 0, b = 0;
    imva::ImvaColorLevelAnalysis(rgb.data(), w, h, &r, &g, &b, 0, w, mask.data(), masked ? 1 : 0);
    return g;
}

/* A broad hill (a triangle of slope 100 from 3000 at `at`), wider after
 * smoothing than a spike by far more than 9 levels. */
std::vector<std::pair<int, int>> BroadHill(int at) {
    std::vector<std::pair<int, int>> counts;
    for (int d = -29; d <= 29; ++d) counts.push_back({at + d, 3000 - 100 * (d < 0 ? -d : d)});
    return counts;
}

TEST(ImvaColorLevel, ChoiceLimitsOnEachSide) {
    /* Two spikes (a width of 3 each after smoothing): the one with the
     * greater count when 19 levels apart or fewer, else the higher. */
    EXPECT_EQ(GreenLevel({{150, 6000}, {169, 4000}}), 150);
    EXPECT_EQ(GreenLevel({{150, 6000}, {170, 4000}}), 170);
    /* A broad hill and a spike: the broad one, unless they lie more than 50
     * levels apart on either side of 128, when the one above 128 wins. */
    auto hill = BroadHill(100);
    auto with = [](std::vector<std::pair<int, int>> c, int level) {
        c.push_back({level, 4000});
        return c;
    };
    EXPECT_EQ(GreenLevel(with(hill, 150)), 100);
    EXPECT_EQ(GreenLevel(with(hill, 151)), 151);
    /* A hill with one flank of 1340 down to 680 a level (its smoothed top
     * one level into the flank): wide only because levels above 500 count,
     * so it outweighs a narrow spike 30 levels above. */
    std::vector<std::pair<int, int>> right{{100, 3000}}, left{{150, 3000}};
    for (int k = 1; k <= 12; ++k) right.push_back({100 + k, 1400 - 60 * k}), left.push_back({150 - k, 1400 - 60 * k});
    EXPECT_EQ(GreenLevel(with(right, 130)), 101);
    EXPECT_EQ(GreenLevel(with(left, 180)), 149);
    auto low = BroadHill(70);
    EXPECT_EQ(GreenLevel(with(low, 128)), 70);
    EXPECT_EQ(GreenLevel(with(low, 129)), 129);
}

TEST(ImvaColorLevel, PeaksAreSoughtDownToLevel2) {
    /* Red at 2 (6000 pixels) and 15 (4000), green and blue at 200: the two
     * red peaks lie within 19 levels, so the larger count, at level 2, is
     * the red level; with level 3 in its place the peak at 15 is. */
    for (auto [low, want] : {std::pair<int, int32_t>{2, 2}, {3, 3}, {1, 15}}) {
        std::vector<uint8_t> rgb;
        for (int i = 0; i < 10000; ++i) rgb.insert(rgb.end(), {uint8_t(i < 6000 ? low : 15), 200, 200});
        std::vector<uint8_t> mask(10000, 0);
        int32_t r = 0, g = 0, b = 0;
        imva::ImvaColorLevelAnalysis(rgb.data(), 100, 100, &r, &g, &b, 0, 100, mask.data(), 0);
        EXPECT_EQ(r, want) << low;
        EXPECT_EQ(g, 200);
    }
}

TEST(ImvaColorLevel, RawPeaksLieFrom21To254) {
    for (auto [level, want] : {std::pair<int, int32_t>{20, kNoColorLevel}, {21, 21}, {254, 254}, {255, kNoColorLevel}})
        EXPECT_EQ(GreenLevel({{level, 5000}}, true), want) << level;
}

TEST(ImvaColorLevel, ADarkPageTakesItsRawPeaksAbove128Else180) {
    EXPECT_EQ(GreenLevel({{40, 5000}}), 40);
    EXPECT_EQ(GreenLevel({{39, 5000}}), 180);
    /* Mostly level 10 (below the raw peaks' range): the raw peak is the
     * only counted level above 20. */
    EXPECT_EQ(GreenLevel({{10, 9000}, {129, 1000}}), 129);
    EXPECT_EQ(GreenLevel({{10, 9000}, {128, 1000}}), 180);
}

/* Narrow tents of the given tops. */
void Tent(int32_t* h, int level, int top) {
    for (int d = -3; d <= 3; ++d) h[level + d] += top * (4 - (d < 0 ? -d : d)) / 4;
}

TEST(ImvaPeakTests, ShareLimitsOnEachSide) {
    /* One peak: any other above 35 % of the greatest makes it not single. */
    for (auto [second, flag] : {std::pair<int, int32_t>{1400, 1}, {1401, 0}}) {
        int32_t h[256] = {};
        Tent(h, 200, 4000);
        Tent(h, 60, second);
        int32_t f = -1;
        ImvaSinglePeakTest(h, 10000, &f);
        EXPECT_EQ(f, flag) << second;
    }
    /* Two peaks: the greatest outside 46 .. 139 needs a second below half
     * of it; inside, a second above 15 %. */
    const struct {
        int at, second;
        int32_t flag;
    } pairs[] = {{200, 1999, 1}, {200, 2000, 0}, {100, 600, 0}, {100, 601, 1},
                 {139, 600, 0},  {140, 600, 1},  {46, 600, 0},  {45, 600, 1}};
    for (const auto& p : pairs) {
        int32_t h[256] = {};
        Tent(h, p.at, 4000);
        Tent(h, p.at < 128 ? 230 : 20, p.second);
        int32_t f = -1;
        ImvaTwoPeakTest(h, 10000, &f);
        EXPECT_EQ(f, p.flag) << p.at << " with " << p.second;
    }
}

}  // namespace
