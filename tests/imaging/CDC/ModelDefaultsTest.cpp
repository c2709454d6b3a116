/* The per-model defaults: the process-wide default background store, the
 * series table and the model rules on the background thresholds and on
 * the switches of a page, each on both sides of its limits. */
#include <gtest/gtest.h>

#include "CDC/CDCInfoSettings.h"

using namespace imva;

namespace {

/* The vendor ids the engine is configured with (the maker's own first). */
constexpr uint16_t kV1 = 0x2E4B, kV3 = 0x2D1A, kV5 = 0x2F3C;

/* Leaves the store as a new process has it. */
struct DefaultStore {
    ~DefaultStore() {
        cdcDefaultBackgroundColor(1, 8, 0, 0, 0, 0, nullptr, nullptr, nullptr);
        cdcDefaultBackgroundLumDiff(1, 8, 0, 0);
    }
};

TEST(ModelDefaults, TheDefaultStoreLimitsWhatIsSet) {
    DefaultStore restore;
    int enable = -1, user = -1, nonuniform = -1;
    EXPECT_EQ(cdcDefaultBackgroundColor(1, 8, 1, 300, 1, 1, &enable, &user, &nonuniform), 255);
    EXPECT_EQ(enable, 1);
    EXPECT_EQ(user, 1);
    EXPECT_EQ(nonuniform, 1);
    EXPECT_EQ(cdcDefaultBackgroundColor(1, 8, 1, 40, 0, 0, nullptr, nullptr, nullptr), 40);
    /* depth 0 keeps the colour but still sets the flags */
    EXPECT_EQ(cdcDefaultBackgroundColor(1, 0, 1, 90, 0, 1, &enable, &user, &nonuniform), 40);
    EXPECT_EQ(user, 0);
    EXPECT_EQ(nonuniform, 1);
    EXPECT_EQ(cdcDefaultBackgroundColor(1, 8, 1, -1, 0, 0, nullptr, nullptr, nullptr), 255);
    EXPECT_EQ(cdcDefaultBackgroundColor(1, 8, 0, 40, 1, 1, &enable, &user, &nonuniform), 255);
    EXPECT_EQ(enable + user + nonuniform, 0);

    const struct {
        int depth, enable, diff, want;
    } diffs[] = {{8, 1, 5, 8}, {8, 1, 8, 8}, {8, 1, 9, 9}, {8, 1, 0, 18}, {8, 0, 30, 18}, {4, 1, 20, 15}, {4, 1, 15, 15}};
    for (const auto& d : diffs)
        EXPECT_EQ(cdcDefaultBackgroundLumDiff(1, d.depth, d.enable, d.diff), d.want) << d.depth << "/" << d.diff;
    cdcDefaultBackgroundLumDiff(1, 8, 1, 30);
    EXPECT_EQ(cdcDefaultBackgroundLumDiff(1, 0, 1, 50), 30);  // depth 0 keeps it
    EXPECT_EQ(cdcDefaultBackgroundLumDiff(0, 8, 1, 50), 30);  // reading changes nothing
}

TEST(ModelDefaults, TheSeriesTable) {
    const struct {
        uint16_t vid, pid;
        int series;
    } keys[] = {{kV3, 0x60e3, 0}, {kV3, 0x60e5, 0}, {kV3, 0x60e4, 6}, {kV5, 0x2002, 5}, {kV1, 0x1a30, 1},
                {kV1, 0x2a7f, 7}, {kV1, 0x2c33, 10}, {kV1, 0x2bb3, 9}, {kV1, 0x2ab6, 4}, {kV1, 0x2a96, 2},
                {kV1, 0x1234, 0}};
    for (const auto& k : keys) {
        int series = -1;
        cdcCheckSeries(k.vid, k.pid, &series);
        EXPECT_EQ(series, k.series) << std::hex << k.pid;
    }
}

TEST(ModelDefaults, TheThresholdAdjustments) {
    DefaultStore restore;
    cdcDefaultBackgroundLumDiff(1, 8, 0, 0);  // 18
    const struct {
        int series, value, roughCrop, horizontal, L, V, wantL, wantV;
    } cases[] = {
        {7, 200, 0, 1, 30, 30, 24, 24},  /* 27 is still at least 18: 3 more */
        {7, 200, 0, 1, 20, 21, 17, 15},  /* 17 below 18 stops; 18 takes 3 more */
        {7, 200, 0, 1, 50, 50, 38, 36},  /* the caps of a light background */
        {5, 200, 0, 1, 50, 50, 38, 36},
        {5, 64, 0, 1, 50, 50, 50, 50},   /* a dark background keeps its thresholds */
        {5, 65, 0, 1, 50, 50, 38, 36},
        {0, 200, 1, 1, 20, 20, 32, 35},  /* rough crop raises them */
        {0, 200, 1, 0, 20, 20, 32, 20},  /* the vertical one only with horizontal detection */
    };
    for (const auto& c : cases) {
        CDC_BACKGROUND_INFO bg{};
        bg.nDoGetBackground[0] = 1;
        bg.backgroundVal[0] = c.value;
        bg.nDoDetectHorizontal[0] = c.horizontal;
        bg.backgroundLumDiff[0] = c.L;
        bg.backgroundLumVDiff[0] = c.V;
        cdcCheckModelBgAdjust(0, 1, kV1, 0, c.series, c.roughCrop, 0, &bg);
        EXPECT_EQ(bg.backgroundLumDiff[0], c.wantL) << c.series << "/" << c.value << "/" << c.L;
        EXPECT_EQ(bg.backgroundLumVDiff[0], c.wantV) << c.series << "/" << c.value << "/" << c.V;
    }
}

TEST(ModelDefaults, TheSwitchRulesOfAPage) {
    auto run = [](int value, int chrDiff, int sideSame, int resX, int resY, int series, CdcModelSwitches sw) {
        CDC_BACKGROUND_INFO bg{};
        bg.nDoGetBackground[0] = 1;
        bg.backgroundVal[0] = value;
        bg.backgroundChrDiff[0] = chrDiff;
        bg.nDoDetectHorizontal[0] = 1;
        bg.nDoDetectSide[0] = 1;
        bg.nDoDetectSideDiff[0] = sideSame;
        cdcCheckModel(0, kV1, 0x1234, series, 0, &bg, resX, resY, 0, &sw);
        return sw;
    };
    CdcModelSwitches none{};
    EXPECT_EQ(run(200, 0, 1, 600, 300, 0, none).pageMode, 1);
    EXPECT_EQ(run(200, 0, 1, 400, 400, 0, none).pageMode, 0);
    /* the luminance is used on a black background (24 or less), or on a mid
     * one (96 or less) whose sides match */
    EXPECT_EQ(run(24, 0, 0, 300, 300, 0, none).useLum, 1);
    EXPECT_EQ(run(25, 0, 0, 300, 300, 0, none).useLum, 0);
    EXPECT_EQ(run(96, 0, 1, 300, 300, 0, none).useLum, 1);
    EXPECT_EQ(run(97, 0, 1, 300, 300, 0, none).useLum, 0);
    /* the chrominance only where it is quiet (48 or less) */
    CdcModelSwitches chr{};
    chr.useChr = 1;
    EXPECT_EQ(run(200, 48, 1, 300, 300, 0, chr).useChr, 1);
    EXPECT_EQ(run(200, 49, 1, 300, 300, 0, chr).useChr, 0);
    /* sides that differ on a light background widen the side range */
    EXPECT_DOUBLE_EQ(run(97, 0, 0, 300, 300, 0, none).sideRange, 0.06);
    EXPECT_DOUBLE_EQ(run(96, 0, 0, 300, 300, 0, none).sideRange, 0.0);
    /* series 5 and 10 widen it to 0.4 unless the background is dark */
    EXPECT_DOUBLE_EQ(run(65, 0, 1, 300, 300, 10, none).sideRange, 0.4);
    EXPECT_DOUBLE_EQ(run(64, 0, 1, 300, 300, 10, none).sideRange, 0.0);
}

}  // namespace
