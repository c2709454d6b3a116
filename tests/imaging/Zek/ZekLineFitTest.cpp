/* Line fit, angle and buffer maximum: the worked cases and random points
 * against a direct least-squares fit about the centroid. */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "Zek/Zek.h"
#include "Zek/ZekLines.h"

namespace {

using namespace imva;

// The line is a x + b y + c = 0. Mode 2 fixes b at 1 and fits y on x; mode 1 fixes a at 1 and fits
// x on y. The points on y = x / 2 thus give a = -0.5 in mode 2 and b = -2 in mode 1.
TEST(ZekFitLine, WorkedFits) {
    const zek_s_Point flat[3] = {{0, 0}, {10, 5}, {20, 10}};
    double a = 9, b = 9, c = 9, angle = 0;
    int64_t q = -1;
    ASSERT_EQ(ZekFitLine(flat, 3, &a, &b, &c, 2, &q), 0);
    EXPECT_DOUBLE_EQ(a, -0.5);
    EXPECT_EQ(b, 1);
    EXPECT_NEAR(c, 0, 1e-12);
    EXPECT_EQ(q, 100);
    ASSERT_EQ(ZekLineAngle(&angle, a, b), 0);
    EXPECT_NEAR(angle, 26.565051177, 1e-8);
    ASSERT_EQ(ZekFitLine(flat, 3, &a, &b, &c, 1, nullptr), 0);
    EXPECT_EQ(a, 1);
    EXPECT_DOUBLE_EQ(b, -2);
    EXPECT_NEAR(c, 0, 1e-12);
    // Without spread in x there is no fit of y on x, so mode 3 must settle on x - 3 = 0, whose
    // angle is exactly 90 degrees.
    const zek_s_Point vertical[3] = {{3, 0}, {3, 7}, {3, 9}};
    ASSERT_EQ(ZekFitLine(vertical, 3, &a, &b, &c, 3, &q), 0);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, -3);
    EXPECT_EQ(q, 100);
    ASSERT_EQ(ZekLineAngle(&angle, a, b), 0);
    EXPECT_EQ(angle, 90.0);
    // The centroid is (1.5, 1) and the slope 2 / 5 = 0.4, so a and c are both -0.4. The squared
    // residuals 0.16, 1.44, 1.44 and 0.16 have the mean 0.8, and 100 - 5 * 0.8 = 96.
    const zek_s_Point zig[4] = {{0, 0}, {1, 2}, {2, 0}, {3, 2}};
    ASSERT_EQ(ZekFitLine(zig, 4, &a, &b, &c, 2, &q), 0);
    EXPECT_NEAR(a, -0.4, 1e-12);
    EXPECT_NEAR(c, -0.4, 1e-12);
    EXPECT_EQ(q, 96);
    /* A horizontal set in mode 1 gives the horizontal line; in mode 3 too. */
    const zek_s_Point row[3] = {{1, 4}, {5, 4}, {9, 4}};
    for (int mode : {1, 3}) {
        ASSERT_EQ(ZekFitLine(row, 3, &a, &b, &c, mode, &q), 0);
        EXPECT_EQ(a, 0);
        EXPECT_EQ(b, 1);
        EXPECT_EQ(c, -4);
    }
    // Coinciding points have no direction. Setting a to 9 first shows that a failed fit leaves the
    // outputs alone.
    const zek_s_Point same[2] = {{2, 2}, {2, 2}};
    a = 9;
    EXPECT_EQ(ZekFitLine(same, 2, &a, &b, &c, 3, &q), Zek_FITFAIL);
    EXPECT_EQ(a, 9) << "nothing written";
    EXPECT_EQ(ZekFitLine(flat, 1, &a, &b, &c, 2, &q), Zek_FITFAIL);
    EXPECT_EQ(ZekFitLine(flat, 3, &a, &b, &c, 4, &q), Zek_FITFAIL);
    EXPECT_EQ(ZekLineAngle(nullptr, 1, 1), Zek_PARAERROR);
}

TEST(ZekFitLine, QualityAroundItsThresholds) {
    /* Mean squared residual r: quality 100 - 5 r, 0 from 20 on. Points
     * (0, 0), (1, 2d), (2, 0), (3, 2d) have residual 0.8 d^2. */
    struct Row {
        int d;
        int64_t q;
    };
    // For d = 2 the residual is 3.2 and the quality 84; d = 4 gives 12.8 and 36. With d = 5 the
    // residual is exactly 20, where the quality reaches 0.
    const Row rows[] = {{1, 96}, {2, 84}, {4, 36}, {5, 0}};
    for (const Row& r : rows) {
        const zek_s_Point p[4] = {{0, 0}, {1, 2 * r.d}, {2, 0}, {3, 2 * r.d}};
        int64_t q = -1;
        // The three line outputs may be null when only the quality is wanted.
        ASSERT_EQ(ZekFitLine(p, 4, nullptr, nullptr, nullptr, 2, &q), 0);
        EXPECT_EQ(q, r.q) << r.d;
    }
}

TEST(ZekFitLine, AgreesWithACentredLeastSquaresFit) {
    std::mt19937 rng(12);
    std::normal_distribution<double> noise(0, 2);
    for (int round = 0; round < 100; ++round) {
        // Odd rounds swap the coordinates, so the same generator also yields steep lines, which
        // mode 1 has to fit.
        const bool steep = round % 2;
        const double slope = (int(rng() % 200) - 100) / 100.0, icpt = int(rng() % 400);
        std::vector<zek_s_Point> p;
        for (int i = 0; i < 50; ++i) {
            const int t = int(rng() % 2000);
            const int v = int(std::lround(slope * t + icpt + noise(rng)));
            p.push_back(steep ? zek_s_Point{v, t} : zek_s_Point{t, v});
        }
        /* the fit of u on t about the centroid */
        double mt = 0, mu = 0;
        for (auto& q : p) mt += steep ? q.y : q.x, mu += steep ? q.x : q.y;
        mt /= p.size(), mu /= p.size();
        double stu = 0, stt = 0, res = 0;
        for (auto& q : p) {
            const double t = steep ? q.y : q.x, u = steep ? q.x : q.y;
            stu += (t - mt) * (u - mu), stt += (t - mt) * (t - mt);
        }
        // With u = m t + k the line reads -m t + u - k = 0. That is why the checks below expect -m
        // for the free coefficient and -k for c.
        const double m = stu / stt, k = mu - m * mt;
        for (auto& q : p) {
            const double t = steep ? q.y : q.x, u = steep ? q.x : q.y;
            res += (u - m * t - k) * (u - m * t - k);
        }
        res /= p.size();
        double a, b, c;
        int64_t quality;
        ASSERT_EQ(ZekFitLine(p.data(), int32_t(p.size()), &a, &b, &c, steep ? 1 : 2, &quality), 0);
        EXPECT_NEAR(steep ? b : a, -m, 1e-7);
        // The allowed error grows with the intercept, since k goes up to about 400 and a fixed
        // bound would be too strict for the large ones.
        EXPECT_NEAR(c, -k, 1e-5 * (1 + std::abs(k)));
        // The quality is cut to a whole number, not rounded: a residual of 4.1 gives 79.5 and so
        // 79.
        EXPECT_EQ(quality, res >= 20 ? 0 : int64_t(100 - 5 * res)) << res;
        /* mode 3 picks the line with the smaller residual: here the right one. */
        double a3, b3, c3;
        ASSERT_EQ(ZekFitLine(p.data(), int32_t(p.size()), &a3, &b3, &c3, 3, nullptr), 0);
        // Slopes run from -1 to 0.99, so apart from noise u spreads no wider than t, and the fit
        // of u on t leaves the smaller residual. Its fixed coefficient of exactly 1 shows which
        // line was picked.
        if (std::abs(slope) > 0.2) {
            EXPECT_EQ(steep ? a3 : b3, 1);
        }
    }
}

TEST(ZekBufMaxValue, ValuesAndErrors) {
    // With negative values only, a search that started from 0 would wrongly return 0.
    int32_t v[3] = {-7, -3, -9};
    zek_s_Buf b{v, 12, 3, 0, 2};
    int status = 5;
    EXPECT_EQ(ZekBufMaxValue(&b, &status), -3);
    EXPECT_EQ(status, 0);
    b.iDataNumber = 0;
    EXPECT_EQ(ZekBufMaxValue(&b, &status), Zek_NODATA);
    // The return value alone can't tell an error from a negative maximum, so the status has to
    // carry the code as well.
    EXPECT_EQ(status, Zek_NODATA);
    EXPECT_EQ(ZekBufMaxValue(nullptr, nullptr), Zek_PARAERROR);
}

}  // namespace
