/* The peak-end search on small hand-made histograms whose peak, end and
 * valley follow by hand from the climb, the valley moves, the walk down,
 * its margin and the continuation past a narrow end. */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "lThreshold/LTPeakEnd.h"

namespace {

using namespace imva;

struct Case {
    const char* name;
    std::vector<std::pair<int, int32_t>> bins; /* all other bins are empty */
    int32_t start, valley, level, hysteresis;
    int32_t peak, end, valleyOut;
};

/* A peak at 100 (40) walking down to a dip d at 103 that is lower than its
 * next two bins; the empty bin 106 ends it otherwise. */
std::vector<std::pair<int, int32_t>> Dip(int32_t d) {
    return {{100, 40}, {101, 38}, {102, 37}, {103, d}, {104, 38}, {105, 39}};
}

/* A peak at 20 (40) with a dip to 20 at 22, bin 23 at x, then a higher
 * peak at 25 (80) ending at the empty bin 28. */
std::vector<std::pair<int, int32_t>> Notch(int32_t x) {
    return {{20, 40}, {21, 30}, {22, 20}, {23, x}, {24, 60}, {25, 80}, {26, 50}, {27, 20}};
}

/* A peak at 50 (30) with its end e at 51, then 28 and 29 (not peaks: 54 is
 * empty), and a lone candidate c at 55 falling to 5 and 3. */
std::vector<std::pair<int, int32_t>> Continue(int32_t e, int32_t c) {
    return {{50, 30}, {51, e}, {52, 28}, {53, 29}, {55, c}, {56, 5}, {57, 3}};
}

/* Bin 5 (50) is the valley given; 7 and 9 are deeper, 8 is not (its 10 is
 * above the limit 25 - 20 = 5 that the valley at 7 sets); peak at 10. */
const std::vector<std::pair<int, int32_t>> kValleys = {{5, 50}, {6, 40}, {7, 25}, {8, 10},
                                                       {9, 3},  {10, 60}, {11, 40}, {12, 20}};

const Case kCases[] = {
    {"single peak", {{10, 5}, {11, 30}, {12, 50}, {13, 30}, {14, 10}}, 0, 0, 20, 10, 12, 15, 0},
    {"no peak in an empty histogram", {}, 0, 0, 20, 10, 256, 256, 0},
    {"peak below the level is none", {{12, 19}, {13, 5}}, 0, 0, 20, 10, 256, 256, 0},
    {"next bin empty is no peak", {{12, 50}, {14, 10}}, 0, 0, 20, 10, 256, 256, 0},
    /* Start past 255: from the start or from the valley + 1. */
    {"start 256", {{255, 50}, {256, 10}, {257, 5}}, 256, 0, 20, 10, 256, 256, 0},
    {"valley 255", {{255, 50}, {256, 10}, {257, 5}}, 0, 255, 20, 10, 256, 256, 255},
    {"start 255 finds its peak", {{255, 50}, {256, 10}, {257, 5}}, 255, 0, 20, 10, 255, 256, 0},
    /* The valley moves to 7 then 9 and the level falls to 3 + 20 = 23. */
    {"valley update", kValleys, 0, 5, 100, 10, 10, 13, 9},
    {"start above valley + 1", kValleys, 8, 5, 100, 10, 10, 13, 8},
    {"limit clamped at 0 keeps the valley", {{3, 15}, {4, 0}, {10, 60}, {11, 40}, {12, 20}}, 0, 3, 100, 10,
     256, 256, 3},
    /* Margin min(10 / 2, 40 / 4) = 5: end where d <= 35. */
    {"dip at the margin ends", Dip(35), 0, 0, 20, 10, 100, 103, 0},
    {"dip above the margin walks on", Dip(36), 0, 0, 20, 10, 100, 106, 0},
    {"hysteresis 11 halves to 5", Dip(35), 0, 0, 20, 11, 100, 103, 0},
    /* Margin min(40 / 2, 40 / 4) = 10: end where d <= 30. */
    {"dip at the peak quarter ends", Dip(30), 0, 0, 20, 40, 100, 103, 0},
    {"dip above the peak quarter walks on", Dip(31), 0, 0, 20, 40, 100, 106, 0},
    /* End at 22, 2 bins past the peak: continue while 40 < x + margin. */
    {"notch continues to the higher peak", Notch(36), 0, 0, 20, 10, 25, 28, 0},
    {"notch at the margin stops", Notch(35), 0, 0, 20, 10, 20, 22, 0},
    {"notch continues, margin 10", Notch(31), 0, 0, 20, 40, 25, 28, 0},
    {"notch at margin 10 stops", Notch(30), 0, 0, 20, 40, 20, 22, 0},
    {"end 3 bins past the peak stops", {{20, 40}, {21, 35}, {22, 32}, {23, 20}, {24, 36}, {25, 60}, {26, 80},
                                        {27, 50}, {28, 20}},
     0, 0, 20, 10, 20, 23, 0},
    /* Two peaks: the earlier and higher one is kept, the end is the later
     * one's. */
    {"earlier higher peak kept", {{20, 60}, {21, 45}, {22, 20}, {23, 56}, {24, 30}, {25, 10}}, 0, 0, 20, 10, 20,
     26, 0},
    /* Continuation level from the end's count e and the next bin's 28:
     * e > 10: e / 2; else max(10, min(2e, (e + 28) / 2)). */
    {"level 8 -> 16 met", Continue(8, 16), 0, 0, 20, 10, 50, 58, 0},
    {"level 8 -> 16 missed", Continue(8, 15), 0, 0, 20, 10, 50, 51, 0},
    {"level 10 -> 19 met", Continue(10, 19), 0, 0, 20, 10, 50, 58, 0},
    {"level 10 -> 19 missed", Continue(10, 18), 0, 0, 20, 10, 50, 51, 0},
    {"level 24 -> 12 met", Continue(24, 12), 0, 0, 20, 10, 50, 58, 0},
    {"level 24 -> 12 missed", Continue(24, 11), 0, 0, 20, 10, 50, 51, 0},
    /* Walking down from 30 (40), 50 at 33 is higher: the climb restarts
     * there and finds 34 (60). */
    {"higher bin restarts the climb", {{30, 40}, {31, 38}, {32, 39}, {33, 50}, {34, 60}, {35, 30}, {36, 10}}, 0, 0,
     20, 10, 34, 37, 0},
};

TEST(FindPeakEnd, HandMadeHistograms) {
    for (const Case& c : kCases) {
        std::vector<int32_t> h(258, 0);
        for (auto [bin, count] : c.bins) h[bin] = count;
        int32_t peak = -1, end = -1, valley = c.valley;
        FindPeakEnd(h.data(), &peak, &end, &valley, c.start, c.level, c.hysteresis);
        EXPECT_EQ(peak, c.peak) << c.name;
        EXPECT_EQ(end, c.end) << c.name;
        EXPECT_EQ(valley, c.valleyOut) << c.name;
    }
}

}  // namespace
