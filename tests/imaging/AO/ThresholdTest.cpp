/* The window's foreground range: 1-bit windows by their two bins, gray and
 * colour windows by the smoothed histogram's main peak and the iterative
 * threshold, the pixel values of the layouts, and the histogram helpers. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "AO/AOPreprocess.h"

namespace {

using namespace imva;

struct Range {
    int32_t low = 99, high = 99, result = 0;
    int32_t histogram[256] = {};
};

Range Threshold(const std::vector<uint8_t>& page, int32_t w, int32_t h, int32_t code, int32_t bpl, int32_t step = 1) {
    Range r;
    r.result = AOPWindowThreshold(page.data(), w, h, 300, code, bpl, step, 0, 0, 599, 599, r.histogram, &r.low, &r.high);
    return r;
}

/* A 1-bit page of 40 x 30 pixels whose first `black` pixels are black. */
std::vector<uint8_t> BitPage(int black) {
    std::vector<uint8_t> p(5 * 30, 0xFF);
    for (int i = 0; i < black; ++i) p[size_t(i / 40) * 5 + size_t((i % 40) / 8)] &= uint8_t(~(0x80 >> (i % 8)));
    return p;
}

TEST(WindowRange, OneBitWindowsChooseBySampleCounts) {
    const struct {
        int black;
        int32_t low, high;
    } cases[] = {{300, -1, 128}, {900, 128, 256}, {600, -1, 128}, {601, 128, 256}};
    for (const auto& c : cases) {
        const Range r = Threshold(BitPage(c.black), 40, 30, kAOPixel1, 5);
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.histogram[0], c.black);
        EXPECT_EQ(r.histogram[255], 1200 - c.black);
        EXPECT_EQ(r.low, c.low) << c.black;
        EXPECT_EQ(r.high, c.high) << c.black;
    }
}

TEST(WindowRange, TheHistogramIsAddedToNotCleared) {
    const std::vector<uint8_t> page = BitPage(300);
    Range r;
    for (int i = 0; i < 2; ++i)
        AOPWindowThreshold(page.data(), 40, 30, 300, kAOPixel1, 5, 1, 0, 0, 599, 599, r.histogram, &r.low, &r.high);
    EXPECT_EQ(r.histogram[0], 600);
    EXPECT_EQ(r.histogram[255], 1800);
    const Range stepped = Threshold(page, 40, 30, kAOPixel1, 5, 2);
    EXPECT_EQ(stepped.histogram[0] + stepped.histogram[255], 20 * 15) << "every second row and column";
}

TEST(WindowRange, GrayAndColourSamplesEveryThirdStep) {
    std::vector<uint8_t> gray(60 * 60, 200);
    Range g = Threshold(gray, 60, 60, kAOPixel8, 0);
    EXPECT_EQ(g.histogram[200], 20 * 20);
    /* Code 16: the luminance of bytes 1 to 3 of each four-byte pixel. */
    std::vector<uint8_t> xrgb(3 * 3 * 4, 0);
    xrgb[0] = 255, xrgb[1] = 100, xrgb[2] = 50, xrgb[3] = 20;
    Range x = Threshold(xrgb, 3, 3, kAOPixelXRGB, 0);
    EXPECT_EQ(x.histogram[(10 * 100 + 19 * 50 + 3 * 20) / 32], 1);
    Range rgbx = Threshold(xrgb, 3, 3, kAOPixelRGBX, 0);
    EXPECT_EQ(rgbx.histogram[(10 * 255 + 19 * 100 + 3 * 50) / 32], 1);
    Range unknown = Threshold(gray, 60, 60, 3, 0);
    EXPECT_EQ(unknown.result, -1);
    EXPECT_EQ(unknown.low, 99) << "nothing written";
    EXPECT_EQ(unknown.histogram[200], 0);
}

/* A page of paper at `paper` with marks at `ink` on share / 20 of it. */
std::vector<uint8_t> TwoLevels(uint8_t paper, uint8_t ink, int share) {
    std::vector<uint8_t> p(600 * 600, paper);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 600; ++x)
            if (((x / 3) + (y / 3) * 7) % 20 < share) p[size_t(y) * 600 + x] = ink;
    return p;
}

TEST(WindowRange, DarkTextOnLightPaperSelectsTheValuesBelowThePaper) {
    const Range r = Threshold(TwoLevels(235, 30, 2), 600, 600, kAOPixel8, 0);
    EXPECT_EQ(r.low, -1);
    EXPECT_GT(r.high, 30) << "the ink is foreground";
    EXPECT_LE(r.high, 235) << "the paper is not";
}

TEST(WindowRange, AMostlyDarkWindowSelectsTheLightValues) {
    const Range r = Threshold(TwoLevels(20, 220, 1), 600, 600, kAOPixel8, 0);
    EXPECT_EQ(r.high, 256);
    EXPECT_GE(r.low, 20);
    EXPECT_LT(r.low, 220);
}

/* The range that the window's sampled histogram gives, step by step:
 * smoothing, main peak and its bounds, ten rounds of the two-class
 * threshold from 128, and the 90 % rule on the last round's sums. */
struct Decision {
    int32_t low, high;
    bool dark, inside;
    int32_t t, L, U;
};

Decision Expected(const int32_t* histogram) {
    int32_t S[256];
    std::copy(histogram, histogram + 256, S);
    AOPSmoothHistogram(S);
    int32_t valleys[256], valleyCount = 0, peak = -1, L = 0, U = 0;
    AOPFindPeaksValleys(S, valleys, &valleyCount, &peak);
    AOPPeakBounds(S, valleys, valleyCount, peak, &L, &U);
    int32_t t = 128;
    int64_t lowSum = 0, highSum = 0;
    for (int round = 0; round < 10; ++round) {
        int64_t lowWeighted = 0, highWeighted = 0;
        lowSum = highSum = 0;
        for (int i = 0; i < 256; ++i) (i < t ? lowSum : highSum) += S[i], (i < t ? lowWeighted : highWeighted) += int64_t(i) * S[i];
        const int64_t lowMean = lowSum > 0 ? lowWeighted / lowSum : 0, highMean = highSum > 0 ? highWeighted / highSum : 0;
        t = int32_t((lowMean + highMean) >> 1);
    }
    const bool dark = double(lowSum) > 0.9 * double(lowSum + highSum), inside = L < t && t < U;
    if (inside) return dark ? Decision{U, 256, true, true, t, L, U} : Decision{-1, L, false, true, t, L, U};
    return dark ? Decision{t, 256, true, false, t, L, U} : Decision{-1, t, false, false, t, L, U};
}

TEST(WindowRange, TheLightValuesAreForegroundOnlyAboveNinetyPercentDark) {
    /* The 200 x 200 samples of a 600 x 600 window: the first n of them
     * dark, the rest light, for n on both sides of 90 % of the samples. Two
     * spikes (30 and 220) put the threshold between the peaks; a dark spike
     * at 20 whose light rest falls off evenly from 21 to 240 keeps the main
     * peak's upper bound beyond the threshold. Every n is checked, and both
     * sides of the rule must be met. */
    std::vector<uint8_t> spike{220}, ramp;
    for (int v = 21; v <= 240; ++v) ramp.insert(ramp.end(), size_t(241 - v), uint8_t(v));
    const struct {
        const char* what;
        uint8_t dark;
        const std::vector<uint8_t>* light;
        int from, to, by;
        bool inside;
    } families[] = {{"two spikes", 30, &spike, 35000, 37000, 20, false},
                    {"a spike and a falling rest", 20, &ramp, 32000, 39900, 20, true}};
    std::vector<uint8_t> page(600 * 600, 0);
    for (const auto& f : families) {
        int darkSeen = 0, lightSeen = 0;
        for (int n = f.from; n <= f.to; n += f.by) {
            int32_t hist[256] = {};
            for (int k = 0; k < 200 * 200; ++k) {
                const uint8_t v = k < n ? f.dark : (*f.light)[size_t(k - n) * f.light->size() / size_t(40000 - n)];
                page[size_t(k / 200) * 3 * 600 + size_t(k % 200) * 3] = v;
                ++hist[v];
            }
            const Decision want = Expected(hist);
            if (want.inside != f.inside) continue;
            (want.dark ? darkSeen : lightSeen)++;
            const Range r = Threshold(page, 600, 600, kAOPixel8, 0);
            ASSERT_TRUE(std::equal(hist, hist + 256, r.histogram)) << f.what << " " << n;
            EXPECT_EQ(r.low, want.low) << f.what << ", " << n << " dark samples";
            EXPECT_EQ(r.high, want.high) << f.what << ", " << n << " dark samples";
        }
        EXPECT_GT(darkSeen, 3) << f.what;
        EXPECT_GT(lightSeen, 3) << f.what;
    }
}

TEST(WindowRange, AThresholdOnThePeaksUpperBoundIsOutsideThePeak) {
    /* A dark spike at 30 and light samples at two neighbouring levels some
     * 25 above it, the dark spike holding about half of the samples: the
     * threshold lands near the dark peak's upper bound. The light levels,
     * their mix and the share are searched for light windows whose
     * threshold falls on the bound, where the bound (inside the peak) and
     * the threshold (outside) would give different ranges. */
    std::vector<uint8_t> page(600 * 600, 0);
    int onBound = 0;
    for (int light = 54; light <= 56; ++light)
        for (int tenths = 0; tenths < 10; ++tenths)
            for (int n = 19000; n <= 23000; n += 1000) {
                int32_t hist[256] = {};
                for (int k = 0; k < 200 * 200; ++k) {
                    const uint8_t v = uint8_t(k < n ? 30 : light + (k % 10 < tenths));
                    page[size_t(k / 200) * 3 * 600 + size_t(k % 200) * 3] = v;
                    ++hist[v];
                }
                const Decision want = Expected(hist);
                if (want.t != want.U || want.dark) continue;
                ++onBound;
                const Range r = Threshold(page, 600, 600, kAOPixel8, 0);
                EXPECT_EQ(r.low, -1) << "light " << light << ", " << n << " dark samples";
                EXPECT_EQ(r.high, want.t) << "light " << light << ", " << n << " dark samples";
            }
    EXPECT_GT(onBound, 0) << "no light window with its threshold on the upper bound";
}

TEST(WindowRange, TheThresholdIsTheTenthRoundsEvenWhileItStillMoves) {
    /* Windows on which the two-class threshold creeps up a few levels a
     * round and has not settled after ten: the range takes the tenth
     * round's value (the ninth and eleventh differ), and it lies outside
     * the main peak's bounds. Samples: level x count of the 200 x 200. */
    const struct {
        std::vector<std::pair<uint8_t, int>> samples;
        int32_t low, high;       /* the range after ten rounds */
        int32_t ninth, eleventh; /* the threshold after nine and after eleven */
    } cases[] = {
        /* dark (90 % below the threshold): 5, 7, 8, ... 20, 32, 33 from round
         * 1; the main peak's bounds 0 and 22 */
        {{{9, 37915}, {58, 2085}}, 32, 256, 20, 33},
        /* light: 22, 32, 44, ... 55, 64, 65; bounds 14 and 38 */
        {{{26, 21274}, {49, 12132}, {88, 3846}, {110, 2748}}, -1, 64, 55, 65},
    };
    std::vector<uint8_t> page(600 * 600, 0);
    for (const auto& c : cases) {
        int k = 0;
        for (const auto& [level, count] : c.samples)
            for (int i = 0; i < count; ++i, ++k) page[size_t(k / 200) * 3 * 600 + size_t(k % 200) * 3] = level;
        ASSERT_EQ(k, 200 * 200);
        const Range r = Threshold(page, 600, 600, kAOPixel8, 0);
        EXPECT_EQ(r.low, c.low) << c.samples.size() << " levels";
        EXPECT_EQ(r.high, c.high) << c.samples.size() << " levels";
        EXPECT_NE(c.low == -1 ? c.high : c.low, c.ninth);
        EXPECT_NE(c.low == -1 ? c.high : c.low, c.eleventh);
    }
}

TEST(WindowRange, SmoothingKeepsAFlatHistogramFlat) {
    int32_t h[256];
    for (int32_t& v : h) v = 300;
    AOPSmoothHistogram(h);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(h[i], 300) << i;
    int32_t spike[256] = {};
    spike[100] = 4096;
    AOPSmoothHistogram(spike);
    EXPECT_EQ(spike[100], *std::max_element(spike, spike + 256)) << "the peak stays where it was";
    EXPECT_EQ(spike[90], spike[110]) << "symmetric";
    EXPECT_EQ(spike[0], 0);
}

TEST(WindowRange, AFlatHistogramGetsALastPeakAndALastValley) {
    int32_t h[256], valleys[256], count = -1, peak = -2;
    for (int32_t& v : h) v = 50;
    AOPFindPeaksValleys(h, valleys, &count, &peak);
    EXPECT_EQ(peak, 127);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(valleys[0], 127);
    int32_t zeros[256] = {};
    AOPFindPeaksValleys(zeros, valleys, &count, &peak);
    EXPECT_EQ(peak, -1) << "a peak of height 0 is no main peak";
    int32_t L = 9, U = 9;
    AOPPeakBounds(zeros, valleys, count, -1, &L, &U);
    EXPECT_EQ(L, 0);
    EXPECT_EQ(U, 0);
}

TEST(WindowRange, PeakBoundsStopWhereTheCountsVanish) {
    int32_t h[256] = {}, valleys[256], count = 0, peak = -1;
    for (int i = 90; i <= 110; ++i) h[i] = 100 - 4 * std::abs(i - 100);
    AOPFindPeaksValleys(h, valleys, &count, &peak);
    ASSERT_EQ(peak, 100);
    int32_t L = -1, U = -1;
    AOPPeakBounds(h, valleys, count, peak, &L, &U);
    /* Below: S[89] is 0 at j = 90, so L = 89 (zero, no averaging); above:
     * S[111] is 0, so U = 111. */
    EXPECT_EQ(L, 89);
    EXPECT_EQ(U, 111);
}

}  // namespace
