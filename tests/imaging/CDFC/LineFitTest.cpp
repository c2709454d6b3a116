/* The camera module's line fits and slope angle. */
#include <gtest/gtest.h>

#include <vector>

#include "CDFC/CropDeskewForCamera.h"

using namespace imva;

// The line is A*x + B*y + C = 0, so y = 2x + 1 gives (-2, 1, -1). The outputs start at values no
// fit here produces, which exposes one left unwritten.
TEST(CameraLineFit, FitsResidualsAndScores) {
    double A = 9, B = 9, C = 9;
    int64_t score = -1;
    const int32_t x[3] = {0, 1, 2}, y[3] = {1, 3, 5};
    ASSERT_EQ(CDFCFitLine(x, y, 3, &A, &B, &C, 2, &score), 0);
    EXPECT_DOUBLE_EQ(A, -2);
    EXPECT_DOUBLE_EQ(B, 1);
    EXPECT_DOUBLE_EQ(C, -1);
    EXPECT_EQ(score, 100);

    /* One x: the vertical line, score 100; one x and one y: no fit. */
    const int32_t vx[3] = {4, 4, 4}, vy[3] = {1, 5, 9};
    ASSERT_EQ(CDFCFitLine(vx, vy, 3, &A, &B, &C, 3, &score), 0);
    EXPECT_EQ(A, 1);
    EXPECT_EQ(B, 0);
    EXPECT_EQ(C, -4);
    EXPECT_EQ(score, 100);
    const int32_t px[2] = {3, 3}, py[2] = {7, 7};
    // A failed fit must leave the caller's coefficients alone, hence the marker value that has to
    // survive.
    A = 42;
    EXPECT_EQ(CDFCFitLine(px, py, 2, &A, &B, &C, 3, &score), -1);
    EXPECT_EQ(A, 42);
    EXPECT_EQ(CDFCFitLine(x, y, 1, &A, &B, &C, 2, &score), -1);
    EXPECT_EQ(CDFCFitLine(x, y, 3, &A, &B, &C, 4, &score), -1);
    /* one y with type 3: the horizontal line */
    const int32_t hx[3] = {1, 5, 9}, hy[3] = {6, 6, 6};
    ASSERT_EQ(CDFCFitLine(hx, hy, 3, &A, &B, &C, 3, &score), 0);
    EXPECT_EQ(A, 0);
    EXPECT_EQ(B, 1);
    EXPECT_EQ(C, -6);

    /* Mean squared residuals of 1, 4 and 20.25 (y on x, slope 0). */
    struct Case {
        std::vector<int32_t> x, y;
        int64_t score;
    };
    // The scores agree with 100 - 5 * residual: 5 off for 1, 20 off for 4. At 20.25 the formula
    // would give -1.25, and the score stops at 0.
    const Case cases[] = {
        {{0, 1, 0, 1}, {0, 0, 2, 2}, 95},
        {{0, 1, 0, 1}, {0, 0, 4, 4}, 80},
        {{0, 1, 0, 1}, {0, 0, 9, 9}, 0},
    };
    for (const Case& c : cases) {
        // The three coefficient pointers may be null when just the score is wanted.
        ASSERT_EQ(CDFCFitLine(c.x.data(), c.y.data(), int32_t(c.x.size()), nullptr, nullptr, nullptr, 2, &score), 0);
        EXPECT_EQ(score, c.score);
    }
    /* type 3 takes the smaller residual: x on y for a steep cloud */
    const int32_t sx[4] = {0, 1, 0, 1}, sy[4] = {0, 10, 20, 30};
    ASSERT_EQ(CDFCFitLine(sx, sy, 4, &A, &B, &C, 3, &score), 0);
    // Here x on y leaves a mean squared residual of 0.2 against 100 for y on x. A = 1 shows which
    // fit was chosen, since y on x would give A = -10 and B = 1.
    EXPECT_EQ(A, 1);
}

TEST(CameraLineFit, BytesAndDegrees) {
    double slope = 0, intercept = 0;
    const uint8_t same[3] = {5, 5, 5}, b[3] = {1, 2, 3};
    EXPECT_EQ(CDFCFitLineBytes(same, b, 1, 3, &slope, &intercept), 90);
    EXPECT_EQ(slope, 1000.0);
    EXPECT_EQ(intercept, 0.0);
    EXPECT_EQ(CDFCFitLineBytes(same, b, 1, 0, &slope, &intercept), 90);
    // With stride 2 the zeros are skipped, leaving (1, 4), (2, 7) and (3, 10) on y = 3x + 1.
    const uint8_t a[6] = {1, 0, 2, 0, 3, 0}, v[6] = {4, 0, 7, 0, 10, 0};
    EXPECT_EQ(CDFCFitLineBytes(a, v, 2, 3, &slope, &intercept), 0);
    EXPECT_DOUBLE_EQ(slope, 3.0);
    EXPECT_DOUBLE_EQ(intercept, 1.0);

    double angle = 0;
    // The angle belongs to the slope -A/B: (-1, 1) is y = x at 45 degrees. B = 0 is a vertical
    // line and gives exactly 90, whatever the size of A.
    EXPECT_EQ(CDFCSlopeToDegrees(-1, 1, &angle), 0);
    EXPECT_NEAR(angle, 45.0, 1e-12);
    EXPECT_EQ(CDFCSlopeToDegrees(3, 0, &angle), 0);
    EXPECT_EQ(angle, 90.0);
    EXPECT_EQ(CDFCSlopeToDegrees(1, 1, &angle), 0);
    EXPECT_NEAR(angle, -45.0, 1e-12);
    EXPECT_EQ(CDFCSlopeToDegrees(1, 1, nullptr), kCDFCNullResult);
}
