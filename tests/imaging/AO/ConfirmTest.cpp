/* Confirmation of a signature match: the angle signature's limits, the
 * quantiser's values, the polar signal's start and direction, rebasing, the
 * aspect test at its limits, and a start point without a direction. */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AO/AOanalysis.h"
#include "Zek/Zek.h"
#include "Zek/ZekContours.h"

namespace {

using namespace imva;

// Small shapes with results that can be worked out by hand are put through the module's two checks
// and the three signal steps behind the angle check. Some tests chain the steps, building a
// signal, quantising it into a record and confirming the outline against it; others feed fixed
// values to a single step. Buffers made by Buffer() belong to group 0x99, which the fixture frees
// after each test before it requires that no tracked block remains.
constexpr double kPi = 3.141592653589793, kFourPi = 12.566370614359172;

/* The border of a w x h rectangle, clockwise on the page from its top-left. */
std::vector<AOPoint> Rectangle(int w, int h) {
    // Each side leaves out its last corner, which the next side begins with, so no point repeats
    // and there are 2 * (w + h) of them. Coordinates run to w and h inclusive.
    std::vector<AOPoint> p;
    for (int x = 0; x < w; ++x) p.push_back({x, 0});
    for (int y = 0; y < h; ++y) p.push_back({w, y});
    for (int x = w; x > 0; --x) p.push_back({x, h});
    for (int y = h; y > 0; --y) p.push_back({0, y});
    return p;
}

zek_s_Buf Buffer() {
    zek_s_Buf b;
    ZekInitBuffer(&b, nullptr, 0, 0, 0x99, kZekTracked);
    return b;
}

class Confirm : public ::testing::Test {
protected:
    void TearDown() override {
        // The test's own buffers go first; a block still counted after that was left behind by the
        // code under test.
        ZekFreeGroup(kZekModuleOrientation, 0x99);
        EXPECT_EQ(ZekTrackedBlocks(kZekModuleOrientation), 0u);
    }
};

TEST_F(Confirm, TheAngleLimitDecides) {
    const std::vector<AOPoint> square = Rectangle(20, 20);
    AOSignatureRecord r{};
    r.startReference = 1;
    // The limit must exceed the distance strictly, so 0 never confirms. 1 fails as well, because
    // its integer half is 0 and the two worst quarters must stay below that.
    for (const auto& c : {std::pair<int32_t, int32_t>{10000000, 1}, {0, 0}, {1, 0}}) {
        r.angleLimit = c.first;
        // Made afresh and not valid for each limit, so that the check has to form it each time.
        zek_s_Centroid centroid{0, 128, 0, 0, 0, 0};
        EXPECT_EQ(AOCheckAngleSignature(square.data(), int32_t(square.size()), &centroid, 10, &r), c.second)
            << c.first;
        EXPECT_EQ(centroid.iValid, 1) << "the centroid is formed when missing";
    }
}

TEST_F(Confirm, TheRecordsOwnSignatureConfirms) {
    const std::vector<AOPoint> shape = Rectangle(30, 12);
    zek_s_Centroid centroid{0, 128, 0, 0, 0, 0};
    zek_s_Buf signal = Buffer();
    // Point 15 is (15, 0), the middle of the top side, straight above the centroid. The 84 points
    // are resampled to 64.
    const int32_t n = int32_t(shape.size()), s = 15;
    ASSERT_EQ(AOPolarAngleSignal(shape.data(), n, &centroid, &signal, s, 0, 0), 0);
    AOSignatureRecord r{};
    r.startReference = 0;
    ASSERT_EQ(AOQuantizeAngleSignal(r.angle, 64, &kFourPi, 127, &kFourPi, 127, &signal), 0);
    // 127 * pi / (4 pi) + 0.5 = 32.25, cut to 32.
    EXPECT_EQ(r.angle[0], 32) << "start value pi";
    // The smallest limit that can confirm at all: a distance of 0 is below both 2 and its half, 1.
    r.angleLimit = 2;
    EXPECT_EQ(AOCheckAngleSignature(shape.data(), n, &centroid, s, &r), 1) << "shift 0 of variant 0 gives 0";
    AOSignatureRecord other = r;
    // Only the second quarter is disturbed, by 16 * 20 * 20 = 6400 in total, so the sum over all
    // quarters and the sum of the two worst are the same number.
    for (int i = 16; i < 32; ++i) other.angle[i] = int8_t(other.angle[i] + 20);
    other.angleLimit = 16 * 400 * 2 + 2;
    EXPECT_EQ(AOCheckAngleSignature(shape.data(), n, &centroid, s, &other), 1)
        << "one block off by 20: 6400 below half of 12802";
    // Half of 6402 is 3201. For a refusal every centroid variant and shift has to fail, not just
    // the undisturbed one.
    other.angleLimit = 16 * 400 + 2;
    EXPECT_EQ(AOCheckAngleSignature(shape.data(), n, &centroid, s, &other), 0)
        << "the total 6400 stays below 6402, but that one block passes half of it";
}

TEST_F(Confirm, QuantisedValues) {
    std::vector<double> v = {-1.0, kPi, kFourPi, 0.0, -kFourPi, 2 * kPi};
    zek_s_Buf src;
    // A plain buffer that refers to the vector's own memory, so it is not part of the tracked
    // group.
    ZekInitBuffer(&src, v.data(), int32_t(v.size() * 8), int32_t(v.size()), 2, kZekPlain);
    int8_t q[6];
    ASSERT_EQ(AOQuantizeAngleSignal(q, 6, &kFourPi, 127, &kFourPi, 127, &src), 0);
    EXPECT_EQ(uint8_t(q[0]), 0xF7) << "-1 radian: trunc(-10.106 + 0.5) = -9";
    EXPECT_EQ(q[1], 32);
    EXPECT_EQ(q[2], 127);
    EXPECT_EQ(q[3], 0);
    EXPECT_EQ(q[4], -126) << "trunc(-127 + 0.5)";
    // 127 / 2 + 0.5 is exactly 64, so a positive half rounds up.
    EXPECT_EQ(q[5], 64);
    EXPECT_EQ(AOQuantizeAngleSignal(q, 0, &kFourPi, 127, &kFourPi, 127, &src), Zek_PARAERROR);
    EXPECT_EQ(AOQuantizeAngleSignal(nullptr, 6, &kFourPi, 127, &kFourPi, 127, &src), Zek_PARAERROR);
    /* Resampling 6 values into 3 at (k, f) = (0, 0), (2, 0), (4, 0): -1 as
     * it is; 4 pi against 0 (a step above 3.75 pi) wraps by 4 pi to 0;
     * -4 pi against 2 pi (below -3.75 pi) becomes (3 x -4 pi - 4 pi) / 3,
     * brought back by 4 pi to -4 pi / 3. */
    int8_t r[3];
    ASSERT_EQ(AOQuantizeAngleSignal(r, 3, &kFourPi, 127, &kFourPi, 127, &src), 0);
    EXPECT_EQ(uint8_t(r[0]), 0xF7);
    EXPECT_EQ(r[1], 0);
    // 127 * (-4 pi / 3) / (4 pi) + 0.5 = -41.83, cut towards zero to -41.
    EXPECT_EQ(r[2], -41);
}

TEST_F(Confirm, ThePolarSignalStartsAtItsReferenceValueAndUnwraps) {
    const std::vector<AOPoint> square = Rectangle(20, 20);
    const int32_t n = int32_t(square.size());
    for (const uint8_t flag : {uint8_t(0), uint8_t(1)}) {
        zek_s_Centroid centroid{0, 128, 0, 0, 0, 0};
        zek_s_Buf signal = Buffer();
        // Point 10 of the square is (10, 0), straight above the centre.
        ASSERT_EQ(AOPolarAngleSignal(square.data(), n, &centroid, &signal, 10, flag, 0), 0);
        const double* a = static_cast<const double*>(signal.cpBuf);
        EXPECT_EQ(a[0], flag == 1 ? 0.0 : kPi);
        // The points are evenly spaced along the sides but not in angle, hence the tolerance: the
        // last point, (9, 0), is 0.1 radians short of a full turn, giving 6.184 against the
        // expected 6.205.
        EXPECT_NEAR(a[n - 1] - a[0], 2 * kPi * (n - 1) / n, 0.05) << "one clockwise turn, unwrapped";
        for (int32_t i = 1; i < n; ++i) ASSERT_LE(std::fabs(a[i] - a[i - 1]), kPi);
    }
    zek_s_Centroid c{0, 128, 0, 0, 0, 0};
    zek_s_Buf out = Buffer();
    // An empty outline has its own code; a negative count or a missing array is a parameter error.
    EXPECT_EQ(AOPolarAngleSignal(square.data(), 0, &c, &out, 0, 0, 0), Zek_NOTFOUND);
    EXPECT_EQ(AOPolarAngleSignal(square.data(), -1, &c, &out, 0, 0, 0), Zek_PARAERROR);
    EXPECT_EQ(AOPolarAngleSignal(nullptr, 4, &c, &out, 0, 0, 0), Zek_PARAERROR);
}

TEST_F(Confirm, RebasingFollowsTheSignalAcrossItsEnd) {
    std::vector<double> v = {1.0, 2.0, 3.0, 7.5};
    zek_s_Buf src, dst = Buffer();
    ZekInitBuffer(&src, v.data(), 32, 4, 2, kZekPlain);
    // A shift of 0 has no offset and moves nothing to the end, so the signal comes back unchanged.
    ASSERT_EQ(AORotateAngleSignal(&src, 0, &dst), 0);
    // The pointer is read again after the second call; this relies on the buffer staying in place
    // when the same four values are written to it.
    const double* d = static_cast<const double*>(dst.cpBuf);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d[i], v[size_t(i)]);
    ASSERT_EQ(AORotateAngleSignal(&src, 3, &dst), 0);
    /* diff = 1 - 7.5; the last exceeds the first by more than pi/4, so the
     * wrap adds 2 pi (1 + pi/4 > 7.5 - 2 pi). */
    EXPECT_EQ(d[0], 1.0);
    // 1 - 6.5 + 2 pi = 0.783: the old first value now follows the new start.
    EXPECT_DOUBLE_EQ(d[1], 1.0 + (1.0 - 7.5) + 2 * kPi);
    EXPECT_DOUBLE_EQ(d[3], 3.0 + (1.0 - 7.5) + 2 * kPi);
    EXPECT_EQ(AORotateAngleSignal(&src, 1, nullptr), Zek_PARAERROR);
}

TEST_F(Confirm, AspectRatioAtItsLimits) {
    std::vector<AOPoint> box = Rectangle(40, 20);
    const int32_t n = int32_t(box.size());
    int32_t bottom = 0;
    // Looks for (20, 20), the middle of the bottom side. It lies straight below the mean, so the
    // box is measured without turning: 40 by 20, a ratio of 20000.
    for (int32_t i = 0; i < n; ++i)
        if (box[size_t(i)].x == 20 && box[size_t(i)].y == 20) bottom = i;
    AOSignatureRecord r{};
    r.aspectMin = 20000;
    r.aspectMax = 20000;
    double mean[2] = {-1.0, -1.0};
    EXPECT_EQ(AOCheckAspectRatio(box.data(), n, mean, bottom, &r), 1) << "exactly the limit";
    EXPECT_NEAR(mean[0], 20.0, 1e-9) << "the mean formed when missing";
    // Just above the exact ratio, and the neighbouring starts cannot rescue it: one point to the
    // side tilts the box by 5.7 degrees to about 41.8 by 23.9, a ratio of only 1.75.
    r.aspectMin = 20001;
    r.aspectMax = 30000;
    EXPECT_EQ(AOCheckAspectRatio(box.data(), n, mean, bottom, &r), 0);
    std::vector<AOPoint> line;
    // The mean is (5, 3), which is itself one of the points, so among the seven vectors one has no
    // length and the others lie along the line.
    for (int y = 0; y < 7; ++y) line.push_back({5, y});
    r.aspectMin = 0;
    r.aspectMax = 100000;
    double lineMean[2] = {-1.0, -1.0};
    EXPECT_EQ(AOCheckAspectRatio(line.data(), 7, lineMean, 6, &r), 0) << "narrower than 2 pixels in every direction";
}

/* A contour through its own centroid: the start point there has no
 * direction, and no not-a-number may reach an integer. */
TEST_F(Confirm, AStartPointOnTheCentroidIsNotConfirmed) {
    std::vector<AOPoint> bowtie = {{0, 0}};
    for (int k = 1; k <= 30; ++k) bowtie.push_back({k, (3 * k) % 11 - 2});
    for (int k = 1; k <= 30; ++k) bowtie.push_back({-bowtie[size_t(k)].x, -bowtie[size_t(k)].y});
    /* Point 0 is (0, 0), the mean of this point-symmetric path. */
    zek_s_Centroid centroid{0, 128, 0, 0, 0, 0};
    AOSignatureRecord r{};
    // Wide enough to accept any distance, so a refusal can only come from the missing direction.
    r.angleLimit = 10000000;
    r.aspectMin = 0;
    r.aspectMax = 1000000;
    ASSERT_EQ(ZekContourCentroid(bowtie.data(), int32_t(bowtie.size()), &centroid), 0);
    // The start point is compared with the centroid exactly, so the mean has to be exactly 0 for
    // the case to be reached.
    ASSERT_EQ(centroid.dMeanX, 0.0);
    ASSERT_EQ(centroid.dMeanY, 0.0);
    EXPECT_EQ(AOCheckAngleSignature(bowtie.data(), int32_t(bowtie.size()), &centroid, 0, &r), 0);
    double mean[2] = {0, 0};
    EXPECT_EQ(AOCheckAspectRatio(bowtie.data(), int32_t(bowtie.size()), mean, 0, &r), 1)
        << "the other six vectors still have a direction";
    zek_s_Buf signal = Buffer();
    // Starting from point 5, the walk comes to the centroid near its end, at step 56 of 61, with
    // an earlier direction to repeat.
    EXPECT_EQ(AOPolarAngleSignal(bowtie.data(), int32_t(bowtie.size()), &centroid, &signal, 5, 1, 0), 0)
        << "the point on the centroid keeps its neighbour's direction";
    const double* a = static_cast<const double*>(signal.cpBuf);
    for (int32_t i = 0; i < signal.iDataNumber; ++i) ASSERT_TRUE(std::isfinite(a[i])) << i;
}

}  // namespace
