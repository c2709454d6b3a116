/* The histogram peak extent: the worked histograms. */
#include <gtest/gtest.h>

#include "SC/SCPeakExtent.h"

namespace {

using namespace imva;

struct Result {
    int32_t flag, right, left;
};

Result Extent(const int32_t* h, int32_t total) {
    Result r{-1, -99, -99};
    EXPECT_EQ(HistogramPeakExtent(h, total, &r.flag, &r.right, &r.left), 0);
    return r;
}

/* A triangle over first..last with its top at `top`, falling linearly. */
void Triangle(int32_t* h, int first, int top, int last, int height) {
    for (int i = first; i <= last; ++i) {
        const int span = i <= top ? top - first + 1 : last - top + 1;
        const int d = i <= top ? top - i : i - top;
        h[i] = height - (height - height / 5) * d / span;
    }
}

TEST(HistogramPeakExtent, TriangleWithALaterPlateau) {
    int32_t h[256] = {};
    Triangle(h, 40, 60, 79, 1000);
    for (int i = 200; i <= 229; ++i) h[i] = 500;
    const Result r = Extent(h, 39000); /* near-empty below 105 */
    EXPECT_EQ(r.right, 20);
    EXPECT_EQ(r.left, 22);
    EXPECT_EQ(r.flag, 1);
}

TEST(HistogramPeakExtent, AHistogramThatOnlyFallsKeepsLevelZero) {
    int32_t h[256] = {};
    for (int i = 0; i < 40; ++i) h[i] = 4000 - 100 * i;
    const Result r = Extent(h, 30000);
    EXPECT_EQ(r.right, 40);  /* level 40 is the first below 81 */
    EXPECT_EQ(r.left, -99);  /* no level below the peak: the caller's value stays */
    EXPECT_EQ(r.flag, 0);
    /* The caller's own left value takes part in the flag. */
    int32_t flag = -1, right = -99, left = 36;
    EXPECT_EQ(HistogramPeakExtent(h, 30000, &flag, &right, &left), 0);
    EXPECT_EQ(left, 36);
    EXPECT_EQ(flag, 1);
    left = 33;
    HistogramPeakExtent(h, 30000, &flag, &right, &left);
    EXPECT_EQ(flag, 0);
}

TEST(HistogramPeakExtent, OnlyConfirmedHillsCount) {
    int32_t late[256] = {};
    Triangle(late, 240, 250, 255, 5000);
    /* Five levels after its top: never confirmed, so the peak stays at level
     * 0 with its count 0, below which nothing falls. */
    EXPECT_EQ(Extent(late, 10000).left, -99); /* not written */
    EXPECT_EQ(Extent(late, 10000).right, 255);
    Triangle(late, 100, 110, 125, 900);
    const Result r = Extent(late, 10000);
    EXPECT_EQ(r.left, 12); /* the lower hill at 110 wins: near-empty (27) at level 99 */
    EXPECT_EQ(r.right, 16);
}

TEST(HistogramPeakExtent, TheFirstOfTwoEqualHillsWinsAndNoFloorOnTheRight) {
    int32_t h[256] = {};
    Triangle(h, 50, 60, 75, 800);
    for (int i = 120; i <= 255; ++i) h[i] = 300;
    Triangle(h, 150, 160, 175, 800);
    const Result r = Extent(h, 1000); /* near-empty below 2 */
    EXPECT_EQ(r.left, 12); /* the peak is the first hill at 60: level 49 is empty */
    EXPECT_EQ(r.right, 16); /* level 76 is empty */
    int32_t wide[256] = {};
    Triangle(wide, 10, 30, 60, 900);
    for (int i = 61; i <= 255; ++i) wide[i] = 200;
    EXPECT_EQ(Extent(wide, 1000).right, 255 - 30);
}

/* A tent with its top (1000) at 100: the right side stays at 100 or more
 * up to level 100 + right - 1 and holds 99 at 100 + right; the left side
 * likewise down to 100 - left + 2 and 99 at 100 - left + 1. With a total
 * of 37038 the near-empty limit is 100. */
Result Tent(int right, int left, int32_t total = 37038) {
    int32_t h[256] = {};
    h[100] = 1000;
    for (int i = 1; i < right; ++i) h[100 + i] = 1000 - (900 * i) / right;
    h[100 + right] = 99;
    for (int i = 1; i < left - 1; ++i) h[100 - i] = 1000 - (900 * i) / left;
    h[100 - left + 1] = 99;
    return Extent(h, total);
}

TEST(HistogramPeakExtent, LimitsOnEachSide) {
    /* The reaches are symmetric within 6 either way. */
    const struct {
        int right, left;
        int32_t flag;
    } cases[] = {{20, 14, 1}, {20, 13, 0}, {20, 26, 1}, {20, 27, 0}};
    for (const auto& c : cases) {
        const Result r = Tent(c.right, c.left);
        EXPECT_EQ(r.right, c.right);
        EXPECT_EQ(r.left, c.left);
        EXPECT_EQ(r.flag, c.flag) << c.right << "/" << c.left;
    }
    /* A level of exactly 100 is not near-empty; with 0.27 % of 37038 at 100
     * the right reach ends at the 99 one level further. */
    int32_t h[256] = {};
    for (int i = 0; i <= 20; ++i) h[80 + i] = h[120 - i] = 100 + 45 * i;
    h[121] = 99;
    h[79] = 99;
    const Result r = Extent(h, 37038);
    EXPECT_EQ(r.right, 21);
    EXPECT_EQ(r.left, 22);
}

TEST(HistogramPeakExtent, AHillCountsOnceTenLevelsFallAfterItsTop) {
    /* Tops at 245 (ten levels after it) and at 246 (nine). */
    for (auto [top, confirmed] : {std::pair<int, bool>{245, true}, {246, false}}) {
        int32_t h[256] = {};
        for (int i = 200; i <= 255; ++i) h[i] = 1000 - 20 * (i < top ? top - i : i - top);
        const Result r = Extent(h, 1000);
        EXPECT_EQ(r.left != -99, confirmed) << top; /* a peak left at level 0 does not write its left reach */
    }
}

}  // namespace
