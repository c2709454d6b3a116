/* Thickness windows: the search limit per resolution, the worked
 * histograms, ties between pair sums, the valley bound and the running
 * extremes. */
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <utility>

#include "FLR/FLRRecords.h"
#include "FLR/FLRThickness.h"

namespace {

using namespace imva;

struct Case {
    std::unique_ptr<FLRLineWork> work{new FLRLineWork()};
    FLRParams p{};
    Case(std::initializer_list<std::pair<int, int>> bins) {
        std::memset(work.get(), 0, sizeof(FLRLineWork));
        for (auto [k, n] : bins) work->wThicknessHistogram[k] = uint16_t(n);
        p.iThicknessMaxAll = -1;
        p.iThicknessMinAll = 80;
        p.iThicknessMax2All = -1;
        p.iThicknessMin2All = 80;
    }
    int Run(int dpi = 300) { return FLRGetThicknessWindows(dpi, work.get(), &p); }
};

TEST(FLRThickness, SearchLimitPerResolution) {
    /* Bins at 78/79 are outside every limit but 1200 dpi's 79; a peak just
     * inside the limit L sits at pair start L - 1. */
    const struct {
        int dpi, limit;
    } cases[] = {{150, 12}, {300, 24}, {600, 48}, {1200, 79}, {40, 4}};
    for (auto c : cases) {
        Case k({{c.limit - 1, 10}, {c.limit, 20}});
        ASSERT_EQ(k.Run(c.dpi), 0) << c.dpi;
        EXPECT_EQ(k.p.iThicknessMin, c.limit - 1) << c.dpi;
        EXPECT_EQ(k.p.iThicknessMax, c.limit) << c.dpi;
        if (c.limit + 1 < kFLRThicknessBins) {
            Case beyond({{c.limit, 10}, {c.limit + 1, 20}});
            ASSERT_EQ(beyond.Run(c.dpi), 0);
            EXPECT_NE(beyond.p.iThicknessMax, c.limit + 1) << c.dpi << ": the bin past L is never a pair's right bin";
        }
    }
    Case tooLow({{2, 5}});
    tooLow.p.iThicknessMin = 7;
    EXPECT_EQ(tooLow.Run(30), -10);
    EXPECT_EQ(tooLow.p.iThicknessMin, -1);
    EXPECT_EQ(tooLow.p.iThicknessMax2, -1);
    EXPECT_EQ(tooLow.p.iThicknessMinAll, 80) << "the running extremes stay";
}

TEST(FLRThickness, SinglePeakWithoutValley) {
    Case k({{3, 50}, {4, 60}});
    ASSERT_EQ(k.Run(), 0);
    EXPECT_EQ(k.p.iThicknessMin, 3);
    EXPECT_EQ(k.p.iThicknessMax, 4);
    EXPECT_EQ(k.p.iThicknessMin2, -1);
    EXPECT_EQ(k.p.iThicknessMax2, -1);
    EXPECT_EQ(k.p.iThicknessMin2All, -1) << "no second window pulls the running minimum to -1";
}

TEST(FLRThickness, NeighbouringWindowsJoin) {
    Case k({{3, 50}, {4, 60}, {5, 10}, {6, 40}, {7, 45}});
    ASSERT_EQ(k.Run(), 0);
    EXPECT_EQ(k.p.iThicknessMin, 3);
    EXPECT_EQ(k.p.iThicknessMax, 7);
    EXPECT_EQ(k.p.iThicknessMin2, -1);
    EXPECT_EQ(k.p.iThicknessMax2, -1);
    EXPECT_EQ(k.p.iThicknessMin2All, -1);
    EXPECT_EQ(k.p.iThicknessMax2All, -1);
}

TEST(FLRThickness, SeparatePeaksGiveTwoWindows) {
    Case k({{3, 50}, {4, 60}, {9, 30}, {10, 40}});
    ASSERT_EQ(k.Run(), 0);
    EXPECT_EQ(k.p.iThicknessMin, 3);
    EXPECT_EQ(k.p.iThicknessMax, 4);
    EXPECT_EQ(k.p.iThicknessMin2, 9);
    EXPECT_EQ(k.p.iThicknessMax2, 10);
    EXPECT_EQ(k.p.iThicknessMinAll, 3);
    EXPECT_EQ(k.p.iThicknessMaxAll, 4);
    EXPECT_EQ(k.p.iThicknessMin2All, 9);
    EXPECT_EQ(k.p.iThicknessMax2All, 10);

    /* A second band with one thicker peak widens the running maximum and
     * pulls the second minimum to -1. */
    std::memset(k.work->wThicknessHistogram, 0, sizeof(k.work->wThicknessHistogram));
    k.work->wThicknessHistogram[6] = 9;
    k.work->wThicknessHistogram[7] = 9;
    ASSERT_EQ(k.Run(), 0);
    EXPECT_EQ(k.p.iThicknessMinAll, 3);
    EXPECT_EQ(k.p.iThicknessMaxAll, 7);
    EXPECT_EQ(k.p.iThicknessMin2All, -1);
    EXPECT_EQ(k.p.iThicknessMax2All, 10);
}

TEST(FLRThickness, EqualPairSumsKeepTheThinner) {
    Case k({{2, 30}, {3, 30}, {8, 30}, {9, 30}});
    ASSERT_EQ(k.Run(), 0);
    EXPECT_EQ(k.p.iThicknessMin, 2);
    EXPECT_EQ(k.p.iThicknessMax, 3);
    EXPECT_EQ(k.p.iThicknessMin2, 8);
    EXPECT_EQ(k.p.iThicknessMax2, 9);
}

TEST(FLRThickness, MainPeakOnTheRight) {
    /* The thinner pair loses to the thicker one and becomes the second. */
    Case k({{3, 20}, {4, 20}, {9, 50}, {10, 60}});
    ASSERT_EQ(k.Run(), 0);
    EXPECT_EQ(k.p.iThicknessMin, 9);
    EXPECT_EQ(k.p.iThicknessMax, 10);
    EXPECT_EQ(k.p.iThicknessMin2, 3);
    EXPECT_EQ(k.p.iThicknessMax2, 4);
}

TEST(FLRThickness, ValleyBoundsTheMainWindow) {
    /* Without the valley the main window from 3 (ceiling 7) would reach 6:
     * bins 5 and 6 are non-zero. The valley at 5 caps it at 5, and the
     * windows then join. */
    Case k({{3, 50}, {4, 60}, {5, 10}, {6, 40}, {7, 45}});
    ASSERT_EQ(k.Run(), 0);
    EXPECT_EQ(k.p.iThicknessMax, 7);
    Case apart({{3, 50}, {4, 60}, {5, 10}, {6, 10}, {7, 40}, {8, 45}});
    ASSERT_EQ(apart.Run(), 0);
    /* P = 3, Q = 7, valley 10 at 5 and 6: main ceiling 7, second floor 5.
     * The windows share bin 6, which is no one-bin step: they stay apart. */
    EXPECT_EQ(apart.p.iThicknessMin, 3);
    EXPECT_EQ(apart.p.iThicknessMax, 6);
    EXPECT_EQ(apart.p.iThicknessMin2, 6);
    EXPECT_EQ(apart.p.iThicknessMax2, 8);
}

}  // namespace
