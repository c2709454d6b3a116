/* Point lists: the integer mean and the scaled integer line fit, whose
 * power-of-two scaling puts the largest coefficient in (32768, 65536]. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "Imva/ImvaPointList.h"

namespace {

using namespace imva;

// Sizing the vector before linking matters: each next pointer is the address of a neighbouring
// element, so growing it afterwards would leave the links dangling. Returning the local by elision
// or move keeps the same heap buffer, but copying the result would give nodes that still point
// into the source vector. The last node ends the list with a null link.
std::vector<ImvaPointNode> List(const std::vector<std::pair<int, int>>& pts) {
    std::vector<ImvaPointNode> nodes(pts.size());
    for (size_t i = 0; i < pts.size(); ++i) {
        nodes[i] = {pts[i].first, pts[i].second, i + 1 < pts.size() ? &nodes[i + 1] : nullptr};
    }
    return nodes;
}

TEST(PointListMeanInt, TruncatedMeansAndTheCount) {
    auto a = List({{1, 2}, {2, 2}, {4, -3}});
    int32_t pair[2] = {};
    EXPECT_EQ(ImvaPointListMeanInt(a.data(), pair), 3);
    EXPECT_EQ(pair[0], 2);
    EXPECT_EQ(pair[1], 0);
    auto b = List({{-1, 7}, {-2, 8}});
    EXPECT_EQ(ImvaPointListMeanInt(b.data(), pair), 2);
    EXPECT_EQ(pair[0], -1); /* -3 / 2 truncates toward zero */
    EXPECT_EQ(pair[1], 7);
    EXPECT_EQ(ImvaPointListMeanInt(nullptr, pair), -1013);
    EXPECT_EQ(ImvaPointListMeanInt(b.data(), nullptr), -1013);
}

TEST(FitLineList, ScalesByOnePowerOfTwoAroundTheLimits) {
    struct Case {
        std::vector<std::pair<int, int>> pts;
        int type;
        int32_t a, b, c, quality;
    };
    // The factor is the largest power of two that keeps the biggest magnitude at or below 65536.
    // For x = 5 that magnitude is 5: 5 x 8192 = 40960 fits, while 5 x 16384 = 81920 does not.
    // Beyond the limit the factor drops below one, so 100000 becomes 50000 and the unit
    // coefficient truncates to 0.
    const Case cases[] = {
        {{{0, 0}, {1, 1}, {2, 2}}, 3, -65536, 65536, 0, 100},         /* y = x: (-1, 1, 0) x 65536 */
        {{{5, 0}, {5, 1}, {5, 2}}, 3, 8192, 0, -40960, 100},          /* (1, 0, -5) x 8192 */
        {{{0, 65536}, {1, 65536}, {2, 65536}}, 3, 0, 1, -65536, 100},  /* M = 65536 stays */
        {{{0, 65537}, {1, 65537}, {2, 65537}}, 3, 0, 0, -32768, 100},  /* M = 65537 halves; B = 1/2 truncates */
        {{{0, 100000}, {3, 100000}}, 2, 0, 0, -50000, 100},
        {{{0, 0}, {2, 1}, {4, 2}}, 2, -32768, 65536, 0, 100},         /* (-1/2, 1, 0) x 65536 */
        {{{0, 0}, {2, 1}, {4, 2}}, 1, 32768, -65536, 0, 100},          /* x on y: (1, -2, 0) x 32768 */
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        auto nodes = List(c.pts);
        // Starting at 7, a value no case expects, exposes an output that was never written, even
        // where 0 is the right answer.
        int32_t a = 7, b = 7, cc = 7, q = 7;
        ASSERT_EQ(ImvaFitLineList(nodes.data(), &a, &b, &cc, c.type, &q), 0) << i;
        EXPECT_EQ(a, c.a) << i;
        EXPECT_EQ(b, c.b) << i;
        EXPECT_EQ(cc, c.c) << i;
        EXPECT_EQ(q, c.quality) << i;
    }
}

TEST(FitLineList, LargestCoefficientLandsAboveHalfTheLimitForAnyLine) {
    srand(7);
    for (int t = 0; t < 200; ++t) {
        std::vector<std::pair<int, int>> pts;
        const int n = 3 + rand() % 10;
        for (int i = 0; i < n; ++i) pts.push_back({rand() % 2000 - 1000, rand() % 2000 - 1000});
        auto nodes = List(pts);
        int32_t a = 0, b = 0, c = 0;
        // The type cycles through 1, 2 and 3 with t, and the null last argument shows that the
        // quality is optional.
        ASSERT_EQ(ImvaFitLineList(nodes.data(), &a, &b, &c, 1 + t % 3, nullptr), 0);
        const int64_t m = std::max({std::llabs(a), std::llabs(b), std::llabs(c)});
        EXPECT_GE(m, 32768) << t;
        EXPECT_LE(m, 65536) << t;
    }
}

TEST(FitLineList, RefusesWhatCannotBeFitted) {
    auto one = List({{3, 4}});
    auto same = List({{3, 4}, {3, 4}, {3, 4}});
    auto ok = List({{0, 0}, {1, 1}});
    int32_t a = 9, b = 9, c = 9, q = 9;
    EXPECT_EQ(ImvaFitLineList(nullptr, &a, &b, &c, 3, &q), -1);
    EXPECT_EQ(ImvaFitLineList(one.data(), &a, &b, &c, 3, &q), -1);
    EXPECT_EQ(ImvaFitLineList(same.data(), &a, &b, &c, 3, &q), -1);
    EXPECT_EQ(ImvaFitLineList(ok.data(), &a, &b, &c, 0, &q), -1);
    EXPECT_EQ(ImvaFitLineList(ok.data(), &a, &b, &c, 4, &q), -1);
    EXPECT_EQ(a + b + c + q, 36) << "nothing written on failure";
    // The same two points fit once the type is valid, so the refusals for 0 and 4 above come from
    // the type alone. Each output pointer may be null.
    EXPECT_EQ(ImvaFitLineList(ok.data(), nullptr, nullptr, nullptr, 3, nullptr), 0);
}

}  // namespace
