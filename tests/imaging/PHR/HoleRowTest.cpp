/* Row regularisation: the worked rows, overlap removal, the span, vote and
 * keep thresholds on each side, and the vertical row's own vote. */
#include <gtest/gtest.h>

#include <vector>

#include "PHR/PHRHoleRow.h"

namespace {

using namespace imva;

/* 40 x 40 boxes at the given x0, rows 10 .. 49. */
std::vector<PHRHoleBox> Row(std::initializer_list<int> x0s) {
    std::vector<PHRHoleBox> g(kPHRListRoom);
    int i = 0;
    for (int x : x0s) g[i++] = {x, 10, x + 39, 49, 0};
    g.resize(i);
    return g;
}

std::vector<int> Starts(const std::vector<PHRHoleBox>& g, int n, bool vertical = false) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(vertical ? g[i].y0 : g[i].x0);
    return v;
}

int Regularize(std::vector<PHRHoleBox>& g, int w, int h, int orientation, int32_t* n) {
    *n = int32_t(g.size());
    g.resize(kPHRListRoom);
    return PHRRegularizeHoleRow(w, h, orientation, g.data(), n);
}

TEST(PHRRegularizeHoleRow, WorkedRows) {
    int32_t n;
    auto a = Row({100, 200, 300, 400, 500});
    EXPECT_EQ(Regularize(a, 700, 1400, kPHRRowHorizontal, &n), 0) << "span below 70 % of 700";
    auto b = Row({100, 200, 300, 400, 500});
    ASSERT_EQ(Regularize(b, 600, 1400, kPHRRowHorizontal, &n), 1);
    EXPECT_EQ(Starts(b, n), (std::vector<int>{0, 100, 200, 300, 400, 500}));
    EXPECT_EQ(b[0].x1, 39);
    EXPECT_EQ(b[0].y0, 10);
    EXPECT_EQ(b[0].y1, 49);
    auto c = Row({100, 200, 400, 500, 600, 700});
    ASSERT_EQ(Regularize(c, 900, 1400, kPHRRowHorizontal, &n), 1);
    EXPECT_EQ(Starts(c, n), (std::vector<int>{0, 100, 200, 300, 400, 500, 600, 700, 800}));
    EXPECT_EQ(c[3].x1, 339);
    EXPECT_EQ(c[8].x1, 839);
}

TEST(PHRRegularizeHoleRow, OverlapsGoSmallerFirst) {
    int32_t n;
    /* Box at 300 has a twin whose centre lies inside it; the smaller goes. */
    auto g = Row({100, 200, 300, 400, 500, 305});
    g[5].x1 = 305 + 30;
    ASSERT_EQ(Regularize(g, 600, 1400, kPHRRowHorizontal, &n), 1);
    EXPECT_EQ(Starts(g, n), (std::vector<int>{0, 100, 200, 300, 400, 500}));
    /* Equal areas: the earlier of the pair goes. */
    auto e = Row({100, 200, 300, 400, 500, 310});
    e[2].y0 = 11, e[2].y1 = 50; /* tell the two apart */
    Regularize(e, 600, 1400, kPHRRowHorizontal, &n);
    bool keptLater = false;
    for (int i = 0; i < n; ++i) keptLater |= e[i].x0 == 310;
    EXPECT_TRUE(keptLater);
}

TEST(PHRRegularizeHoleRow, ThresholdsOnEachSide) {
    int32_t n;
    /* Four boxes are never a row. */
    auto four = Row({100, 200, 300, 400});
    EXPECT_EQ(Regularize(four, 500, 1400, kPHRRowHorizontal, &n), 0);
    /* Span exactly at 716/1024 of the page passes; one pixel wider fails. */
    const int span = 439; /* a1 of the last - a0 of the first */
    const int page = span * 1024 / 716;
    auto at = Row({100, 200, 300, 400, 500});
    EXPECT_EQ(Regularize(at, page, 1400, kPHRRowHorizontal, &n), 1) << page;
    auto past = Row({100, 200, 300, 400, 500});
    EXPECT_EQ(Regularize(past, page + 1, 1400, kPHRRowHorizontal, &n), 0);
    /* A pitch (the gap between boxes) of 19 is refused, 20 accepted. */
    auto p19 = Row({0, 58, 116, 174, 232, 290});
    EXPECT_EQ(Regularize(p19, 300, 1400, kPHRRowHorizontal, &n), 0);
    auto p20 = Row({0, 59, 118, 177, 236, 295});
    EXPECT_EQ(Regularize(p20, 340, 1400, kPHRRowHorizontal, &n), 1);
    /* Cross position past the page: no insertion, the cleaned row stands. */
    auto low = Row({100, 200, 300, 400, 500});
    for (auto& b : low) b.y0 += 1380, b.y1 += 1380;
    ASSERT_EQ(Regularize(low, 600, 1400, kPHRRowHorizontal, &n), 1);
    EXPECT_EQ(n, 5);
}

TEST(PHRRegularizeHoleRow, VerticalRowsVoteWithoutSecondOrderGaps) {
    int32_t n;
    /* The middle gap (161) wins horizontally through its second-order
     * twins... vertically only the first-order gaps vote. */
    std::vector<PHRHoleBox> v(kPHRListRoom);
    const int ys[6] = {100, 200, 400, 500, 600, 700};
    for (int i = 0; i < 6; ++i) v[i] = {10, ys[i], 49, ys[i] + 39, 0};
    n = 6;
    ASSERT_EQ(PHRRegularizeHoleRow(1400, 900, kPHRRowVertical, v.data(), &n), 1);
    EXPECT_EQ(Starts(v, n, true), (std::vector<int>{0, 100, 200, 300, 400, 500, 600, 700, 800}));
    EXPECT_EQ(v[3].x0, 10);
    EXPECT_EQ(v[3].x1, 49);
}

}  // namespace
