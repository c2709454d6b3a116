/* The colour detection core on planes built histogram by histogram: which
 * histogram gives the first colour of interest (the candidate rule and the
 * share of the valley sums that makes all three RGB channels mark), the
 * entry of a flat colour with its ranges scaled, gray pages, and the limits
 * of the search. */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "bgp/BGP.h"
#include "core/ImvaDebug.h"
#include "TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;

/* The settings that the detection entry passes, at a chosen resolution. */
struct CoreSettings {
    int32_t resolution = 200, minGroup = 1, minAmount = 500, rangeScale = 100, maxColor = 16;
    std::array<int32_t, 3> cap{32, 16, 16}, minHalf{8, 6, 6};
};

/* A histogram as (value, pixels) pairs; the first pair takes whatever the
 * page has left, so that every plane covers the same foreground. */
using Spec = std::vector<std::pair<int, int>>;

Spec Peak(int v) { return {{v, 0}}; }
Spec& Add(Spec& s, int v, int n) { return s.emplace_back(v, n), s; }
Spec& Shelf(Spec& s, int lo, int hi, int n) {
    for (int v = lo; v <= hi; ++v) s.emplace_back(v, n);
    return s;
}

/* Six planes (R, G, B, L, C1, C2) and a mask, with the module's 8-pixel
 * border, each plane's values spread over the foreground in its own order. */
struct Planes {
    int32_t w, h, bpl;
    std::array<Bytes, 6> plane;
    Bytes mask;
    Planes(int32_t width, int32_t height)
        : w(width), h(height), bpl(width + 16), mask(size_t(bpl) * (height + 16), 0) {
        for (auto& p : plane) p.assign(mask.size(), 0);
        for (int32_t y = 0; y < h; ++y) std::fill_n(&mask[Origin() + size_t(y) * bpl], w, uint8_t(255));
    }
    size_t Origin() const { return size_t(8) * bpl + 8; }
    const uint8_t* At(int i) const { return plane[size_t(i)].data() + Origin(); }
    uint8_t* MaskAt() { return mask.data() + Origin(); }
    void Fill(int i, const Spec& s, uint32_t seed) {
        std::vector<uint8_t> values;
        int32_t rest = w * h;
        for (size_t k = 1; k < s.size(); ++k) rest -= s[k].second;
        EXPECT_GT(rest, 0);
        for (size_t k = 0; k < s.size(); ++k) values.insert(values.end(), size_t(k ? s[k].second : rest), uint8_t(s[k].first));
        std::shuffle(values.begin(), values.end(), std::mt19937(seed));
        for (int32_t y = 0; y < h; ++y)
            std::copy_n(&values[size_t(y) * w], w, &plane[size_t(i)][Origin() + size_t(y) * bpl]);
    }
};

struct Detected {
    int32_t result, count, amount;
    std::vector<BGPColorEntry> list;
    std::string log;
};

Detected Detect(Planes& p, int32_t channels, const CoreSettings& c, bool logged = false) {
    Detected d{0, -1, p.w * p.h, std::vector<BGPColorEntry>(17), {}};
    const uint8_t* rgb[3] = {p.At(0), p.At(1), p.At(2)};
    const uint8_t* lcc[3] = {p.At(3), p.At(4), p.At(5)};
    vexo_test::TempDir dir;
    if (logged) imva::DebugVarInitilize(5, dir.path().c_str());
    d.result = imva::bgpColorDetect(rgb, lcc, p.MaskAt(), channels, p.w, p.h, p.bpl, p.bpl, 0.0025, 0.0005,
                                    c.resolution, c.minGroup, c.minAmount, c.rangeScale, c.maxColor, c.maxColor, 8, 4,
                                    16, c.cap.data(), c.minHalf.data(), 20, 4, 6, 2, &d.count, d.list.data(), &d.amount);
    if (logged) {
        imva::SetDebugWord(0);
        d.log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
    }
    return d;
}

/* What the peak finder says of one smoothed plane histogram. */
struct PeakAnswer {
    int32_t found = 0, peaks = 0, joins = 0, value = 0, rangeL = 0, rangeH = 0, valley = 0, first = -1, last = 256;
};

PeakAnswer Answer(Planes& p, int i, int32_t sigma, const CoreSettings& c) {
    std::array<int32_t, imva::kHistEntries> hist{};
    int32_t* bins = hist.data() + imva::kHistPadding;
    const uint8_t* plane = p.At(i);
    EXPECT_EQ(imva::bgpGetImageHistogram(1, &plane, nullptr, p.MaskAt(), 255, &bins, nullptr, 1, p.w, p.h, p.bpl, p.bpl,
                                         &sigma, nullptr, 1, 0),
              1);
    const double rr = double(c.resolution) * c.resolution;
    PeakAnswer a;
    int32_t joinsOf = 0;
    EXPECT_EQ(imva::bgpGetCOIInfo(bins, 256, int32_t(rr * 0.0025 + 0.5), int32_t(rr * 0.0005 + 0.5), c.minAmount, 15, 0,
                                  0, 1, &a.first, &a.last, &a.found, &a.peaks, &a.joins, &a.value, &a.rangeL, &a.rangeH,
                                  &a.valley, &joinsOf, nullptr, nullptr, nullptr),
              1);
    return a;
}

/* The first colour's stage C-2 as the candidate rule reads: the six
 * histograms in the order R, L, G, C1, B, C2. */
struct Choice {
    int32_t rgb, maxCount, channel;
};

Choice ExpectedChoice(Planes& p, const CoreSettings& c, std::array<int32_t, 3>* rgbValleys = nullptr,
                      int32_t* bestValley = nullptr) {
    /* Fewer pixels than five square inches: one step more smoothing. */
    const bool little = p.w * p.h < 5 * c.resolution * c.resolution;
    const int32_t rgbSigma = 4 + little, lccSigma[3] = {4 + little, 3 + little, 3 + little};
    int32_t peaks = 0, separated = 0, valley = 0, kind = 0;
    std::array<int32_t, 3> valleys{};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 2; ++k) {
            const PeakAnswer a = Answer(p, k == 0 ? i : 3 + i, k == 0 ? rgbSigma : lccSigma[i], c);
            EXPECT_TRUE(a.found && a.peaks > 0) << "plane " << (k == 0 ? i : 3 + i);
            if (k == 0) valleys[size_t(i)] = a.valley;
            if (a.peaks >= peaks && (a.peaks - a.joins > separated || a.valley <= valley))
                peaks = a.peaks, separated = a.peaks - a.joins, valley = a.valley, kind = k;
        }
    bool all = kind == 0;
    for (int32_t v : valleys) all = all && 100 * v >= 60 * valley;
    if (rgbValleys) *rgbValleys = valleys;
    if (bestValley) *bestValley = valley;
    return {kind == 0, peaks, all ? 3 : 2};
}

Choice LoggedChoice(const std::string& log) {
    std::smatch m;
    Choice c{-1, -1, -1};
    if (std::regex_search(log, m, std::regex("C-2\\.Get COI Info: IsRGB=(\\d+), MaxCount=(\\d+)\n")))
        c.rgb = std::stoi(m[1]), c.maxCount = std::stoi(m[2]);
    if (std::regex_search(log, m, std::regex("C-2\\.Get COI Info: (RGB|LCC) - SelectChannel=(\\d+)\n")))
        c.channel = std::stoi(m[2]);
    return c;
}

/* Planes of single peaks; the test case changes some of them. */
Planes SinglePeaks() {
    Planes p(200, 100);
    const int at[6] = {100, 100, 100, 100, 150, 150};
    for (int i = 0; i < 6; ++i) p.Fill(i, Peak(at[i]), uint32_t(i + 1));
    return p;
}

/* Single peaks, some planes replaced. */
Planes With(std::initializer_list<std::pair<int, Spec>> changes) {
    Planes p = SinglePeaks();
    uint32_t seed = 11;
    for (const auto& [plane, spec] : changes) p.Fill(plane, spec, seed++);
    return p;
}

/* Two peaks 50 apart with a bridge of `bridge` pixels a bin between them:
 * separate peaks whose valley rises with the bridge. */
Spec TwoPeaks(int bridge) {
    Spec s = Peak(100);
    Add(s, 150, 6000);
    return Shelf(s, 108, 142, bridge);
}

/* A single peak with a shelf below it, which raises its valley sum. */
Spec ShelvedPeak(int shelf) {
    Spec s = Peak(100);
    return Shelf(s, 40, 90, shelf);
}

TEST(ColourDetectCore, TheFirstColourOfInterestByTheCandidateRule) {
    /* Single peaks at 100 have the valley sum 20 (smoothed as R, G, B and L
     * are), at 150 with the chroma smoothing 44, with a shelf of 60 below
     * 42; two peaks with a bridge of 30, 40, 70, 80 have 63, 69, 88, 93. */
    const CoreSettings c;
    struct Case {
        const char* what;
        Planes planes;
        Choice want;
    };
    Spec three = TwoPeaks(0);
    Add(three, 200, 5000);
    /* Fewer peaks never win, a smaller valley notwithstanding (C1 after G's
     * two); C2's three peaks do. Equal single peaks of R, G, B leave all
     * three valleys at the best's: all three channels mark. */
    Case cases[] = {
        {"a tie goes to the later histogram (L after R)", With({{1, ShelvedPeak(60)}, {2, ShelvedPeak(60)}}), {0, 1, 2}},
        {"two equal two-peak histograms", With({{0, TwoPeaks(40)}, {3, TwoPeaks(40)}}), {0, 2, 2}},
        {"as many separate peaks, a higher valley", With({{0, TwoPeaks(30)}, {3, TwoPeaks(70)}}), {1, 2, 2}},
        {"more separate peaks, a higher valley", With({{0, ShelvedPeak(30)}, {3, TwoPeaks(80)}}), {0, 2, 2}},
        {"three peaks of C2 after G's two", With({{1, TwoPeaks(60)}, {5, three}}), {0, 3, 2}},
        {"equal RGB peaks", With({{3, ShelvedPeak(60)}}), {1, 1, 3}},
    };
    for (auto& cs : cases) {
        const Choice want = ExpectedChoice(cs.planes, c);
        ASSERT_EQ(want.rgb, cs.want.rgb) << cs.what << ": the fixture lost its point";
        ASSERT_EQ(want.maxCount, cs.want.maxCount) << cs.what;
        ASSERT_EQ(want.channel, cs.want.channel) << cs.what;
        const Detected d = Detect(cs.planes, 3, c, true);
        const Choice got = LoggedChoice(d.log);
        EXPECT_EQ(got.rgb, cs.want.rgb) << cs.what;
        EXPECT_EQ(got.maxCount, cs.want.maxCount) << cs.what;
        EXPECT_EQ(got.channel, cs.want.channel) << cs.what;
    }
}

TEST(ColourDetectCore, AllThreeRGBChannelsMarkFromSixtyPercentOfTheBestValley) {
    /* G's two peaks win; R's valley sum (a shelf of 20 below its peak: 39)
     * against G's, which rises with the bridge between its peaks. The
     * bridges are searched for the two sides of 60 %, each within a percent
     * of it; B's valley (a shelf of 40: 57) stays above. */
    const CoreSettings c;
    Planes p = SinglePeaks();
    p.Fill(0, ShelvedPeak(20), 21);
    p.Fill(2, ShelvedPeak(40), 22);
    int32_t below = -1, at = -1;
    for (int bridge = 20; bridge <= 60; ++bridge) {
        p.Fill(1, TwoPeaks(bridge), 23);
        std::array<int32_t, 3> v{};
        int32_t best = 0;
        const Choice e = ExpectedChoice(p, c, &v, &best);
        ASSERT_EQ(e.rgb, 1);
        ASSERT_EQ(e.maxCount, 2);
        ASSERT_GE(100 * v[2], 60 * best);
        if (100 * v[0] >= 60 * best && 100 * v[0] < 61 * best) at = bridge;
        if (100 * v[0] < 60 * best && 100 * v[0] >= 59 * best) below = bridge;
    }
    ASSERT_GT(below, 0);
    ASSERT_GT(at, 0);
    for (const auto& [bridge, channel] : {std::pair<int, int>{below, 2}, {at, 3}}) {
        p.Fill(1, TwoPeaks(bridge), 23);
        Planes q = p; /* detection labels the mask */
        const Choice got = LoggedChoice(Detect(q, 3, c, true).log);
        EXPECT_EQ(got.rgb, 1);
        EXPECT_EQ(got.channel, channel) << "bridge " << bridge;
    }
}

/* Planes of real colours: each pixel's LCC made from its RGB. */
Planes Colours(int32_t w, int32_t h, const std::vector<std::array<int32_t, 3>>& colours,
               const std::vector<int>& share) {
    Planes p(w, h);
    int k = 0, next = share[0] * w * h / 100;
    for (int32_t i = 0; i < w * h; ++i) {
        while (i >= next && k + 1 < int(colours.size())) next += share[size_t(++k)] * w * h / 100;
        int32_t lcc[3];
        imva::bgpRGBToLCC(colours[size_t(k)].data(), lcc);
        const size_t o = p.Origin() + size_t(i / w) * p.bpl + size_t(i % w);
        for (int c = 0; c < 3; ++c) p.plane[size_t(c)][o] = uint8_t(colours[size_t(k)][size_t(c)]), p.plane[size_t(3 + c)][o] = uint8_t(lcc[c]);
    }
    return p;
}

TEST(ColourDetectCore, AFlatColourIsOneEntryWithItsRangesScaled) {
    /* (200, 60, 40): L 100, C1 208, C2 98. Each range reaches the larger of
     * the smallest half-range and the scaled reach of the 2-D finder on the
     * pair tables, which the test builds over the same pixels. */
    const int32_t lcc[3] = {100, 208, 98};
    for (const int32_t scale : {100, 250}) {
        Planes p = Colours(100, 80, {{200, 60, 40}}, {100});
        CoreSettings c;
        c.rangeScale = scale;
        const Detected d = Detect(p, 3, c);
        ASSERT_EQ(d.result, 1);
        ASSERT_EQ(d.count, 1) << scale;
        const BGPColorEntry& e = d.list[1];
        EXPECT_EQ(e.lIndex, 1);
        EXPECT_EQ(e.lColorIndex, 1);
        EXPECT_EQ(e.lRegionSizeRatio, 100);
        EXPECT_EQ(d.amount, 0);
        EXPECT_EQ(e.lC1C2Ratio, 100 * e.LCC[1] / e.LCC[2]);
        /* The pair tables (row: the second value, column: the first). */
        std::vector<int32_t> lc1(272 * 272, 0), c1c2(272 * 272, 0);
        lc1[size_t(8 + lcc[1]) * 272 + 8 + size_t(lcc[0])] = 8000;
        c1c2[size_t(8 + lcc[2]) * 272 + 8 + size_t(lcc[1])] = 8000;
        const struct {
            const std::vector<int32_t>* table;
            int32_t byRow, partner, sigma;
        } refine[3] = {{&lc1, 1, 1, 5}, {&c1c2, 1, 2, 2}, {&c1c2, 0, 1, 2}};
        for (int k = 0; k < 3; ++k) {
            EXPECT_GE(e.LCC[k], lcc[k]) << k;
            EXPECT_LE(e.LCC[k], lcc[k] + 1) << k;
            int32_t found = 0, rl = 0, rh = 0, joins = 0;
            ASSERT_EQ(imva::bgpGetCOIInfo2D(refine[k].table->data() + 8 * 272 + 8, refine[k].byRow, e.LCC[k],
                                            e.LCC[refine[k].partner], 1, refine[k].sigma, c.cap[size_t(k)], 20, 100, 20,
                                            c.minAmount, &found, &rl, &rh, &joins),
                      1);
            ASSERT_EQ(found, 1) << k;
            const int32_t low = std::max(c.minHalf[size_t(k)], scale * rl / 100);
            const int32_t high = std::max(c.minHalf[size_t(k)], scale * rh / 100);
            EXPECT_EQ(e.LCCRangeL[k], std::max(e.LCC[k] - low, 0)) << "channel " << k << ", scale " << scale;
            EXPECT_EQ(e.LCCRangeH[k], std::min(e.LCC[k] + high + 1, 256)) << "channel " << k << ", scale " << scale;
        }
    }
}

TEST(ColourDetectCore, BackgroundSensitivityGivesTheRangeScale) {
    /* (20 - sensitivity) x 1.4, rounded, plus 86: 114 at 0, 100 at 10, 86 at
     * 20; 1 and 3 round up (26.6 and 23.8), 19 down (1.4). */
    const struct {
        int32_t sensitivity, scale;
    } cases[] = {{0, 114}, {1, 113}, {3, 110}, {10, 100}, {19, 87}, {20, 86}};
    for (const auto& c : cases) EXPECT_EQ(imva::bgpRangeScale(c.sensitivity), c.scale) << c.sensitivity;
}

TEST(ColourDetectCore, ForegroundSensitivityGivesTheDynamicThresholdStrength) {
    /* Three straight pieces, rounded: (20 - S) x 2.1 + 2 from 10 on, (10 - S)
     * x 4.5 + 23 from 5 to 9, (5 - S) x 7.5 + 46 below 5. */
    const struct {
        int32_t sensitivity, strength;
    } cases[] = {{0, 84}, {4, 54}, {5, 46}, {9, 28}, {10, 23}, {19, 4}, {20, 2}};
    for (const auto& c : cases) EXPECT_EQ(imva::bgpDynamicSensitivity(c.sensitivity), c.strength) << c.sensitivity;
}

TEST(ColourDetectCore, AChannelThePairTableCannotPlaceKeepsItsOwnScaledRange) {
    /* Half the pixels at L 100 with C1 spread away from 150, the other half
     * at C1 150 with L spread away from 100; C2 150 and R = G = B = 100
     * everywhere. The (L, C1) table holds no pixel near (100, 150), so L
     * keeps the range from its own histogram: the reach capped at 20 and
     * scaled, widened by 20 where the peak is the histogram's first or last. */
    const CoreSettings c;
    auto spread = [](int32_t j, int32_t centre) {
        const int32_t v = 20 + j % 204;
        return uint8_t(v >= centre - 8 ? v + 17 : v);
    };
    for (const int32_t scale : {100, 250}) {
        Planes p(200, 100);
        std::vector<int32_t> table(272 * 272, 0);
        for (int32_t i = 0; i < p.w * p.h; ++i) {
            const size_t o = p.Origin() + size_t(i / p.w) * p.bpl + size_t(i % p.w);
            const bool firstHalf = i % 2 == 0;
            const uint8_t L = firstHalf ? 100 : spread(i / 2, 100), C1 = firstHalf ? spread(i / 2, 150) : 150;
            p.plane[0][o] = p.plane[1][o] = p.plane[2][o] = 100;
            p.plane[3][o] = L, p.plane[4][o] = C1, p.plane[5][o] = 150;
            ++table[size_t(8 + C1) * 272 + 8 + L];
        }
        const PeakAnswer l = Answer(p, 3, 5, c), c1 = Answer(p, 4, 4, c);
        ASSERT_EQ(l.found, 1);
        for (const int32_t band : {1, 2}) {
            int32_t found = -1, rl = 0, rh = 0;
            ASSERT_EQ(imva::bgpGetCOIInfo2D(table.data() + 8 * 272 + 8, 1, l.value, c1.value, band, 5, 32, 20, 100, 20,
                                            c.minAmount, &found, &rl, &rh, nullptr),
                      1);
            ASSERT_EQ(found, 0) << "band " << band << ": the pair table places L after all";
        }
        CoreSettings scaled = c;
        scaled.rangeScale = scale;
        const Detected d = Detect(p, 3, scaled);
        ASSERT_EQ(d.result, 1);
        ASSERT_GE(d.count, 1);
        const BGPColorEntry& e = d.list[1];
        ASSERT_EQ(e.LCC[0], l.value);
        const int32_t lower = scale * std::min(l.rangeL, 20) / 100 + (l.value <= l.first ? 20 : 0);
        const int32_t upper = scale * std::min(l.rangeH, 20) / 100 + (l.value >= l.last ? 20 : 0);
        EXPECT_EQ(e.LCCRangeL[0], std::max(l.value - std::max(8, lower), 0)) << "scale " << scale;
        EXPECT_EQ(e.LCCRangeH[0], std::min(l.value + std::max(8, upper) + 1, 256)) << "scale " << scale;
    }
}

/* The 2-D tables: (L, C1) on every page and (C1, C2) on a colour page,
 * each logged under the name of the routine that makes one table. */
TEST(ColourDetectCore, EachTwoDimensionalTableIsLoggedUnderItsOwnName) {
    auto count = [](const std::string& log, const std::string& line) {
        size_t n = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
        return n;
    };
    for (int32_t channels : {1, 3}) {
        Planes p = Colours(100, 80, {{200, 60, 40}}, {100});
        const Detected d = Detect(p, channels, CoreSettings{}, true);
        ASSERT_EQ(d.result, 1);
        EXPECT_EQ(count(d.log, "] bgpGetHistogram_2D In\n"), size_t(channels == 3 ? 2 : 1)) << channels;
        EXPECT_EQ(count(d.log, "] bgpGetHistogram_2D MSGOut: 1\n"), size_t(channels == 3 ? 2 : 1)) << channels;
    }
}

TEST(ColourDetectCore, GrayPagesNoAmountAndTheColourLimit) {
    /* A gray page: C1 = C2 = 128, so R = G = B = L and a ratio of 100; one
     * gray colour stays neutral. */
    Planes gray = Colours(100, 80, {{120, 120, 120}}, {100});
    const Detected g = Detect(gray, 1, CoreSettings{});
    ASSERT_EQ(g.count, 1);
    EXPECT_EQ(g.list[1].LCC[1], 128);
    EXPECT_EQ(g.list[1].LCC[2], 128);
    EXPECT_EQ(g.list[1].RGB[0], g.list[1].LCC[0]);
    EXPECT_EQ(g.list[1].RGB[1], g.list[1].LCC[0]);
    EXPECT_EQ(g.list[1].lC1C2Ratio, 100);
    EXPECT_EQ(g.list[1].lFeatureType, 2);
    /* No least amount: nothing is looked for. */
    CoreSettings none;
    none.minAmount = 0;
    Planes unlabelled = Colours(100, 80, {{120, 120, 120}}, {100});
    const Detected z = Detect(unlabelled, 1, none);
    EXPECT_EQ(z.result, 1);
    EXPECT_EQ(z.count, 0);
    EXPECT_EQ(z.amount, 100 * 80);
    /* That is what "No detected color!!" says; a search that finds nothing
     * on a page without foreground does not say it. */
    Planes again = Colours(100, 80, {{120, 120, 120}}, {100});
    EXPECT_NE(Detect(again, 1, none, true).log.find("] bgpColorDetect No detected color!!\n"), std::string::npos);
    Planes empty = Colours(100, 80, {{120, 120, 120}}, {100});
    for (int32_t y = 0; y < empty.h; ++y) std::fill_n(empty.MaskAt() + size_t(y) * empty.bpl, empty.w, uint8_t(0));
    const Detected e = Detect(empty, 1, CoreSettings{}, true);
    EXPECT_EQ(e.result, 1);
    EXPECT_EQ(e.count, 0);
    EXPECT_EQ(e.log.find("No detected color!!"), std::string::npos);
    /* Three colours with room for two: the third stays unassigned and is
     * what the amount reports. */
    Planes three = Colours(120, 100, {{200, 60, 40}, {40, 160, 60}, {50, 60, 200}}, {40, 35, 25});
    CoreSettings two;
    two.maxColor = 2;
    const Detected t = Detect(three, 3, two);
    ASSERT_EQ(t.result, 1);
    EXPECT_EQ(t.count, 2);
    int left = 0;
    for (int32_t y = 0; y < three.h; ++y)
        for (int32_t x = 0; x < three.w; ++x) left += three.MaskAt()[size_t(y) * three.bpl + x] == 255;
    EXPECT_EQ(t.amount, left);
    EXPECT_GE(left, 120 * 100 * 25 / 100 - 10);
    /* A limit above the list's 16 colours is no wrong parameter. */
    CoreSettings many;
    many.maxColor = 20;
    Planes flat = Colours(100, 80, {{200, 60, 40}}, {100});
    const Detected f = Detect(flat, 3, many);
    EXPECT_EQ(f.result, 1);
    EXPECT_EQ(f.count, 1);
    /* Nor is a resolution of 0: every peak and floor threshold is then 0. */
    CoreSettings none0;
    none0.resolution = 0;
    Planes flat0 = Colours(100, 80, {{200, 60, 40}}, {100});
    const Detected z0 = Detect(flat0, 3, none0);
    EXPECT_EQ(z0.result, 1);
    EXPECT_EQ(z0.count, 1);
}

}  // namespace
