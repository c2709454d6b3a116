/* Histogram routines: the iterative threshold (worked cases and the empty
 * class), level bounds, window growth, the masked and difference
 * histograms, the sampled peak pair and the sampled-bin counts. */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "Zek/ZekHistograms.h"

namespace {

using namespace imva;

std::vector<int32_t> Hist(std::initializer_list<std::pair<int, int>> bins, int n = 256) {
    std::vector<int32_t> h(size_t(n), 0);
    for (auto [bin, count] : bins) h[size_t(bin)] = count;
    return h;
}

TEST(ZekIterativeThreshold, SettlesBetweenTheClasses) {
    struct Case {
        std::vector<int32_t> h;
        int bins, expected;
    };
    const Case cases[] = {
        /* mean 105 -> classes {10} and {200}: (200 + 10) / 2 = 105 stays */
        {Hist({{10, 50}, {200, 50}}), 256, 105},
        /* mean ceil(1250 / 11) = 114; then (ceil 200 + ceil 10) / 2 = 105; stays */
        {Hist({{10, 5}, {200, 6}}), 256, 105},
        /* rounding up of both class means: classes {3, 4} (mean 3.5 -> 4) and {9}: (9 + 4) / 2 = 6 */
        {Hist({{3, 1}, {4, 1}, {9, 1}}, 16), 16, 6},
        /* one bin: the lower class is empty at the boundary 10, which stands */
        {Hist({{10, 7}}), 256, 10},
        /* the lower mean rounds up: mean 16 / 3 -> 6; {2, 3} (2.5 -> 3) and {11}: (11 + 3) / 2 = 7; at 7 the
         * classes stay and 7 stands (with the lower mean cut to 2 it would be 6 at once) */
        {Hist({{2, 1}, {3, 1}, {11, 1}}, 16), 16, 7},
        /* the upper mean rounds up: mean 8; {3} and {10, 11} (10.5 -> 11): (11 + 3) / 2 = 7, which stands (6 with
         * the upper mean cut to 10) */
        {Hist({{3, 1}, {10, 1}, {11, 1}}, 16), 16, 7},
        /* the first threshold rounds up: mean 59 / 8 -> 8; {1, 7} (23 / 5 -> 5) and {12}: (12 + 5) / 2 = 8 stands
         * (from 7 the classes {1} and {7, 12} would lead to 5) */
        {Hist({{1, 2}, {7, 3}, {12, 3}}, 16), 16, 8},
        /* the threshold creeps down a bin a round and still moves after 15 rounds: the 15th stands (26 after 14,
         * 24 after 16) */
        {Hist({{0, 5},  {1, 9},  {2, 3},  {18, 2}, {25, 1}, {26, 2},  {28, 3}, {29, 5}, {30, 2},
               {31, 2}, {32, 2}, {33, 7}, {34, 4}, {35, 3}, {36, 5},  {37, 6}, {38, 4}, {39, 9},
               {40, 12}, {42, 29}, {52, 5}, {57, 26}, {58, 7}, {59, 16}, {60, 9}},
              64),
         64, 25},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(ZekIterativeThreshold(cases[i].h.data(), cases[i].bins), cases[i].expected) << i;
    const std::vector<int32_t> empty(256, 0);
    EXPECT_EQ(ZekIterativeThreshold(empty.data(), 256), -5);
    EXPECT_EQ(ZekIterativeThreshold(empty.data(), 0), -4);
}

/* A plain transcription: the class sums taken afresh in every round. */
int SlowIterativeThreshold(const std::vector<int32_t>& h) {
    const int64_t n = int64_t(h.size());
    int64_t count = 0, moment = 0;
    for (int64_t k = 0; k < n; ++k) count += h[size_t(k)], moment += k * h[size_t(k)];
    auto up = [](int64_t x, int64_t y) { return (x + y - 1) / y; };
    int64_t t = up(moment, count);
    for (int round = 0; round < 15; ++round) {
        const int64_t boundary = std::clamp<int64_t>(t, 0, n);
        int64_t lowCount = 0, lowMoment = 0;
        for (int64_t k = 0; k < boundary; ++k) lowCount += h[size_t(k)], lowMoment += k * h[size_t(k)];
        if (lowCount == 0 || lowCount == count) return int(boundary);
        t = (up(moment - lowMoment, count - lowCount) + up(lowMoment, lowCount)) / 2;
        if (t == boundary) break;
    }
    return int(t);
}

TEST(ZekIterativeThreshold, AgreesWithAPlainTranscription) {
    std::mt19937 random(52);
    for (int n = 0; n < 3000; ++n) {
        std::vector<int32_t> h(size_t(n % 3 == 0 ? 16 : n % 3 == 1 ? 64 : 256), 0);
        const int filled = 1 + int(random() % 12);
        for (int i = 0; i < filled; ++i) h[random() % h.size()] += int32_t(1 + random() % 9);
        ASSERT_EQ(ZekIterativeThreshold(h.data(), int32_t(h.size())), SlowIterativeThreshold(h)) << n;
    }
}

TEST(ZekHistogramLevelBounds, LowestLevelThatReachesTheShare) {
    /* Counts 5, 1, 0, 3 over four bins, total 9. Bins holding at least level
     * l: l=0: 4, l=1: 3, l=2: 2, l=3: 2, l=4: 1, l=5: 1. */
    const std::vector<int32_t> h = {5, 1, 0, 3};
    struct Case {
        int percent, first, last;
    };
    /* 50 %: target 4 -> level 0 (4 >= 4): bins 0 and 3.
     * 0 %: target 9 -> 4 + 3 + 2 = 9 at level 2: first 0 (5 >= 2), last 3.
     * 100 %: target 0 -> level -1: all bins. */
    const Case cases[] = {{50, 0, 3}, {0, 0, 3}, {100, 0, 3}};
    for (const Case& c : cases) {
        int32_t total = 0, first = -9, last = -9;
        ZekHistogramLevelBounds(&total, h.data(), 4, &first, &last, c.percent);
        EXPECT_EQ(total, 9);
        EXPECT_EQ(first, c.first) << c.percent;
        EXPECT_EQ(last, c.last) << c.percent;
    }
    /* Only bin 0 holds the level: last stays unwritten (it must lie above bin 0). */
    const std::vector<int32_t> g = {9, 1, 1, 1};
    int32_t total = 12, first = -9, last = -9;
    ZekHistogramLevelBounds(&total, g.data(), 4, &first, &last, 0); /* target 12: 4 + 4 + 1 + 1 + 1 + 1 at level 5 */
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, -9);
}

TEST(ZekHistogramGrowWindow, WidensBothSidesUntilTheShareIsHeld) {
    const std::vector<int32_t> h = {1, 2, 3, 10, 3, 2, 1, 0}; /* total 22 */
    struct Case {
        int start, end, percent, status, first, last;
    };
    const Case cases[] = {
        /* [3, 3] holds 10; 50 %: target 11 -> one step to [2, 4] (16) */
        {3, 3, 50, 0, 2, 4},
        /* [1, 2] holds 5; 23 %: 506 >= 500, target 16 -> [0, 3] (16), the lower edge stops at 0 */
        {1, 2, 23, 0, 0, 3},
        {1, 2, 22, -5, 1, 2}, /* 484 < 500: already more than 22 % */
        {1, 2, 30, 0, 0, 3},  /* target 15 */
        /* [7, 7] holds 0; 0 %: target 22 -> the upper edge stays at bins - 1 while the lower one runs to 0 */
        {7, 7, 0, 0, 0, 7},
    };
    for (const Case& c : cases) {
        int32_t total = 0, first = -1, last = -1;
        EXPECT_EQ(ZekHistogramGrowWindow(&total, h.data(), 8, c.start, c.end, &first, &last, c.percent), c.status)
            << c.start << " " << c.percent;
        EXPECT_EQ(total, 22);
        EXPECT_EQ(first, c.first) << c.start << " " << c.percent;
        EXPECT_EQ(last, c.last) << c.start << " " << c.percent;
    }
}

TEST(ZekMaskedHistograms, MaskedAndDifferenceCounts) {
    const uint8_t img[6] = {10, 20, 10, 30, 40, 10};
    const uint8_t mask[6] = {1, 2, 1, 1, 2, 0};
    std::vector<int32_t> h(256, 0);
    int32_t count = 4;
    EXPECT_EQ(ZekMaskedHistogram(img, mask, 1, 3, 2, h.data(), &count), 0);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(h[10], 2);
    EXPECT_EQ(h[30], 1);
    EXPECT_EQ(h[20], 0);
    uint8_t a[4] = {100, 100, 100, 5};
    const uint8_t b[4] = {110, 111, 89, 5};
    std::vector<int32_t> d(256, 0);
    EXPECT_EQ(ZekDifferenceMask(a, 2, 2, b, 10, d.data()), 0);
    EXPECT_EQ(a[0], 255); /* |10| is not above 10 */
    EXPECT_EQ(a[1], 100);
    EXPECT_EQ(a[2], 100);
    EXPECT_EQ(a[3], 255);
    EXPECT_EQ(d[100], 2);
}

TEST(ZekPeakPair, ExactlyTwoSampledBinsAboveAQuarter) {
    struct Case {
        std::vector<int32_t> h;
        int32_t total, found;
        int low, high;
    };
    const Case cases[] = {
        /* total 100: a sample counts above 26 */
        {Hist({{32, 40}, {96, 30}, {64, 27}}), 100, 0, -1, -1}, /* three count */
        {Hist({{32, 40}, {96, 30}, {64, 26}}), 100, 1, 64, 32}, /* two: b = 32 and b + 32 = 64 (26 < 40) */
        {Hist({{0, 27}, {32, 27}}), 100, 1, 0, 32},             /* tie: b is low */
        {Hist({{0, 30}, {33, 90}}), 100, 0, -1, -1},            /* 33 is not sampled */
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        uint8_t low = 0xEE, high = 0xEE;
        int32_t found = -1;
        EXPECT_EQ(ZekPeakPair(c.h.data(), c.total, 0, 0, &low, &high, 0, 0, &found), 0);
        EXPECT_EQ(found, c.found) << i;
        if (c.found) {
            EXPECT_EQ(low, c.low) << i;
            EXPECT_EQ(high, c.high) << i;
        }
    }
}

TEST(ZekCountSampledBins, LevelIsTheLargestOfItsThreeFloors) {
    struct Case {
        std::vector<int32_t> h;
        int32_t total, above, nonEmpty;
    };
    const Case cases[] = {
        {Hist({{0, 11}, {8, 10}, {9, 500}}), 100, 1, 2},        /* level 10 */
        {Hist({{0, 2000}, {8, 20}, {16, 21}}), 100, 2, 3},      /* level 2000 / 100 = 20 */
        {Hist({{0, 30}, {8, 31}, {248, 1}}), 30000, 1, 3},      /* level 30000 / 1000 = 30 */
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        int32_t above = 1, nonEmpty = 1;
        ZekCountSampledBins(cases[i].h.data(), cases[i].total, &above, &nonEmpty);
        EXPECT_EQ(above, 1 + cases[i].above) << i;
        EXPECT_EQ(nonEmpty, 1 + cases[i].nonEmpty) << i;
    }
}

}  // namespace
