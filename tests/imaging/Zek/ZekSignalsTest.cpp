/* Small toolkit routines: the largest int and its status, unit vectors,
 * resampling with peak scaling, RGB to HSI, integer radial distances, the
 * inverse sum and the byte replacement. */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/ImvaMemory.h"
#include "Zek/Zek.h"
#include "Zek/ZekSignals.h"

namespace {

using namespace imva;

// Checks a set of independent numeric helpers, each with small inputs whose results can be worked
// out by hand. Most report through a status where 0 means success and -4 a bad argument; ZekMaxInt
// returns its result directly, and ZekAddInverse a count. Outputs are often preset to values that
// can't be right, such as 9 or -1, so a routine that forgets to write one is noticed. The helpers
// write into arrays of the caller, except for the radial distances, which go into a signal buffer
// that the test frees itself.
TEST(ZekMaxInt, LargestValueOrTheArgumentError) {
    const int32_t v[] = {3, -7, 12, 12, 0};
    int status = 9;
    EXPECT_EQ(ZekMaxInt(v, 5, &status), 12);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ZekMaxInt(v, 2, nullptr), 3);
    EXPECT_EQ(ZekMaxInt(v, 0, &status), -4);
    EXPECT_EQ(status, -4);
    status = 9;
    EXPECT_EQ(ZekMaxInt(nullptr, 3, &status), -4);
    EXPECT_EQ(status, -4);
}

TEST(ZekReplaceByte, OnlyModeOneReplaces) {
    uint8_t b[5] = {1, 7, 7, 2, 7};
    EXPECT_EQ(ZekReplaceByte(b, 5, 2, 7, 9), -4);
    EXPECT_EQ(b[1], 7);
    // A length of 4 leaves the last 7 untouched, although it matches.
    EXPECT_EQ(ZekReplaceByte(b, 4, 1, 7, 9), 0);
    EXPECT_EQ(std::vector<uint8_t>(b, b + 5), (std::vector<uint8_t>{1, 9, 9, 2, 7}));
}

TEST(ZekRGBToHSI, WorkedColours) {
    struct Case {
        int r, g, b;
        double h, s, i;
    };
    // Intensity is the mean of the channels, so pure red gives 255 / 3 = 85 and yellow 510 / 3 =
    // 170. Saturation is 1 as soon as one channel is 0, except for black, which has none.
    const Case cases[] = {
        {255, 0, 0, 0, 1, 85},
        {0, 255, 0, 120, 1, 85},
        {0, 0, 255, 240, 1, 85},
        {255, 255, 0, 60, 1, 170},
        {0, 255, 255, 180, 1, 170}, /* cosine -1, the lower end of its range */
        {0x1FF, 0, 0, 0, 1, 85}, /* low byte only */
        {90, 90, 90, 0, 0, 90},  /* gray: no hue to divide out */
        {0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        double h = -1, s = -1, i = -1;
        EXPECT_EQ(ZekRGBToHSI(c.r, c.g, c.b, &h, &s, &i), 0);
        EXPECT_NEAR(h, c.h, 1e-9) << c.r << "," << c.g << "," << c.b;
        EXPECT_NEAR(s, c.s, 1e-12) << c.r << "," << c.g << "," << c.b;
        EXPECT_NEAR(i, c.i, 1e-12) << c.r << "," << c.g << "," << c.b;
    }
    /* G < B takes 360 - theta. */
    double h, s, i;
    ZekRGBToHSI(255, 0, 128, &h, &s, &i);
    // The usual arc cosine formula gives theta near 30 degrees for this colour, so the hue lies
    // near 330.
    EXPECT_GT(h, 300);
    EXPECT_LT(h, 360);
}

TEST(ZekUnitVectors, DirectionsOfTheRecord) {
    double p1[2], p2[2];
    // The expected vectors follow from the middle value 3 and the given 5 and 1, each less the
    // first value: (3, 5 - 1) has length 5 and gives (0.6, 0.8), while (3, 1 - 1) gives (1, 0).
    const double rec[4] = {1, 3, 3, 0};
    ASSERT_EQ(ZekUnitVectors(rec, 5, 1, p1, p2), 0);
    EXPECT_DOUBLE_EQ(p1[0], 0.6);
    EXPECT_DOUBLE_EQ(p1[1], 0.8);
    EXPECT_DOUBLE_EQ(p2[0], 1);
    EXPECT_DOUBLE_EQ(p2[1], 0);
    // With zero in the middle that rule has no direction to offer, and the axes are expected
    // instead. p1 takes the x axis where the first value is larger than the last (2 and 1), and
    // the y axis where it is smaller (0 and 1).
    const double flat[4] = {2, 0, 0, 1}, flatBack[4] = {0, 0, 0, 1};
    ASSERT_EQ(ZekUnitVectors(flat, 5, 1, p1, p2), 0);
    EXPECT_EQ(p1[0], 1);
    EXPECT_EQ(p2[1], 1);
    ASSERT_EQ(ZekUnitVectors(flatBack, 5, 1, p1, p2), 0);
    EXPECT_EQ(p1[1], 1);
    EXPECT_EQ(p2[0], 1);
    // The two middle values must be equal; 1 and 2 are refused.
    const double bad[4] = {0, 1, 2, 0};
    EXPECT_EQ(ZekUnitVectors(bad, 5, 1, p1, p2), -4);
}

TEST(ZekResampleNormalize, ShrinkStretchAndScale) {
    const double src[4] = {0, 10, 20, 30};
    double d2[2];
    ASSERT_EQ(ZekResampleNormalize(d2, 2, 1, src, 4), 0);
    /* positions 0 and 2: 0 and 20, scaled by 1 / 20 */
    EXPECT_DOUBLE_EQ(d2[0], 0);
    // Scaling uses the peak after resampling. The source's 30 is skipped at this length, so 20
    // becomes 1.
    EXPECT_DOUBLE_EQ(d2[1], 1);
    double d3[3];
    ASSERT_EQ(ZekResampleNormalize(d3, 3, 30, src, 4), 0);
    /* positions 0, 4/3, 8/3: 0, 13.33, 26.67; largest to 30 */
    EXPECT_DOUBLE_EQ(d3[0], 0);
    // The resampled peak is 26.67, so the factor is 1.125 and 13.33 becomes 15.
    EXPECT_NEAR(d3[1], 15, 1e-12);
    EXPECT_NEAR(d3[2], 30, 1e-12);
    double d8[8];
    ASSERT_EQ(ZekResampleNormalize(d8, 8, 30, src, 4), 0);
    /* positions k / 2 up to 3, then between 30 and the first value again: 15 */
    const double expected[8] = {0, 5, 10, 15, 20, 25, 30, 15};
    for (int k = 0; k < 8; ++k) EXPECT_NEAR(d8[k], expected[k], 1e-12) << k;
    double same[4];
    ASSERT_EQ(ZekResampleNormalize(same, 4, 60, src, 4), 0);
    EXPECT_DOUBLE_EQ(same[3], 60);
    EXPECT_DOUBLE_EQ(same[1], 20);
    const double zeros[2] = {0, 0};
    ASSERT_EQ(ZekResampleNormalize(same, 2, 60, zeros, 2), 0);
    EXPECT_EQ(same[0], 0) << "no peak to scale to";
    EXPECT_EQ(ZekResampleNormalize(nullptr, 2, 1, src, 4), -4);
    EXPECT_EQ(ZekResampleNormalize(d2, 0, 1, src, 4), -4);
}

TEST(ZekContourRadialDistancesInt, ScaledDistancesFromTheCentroid) {
    const ImvaPoint pts[4] = {{0, 0}, {4, 0}, {4, 4}, {0, 3}};
    zek_s_Signal out;
    const double scale = 10;
    ZekInitSignal(&out, nullptr, 0, 0, &scale, &scale, &scale, 0, kZekUntracked, kZekPlain);
    // A zeroed centroid makes the routine compute it from the points and store it here.
    zek_s_Centroid c = {};
    ASSERT_EQ(ZekContourRadialDistancesInt(0, pts, 4, &c, &out), 0);
    /* mean (2, 1.75): at scale 10 the centroid is (20, 17) */
    EXPECT_EQ(c.iScaledX, 20);
    // 1.75 x 10 is 17.5, cut to 17 rather than rounded.
    EXPECT_EQ(c.iScaledY, 17);
    // The pointer is read again after the one-point call, which relies on that call reusing the
    // block.
    const int32_t* d = static_cast<int32_t*>(out.cpBuf);
    EXPECT_EQ(out.iDataNumber, 4);
    // The square root of 689 is 26.2, stored as 26.
    EXPECT_EQ(d[0], int(std::sqrt(20.0 * 20 + 17 * 17)));
    EXPECT_EQ(d[2], int(std::sqrt(20.0 * 20 + 23 * 23)));
    /* A centroid kept at scale 5 is brought to 10. */
    zek_s_Centroid c5 = {1, 5, 0, 0, 10, 5};
    ASSERT_EQ(ZekContourRadialDistancesInt(0, pts, 1, &c5, &out), 0);
    EXPECT_EQ(d[0], int(std::sqrt(20.0 * 20 + 10 * 10)));
    // No points at all has a status of its own, unlike a negative count.
    EXPECT_EQ(ZekContourRadialDistancesInt(0, pts, 0, &c, &out), -5);
    EXPECT_EQ(ZekContourRadialDistancesInt(0, pts, -1, &c, &out), -4);
    EXPECT_EQ(ZekContourRadialDistancesInt(0, pts, 1, &c, nullptr), -4);
    // The buffer is neither tracked nor in a group, so no group release would free this block.
    FreeMemoryInternal(out.cpBuf);
}

TEST(ZekAddInverse, SaturatingSumAndInversion) {
    uint8_t a[3] = {10, 200, 0}, b[3] = {255, 100, 0};
    // b is inverted first and then added: 10 + 0 = 10, 200 + 155 is capped at 255, and 0 + 255 =
    // 255. The return value is the number of bytes handled, and 0 when the last argument is 0.
    EXPECT_EQ(ZekAddInverse(a, b, 3, 1), 3);
    EXPECT_EQ(std::vector<uint8_t>(a, a + 3), (std::vector<uint8_t>{10, 255, 255}));
    EXPECT_EQ(std::vector<uint8_t>(b, b + 3), (std::vector<uint8_t>{0, 155, 255}));
    EXPECT_EQ(ZekAddInverse(a, b, 3, 0), 0);
}

}  // namespace
