/* The colour-of-interest finder on small histograms: flat tops, merges,
 * the rising end, targets, ties, the second colour, and the 2-D band. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "bgp/BGP.h"
#include "core/ImvaMemory.h"

namespace {

struct Coi {
    int32_t result, found = -5, peaks = -5, joins = -5, value = -5, rangeL = -5, rangeH = -5, valleySum = -5,
                    peakJoins = -5, hasSecond = -5, secondValue = -5, secondRatio = -5, first = -5, last = -5;
};

/* bgpGetCOIInfo over `h` (padded to 256 bins with zeros unless `count` is given). */
Coi Find(std::vector<int32_t> h, int32_t peakThr, int32_t low, int32_t minArea, int32_t joinPercent = 15,
         int32_t target = -1, int32_t count = 0) {
    const int32_t n = count ? count : int32_t(h.size());
    h.resize(size_t(n) + 8, 0);
    Coi c;
    c.result = imva::bgpGetCOIInfo(h.data(), n, peakThr, low, minArea, joinPercent, target >= 0, target, 1, &c.first,
                                   &c.last, &c.found, &c.peaks, &c.joins, &c.value, &c.rangeL, &c.rangeH, &c.valleySum,
                                   &c.peakJoins, &c.hasSecond, &c.secondValue, &c.secondRatio);
    return c;
}

TEST(ColoursOfInterest, NoPeakLeavesTheOutputsAndGivesTheEmptyEnds) {
    for (const auto& h : {std::vector<int32_t>{7}, std::vector<int32_t>{1, 2, 3, 2, 1}}) {
        const Coi c = Find(h, 1, 10, 0);
        EXPECT_EQ(c.result, 1);
        EXPECT_EQ(c.found, -5);
        EXPECT_EQ(c.value, -5);
        EXPECT_EQ(c.first, -1);
        EXPECT_EQ(c.last, int32_t(h.size()));
    }
}

TEST(ColoursOfInterest, FlatTopsPeakAtTheirLastBinAndTwoEqualBinsAtTheSecond) {
    const Coi three = Find({1, 5, 5, 5, 1, 0, 0}, 2, 1, 0);
    EXPECT_EQ(three.found, 1);
    EXPECT_EQ(three.peaks, 1);
    EXPECT_EQ(three.value, 3);
    const Coi two = Find({5, 9, 9, 2, 0, 0}, 2, 1, 0);
    EXPECT_EQ(two.peaks, 1);
    EXPECT_EQ(two.value, 2);
}

TEST(ColoursOfInterest, PeaksWithoutAValleyBetweenMergeAtTheirMiddle) {
    /* A top at 2 (placed at 3, where the fall is no steeper than the rise),
     * then a fall to a flat shoulder that ends in a second top: nothing
     * rises between them. */
    const Coi c = Find({0, 5, 20, 10, 10, 10, 10, 4, 0, 0}, 5, 1, 0);
    EXPECT_EQ(c.peaks, 1);
    EXPECT_EQ(c.value, (3 + 6) / 2);
    const Coi short_ = Find({0, 5, 20, 10, 10, 4, 0, 0}, 5, 1, 0);
    EXPECT_EQ(short_.peaks, 1);
    EXPECT_EQ(short_.value, (3 + 4) / 2);
    /* A flat stretch that rises again is a valley: two peaks. */
    const Coi d = Find({0, 2, 6, 12, 11, 11, 14, 20, 9, 1, 0, 0}, 5, 1, 0);
    EXPECT_EQ(d.peaks, 2);
    EXPECT_EQ(d.value, 7);
}

TEST(ColoursOfInterest, AHistogramStillRisingAtItsEndPeaksThereWithNoReachAbove) {
    std::vector<int32_t> h(256, 0);
    for (int i = 240; i < 256; ++i) h[i] = (i - 239) * 10;
    const Coi c = Find(h, 50, 5, 0);
    EXPECT_EQ(c.found, 1);
    EXPECT_EQ(c.value, 255);
    EXPECT_EQ(c.rangeH, 0);
    EXPECT_EQ(c.last, 255);
    /* Valley at 240 (height 10), extension 15 x 10 / 150 = 1. */
    EXPECT_EQ(c.rangeL, 255 - 240 + 1);
}

TEST(ColoursOfInterest, ReachAreaAndValleysOfOnePeak) {
    /* Valleys at 2 (height 4) and 8 (height 2) around a peak of 20 at 5. */
    const Coi c = Find({0, 6, 4, 10, 15, 20, 12, 6, 2, 3, 0, 0}, 10, 1, 0);
    ASSERT_EQ(c.peaks, 1);
    EXPECT_EQ(c.value, 5);
    /* Left: width 3, extension 3 x 4 / 16 = 0; right: width 3, extension 3 x 2 / 18 = 0. */
    EXPECT_EQ(c.rangeL, 3);
    EXPECT_EQ(c.rangeH, 3);
    EXPECT_EQ(c.valleySum, 6);
}

TEST(ColoursOfInterest, ATargetOutsideEveryPeakIsNotFoundAndZeroesTheAnswer) {
    const std::vector<int32_t> h = {0, 0, 5, 10, 5, 0, 0, 0, 0, 0, 0, 0};
    /* The symmetric top at 3 is placed at 4: its fall is no steeper than its rise. */
    const Coi in = Find(h, 5, 1, 0, 15, 3);
    EXPECT_EQ(in.found, 1);
    EXPECT_EQ(in.value, 4);
    const Coi out = Find(h, 5, 1, 0, 15, 10);
    EXPECT_EQ(out.found, 0);
    EXPECT_EQ(out.value, 0);
    EXPECT_EQ(out.rangeL, 0);
    EXPECT_EQ(out.rangeH, 0);
}

TEST(ColoursOfInterest, EqualAreasMakeTheLaterPeakTheLargestAndTheEarlierTheSecond) {
    const std::vector<int32_t> h = {0, 0, 4, 8, 4, 0, 0, 0, 4, 8, 4, 0, 0, 0};
    const Coi c = Find(h, 5, 1, 1);
    EXPECT_EQ(c.peaks, 2);
    EXPECT_EQ(c.value, 10);
    EXPECT_EQ(c.hasSecond, 1);
    EXPECT_EQ(c.secondValue, 4);
    EXPECT_EQ(c.secondRatio, 100);
    EXPECT_EQ(c.first, 4);
    EXPECT_EQ(c.last, 10);
}

TEST(ColoursOfInterest, AHighValleyJoinsNeighbouringPeaks) {
    const std::vector<int32_t> h = {0, 0, 4, 20, 12, 8, 12, 20, 4, 0, 0, 0};
    /* The first top sits at 4 (height 12); its right valley of 8 is 66 % of it. */
    EXPECT_EQ(Find(h, 10, 1, 0, 66).joins, 1);
    EXPECT_EQ(Find(h, 10, 1, 0, 67).joins, 0);
    /* A valley at the peak threshold joins whatever the share. */
    EXPECT_EQ(Find(h, 8, 1, 0, 90).joins, 1);
}

TEST(ColoursOfInterest, APeakOfMoreThan2To31PixelsIsStillLarge) {
    /* One wide peak whose body holds some 2.5e9 counts, and the same shape
     * a thousand times lower: the same colour of interest. */
    std::vector<int32_t> huge(256, 0), small(256, 0);
    for (int k = 51; k < 150; ++k) {
        huge[size_t(k)] = 50000000 - 1000000 * std::abs(k - 100);
        small[size_t(k)] = huge[size_t(k)] / 1000;
    }
    const Coi a = Find(huge, 1, 1, 1000), b = Find(small, 1, 1, 1000);
    EXPECT_EQ(a.found, 1);
    EXPECT_EQ(b.found, 1);
    EXPECT_EQ(a.value, b.value);
    EXPECT_EQ(a.rangeL, b.rangeL);
    EXPECT_EQ(a.rangeH, b.rangeH);

    /* A peak at 70 whose body holds 4.4e9 counts (4.4e9 mod 2^32 is about
     * 1.05e8) beside one at 175 holding 1.0e9: the first stays the largest
     * and the second's share is 1.0e9 x 100 / 4.4e9 = 22. A thousand times
     * lower, the same answer. */
    std::vector<int32_t> two(256, 0), twoSmall(256, 0);
    for (int k = 21; k < 120; ++k) two[size_t(k)] = 88000000 - 1760000 * std::abs(k - 70);
    for (int k = 151; k < 200; ++k) two[size_t(k)] = 40000000 - 1600000 * std::abs(k - 175);
    for (size_t k = 0; k < two.size(); ++k) twoSmall[k] = two[k] / 1000;
    const Coi c = Find(two, 1, 1, 1000), d = Find(twoSmall, 1, 1, 1000);
    EXPECT_EQ(c.peaks, 2);
    EXPECT_EQ(c.value, d.value);
    EXPECT_LT(c.value, 120);
    EXPECT_EQ(c.hasSecond, 1);
    EXPECT_GE(c.secondValue, 151);
    EXPECT_EQ(c.secondRatio, 22);
    EXPECT_EQ(d.secondRatio, 22);
}

TEST(ColoursOfInterest, MissingOutputsAndMemoryShortageFailWithTheEnds) {
    std::vector<int32_t> h(256, 0);
    int32_t f, p, j, v, l, r, first = 3, last = 3;
    EXPECT_EQ(imva::bgpGetCOIInfo(h.data(), 256, 1, 1, 0, 15, 0, 0, 1, &first, &last, nullptr, &p, &j, &v, &l, &r,
                                  nullptr, nullptr, nullptr, nullptr, nullptr),
              -2);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(last, 256);
    EXPECT_EQ(imva::bgpGetCOIInfo(h.data(), 256, 1, 1, 0, 15, 0, 0, 1, nullptr, &last, &f, &p, &j, &v, &l, &r,
                                  nullptr, nullptr, nullptr, nullptr, nullptr),
              -2);
    imva::SetAllocationFailure(1);
    EXPECT_EQ(imva::bgpGetCOIInfo(h.data(), 256, 1, 1, 0, 15, 0, 0, 0, nullptr, nullptr, &f, &p, &j, &v, &l, &r,
                                  nullptr, nullptr, nullptr, nullptr, nullptr),
              -9);
    imva::SetAllocationFailure(0);
}

TEST(ColoursOfInterest, TheBandProfileNeedsItsScaledFloorAndCapsTheReach) {
    std::vector<int32_t> hist2d(256 * imva::kHistEntries, 0);
    /* Row 100 holds a broad hump around column 120. */
    for (int c = 90; c <= 150; ++c) hist2d[100 * imva::kHistEntries + c] = 400 - 2 * std::abs(c - 120) * 6;
    int32_t found = -1, rl = -1, rh = -1, joins = -1;
    ASSERT_EQ(imva::bgpGetCOIInfo2D(hist2d.data(), 1, 120, 100, 2, 2, 10, 0, 100, 10, 100, &found, &rl, &rh, &joins), 1);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(rl, 10);
    EXPECT_EQ(rh, 10);
    /* Where the profile is 0 the scaled floor (10 x 0.6 + 0.5 = 6) is not met. */
    found = -1;
    ASSERT_EQ(imva::bgpGetCOIInfo2D(hist2d.data(), 1, 20, 100, 2, 2, 10, 0, 100, 10, 100, &found, &rl, &rh, &joins), 1);
    EXPECT_EQ(found, 0);
    /* A profile of exactly 6 at the target (the valley before the peak at 60) meets it, 5 does not. */
    for (int32_t level : {5, 6}) {
        std::vector<int32_t> flat(256 * imva::kHistEntries, 0);
        for (int r = 0; r < 256; ++r) flat[r * imva::kHistEntries + 50] = r == 60 ? 100 : r > 55 && r < 65 ? level : 0;
        found = -1;
        imva::bgpGetCOIInfo2D(flat.data(), 0, 59, 50, 0, 0, 50, 0, 1, 10, 1, &found, &rl, &rh, &joins);
        EXPECT_EQ(found, level == 6 ? 1 : 0) << level;
    }
    EXPECT_EQ(imva::bgpGetCOIInfo2D(nullptr, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, &found, &rl, &rh, nullptr), -2);
    EXPECT_EQ(found, 0);
}

}  // namespace
