/* The edge line fit and the three-value pick. */
#include <gtest/gtest.h>

#include <vector>

#include "MCD/MCDInternal.h"

namespace {

using namespace imva;

struct Fit {
    double m = -1, b = -1, error = -1;
    int fx = 0, fy = 0, lx = 0, ly = 0;
};

Fit FitLine(const std::vector<std::pair<int, int>>& pts, Fit corners = {}) {
    std::vector<int> x, y;
    for (auto [px, py] : pts) x.push_back(px), y.push_back(py);
    Fit f = corners;
    f.m = MCDLeastSquare(x.data(), y.data(), int(pts.size()), &f.b, &f.error, &f.fx, &f.fy, &f.lx, &f.ly);
    return f;
}

std::vector<std::pair<int, int>> Points(int n, int x0, int y0, int dx, int dy) {
    std::vector<std::pair<int, int>> v;
    for (int i = 0; i < n; ++i) v.push_back({x0 + i * dx, y0 + i * dy});
    return v;
}

TEST(MCDLeastSquare, HorizontalAndVerticalForms) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> pts;
        double m, b, error;
    };
    const Case cases[] = {
        {"row of ten", Points(10, 10, 7, 1, 0), 0, 7, 0},
        {"row of nine", Points(9, 10, 7, 1, 0), 0, 7, 15},
        {"column of four", Points(4, 5, 1, 0, 1), 1000, 5, 15},
        {"column of three: fourth kept point absent", Points(3, 5, 1, 0, 1), 0, 2, 15 + 1 + 0 + 1},
        {"column of two: no repeated step", Points(2, 5, 1, 0, 3), 0, 4, 15 + 3 + 0},
        {"no points", {}, 0, 0, 15},
        {"one point", {{4, 9}}, 0, 0, 9 + 15},
        {"slope 200 is vertical at the fourth point", Points(5, 0, 0, 1, 200), 1000, 3, 15 + 3 + 2 + 1 + 0 + 1},
        {"slope 0.0005 is horizontal at the second point", Points(4, 0, 0, 2000, 1), 0, 1, 15 + 1 + 0 + 1 + 2},
    };
    for (const Case& c : cases) {
        const Fit f = FitLine(c.pts);
        EXPECT_EQ(f.m, c.m) << c.what;
        EXPECT_EQ(f.b, c.b) << c.what;
        EXPECT_DOUBLE_EQ(f.error, c.error) << c.what;
    }
}

TEST(MCDLeastSquare, TwelveEqualStepsKeepOnlyTheirPointsAndTheInterceptUsesIntegerMeans) {
    /* Thirteen points on y = x / 2, then a corner point far off. */
    auto pts = Points(13, 0, 0, 2, 1);
    pts.push_back({26, 20});
    const Fit f = FitLine(pts);
    EXPECT_DOUBLE_EQ(f.m, 0.5);
    /* Twelve kept points: sum_y / 12 = 5 and sum_x / 12 = 11 in integers. */
    EXPECT_DOUBLE_EQ(f.b, 5 - 11 * 0.5);
    EXPECT_DOUBLE_EQ(f.error, 12 * 0.5);
}

TEST(MCDLeastSquare, NearlyEqualStepsWithin0_01AreKeptFromFiveRepeatsOn) {
    /* Six steps of (100, 50) and two of (100, 51), 0.008 rad apart, then a
     * corner step: the mode repeats six times, so both step kinds are kept
     * and the corner's point and the last point are not. */
    std::vector<std::pair<int, int>> pts = {{0, 0}};
    for (int dy : {50, 50, 51, 50, 50, 51, 50, 50}) pts.push_back({pts.back().first + 100, pts.back().second + dy});
    pts.push_back({pts.back().first + 10, pts.back().second + 30});
    const Fit f = FitLine(pts);
    /* Eight kept points: m = 1690800 / 3360000; the intercept from the
     * integer means 1407 / 8 = 175 and 2800 / 8 = 350 lies below every
     * point, whose distances then sum to 1407 - 8 b - 2800 m = 7; under ten
     * points add 15. */
    EXPECT_DOUBLE_EQ(f.m, 1690800.0 / 3360000.0);
    EXPECT_DOUBLE_EQ(f.b, 175 - 350 * (1690800.0 / 3360000.0));
    EXPECT_NEAR(f.error, 22.0, 1e-9);
}

TEST(MCDLeastSquare, CornerPullOntoTheFirstSample) {
    auto pts = Points(13, 0, 0, 2, 1);
    pts.push_back({26, 20});
    struct Case {
        int fx, fy, lx, ly;
        int efx, efy, elx, ely;
    };
    const Case cases[] = {
        {0, 5, 30, 15, 0, 0, 30, 15},   // 5.5 off, first sample 0.5 off: pulled; the last sample is 7.5 off
        {0, 12, 30, 15, 0, 12, 30, 15}, // 12.5 off: left alone
        {0, 1, 30, 15, 0, 1, 30, 15},   // 1.5 off: close enough already
    };
    for (size_t k = 0; k < 3; ++k) {
        const Case& c = cases[k];
        Fit corners;
        corners.fx = c.fx, corners.fy = c.fy, corners.lx = c.lx, corners.ly = c.ly;
        const Fit f = FitLine(pts, corners);
        EXPECT_EQ(f.fx, c.efx) << k;
        EXPECT_EQ(f.fy, c.efy) << k;
        EXPECT_EQ(f.lx, c.elx) << k;
        EXPECT_EQ(f.ly, c.ely) << k;
    }
    /* The last corner moves onto the last sample when that one lies on the line. */
    auto straight = Points(14, 0, 0, 2, 1);
    Fit corners;
    corners.lx = 26, corners.ly = 8;  // 5 off the line y = x / 2
    const Fit f = FitLine(straight, corners);
    EXPECT_EQ(f.lx, 26);
    EXPECT_EQ(f.ly, 13);
    /* A vertical line never pulls. */
    Fit v;
    v.fx = 9, v.fy = 1;
    const Fit g = FitLine(Points(6, 5, 1, 0, 1), v);
    EXPECT_EQ(g.fx, 9);
}

TEST(MCDPickOfThree, WorkedValues) {
    struct Case {
        int a, b, c, tol, pick;
    };
    const Case cases[] = {
        {10, 12, 30, 5, 30}, {10, 12, 14, 5, 10}, {30, 10, 33, 5, 30}, {10, 12, 15, 5, 12},
        {10, 14, 16, 5, 14}, {10, 10, 10, 1, 10}, {10, 10, 10, 0, 10}, {5, 9, 9, 4, 9},
    };
    for (const Case& c : cases) EXPECT_EQ(MCDPickOfThree(c.a, c.b, c.c, c.tol), c.pick) << c.a << "," << c.b << "," << c.c;
}

}  // namespace
