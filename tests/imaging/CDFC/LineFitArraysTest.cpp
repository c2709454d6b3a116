/* The floating line fits over int arrays and signed byte samples, and the
 * line angle. */
#include <gtest/gtest.h>

#include <vector>

#include "CDFC/CropDeskewForCamera.h"

namespace {

using namespace imva;

// The expected triple is the line a*x + b*y + c = 0. Type 1 fits x on y with a = 1, so y = 2x
// comes back as x - 0.5y = 0, while type 3 copes with both vertical and horizontal points.
TEST(FitLineArrays, WorkedLines) {
    struct Case {
        std::vector<int32_t> x, y;
        int type, status;
        double a, b, c;
        int quality;
    };
    const Case cases[] = {
        {{0, 1, 2}, {0, 1, 2}, 3, 0, -1, 1, 0, 100},
        {{4, 4, 4}, {0, 1, 5}, 3, 0, 1, 0, -4, 100},
        {{0, 1, 5}, {3, 3, 3}, 3, 0, 0, 1, -3, 100},
        {{0, 1, 2}, {0, 2, 4}, 1, 0, 1, -0.5, 0, 100},
        {{2, 2, 2}, {2, 2, 2}, 3, -1, 0, 0, 0, 0},
        {{0, 1}, {0, 1}, 4, -1, 0, 0, 0, 0},
        {{0}, {0}, 3, -1, 0, 0, 0, 0},
    };
    // Coincident points, the unknown type 4 and a single point must give -1; the zeros in those
    // rows are placeholders that are not compared.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        double a = 9, b = 9, cc = 9;
        int32_t q = -9;
        ASSERT_EQ(ImvaFitLineArrays(c.x.data(), c.y.data(), int32_t(c.x.size()), &a, &b, &cc, c.type, &q), c.status)
            << i;
        if (c.status != 0) continue;
        EXPECT_DOUBLE_EQ(a, c.a) << i;
        EXPECT_DOUBLE_EQ(b, c.b) << i;
        // An absolute tolerance, because c is often 0, where a relative comparison would reject
        // the smallest rounding error.
        EXPECT_NEAR(cc, c.c, 1e-12) << i;
        EXPECT_EQ(q, c.quality) << i;
    }
}

TEST(FitLineArrays, QualityFallsWithTheResidual) {
    /* y on x through (0,0), (1,2), (2,0): slope 0, intercept 2/3, mean squared residual 8/9. */
    const int32_t x[] = {0, 1, 2}, y[] = {0, 2, 0};
    double a, b, c;
    int32_t q = 0;
    ASSERT_EQ(ImvaFitLineArrays(x, y, 3, &a, &b, &c, 2, &q), 0);
    // 100 - 40/9 is about 95.56, and the cast cuts it to 95, so a fit that rounded to 96 would
    // fail.
    EXPECT_EQ(q, int(100 - 5 * 8.0 / 9));
}

TEST(FitLineBytes, SamplesAreSignedAndStrided) {
    /* y = 2x + 1 for x = -2..1, every second byte. */
    const int8_t x[] = {-2, 99, -1, 99, 0, 99, 1};
    const int8_t y[] = {-3, 99, -1, 99, 1, 99, 3};
    double slope = 0, intercept = 0;
    EXPECT_EQ(ImvaFitLineBytes(x, y, 2, 4, &slope, &intercept), 0);
    EXPECT_DOUBLE_EQ(slope, 2);
    EXPECT_DOUBLE_EQ(intercept, 1);
    const int8_t same[] = {5, 5, 5};
    // Equal x values allow no finite slope: the status is 90, with 1000 and 0 stored in place of a
    // result. A count of zero gives the same status.
    EXPECT_EQ(ImvaFitLineBytes(same, y, 1, 3, &slope, &intercept), 90);
    EXPECT_EQ(slope, 1000);
    EXPECT_EQ(intercept, 0);
    EXPECT_EQ(ImvaFitLineBytes(x, y, 1, 0, &slope, &intercept), 90);
}

TEST(LineAngle, DegreesOfTheLine) {
    double angle = 0;
    EXPECT_EQ(CDFCLineAngle(1, 0, &angle), 0);
    EXPECT_EQ(angle, 90);
    EXPECT_EQ(CDFCLineAngle(-1, 1, &angle), 0);
    EXPECT_NEAR(angle, 45, 1e-12);
    EXPECT_EQ(CDFCLineAngle(1, 1, &angle), 0);
    EXPECT_NEAR(angle, -45, 1e-12);
    EXPECT_EQ(CDFCLineAngle(1, 1, nullptr), -4003);
}

}  // namespace
