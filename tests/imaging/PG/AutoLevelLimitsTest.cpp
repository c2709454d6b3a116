/* The limits of the automatic levels, a case on each side: the window of
 * 35 levels (30 for the brand) in which half a percent of the pixels must
 * lie, the lowest main level it works for and the range that option 1 asks
 * for with and without a white page. */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/ImvaLifecycle.h"
#include "PG/PG.h"
#include "TempDir.h"

namespace {

struct Curve {
    uint8_t table[256];
    uint64_t nr[256] = {};
    Curve() {
        for (int i = 0; i < 256; ++i) table[i] = uint8_t(i);
    }
};

/* The ends of a stretch keeping the top: the last level mapped to 0 and
 * the first level above it that keeps its value. */
std::pair<int, int> EndsOf(const Curve& c) {
    int b = 0;
    while (b < 255 && c.table[b + 1] == 0) ++b;
    int e = b + 1;
    while (e < 255 && c.table[e] != e) ++e;
    return {b, e};
}

/* Levels 40 and 220 hold one pixel each, a mass of 100 lies at `low` and at
 * `high`; 10000 pixels in all, so the half percent is 50. With the dark
 * count 1 as the head start the stretch runs from the first levels. */
Curve Windowed(int low, int high) {
    Curve c;
    c.nr[40] = c.nr[220] = 1;
    c.nr[low] += 100;
    c.nr[high] += 100;
    imva::auto_level(10000, c.table, c.nr, 128, 200, 128, 200, -1, 0);
    return c;
}

TEST(AutoLevelLimits, HalfAPercentWithinTheWindowOf35Levels) {
    const struct {
        int low, high, begin, end;
    } cases[] = {
        {60, 220, 60, 220},  {75, 220, 75, 220},  /* 40 + 35 */
        {76, 220, 75, 220},                       /* past the window: its last level */
        {60, 185, 60, 185},                       /* 220 - 35 */
        {60, 184, 60, 220},                       /* past the window: the end stays */
    };
    for (const auto& c : cases) {
        const auto ends = EndsOf(Windowed(c.low, c.high));
        EXPECT_EQ(ends.first, c.begin) << c.low << "/" << c.high;
        EXPECT_EQ(ends.second, c.end) << c.low << "/" << c.high;
    }
}

TEST(AutoLevelLimits, HalfAPercentIsCountedTimes200AgainstThePixels) {
    /* 50 pixels up to level 60: half a percent of 10000 but not of 10001;
     * the next 100 at 70 reach it. */
    for (auto [size, begin] : {std::pair<uint64_t, int>{10000, 60}, {10001, 70}}) {
        Curve c;
        c.nr[40] = c.nr[220] = 1;
        c.nr[60] = 48;
        c.nr[70] = c.nr[200] = 100;
        imva::auto_level(size, c.table, c.nr, 128, 200, 128, 200, -1, 0);
        EXPECT_EQ(EndsOf(c).first, begin) << size;
    }
}

TEST(AutoLevelLimits, ALowerWindowPastLevel255StartsTheStretchAtItsWrappedEnd) {
    /* Five pixels at 240 and five at 250 on a page of 9999 (its white not
     * counted): the window 240 .. 255 never holds half a percent, so the
     * stretch runs from (240 + 35) mod 256 = 19 to 250 and level 240 stays
     * light; the histogram follows the table. */
    const struct {
        int32_t option;
        uint8_t at240;
    } cases[] = {
        {-1, 221 * 250 / 231}, /* keeping the top */
        {2, 221 * 255 / 231},  /* full stretch */
    };
    for (const auto& k : cases) {
        Curve c;
        c.nr[240] = c.nr[250] = 5;
        imva::auto_level(9999, c.table, c.nr, 128, 200, 128, 200, k.option, 0);
        EXPECT_EQ(c.table[19], 0) << k.option;
        EXPECT_EQ(c.table[20], k.option < 0 ? 250 / 231 : 255 / 231) << k.option;
        EXPECT_EQ(c.table[240], k.at240) << k.option;
        EXPECT_EQ(c.table[250], k.option < 0 ? 250 : 255) << k.option;
        EXPECT_EQ(c.nr[k.at240], 5u) << k.option;
        EXPECT_EQ(c.nr[c.table[250]], 5u) << k.option;
    }
}

TEST(AutoLevelLimits, TheBrandsWindowIs30Levels) {
    vexo_test::TempDir dir;
    setenv("VEXO_SYSROOT", dir.path().c_str(), 1);
    char device[40];
    snprintf(device, sizeof device, "vid_%04X&pid_0001", imva::kTalvioVendorId);
    ASSERT_EQ(imva::InitializeLibEx2("test", device, 0, nullptr, nullptr), 0);
    ASSERT_EQ(imva::IsTalvioModel(), 1);
    EXPECT_EQ(EndsOf(Windowed(70, 220)).first, 70);
    EXPECT_EQ(EndsOf(Windowed(71, 220)).first, 70);
    EXPECT_EQ(EndsOf(Windowed(60, 190)).second, 190);
    EXPECT_EQ(EndsOf(Windowed(60, 189)).second, 220);
    imva::TerminateLib();
}

TEST(AutoLevelLimits, AMainLevelOf10OrLessChangesNothing) {
    for (auto [top, changed] : {std::pair<uint8_t, bool>{10, false}, {11, true}}) {
        Curve c;
        c.nr[40] = c.nr[220] = 1;
        c.nr[60] = c.nr[200] = 100;
        const Curve before = c;
        imva::auto_level(10000, c.table, c.nr, 128, 200, top, 200, -1, 0);
        EXPECT_EQ(memcmp(before.table, c.table, 256) != 0, changed) << int(top);
    }
}

TEST(AutoLevelLimits, OptionOneAsksForARangeAbove62OrAbove83OnAWhitePage) {
    const struct {
        int from, to;
        uint64_t white;
        bool changed;
    } cases[] = {
        {100, 162, 0, false}, {100, 163, 0, true},       /* a range of 62 and 63 */
        {172, 255, 560, false}, {171, 255, 560, true}, /* levels 250 .. 255 (255 twice): 85 % */
    };
    for (const auto& k : cases) {
        Curve c;
        uint64_t size = 0;
        for (int v = k.from; v <= k.to; ++v) c.nr[v] = 10;
        c.nr[255] += k.white;
        for (uint64_t n : c.nr) size += n;
        const Curve before = c;
        imva::auto_level(size, c.table, c.nr, 120, 200, 120, 200, 1, 0);
        EXPECT_EQ(memcmp(before.table, c.table, 256) != 0, k.changed) << k.from << ".." << k.to;
    }
}

}  // namespace
