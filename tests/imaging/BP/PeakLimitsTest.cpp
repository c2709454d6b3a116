/* The limits of the histogram route's peak search, on pages whose
 * histograms are designed: hills whose smoothed tops lie on each side of
 * the peak limit, hills nine and ten levels apart, spikes on each side of
 * the spike limit and the shares of extreme levels. */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "BP/BPHistogramRoute.h"
#include "core/ImvaDebug.h"
#include "TempDir.h"

namespace {

using namespace imva;

constexpr int kW = 500;

/* A page's histogram: the given counts, and the rest of its pixels spread
 * flat over the levels 150 to 199, where a plateau makes no peak. The page
 * is 500 pixels wide and `height` high, or just high enough for the
 * counts (the filler then stays below 11 a level); its last pixel is left
 * out, as every pass over the working image leaves it. */
struct Histogram {
    std::vector<int> counts;
    int height;
};

Histogram WithFiller(std::vector<int> counts, int height = 0, int filler = 150) {
    int used = 0;
    for (int c : counts) used += c;
    if (height == 0) height = (used + kW) / kW;
    const int rest = kW * height - 1 - used;
    for (int v = filler; v < filler + 50; ++v) counts[size_t(v)] += rest / 50 + (v - filler < rest % 50 ? 1 : 0);
    return {counts, height};
}

/* The values the route logs for its levels, by name (the last of each). */
std::map<std::string, int> Levels(const Histogram& h, int bg) {
    std::vector<uint8_t> page;
    for (int v = 0; v < 256; ++v) page.insert(page.end(), size_t(h.counts[size_t(v)]), uint8_t(v));
    page.push_back(175);
    EXPECT_EQ(page.size(), size_t(kW) * h.height);
    vexo_test::TempDir dir;
    DebugVarInitilize(1, dir.path().c_str());
    NIDATA ni{};
    ni.InImage.ScanMode = 2;
    ni.InImage.XRes = 200;
    BlankInput in{page.data(), kW, kW, h.height, 200, 8, &ni, 50, bg, 1, nullptr, 0, 0};
    HistogramRoute route(in);
    const int answer = route.Run();
    SetDebugWord(0);
    std::map<std::string, int> values{{"answer", answer}};
    const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
    const std::regex line("in , (\\w+)= (-?\\d+)");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        values[(*it)[1].str()] = std::stoi((*it)[2].str());
    return values;
}

/* A triangular hill: `top` at level `at`, falling by `slope` a level. */
void Hill(std::vector<int>& counts, int at, int top, int slope) {
    for (int d = 0; top - slope * d > 0; ++d) {
        counts[size_t(at - d)] += top - slope * d;
        if (d) counts[size_t(at + d)] += top - slope * d;
    }
}

/* The histogram as the search sees it: smoothed twice, in place and left to
 * right, over the five levels around each of 2 .. 252. */
std::vector<int> Smoothed(std::vector<int> c) {
    for (int pass = 0; pass < 2; ++pass)
        for (int k = 2; k <= 252; ++k) c[size_t(k)] = (c[k - 2] + c[k - 1] + c[k] + c[k + 1] + c[k + 2]) / 5;
    return c;
}

/* The top of a hill of slope `slope` whose smoothed top is `want`. */
int TopFor(int want, int at, int slope) {
    for (int top = 1; top < 100000; ++top) {
        std::vector<int> c(256, 0);
        Hill(c, at, top, slope);
        if (Smoothed(c)[size_t(at)] == want) return top;
    }
    return -1;
}

TEST(PeakLimits, APeakMustRiseAboveAQuarterOfTheHighestCountAndAtMost100) {
    const struct {
        const char* what;
        int bigTop, smallTop; /* smoothed tops */
        int peaks;
    } cases[] = {
        {"limit 100, a top of 100", 2000, 100, 1},
        {"limit 100, a top of 101", 2000, 101, 2},
        {"limit 75 (300 / 4), a top of 75", 300, 75, 1},
        {"limit 75 (300 / 4), a top of 76", 300, 76, 2},
    };
    for (const auto& c : cases) {
        std::vector<int> counts(256, 0);
        Hill(counts, 60, TopFor(c.bigTop, 60, c.bigTop / 10), c.bigTop / 10);
        Hill(counts, 120, TopFor(c.smallTop, 120, 4), 4);
        ASSERT_EQ(Smoothed(counts)[60], c.bigTop) << c.what;
        ASSERT_EQ(Smoothed(counts)[120], c.smallTop) << c.what;
        auto v = Levels(WithFiller(counts), 100);
        EXPECT_EQ(v["NumOfPeak"], c.peaks) << c.what;
        EXPECT_EQ(v["FirstPeakLevel"], 60) << c.what;
        EXPECT_EQ(v["SecondPeakLevel"], c.peaks == 2 ? 120 : 0) << c.what;
    }
}

TEST(PeakLimits, APeakWithinNineLevelsOfTheLastReplacesIt) {
    for (auto [gap, peaks] : {std::pair<int, int>{9, 1}, {10, 2}}) {
        std::vector<int> counts(256, 0);
        Hill(counts, 60, 2000, 200);
        Hill(counts, 100, 600, 200);
        Hill(counts, 100 + gap, 900, 300);
        /* Smoothing in place moves a steep top one level down; the tops
         * stay the gap apart. */
        const std::vector<int> sm = Smoothed(counts);
        auto top = [&](int from) { return int(std::max_element(&sm[size_t(from)], &sm[size_t(from + 8)]) - &sm[0]); };
        const int first = top(96), second = top(96 + gap);
        ASSERT_EQ(second - first, gap);
        auto v = Levels(WithFiller(counts), 100);
        EXPECT_EQ(v["NumOfPeak"], peaks + 1) << gap;
        EXPECT_EQ(v["SecondPeakLevel"], peaks == 1 ? second : first) << gap;
        EXPECT_EQ(v["ThirdPeakLevel"], peaks == 1 ? 0 : second) << gap;
    }
}

TEST(PeakLimits, SpikesAboveTheirNeighboursByMoreThan20000AreFlattened) {
    for (auto [excess, peak] : {std::pair<int, int>{20000, 255}, {20001, 120}}) {
        std::vector<int> counts(256, 0);
        Hill(counts, 60, 2000, 200);
        /* the spike out of a flat stretch of 100 */
        for (int v = 110; v <= 130; ++v) counts[size_t(v)] = 100;
        counts[120] += excess;
        EXPECT_EQ(Levels(WithFiller(counts, 400), 100)["BackgroundPeak"], peak) << excess;
    }
}

TEST(PeakLimits, SharesOfExtremeLevels) {
    const int n = kW * 400; /* nSize */
    const struct {
        const char* what;
        int dark, white254, white255; /* counts at levels 0, 254 and 255 */
        int afterGQ;
    } cases[] = {
        {"three quarters extreme", 3 * n / 4, 0, 0, 0},
        {"one more", 3 * n / 4 + 1, 0, 0, 1},
        {"a tenth at 255, ten at 254", 0, 10, n / 10, 0},
        {"more than a tenth at 255, ten at 254", 0, 10, n / 10 + 1, 1},
        {"more than a tenth at 255, nine at 254", 0, 9, n / 10 + 1, 0},
    };
    for (const auto& c : cases) {
        std::vector<int> counts(256, 0);
        Hill(counts, 60, 2000, 200);
        counts[0] = c.dark;
        counts[254] = c.white254;
        counts[255] = c.white255;
        EXPECT_EQ(Levels(WithFiller(counts, 400), 100)["IsAfterGrayQualityImage"], c.afterGQ) << c.what;
    }
}

TEST(PeakLimits, WithoutAPeakHalfThePageMustBeExtreme) {
    /* Flat levels have no peak: the page goes on as thresholded only when
     * more than half its pixels lie at the extreme levels. */
    const int n = kW * 400;
    for (auto [dark, answer] : {std::pair<int, int>{n / 2, -4000}, {n / 2 + 1, 1}}) {
        std::vector<int> counts(256, 0);
        const int rest = n - 1 - dark;
        for (int v = 3; v <= 234; ++v) counts[size_t(v)] = rest / 232 + (v - 3 < rest % 232 ? 1 : 0);
        counts[0] = dark;
        EXPECT_EQ(Levels({counts, 400}, 100)["answer"] == -4000 ? -4000 : 1, answer) << dark;
    }
}

TEST(PeakLimits, ABlackSpikeMoreThan20000AboveLevel1IsCutDown) {
    /* Level 1 holds 100: a level 0 of 20100 stays and is a peak of its
     * own, one of 20101 is cut to 99 and the hill at 60 comes first. */
    for (auto [black, first] : {std::pair<int, int>{20100, 0}, {20101, 60}}) {
        std::vector<int> counts(256, 0);
        Hill(counts, 60, 2000, 200);
        counts[0] = black;
        counts[1] = 100;
        EXPECT_EQ(Levels(WithFiller(counts), 100)["FirstPeakLevel"], first) << black;
    }
}

/* A hill whose smoothed top lies at `level` with the value `top`
 * (smoothing in place can move a top one level down). */
struct Placed {
    int at, height;
};
Placed HillFor(int level, int top, int slope) {
    for (int at : {level, level + 1})
        for (int height = top; height < 3 * top; ++height) {
            std::vector<int> c(256, 0);
            Hill(c, at, height, slope);
            const std::vector<int> sm = Smoothed(c);
            const int peak = int(std::max_element(sm.begin(), sm.end()) - sm.begin());
            if (peak == level && sm[size_t(peak)] == top) return {at, height};
            if (sm[size_t(peak)] > top) break;
        }
    return {-1, 0};
}

TEST(PeakLimits, ThreePeaksMergeByTheBackground) {
    /* On a black background the two dark peaks merge when both lie below
     * 40 and the first's count exceeds the second's by six times the
     * second's; on a white one when both lie at 129 or above. The valley
     * then lies 20 above the second, which gives way to the third. The
     * peaks as the search records them come from the same page on a gray
     * background, where nothing merges. */
    const struct {
        const char* what;
        int bg, at1, top1, at2, top2, at3;
        int first, second; /* recorded levels */
        bool merged;
    } cases[] = {
        {"black: below 40, six times more", 0, 15, 2807, 35, 400, 150, 15, 35, true},
        {"black: not six times more", 0, 15, 2806, 35, 400, 150, 15, 35, false},
        {"black: the second at 40", 0, 15, 2807, 39, 400, 150, 15, 40, false},
        {"white: 129 and 161", 255, 128, 1000, 160, 1000, 210, 129, 161, true},
        {"white: 128 and 161", 255, 127, 1000, 160, 1000, 210, 128, 161, false},
    };
    for (const auto& c : cases) {
        std::vector<int> counts(256, 0);
        for (auto [level, top] : {std::pair<int, int>{c.at1, c.top1}, {c.at2, c.top2}, {c.at3, 2000}}) {
            const Placed p = HillFor(level, top, top / 5);
            ASSERT_GE(p.at, 0) << c.what << ": no hill for " << level;
            Hill(counts, p.at, p.height, top / 5);
        }
        const Histogram page = WithFiller(counts, 0, c.bg == 0 ? 200 : 50);
        auto gray = Levels(page, 100);
        ASSERT_EQ(gray["NumOfPeak"], 3) << c.what;
        ASSERT_EQ(gray["FirstPeakLevel"], c.first) << c.what;
        ASSERT_EQ(gray["SecondPeakLevel"], c.second) << c.what;
        auto v = Levels(page, c.bg);
        EXPECT_EQ(v["NumOfPeak"], c.merged ? 2 : 3) << c.what;
        if (c.merged) {
            EXPECT_EQ(v["ValleyLevel"], gray["SecondPeakLevel"] + 20) << c.what;
            EXPECT_EQ(v["SecondPeakLevel"], gray["ThirdPeakLevel"]) << c.what;
        }
    }
}

}  // namespace
