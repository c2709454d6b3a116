/* Background marking: the sampled background level, the histogram fallback,
 * the light-background band and the clean-up of isolated pixels. */
#include <gtest/gtest.h>

#include <vector>

#include "MCD/MCDInternal.h"

namespace {

using namespace imva;

struct Page {
    long w, h;
    std::vector<uint8_t> gray;
    Page(long w_, long h_, uint8_t level) : w(w_), h(h_), gray(size_t(w_ * h_), level) {}
    void Fill(long x0, long y0, long x1, long y1, uint8_t v) {
        for (long y = y0; y < y1; ++y)
            for (long x = x0; x < x1; ++x) gray[size_t(y * w + x)] = v;
    }
};

struct Marked {
    long result = 0;
    int threshold = -1, upper = -1, lower = -1;
    std::vector<uint8_t> mark;
    long stride = 0;
    uint8_t At(long x, long y) const { return mark[size_t((y + 1) * stride + x + 1)]; }
};

Marked Mark(const Page& p, uint8_t bg, int idCard = 0) {
    NIDATA ni{};
    ni.InImage.BackgroundColor = bg;
    Marked m;
    m.stride = p.w + 2;
    m.mark.assign(size_t((p.w + 2) * (p.h + 2)), 0);
    m.result = MCDMarkBackground(p.gray.data(), p.w, p.h, m.mark.data(), 0, idCard, &m.threshold, &ni, &m.upper,
                                 &m.lower, 0);
    return m;
}

TEST(MCDMarkBackground, BlackSurroundMarksFromLevel26) {
    Page p(100, 100, 0);
    p.Fill(30, 30, 70, 70, 200);
    p.Fill(5, 80, 15, 90, 25);  // too dark to be a document
    p.Fill(80, 5, 90, 15, 26);
    const Marked m = Mark(p, 0);
    ASSERT_EQ(m.result, 0);
    EXPECT_EQ(m.threshold, 0);
    EXPECT_EQ(m.At(10, 85), 0);
    EXPECT_EQ(m.At(85, 10), 255);
    EXPECT_EQ(m.At(35, 35), 255);
    EXPECT_EQ(m.At(10, 10), 0);
    EXPECT_EQ(m.mark[0], 0);  // frame stays 0
}

TEST(MCDMarkBackground, SampleSumsAreDividedBy20PerSide) {
    /* Every sample is 30: each side's 21 samples give 630, and 630 / 20 = 31.5.
     * The smoothed peak at 30 lies below level 31, so L = 30 + 15. */
    Page p(100, 100, 30);
    p.Fill(30, 30, 70, 70, 200);
    p.Fill(10, 80, 15, 85, 45);  // 45 is background at T = 45, 46 is not
    p.Fill(20, 80, 25, 85, 46);
    const Marked m = Mark(p, 0);
    ASSERT_EQ(m.result, 0);
    EXPECT_EQ(m.threshold, 45);
    EXPECT_EQ(m.At(12, 82), 0);
    EXPECT_EQ(m.At(22, 82), 255);
}

TEST(MCDMarkBackground, LidSampledAtItsOwnPeakKeepsTheMargin) {
    /* A noisy lid of levels 23, 24, 25, 25, 26: the samples average 24.6, so
     * B0 = 24.6 * 21 / 20 = 25.83 and B = 25 is the lid's own peak, with no
     * larger count below it. The lid's level is that peak: L = 25 + 15. Taking
     * B0 itself as the level marked the lid's brighter noise as document. */
    Page p(100, 100, 0);
    const uint8_t levels[5] = {23, 24, 25, 25, 26};
    for (long y = 0; y < p.h; ++y)
        for (long x = 0; x < p.w; ++x) p.gray[size_t(y * p.w + x)] = levels[(x + 2 * y) % 5];
    p.Fill(30, 30, 70, 70, 200);
    p.Fill(5, 80, 9, 84, 40);  // the lid's brighter patch: background
    p.Fill(15, 80, 19, 84, 41);
    const Marked m = Mark(p, 0);
    ASSERT_EQ(m.result, 0);
    EXPECT_EQ(m.threshold, 40);
    EXPECT_EQ(m.At(6, 81), 0);
    EXPECT_EQ(m.At(16, 81), 255);
    EXPECT_EQ(m.At(35, 35), 255);
}

TEST(MCDMarkBackground, StepsBelow31OrFromADarkLevelOf45DoNotSample) {
    /* No edge sample anywhere: the histogram fallback decides. Background 45
     * is not below the dark limit; the 30 -> 60 step is only 30 high. */
    for (auto [bgLevel, docLevel] : {std::pair{45, 200}, {30, 60}}) {
        Page p(60, 60, uint8_t(bgLevel));
        p.Fill(20, 20, 40, 40, uint8_t(docLevel));
        const Marked m = Mark(p, 0);
        /* The background is the only level from 0 to 69 above 2000 pixels. */
        ASSERT_EQ(m.result, 0) << bgLevel;
        /* B0 = peak + 5, and the peak below it gives L = peak + 15. */
        EXPECT_EQ(m.threshold, bgLevel + 15) << bgLevel;
    }
}

TEST(MCDMarkBackground, HistogramFallbackWorkedValues) {
    /* 11 pixels wide: no line is long enough across, and the columns show no step. */
    {
        Page p(11, 400, 0);  // H1[0] above 2000 and above H1[1]: B0 = 5, no peak below it
        const Marked m = Mark(p, 0);
        ASSERT_EQ(m.result, 0);
        EXPECT_EQ(m.threshold, 5);
    }
    {
        Page p(11, 400, 40);  // 1500 at 0 is no peak; 2500 at 12 gives B0 = 17, L = 12 + 15
        p.Fill(0, 0, 11, 136, 0);
        p.Fill(0, 136, 11, 364, 12);
        const Marked m = Mark(p, 0);
        ASSERT_EQ(m.result, 0);
        EXPECT_EQ(m.threshold, 27);
    }
    {
        Page p(11, 150, 0);  // 1649 dark pixels: not enough
        const Marked m = Mark(p, 0);
        EXPECT_EQ(m.result, 1);
        EXPECT_EQ(m.threshold, -1);
        EXPECT_EQ(m.upper, -1);
        for (uint8_t v : m.mark) ASSERT_EQ(v, 0);
    }
}

TEST(MCDMarkBackground, LightBackgroundBandDefaultsTo20EachSide) {
    /* Lid at 100: samples 100 give B0 = 105, the peak 100 is the level, and
     * the valleys of the smoothed peak lie only 3 levels off: band 80 to 120. */
    Page p(200, 200, 100);
    p.Fill(60, 60, 140, 140, 220);
    p.Fill(10, 10, 20, 20, 120);  // probes on the lid, too faint to sample
    p.Fill(30, 10, 40, 20, 121);
    p.Fill(10, 30, 20, 40, 80);
    p.Fill(30, 30, 40, 40, 79);
    const Marked m = Mark(p, 100);
    ASSERT_EQ(m.result, 0);
    EXPECT_EQ(m.threshold, 100);
    EXPECT_EQ(m.upper, 120);
    EXPECT_EQ(m.lower, 80);
    EXPECT_EQ(m.At(15, 15), 0);
    EXPECT_EQ(m.At(35, 15), 255);
    EXPECT_EQ(m.At(15, 35), 0);
    EXPECT_EQ(m.At(35, 35), 255);
    EXPECT_EQ(m.At(100, 130), 255);
    EXPECT_EQ(m.At(50, 180), 0);
}

/* On a light lid (100) the background level moves to the first smoothed
 * peak above 10000 counts from 15 levels below it to 14 above: a region of n pixels at
 * one level peaks at 10000 after the two smoothings with n = 36575 and at
 * 10001 with 36576; the region counts from level 85 on, not at 84. */
TEST(MCDMarkBackground, ALightLidTakesAPeakAbove10000From15LevelsBelow) {
    const struct {
        uint8_t level;
        long pixels;
        int threshold;
    } cases[] = {{90, 36575, 100}, {90, 36576, 90}, {85, 36576, 85}, {84, 36576, 100}};
    for (const auto& c : cases) {
        /* the document in the middle, the region in a block beside it */
        Page p(400, 400, 100);
        p.Fill(150, 20, 250, 120, 220);
        p.Fill(20, 140, 380, 140 + c.pixels / 360, c.level);
        p.Fill(20, 140 + c.pixels / 360, 20 + c.pixels % 360, 141 + c.pixels / 360, c.level);
        const Marked m = Mark(p, 100);
        ASSERT_EQ(m.result, 0) << int(c.level) << " " << c.pixels;
        EXPECT_EQ(m.threshold, c.threshold) << int(c.level) << " " << c.pixels;
    }
    /* A lid of fewer pixels, whose own peak stays below 10000, and a region
     * inside a large document: counted up to 14 levels above the lid. */
    for (const auto& c : {std::pair{114, 114}, std::pair{115, 100}}) {
        Page p(400, 400, 100);
        p.Fill(20, 20, 380, 380, 220);
        p.Fill(60, 60, 340, 60 + 36576 / 280, uint8_t(c.first));
        p.Fill(60, 60 + 36576 / 280, 60 + 36576 % 280, 61 + 36576 / 280, uint8_t(c.first));
        const Marked m = Mark(p, 100);
        ASSERT_EQ(m.result, 0) << c.first;
        EXPECT_EQ(m.threshold, c.second) << c.first;
    }
}

TEST(MCDMarkBackground, IsolatedForegroundIsClearedButNotOnTheOuterRing) {
    Page p(100, 100, 0);
    p.Fill(30, 30, 70, 70, 200);
    p.Fill(10, 10, 11, 11, 200);  // alone
    p.Fill(0, 50, 1, 51, 200);    // on the outer ring
    p.Fill(99, 20, 100, 21, 200);
    p.Fill(10, 20, 11, 22, 200);  // a pair: each has six background neighbours
    const Marked m = Mark(p, 0);
    EXPECT_EQ(m.At(10, 10), 0);
    EXPECT_EQ(m.At(0, 50), 255);
    EXPECT_EQ(m.At(99, 20), 255);
    EXPECT_EQ(m.At(10, 20), 0);
    EXPECT_EQ(m.At(10, 21), 0);
    /* In place: the corner has five background neighbours and goes, its
     * neighbour then has four and stays. */
    EXPECT_EQ(m.At(30, 30), 0);
    EXPECT_EQ(m.At(31, 30), 255);
}

}  // namespace
