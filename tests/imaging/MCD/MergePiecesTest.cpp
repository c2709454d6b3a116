/* The merge step of boundary following on hand-made records of two pieces
 * at 300 dpi: the alignment, gap and angle limits, the split ID card and the
 * joined ID-card size, each on both sides of its limit. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "MCD/MCDBoundary.h"

namespace {

using namespace imva;

/* Two pieces: crop ranges (x0, y0, x1, y1) and angles. */
struct Pair {
    std::vector<int> ints[9];
    std::vector<double> theta, px, py;
    MCDCandidates c;
    Pair(const int (&r)[2][4], double t0, double t1) {
        for (auto& v : ints) v.assign(2, 0);
        theta = {t0, t1};
        px.assign(8, 0), py.assign(8, 0);
        c.area_color = ints[0].data(), c.min_x = ints[1].data(), c.min_y = ints[2].data();
        c.max_x = ints[3].data(), c.max_y = ints[4].data(), c.str_x = ints[5].data(), c.str_y = ints[6].data();
        c.end_x = ints[7].data(), c.end_y = ints[8].data(), c.theta = theta.data();
        c.point_x = px.data(), c.point_y = py.data(), c.count = 2;
        for (int k = 0; k < 2; ++k) {
            c.str_x[k] = c.min_x[k] = r[k][0], c.str_y[k] = c.min_y[k] = r[k][1];
            c.end_x[k] = c.max_x[k] = r[k][2], c.end_y[k] = c.max_y[k] = r[k][3];
            for (int q = 0; q < 4; ++q) px[4 * k + q] = r[k][q % 2 ? 2 : 0], py[4 * k + q] = r[k][q < 2 ? 1 : 3];
        }
    }
};

TEST(MCDMergePieces, LimitsOfTheStackedAndSideBySideTests) {
    /* At 300 dpi and 12.7 mm: edges aligned within 48 pixels, pieces closer
     * than 137 always join, angles closer than 0.022. */
    struct Case {
        const char* what;
        int r[2][4];
        double t0, t1, distMm;
        int left;
    } cases[] = {
        {"stacked, gap 136", {{100, 100, 700, 400}, {100, 536, 700, 836}}, 0, 0, 12.7, 1},
        {"stacked, gap 137", {{100, 100, 700, 400}, {100, 537, 700, 837}}, 0, 0, 12.7, 2},
        {"stacked, edges 48 apart", {{100, 100, 700, 400}, {148, 450, 748, 750}}, 0, 0, 12.7, 1},
        {"stacked, edges 49 apart", {{100, 100, 700, 400}, {149, 450, 749, 750}}, 0, 0, 12.7, 2},
        {"stacked, angles 0.0219 apart", {{100, 100, 700, 400}, {100, 450, 700, 750}}, 0.01, 0.0319, 12.7, 1},
        {"stacked, angles 0.0221 apart", {{100, 100, 700, 400}, {100, 450, 700, 750}}, 0.01, 0.0321, 12.7, 2},
        {"side by side, gap 136", {{100, 100, 400, 700}, {536, 100, 836, 700}}, 0, 0, 12.7, 1},
        {"side by side, gap 137", {{100, 100, 400, 700}, {537, 100, 837, 700}}, 0, 0, 12.7, 2},
        {"side by side, edges 49 apart", {{100, 100, 400, 700}, {450, 149, 750, 749}}, 0, 0, 12.7, 2},
        /* 1.2 mm leaves a join distance of 1 pixel: only the ID-card rules join. A card
         * 1000 wide split into a 24-row strip and a 396-row rest, 113 rows apart
         * (together 45.1 mm, below the card's joined size). */
        {"split card", {{100, 100, 1100, 124}, {100, 237, 1100, 633}}, 0, 0, 1.2, 1},
        {"split card, gap 112", {{100, 100, 1100, 124}, {100, 236, 1100, 632}}, 0, 0, 1.2, 2},
        {"split card, rest 395", {{100, 100, 1100, 124}, {100, 237, 1100, 632}}, 0, 0, 1.2, 2},
        {"split card, strip 23", {{100, 100, 1100, 123}, {100, 236, 1100, 632}}, 0, 0, 1.2, 2},
        {"split card side by side", {{100, 100, 124, 1100}, {237, 100, 633, 1100}}, 0, 0, 1.2, 1},
        /* Joined, 1000 rows by 572 columns: ratio 1.748 (below 1.75), span 84.7 mm, width 48.4 mm. */
        {"joined card size", {{100, 100, 672, 400}, {100, 700, 672, 1100}}, 0, 0, 1.2, 1},
        {"joined card size, ratio 1.751", {{100, 100, 671, 400}, {100, 700, 671, 1100}}, 0, 0, 1.2, 2},
    };
    for (const Case& k : cases) {
        Pair p(k.r, k.t0, k.t1);
        EXPECT_EQ(MCDMergePieces(p.c, 2, 300, 300, k.distMm), k.left) << k.what;
    }
}

/* A piece at angle exactly 0 takes the other's angle and is turned into its
 * frame; the joined range spans both and corner 0 is the smallest x + y. */
TEST(MCDMergePieces, AnUprightPieceTakesTheOtherPiecesAngle) {
    const int r[2][4] = {{100, 100, 700, 400}, {100, 500, 700, 800}};
    Pair p(r, 0, 0.01);
    ASSERT_EQ(MCDMergePieces(p.c, 2, 300, 300, 12.7), 1);
    EXPECT_DOUBLE_EQ(p.c.theta[0], 0.01);
    const auto turnX = [](int x, int y) { return int(x * std::cos(0.01) + y * std::sin(0.01)); };
    const auto turnY = [](int x, int y) { return int(y * std::cos(0.01) - x * std::sin(0.01)); };
    EXPECT_EQ(p.c.str_x[0], std::min(turnX(100, 100), 100));
    EXPECT_EQ(p.c.str_y[0], std::min(turnY(100, 100), 500));
    EXPECT_EQ(p.c.end_x[0], std::max(turnX(700, 400), 700));
    EXPECT_EQ(p.c.end_y[0], std::max(turnY(700, 400), 800));
    EXPECT_EQ(p.c.point_x[0], 100);
    EXPECT_EQ(p.c.point_y[0], 100);
}

}  // namespace
