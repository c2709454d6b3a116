/* The signature module's routines that nothing calls: the twiddle tables,
 * the integer 128-point transform against FFTW, the fixed-point polar
 * signal, the integer start refinement and the hole-pair test. */
#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "AO/AOanalysis.h"
#include "Zek/Zek.h"

namespace {

using namespace imva;

// Feeds small hand-made inputs to integer signal and geometry routines and compares the results
// with values worked out by hand or by FFTW. Over wraps a test's vector without copying it, so the
// vector must outlive the buffer, while Tracked makes an empty output buffer for the routine under
// test to fill. Those outputs carry group number 0x31, and the fixture frees that group after each
// test, so results must be read before the test body ends.
zek_s_Buf Over(std::vector<int32_t>& v) {
    zek_s_Buf b;
    ZekInitBuffer(&b, v.data(), int32_t(v.size() * 4), int32_t(v.size()), kZekUntracked, kZekPlain);
    return b;
}

zek_s_Buf Tracked() {
    zek_s_Buf b;
    ZekInitBuffer(&b, nullptr, 0, 0, 0x31, kZekTracked);
    return b;
}

class Extras : public ::testing::Test {
protected:
    // Runs even when an ASSERT leaves the test early. The number must match the one in Tracked, or
    // the outputs stay allocated.
    void TearDown() override { ZekFreeGroup(kZekModuleOrientation, 0x31); }
};

TEST_F(Extras, TwiddleTables) {
    const int32_t cosHead[5] = {128, 127, 127, 126, 125}, sinHead[5] = {0, -6, -12, -18, -24};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(AOFFTCosTable[k], cosHead[k]);
        EXPECT_EQ(AOFFTSinTable[k], sinHead[k]);
    }
    // The cast truncates toward zero instead of rounding: at k = 1, 127.85 becomes 127 and -6.28
    // becomes -6.
    for (int k = 0; k < 128; ++k) {
        EXPECT_EQ(AOFFTCosTable[k], int32_t(128 * std::cos(2 * M_PI * k / 128))) << k;
        EXPECT_EQ(AOFFTSinTable[k], int32_t(-128 * std::sin(2 * M_PI * k / 128))) << k;
    }
}

TEST_F(Extras, IntegerTransformOfAConstant) {
    std::vector<int32_t> v(128, 5);
    zek_s_Buf in = Over(v), out = Tracked();
    ASSERT_EQ(AOIntegerFFT128(&in, &out), 0);
    EXPECT_EQ(out.iDataNumber, 256);
    const int32_t* o = static_cast<const int32_t*>(out.cpBuf);
    // Output is interleaved real and imaginary parts, scaled by 11. A constant puts its whole sum
    // in bin 0: 128 * 5 * 11 = 7040.
    EXPECT_EQ(o[0], 128 * 5 * 11);
    EXPECT_EQ(o[1], 0);
    for (int i = 2; i < 256; ++i) EXPECT_EQ(o[i], 0) << i;
}

TEST_F(Extras, IntegerTransformFollowsFFTWTimesEleven) {
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> u(-1000, 1000);
    std::vector<int32_t> v(128);
    std::vector<fftw_complex> a(128), b(128);
    for (int i = 0; i < 128; ++i) {
        v[size_t(i)] = u(rng);
        a[size_t(i)][0] = v[size_t(i)];
        a[size_t(i)][1] = 0;
    }
    // FFTW_ESTIMATE plans without overwriting the arrays, so a may be filled beforehand; a
    // measuring plan would destroy the samples.
    fftw_plan plan = fftw_plan_dft_1d(128, a.data(), b.data(), FFTW_FORWARD, FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    zek_s_Buf in = Over(v), out = Tracked();
    ASSERT_EQ(AOIntegerFFT128(&in, &out), 0);
    const int32_t* o = static_cast<const int32_t*>(out.cpBuf);
    /* Twiddles rounded to 1/128 and seven truncating stages: a few percent. */
    double error = 0, energy = 0;
    // Summing over all bins before dividing keeps a bin with a tiny magnitude from dominating the
    // relative error.
    for (int i = 0; i < 128; ++i) {
        error += std::hypot(o[2 * i] - 11 * b[size_t(i)][0], o[2 * i + 1] - 11 * b[size_t(i)][1]);
        energy += 11 * std::hypot(b[size_t(i)][0], b[size_t(i)][1]);
    }
    EXPECT_LT(error / energy, 0.05);
}

TEST_F(Extras, IntegerTransformTakesExactly128Samples) {
    for (const int n : {127, 129}) {
        std::vector<int32_t> v(size_t(n) + 0, 1);
        int32_t sentinel[4] = {7, 7, 7, 7};
        zek_s_Buf in = Over(v), out;
        // The output starts out pointing at known words, so a refused length must leave pointer,
        // count and contents untouched.
        ZekInitBuffer(&out, sentinel, 16, 4, kZekUntracked, kZekPlain);
        EXPECT_EQ(AOIntegerFFT128(&in, &out), Zek_NODATA) << n;
        EXPECT_EQ(out.cpBuf, sentinel);
        EXPECT_EQ(out.iDataNumber, 4);
        EXPECT_EQ(sentinel[0], 7);
    }
    std::vector<int32_t> v(128, 1);
    zek_s_Buf in = Over(v);
    EXPECT_EQ(AOIntegerFFT128(&in, nullptr), Zek_PARAERROR);
}

TEST_F(Extras, FixedPointPolarSignalStarts) {
    // Each side leaves out its end corner, so the 80 points go once round without a duplicate.
    std::vector<AOPoint> square;
    for (int x = 0; x < 20; ++x) square.push_back({x, 0});
    for (int y = 0; y < 20; ++y) square.push_back({20, y});
    for (int x = 20; x > 0; --x) square.push_back({x, 20});
    for (int y = 20; y > 0; --y) square.push_back({0, y});
    for (const uint8_t flag : {uint8_t(0), uint8_t(1)}) {
        zek_s_Centroid c{0, 128, 0, 0, 0, 0};
        zek_s_Buf out = Tracked();
        ASSERT_EQ(AOPolarAngleSignalInt(square.data(), int32_t(square.size()), &c, &out, 10, flag, 0), 0);
        const int32_t* a = static_cast<const int32_t*>(out.cpBuf);
        // 3217 is pi * 1024 rounded, so the two flags start half a turn apart.
        EXPECT_EQ(a[0], flag == 1 ? 0 : 3217);
        // The last of 80 points is one step short of a full turn of 6434, hence 79/80, about 6353.
        EXPECT_NEAR(a[out.iDataNumber - 1] - a[0], 6434 * 79 / 80, 60) << "one turn in 1/1024 radian";
    }
}

TEST_F(Extras, IntegerRefinementKeepsShortEstimates) {
    std::vector<int32_t> d(100, 3);
    zek_s_Buf b = Over(d);
    AOSignatureRecord r{};
    EXPECT_EQ(AORefineStartPointInt(&b, &r, 42), 42);
    std::vector<int32_t> longer(256, 50);
    // Zeros go to the even positions 44 to 74 only. From 61, steps of two meet nothing but 50s,
    // while from 60 they meet all sixteen zeros.
    for (int m = -8; m < 8; ++m) longer[size_t((60 + 2 * m + 256) % 256)] = 0;
    zek_s_Buf l = Over(longer);
    EXPECT_EQ(AORefineStartPointInt(&l, &r, 61), 60) << "the window of zeros of a zero record";
}

TEST_F(Extras, HolePairAlignment) {
    // The centres are (11, 11) and (31, 11), so their midpoint is (21, 11). The contours' box and
    // centre fields stay zero, leaving the points as the only source of position.
    std::vector<AOPoint> a = {{10, 10}, {12, 10}, {12, 12}, {10, 12}}, b = {{30, 10}, {32, 10}, {32, 12}, {30, 12}};
    AOContour ca{a.data(), 4, 0, 0, 0, 0, 0, 0, 0, 0}, cb{b.data(), 4, 0, 0, 0, 0, 0, 0, 0, 0};
    AOSignatureCandidate c{};
    c.innerCount = 2;
    c.inner[0] = &ca;
    c.inner[1] = &cb;
    const double along[2] = {1, 0}, across[2] = {0, 1}, none[2] = {0, 0};
    // The far point is on the line through both centres but well beyond the second hole, so
    // direction alone is not enough.
    const double between[2] = {21, 11}, far[2] = {60, 11};
    EXPECT_EQ(AOCheckHolePairAlignment(&c, along, between), 1);
    EXPECT_EQ(AOCheckHolePairAlignment(&c, across, between), 0) << "more than 45 degrees off";
    EXPECT_EQ(AOCheckHolePairAlignment(&c, none, between), 0);
    EXPECT_EQ(AOCheckHolePairAlignment(&c, along, far), 0);
    c.innerCount = 1;
    EXPECT_EQ(AOCheckHolePairAlignment(&c, along, between), 0);
    c.innerCount = 3;
    EXPECT_EQ(AOCheckHolePairAlignment(&c, along, between), 0);
    // The count goes back to two so that only the zero distance between the centres can cause the
    // refusal.
    c.innerCount = 2;
    c.inner[1] = &ca;
    EXPECT_EQ(AOCheckHolePairAlignment(&c, along, between), 0) << "coinciding hole centres";
}

}  // namespace
