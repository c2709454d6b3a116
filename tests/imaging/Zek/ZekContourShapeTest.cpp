/* The contour shape routines: centroid, radial distances, resampling with
 * its three normalisations, point rotation and the bounding box, against
 * the worked values of their description and slow transcriptions. */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "Zek/Zek.h"
#include "Zek/ZekContours.h"

namespace {

using namespace imva;

// Destinations made here get their blocks in this group, and the fixture releases them, so no test
// frees a buffer itself.
constexpr uint64_t kGroup = 0x77;

// Holds the samples together with the record that describes them. The record points into the
// vector, so a copied Signal would still refer to the storage of the first one; the tests keep it
// as a local and pass &x.s.
struct Signal {
    std::vector<double> values;
    zek_s_Signal s{};
    explicit Signal(std::vector<double> v, double high = 128.0, int32_t state = 5) : values(std::move(v)) {
        // The limits go in by address but are stored as values, so these locals may end with the
        // constructor.
        const double scale = 1.0, low = 0.0;
        // The buffer size counts bytes and the data number counts samples: three doubles give 24
        // and 3.
        ZekInitSignal(&s, values.data(), int32_t(values.size() * 8), int32_t(values.size()), &scale, &low, &high,
                      state, kGroup, kZekPlain);
    }
};

/* A destination of m samples, grown by the routine in the group. */
zek_s_Signal Destination(int32_t m, double high = 128.0, int32_t state = 5, double low = 0.0) {
    zek_s_Signal d;
    const double scale = 1.0;
    // With no buffer and a size of 0, m is only a request: ZekResampleSignal takes the wanted
    // length from it and allocates the block.
    ZekInitSignal(&d, nullptr, 0, m, &scale, &low, &high, state, kGroup, kZekTracked);
    return d;
}

// Fetches the pointer from the record at each use, because a call that grows the buffer may
// replace it.
const double* Values(const zek_s_Signal& s) { return static_cast<const double*>(s.cpBuf); }

class ZekShape : public ::testing::Test {
protected:
    void TearDown() override { ZekFreeAllModules(); }
};

TEST_F(ZekShape, CentroidOfThreePoints) {
    const ImvaPoint p[] = {{0, 0}, {3, 0}, {3, 1}};
    // The record comes in with its valid flag clear and a scale of 128. The means are (0 + 3 + 3)
    // / 3 = 2 and (0 + 0 + 1) / 3.
    zek_s_Centroid c{0, 128, 0, 0, 0, 0};
    ASSERT_EQ(ZekContourCentroid(p, 3, &c), 0);
    EXPECT_EQ(c.iValid, 1);
    EXPECT_DOUBLE_EQ(c.dMeanX, 2.0);
    EXPECT_NEAR(c.dMeanY, 1.0 / 3, 1e-12);
    EXPECT_EQ(c.iScaledX, 256);
    // 128 / 3 is 42.67 and gives 42: the fraction is dropped, not rounded.
    EXPECT_EQ(c.iScaledY, 42);
    // The flag starts at 1 so that the 0 checked below can only come from the failing call.
    zek_s_Centroid none{1, 128, 0, 0, 0, 0};
    EXPECT_EQ(ZekContourCentroid(p, 0, &none), Zek_PARAERROR);
    EXPECT_EQ(none.iValid, 0);
    EXPECT_EQ(ZekContourCentroid(nullptr, 3, &none), Zek_PARAERROR);
}

TEST_F(ZekShape, RadialDistancesFormTheCentroidAndScale) {
    // The centre of this 4 x 3 rectangle is (2, 1.5), so each corner lies sqrt(4 + 2.25) = 2.5
    // away.
    const ImvaPoint p[] = {{0, 0}, {4, 0}, {4, 3}, {0, 3}};
    zek_s_Centroid c{0, 128, 0, 0, 0, 0};
    // A count of 0 is enough here, unlike for resampling: the routine sets the count to one
    // distance per point.
    zek_s_Signal out = Destination(0);
    ASSERT_EQ(ZekContourRadialDistances(0, p, 4, &c, &out), 0);
    EXPECT_EQ(c.iValid, 1);
    ASSERT_EQ(out.iDataNumber, 4);
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(Values(out)[i], 2.5);
    // The output's own scale multiplies the distances: 2.5 x 2 = 5. The centroid is already valid
    // from the first call.
    out.dScale = 2.0;
    ASSERT_EQ(ZekContourRadialDistances(0, p, 4, &c, &out), 0);
    EXPECT_DOUBLE_EQ(Values(out)[0], 5.0);
    // No points is a result of its own here, while ZekContourCentroid calls the same input a
    // parameter error; only a negative count is one in this routine.
    EXPECT_EQ(ZekContourRadialDistances(0, p, 0, &c, &out), Zek_NOTFOUND);
    EXPECT_EQ(ZekContourRadialDistances(0, p, -1, &c, &out), Zek_PARAERROR);
    EXPECT_EQ(ZekContourRadialDistances(0, p, 4, &c, nullptr), Zek_PARAERROR);
}

TEST_F(ZekShape, ResamplingFiveToTwoAndTwoToFour) {
    Signal five({1, 2, 3, 4, 5});
    zek_s_Signal two = Destination(2);
    ASSERT_EQ(ZekResampleSignal(0, &two, &five.s, kZekNormPeak), 0);
    /* 2 x 1 and 1 x 3 + 1 x 4 = 2 and 7, then scaled to a largest of 128. */
    EXPECT_DOUBLE_EQ(Values(two)[0], 2.0 * 128 / 7);
    EXPECT_DOUBLE_EQ(Values(two)[1], 128.0);
    // Only the bit of the normalisation done is left; the accept bit that was set before is gone.
    EXPECT_EQ(two.iNormState, kZekNormPeak);
    Signal pair({3, 5});
    // The low limit of 10 lies above all the expected samples, which shows that this mode does not
    // apply the limits.
    zek_s_Signal four = Destination(4, 128.0, kZekNormAccept | kZekNormRange, 10.0);
    ASSERT_EQ(ZekResampleSignal(0, &four, &pair.s, kZekNormAccept), 0) << "mode 1: scaled by dScale / (m x dScale)";
    /* (4a, 2a + 2b, 4b, 2b + 2a) = 12, 16, 20, 16, each / 4. */
    const double expected[4] = {3, 4, 5, 4};
    // The last sample sits at position 1.5, halfway from 5 round to the first value 3, hence 4:
    // the signal is taken as closed.
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(Values(four)[i], expected[i]) << i;
    EXPECT_EQ(four.iNormState, kZekNormAccept);
}

TEST_F(ZekShape, RangeNormalisationAndItsConstantCase) {
    Signal ramp({0, 1, 2, 3});
    zek_s_Signal d = Destination(4, 20.0, kZekNormAccept | kZekNormRange, 10.0);
    // With equal lengths each sample is only multiplied by 4, giving 0, 4, 8, 12; the smallest
    // then maps to 10 and the largest to 20.
    ASSERT_EQ(ZekResampleSignal(0, &d, &ramp.s, kZekNormRange), 0);
    EXPECT_DOUBLE_EQ(Values(d)[0], 10.0);
    EXPECT_DOUBLE_EQ(Values(d)[3], 20.0);
    EXPECT_EQ(d.iNormState, kZekNormRange);
    // Equal samples have no spread to stretch over 10..20, so the routine reports this instead of
    // dividing by zero.
    Signal flat({7, 7, 7});
    zek_s_Signal e = Destination(3, 20.0, kZekNormAccept | kZekNormRange, 10.0);
    EXPECT_EQ(ZekResampleSignal(0, &e, &flat.s, kZekNormRange), Zek_CONSTANT);
    // The samples are written in spite of the status, all at the low limit.
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(Values(e)[i], 10.0);
    EXPECT_EQ(e.iNormState, kZekNormAccept | kZekNormRange) << "left as it was";
}

TEST_F(ZekShape, ADestinationMustBeSetUpAgainAfterANormalisation) {
    Signal src({1, 2, 3, 4});
    zek_s_Signal d = Destination(2);
    // Success turns the state from 5 into 4. Without bit 0 the next call is refused, which keeps a
    // finished signal from being overwritten by accident.
    ASSERT_EQ(ZekResampleSignal(0, &d, &src.s, kZekNormPeak), 0);
    EXPECT_EQ(ZekResampleSignal(0, &d, &src.s, kZekNormPeak), Zek_NODATA);
    // Setting the state again is enough; the buffer of the first call can stay.
    d.iNormState = 5;
    EXPECT_EQ(ZekResampleSignal(0, &d, &src.s, kZekNormPeak), 0);
}

TEST_F(ZekShape, ResamplingArgumentChecks) {
    Signal src({1, 2});
    zek_s_Signal d = Destination(2);
    EXPECT_EQ(ZekResampleSignal(0, nullptr, &src.s, 4), Zek_PARAERROR);
    // The mode must name exactly one normalisation: 0 names none, and 6 is 4 + 2.
    EXPECT_EQ(ZekResampleSignal(0, &d, &src.s, 0), Zek_PARAERROR);
    EXPECT_EQ(ZekResampleSignal(0, &d, &src.s, 6), Zek_PARAERROR) << "two normalisations";
    // The wanted length is read from the destination, so a count of 0 leaves nothing to compute.
    zek_s_Signal none = Destination(0);
    EXPECT_EQ(ZekResampleSignal(0, &none, &src.s, 4), Zek_NODATA);
    zek_s_Signal refuses = Destination(2, 128.0, kZekNormPeak);
    EXPECT_EQ(ZekResampleSignal(0, &refuses, &src.s, 4), Zek_NODATA) << "no bit 0";
    zek_s_Signal noKind = Destination(2, 128.0, kZekNormAccept);
    EXPECT_EQ(ZekResampleSignal(0, &noKind, &src.s, 4), Zek_NODATA) << "neither bit 1 nor bit 2";
}

/* A signal of zeros has no largest sample to scale to: the samples stay
 * as they are instead of becoming not-a-number. */
TEST_F(ZekShape, PeakNormalisationOfZerosIsRefused) {
    Signal zeros({0, 0, 0, 0, 0});
    zek_s_Signal d = Destination(3);
    EXPECT_EQ(ZekResampleSignal(0, &d, &zeros.s, kZekNormPeak), Zek_CONSTANT);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Values(d)[i], 0.0);
    // A refused call keeps the accept bit, so the destination can be used again without a new
    // setup.
    EXPECT_EQ(d.iNormState, 5);
}

TEST_F(ZekShape, ResamplingAgainstALinearInterpolationOfTheClosedSignal) {
    std::vector<double> v;
    // The values stay between 20 and 84, so the largest is positive and the peak scaling is
    // defined.
    for (int i = 0; i < 37; ++i) v.push_back(50 + 30 * std::sin(i * 0.4) + (i % 5));
    Signal src(v);
    // Covers a longer, a much shorter, an equal and a slightly longer result; only for 37 does
    // every position fall on a source sample.
    for (const int32_t m : {128, 16, 37, 50}) {
        zek_s_Signal d = Destination(m);
        ASSERT_EQ(ZekResampleSignal(0, &d, &src.s, kZekNormPeak), 0);
        std::vector<double> ref(static_cast<size_t>(m));
        double largest = 0;
        for (int32_t j = 0; j < m; ++j) {
            const double pos = double(j) * 37 / m;
            const int i = int(pos);
            const double f = pos - i;
            // The modulo closes the signal: for m = 128 and j = 127 the position is 36.71, between
            // sample 36 and sample 0. The factor m cancels when the peak is divided out below.
            ref[size_t(j)] = m * ((1 - f) * v[size_t(i)] + f * v[size_t((i + 1) % 37)]);
            largest = std::max(largest, ref[size_t(j)]);
        }
        for (int32_t j = 0; j < m; ++j) EXPECT_NEAR(Values(d)[j], ref[size_t(j)] * 128 / largest, 1e-9) << m << " " << j;
    }
}

TEST_F(ZekShape, RotatingPointsAndTheirBox) {
    // A turn by 90 degrees takes (x, y) to (-y, x), so these become (0, 10), (-5, 0) and (4, -3),
    // stored as x, y pairs.
    const ImvaPoint p[] = {{10, 0}, {0, 5}, {-3, -4}};
    double* turned = nullptr;
    ASSERT_EQ(ZekRotatePoints(0, p, 3, &turned, kGroup, 90), 0);
    EXPECT_NEAR(turned[0], 0, 1e-12);
    EXPECT_NEAR(turned[1], 10, 1e-12);
    EXPECT_NEAR(turned[2], -5, 1e-12);
    EXPECT_NEAR(turned[3], 0, 1e-12);
    double minY, maxY, minX, maxX;
    // The y limits come before the x limits in the argument list; swapped pointers would still
    // compile, as all four have one type.
    ASSERT_EQ(ZekPointsBoundingBox(turned, 3, &minY, &maxY, &minX, &maxX), 0);
    EXPECT_NEAR(minX, -5, 1e-12);
    EXPECT_NEAR(maxX, 4, 1e-12);
    EXPECT_NEAR(minY, -3, 1e-12);
    EXPECT_NEAR(maxY, 10, 1e-12);
    EXPECT_EQ(ZekTrackedBlocks(0), 1u) << "the turned points are a tracked block of the group";
    EXPECT_EQ(ZekRotatePoints(0, p, 0, &turned, kGroup, 5), Zek_NOTFOUND);
    EXPECT_EQ(ZekRotatePoints(0, p, -1, &turned, kGroup, 5), Zek_PARAERROR);
    EXPECT_EQ(ZekRotatePoints(0, p, 3, nullptr, kGroup, 5), Zek_PARAERROR);
    // One point gives a box of no extent, with each minimum equal to its maximum.
    const double one[] = {2.5, -1.5};
    ASSERT_EQ(ZekPointsBoundingBox(one, 1, &minY, &maxY, &minX, &maxX), 0);
    EXPECT_EQ(minX, 2.5);
    EXPECT_EQ(maxX, 2.5);
    EXPECT_EQ(minY, -1.5);
    EXPECT_EQ(maxY, -1.5);
    EXPECT_EQ(ZekPointsBoundingBox(one, 0, &minY, &maxY, &minX, &maxX), Zek_PARAERROR);
    EXPECT_EQ(ZekPointsBoundingBox(one, 1, nullptr, &maxY, &minX, &maxX), Zek_PARAERROR);
}

TEST_F(ZekShape, RecordsAreSetUpFieldByField) {
    double scale = 1.5, low = -2, high = 9;
    zek_s_Signal s;
    int data = 0;
    // The numbers are stored as given and not checked against each other: 16 bytes could not hold
    // three doubles.
    ZekInitSignal(&s, &data, 16, 3, &scale, &low, &high, 5, 0xABC, kZekTracked);
    EXPECT_EQ(s.cpBuf, &data);
    EXPECT_EQ(s.iBufSize, 16);
    EXPECT_EQ(s.iDataNumber, 3);
    EXPECT_EQ(s.lGroup, 0xABCu);
    EXPECT_EQ(s.iAllocMode, kZekTracked);
    EXPECT_EQ(s.dScale, 1.5);
    EXPECT_EQ(s.dLow, -2);
    EXPECT_EQ(s.dHigh, 9);
    EXPECT_EQ(s.iNormState, 5);
    EXPECT_EQ(scale, 1.5) << "the caller's doubles are only read";
    zek_s_Buf b;
    ZekInitBuffer(&b, &data, 8, 2, 0x42, kZekPlain);
    EXPECT_EQ(b.cpBuf, &data);
    EXPECT_EQ(b.iBufSize, 8);
    EXPECT_EQ(b.iDataNumber, 2);
    EXPECT_EQ(b.lGroup, 0x42u);
    EXPECT_EQ(b.iAllocMode, kZekPlain);
}

}  // namespace
