/* Lines through two points, the Gauss-Jordan solver and the perspective
 * matrix against OpenCV. */
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <numeric>
#include <random>

#include "primitives/ImvaGeometry.h"

namespace {

using namespace imva;

// The line is iA * x + iB * y + iC = 0, with iA and iB divided by their common divisor. From (1,1)
// to (4,7) the steps 3 and 6 reduce to 1 and 2, giving -2, 1 and iC = 1. Swapping the points flips
// all three signs. The steep flag is 1 when the y step is at least as long as the x step, which
// includes the diagonal and two equal points.
TEST(ImvaLineThroughPoints, WorkedLines) {
    struct Row {
        int x1, y1, x2, y2, a, b, c, steep;
    };
    const Row rows[] = {
        {0, 0, 4, 2, -1, 2, 0, 0},  {1, 1, 4, 7, -2, 1, 1, 1}, {4, 7, 1, 1, 2, -1, -1, 1},
        {3, 0, 3, 5, -1, 0, 3, 1},  {0, 2, 7, 2, 0, 1, -2, 0}, {2, 2, 2, 2, 0, 0, 0, 1},
        {0, 0, 3, 3, -1, 1, 0, 1},  {0, 0, 6, -4, 2, 3, 0, 0},
    };
    for (const Row& r : rows) {
        // No row expects a 9, so a field the call leaves unwritten shows up as a mismatch.
        ImvaLine l{9, 9, 9, 9};
        ImvaLineThroughPoints(r.x1, r.y1, r.x2, r.y2, &l);
        EXPECT_EQ(l.iA, r.a) << r.x1 << "," << r.y1 << " " << r.x2 << "," << r.y2;
        EXPECT_EQ(l.iB, r.b);
        EXPECT_EQ(l.iC, r.c);
        EXPECT_EQ(l.bySteep, r.steep);
    }
    /* Random points: both lie on the line and the coefficients are coprime. */
    std::mt19937 rng(2);
    for (int i = 0; i < 500; ++i) {
        const int x1 = int(rng() % 4000) - 2000, y1 = int(rng() % 4000) - 2000;
        const int x2 = int(rng() % 4000) - 2000, y2 = int(rng() % 4000) - 2000;
        ImvaLine l;
        ImvaLineThroughPoints(x1, y1, x2, y2, &l);
        EXPECT_EQ(long(l.iA) * x1 + long(l.iB) * y1 + l.iC, 0);
        EXPECT_EQ(long(l.iA) * x2 + long(l.iB) * y2 + l.iC, 0);
        // Equal points give iA = iB = 0, whose gcd is 0, so only distinct points can be held to
        // coprime coefficients.
        if (x1 != x2 || y1 != y2) {
            EXPECT_EQ(std::gcd(std::abs(l.iA), std::abs(l.iB)), 1);
        }
    }
}

TEST(ImvaSolveLinearSystem, WorkedSystems) {
    // The zero in the top left corner cannot serve as pivot, so the solver must cope with
    // exchanged equations: y = 3 and x = 4. The solution replaces the right-hand side.
    double swap[4] = {0, 1, 1, 0}, b1[2] = {3, 4};
    ImvaSolveLinearSystem(swap, b1, 2);
    EXPECT_EQ(b1[0], 4);
    EXPECT_EQ(b1[1], 3);
    // Without any usable pivot the right-hand side stays as it was.
    double zero[4] = {0, 0, 0, 0}, b2[2] = {3, 4};
    ImvaSolveLinearSystem(zero, b2, 2);
    EXPECT_EQ(b2[0], 3);
    EXPECT_EQ(b2[1], 4);
    // Only the first unknown can be solved, 3 / 2 = 1.5; the entry of the empty row keeps its 4.
    double half[4] = {2, 0, 0, 0}, b3[2] = {3, 4};
    ImvaSolveLinearSystem(half, b3, 2);
    EXPECT_EQ(b3[0], 1.5);
    EXPECT_EQ(b3[1], 4);
    // A size of 0 returns 0 and leaves the right-hand side alone.
    double none[1] = {5}, b4[1] = {7};
    EXPECT_EQ(ImvaSolveLinearSystem(none, b4, 0), 0);
    EXPECT_EQ(b4[0], 7);
    /* Random regular systems against cv::solve. */
    std::mt19937 rng(8);
    std::uniform_real_distribution<double> u(-10, 10);
    for (int round = 0; round < 50; ++round) {
        // Sizes cycle through 1 to 8.
        const int n = 1 + round % 8;
        cv::Mat A(n, n, CV_64F), B(n, 1, CV_64F), X;
        for (int i = 0; i < n * n; ++i) A.at<double>(i / n, i % n) = u(rng);
        for (int i = 0; i < n; ++i) B.at<double>(i) = u(rng);
        // The LU solve returns false for a singular matrix, so the comparison below runs only on
        // systems with a unique solution.
        ASSERT_TRUE(cv::solve(A, B, X, cv::DECOMP_LU));
        // The matrix is flattened row by row, the layout the solver reads.
        std::vector<double> a(A.begin<double>(), A.end<double>()), b(B.begin<double>(), B.end<double>());
        ImvaSolveLinearSystem(a.data(), b.data(), n);
        // The tolerance grows with the expected value but never drops below 1e-7, so solutions
        // near zero can still pass.
        for (int i = 0; i < n; ++i) EXPECT_NEAR(b[i], X.at<double>(i), 1e-7 * (1 + std::abs(X.at<double>(i))));
    }
}

TEST(ImvaPerspectiveMatrix, WorkedSquaresAndOpenCv) {
    // p holds four source corners as x, y pairs, then the four destination corners in the same
    // order; h is the 3 x 3 matrix row by row.
    struct Row {
        int p[16];
        double h[9];
    };
    // The last row turns a square into a trapezoid: (100, 100) gives (200 + 100, 200) over 0.01 *
    // 100 + 1 = 2, which is (150, 100).
    const Row rows[] = {
        {{0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {{0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 2, 0, 2, 2, 0, 2}, {2, 0, 0, 0, 2, 0, 0, 0, 1}},
        {{0, 0, 100, 0, 100, 100, 0, 100, 10, 20, 110, 20, 110, 120, 10, 120}, {1, 0, 10, 0, 1, 20, 0, 0, 1}},
        {{0, 0, 100, 0, 100, 100, 0, 100, 0, 0, 200, 0, 150, 100, 50, 100}, {2, 1, 0, 0, 2, 0, 0, 0.01, 1}},
    };
    for (const Row& r : rows) {
        const int* p = r.p;
        double h[9];
        ImvaPerspectiveMatrix(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11], p[12], p[13],
                              p[14], p[15], h);
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(h[i], r.h[i], 1e-9) << i;
    }
    std::mt19937 rng(4);
    for (int round = 0; round < 40; ++round) {
        int p[16];
        /* A convex quadrilateral near each corner of a page, to and from. */
        const int cx[4] = {0, 2000, 2000, 0}, cy[4] = {0, 0, 3000, 3000};
        for (int k = 0; k < 4; ++k) {
            p[2 * k] = cx[k] + int(rng() % 300), p[2 * k + 1] = cy[k] + int(rng() % 300);
            p[8 + 2 * k] = cx[k] + int(rng() % 300), p[9 + 2 * k] = cy[k] + int(rng() % 300);
        }
        std::vector<cv::Point2f> s, d;
        for (int k = 0; k < 4; ++k) {
            s.emplace_back(float(p[2 * k]), float(p[2 * k + 1]));
            d.emplace_back(float(p[8 + 2 * k]), float(p[9 + 2 * k]));
        }
        // OpenCV also scales its matrix so that the last element is 1, which makes an element by
        // element comparison possible.
        const cv::Mat ref = cv::getPerspectiveTransform(s, d);
        double h[9];
        ImvaPerspectiveMatrix(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11], p[12], p[13],
                              p[14], p[15], h);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(h[i], ref.at<double>(i / 3, i % 3), 1e-6 * (1 + std::abs(ref.at<double>(i / 3, i % 3))));
        /* Each source point lands on its destination. */
        for (int k = 0; k < 4; ++k) {
            // The mapped coordinates must be divided by w, which varies over the page in a
            // perspective mapping.
            const double x = p[2 * k], y = p[2 * k + 1], w = h[6] * x + h[7] * y + h[8];
            EXPECT_NEAR((h[0] * x + h[1] * y + h[2]) / w, p[8 + 2 * k], 1e-6);
            EXPECT_NEAR((h[3] * x + h[4] * y + h[5]) / w, p[9 + 2 * k], 1e-6);
        }
    }
}

}  // namespace
