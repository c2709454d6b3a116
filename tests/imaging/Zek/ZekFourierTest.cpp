/* The toolkit's Fourier transform against FFTW (unitary scaling: FFTW's
 * unnormalised result divided by sqrt(N)), its inverse, the caller-held and
 * temporary work buffers, and the magnitudes. */
#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "Zek/Zek.h"
#include "Zek/ZekContours.h"

namespace {

using namespace imva;

constexpr uint64_t kGroup = 0x55;

// A buffer for the routine to allocate in the group; TearDown releases it.
zek_s_Buf Empty() {
    zek_s_Buf b;
    ZekInitBuffer(&b, nullptr, 0, 0, kGroup, kZekTracked);
    return b;
}

// Describes the vector's storage without copying it, so the vector must outlive the record and
// must not be resized meanwhile.
zek_s_Buf Over(std::vector<double>& v) {
    zek_s_Buf b;
    ZekInitBuffer(&b, v.data(), int32_t(v.size() * 8), int32_t(v.size()), kGroup, kZekPlain);
    return b;
}

/* FFTW's transform of n complex values (interleaved), divided by sqrt(n). */
std::vector<double> Reference(const std::vector<double>& in, int n, int sign) {
    std::vector<fftw_complex> a(static_cast<size_t>(n)), b(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        a[size_t(i)][0] = in[size_t(2 * i)];
        a[size_t(i)][1] = in[size_t(2 * i + 1)];
    }
    // FFTW_ESTIMATE plans without touching the arrays; a measuring plan could overwrite the input
    // filled in above.
    fftw_plan plan = fftw_plan_dft_1d(n, a.data(), b.data(), sign, FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    std::vector<double> out(static_cast<size_t>(2 * n));
    for (int i = 0; i < n; ++i) {
        // Dividing by sqrt(n) in both directions makes a forward and an inverse transform cancel
        // out without a further factor.
        out[size_t(2 * i)] = b[size_t(i)][0] / std::sqrt(double(n));
        out[size_t(2 * i + 1)] = b[size_t(i)][1] / std::sqrt(double(n));
    }
    return out;
}

class ZekFourier : public ::testing::Test {
protected:
    // The accounting is switched on and reset before the test allocates, so that the balance in
    // TearDown covers this test alone.
    void SetUp() override {
        SetDebugWord(kDebugMemory);
        MemoryUsage_Reset();
    }
    void TearDown() override {
        ZekFreeAllModules();
        // Checked only after the tracked blocks are gone: what is still counted then is a block
        // that no module owned.
        EXPECT_EQ(MemoryUsage_Current(), 0u);
        SetDebugWord(0);
    }
};

TEST_F(ZekFourier, ForwardRealAndComplexTransformsMatchFFTW) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-100, 100);
    for (const int k : {1, 3, 7, 10}) {
        const int n = 1 << k;
        const size_t count = static_cast<size_t>(n);
        std::vector<double> real(count), complex(2 * count), asComplex(2 * count, 0.0);
        // The same samples go into the even places of asComplex, with zero imaginary parts,
        // because the reference takes complex input only.
        for (int i = 0; i < n; ++i) real[size_t(i)] = asComplex[size_t(2 * i)] = u(rng);
        for (double& v : complex) v = u(rng);
        zek_s_Buf in = Over(real), out = Empty(), cs = Empty(), sn = Empty(), work = Empty();
        // Passing the three work buffers lets the test see their sizes: n for the first and 2n for
        // the last. The output holds n pairs, so 2n doubles.
        ASSERT_EQ(ZekFFT(0, &in, &out, k, kZekForward, kZekRealInput, &cs, &sn, &work), 0);
        EXPECT_EQ(out.iDataNumber, 2 * n);
        EXPECT_EQ(cs.iDataNumber, n);
        EXPECT_EQ(work.iDataNumber, 2 * n);
        const std::vector<double> want = Reference(asComplex, n, FFTW_FORWARD);
        const double* got = static_cast<const double*>(out.cpBuf);
        // The tolerance grows with the length, from 2e-9 for two values to about 1e-6 for 1024.
        for (int i = 0; i < 2 * n; ++i) ASSERT_NEAR(got[i], want[size_t(i)], 1e-9 * n) << "real, k " << k << ", " << i;
        zek_s_Buf cin = Over(complex), cout = Empty();
        // Null work buffers make the transform use temporaries of its own.
        ASSERT_EQ(ZekFFT(0, &cin, &cout, k, kZekInverse, kZekComplexInput, nullptr, nullptr, nullptr), 0);
        const std::vector<double> inverse = Reference(complex, n, FFTW_BACKWARD);
        got = static_cast<const double*>(cout.cpBuf);
        for (int i = 0; i < 2 * n; ++i) ASSERT_NEAR(got[i], inverse[size_t(i)], 1e-9 * n) << "inverse, k " << k;
    }
}

TEST_F(ZekFourier, ForwardThenInverseReturnsTheInput) {
    // 256 doubles are 128 interleaved complex values, hence the exponent 7 below.
    std::vector<double> v(256);
    for (size_t i = 0; i < v.size(); ++i) v[i] = std::cos(double(i) * 0.3) * 40 + double(i % 7);
    zek_s_Buf in = Over(v), spectrum = Empty(), back = Empty();
    ASSERT_EQ(ZekFFT(0, &in, &spectrum, 7, kZekForward, kZekComplexInput, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(ZekFFT(0, &spectrum, &back, 7, kZekInverse, kZekComplexInput, nullptr, nullptr, nullptr), 0);
    const double* b = static_cast<const double*>(back.cpBuf);
    for (size_t i = 0; i < v.size(); ++i) ASSERT_NEAR(b[i], v[i], 1e-9);
}

TEST_F(ZekFourier, OnesAndTheSingleSample) {
    std::vector<double> ones(128, 1.0);
    zek_s_Buf in = Over(ones), out = Empty();
    ASSERT_EQ(ZekFFT(0, &in, &out, 7, kZekForward, kZekRealInput, nullptr, nullptr, nullptr), 0);
    const double* o = static_cast<const double*>(out.cpBuf);
    // The sum of 128 ones divided by sqrt(128) is sqrt(128). The loop below starts at 1, the
    // imaginary part of this same value.
    EXPECT_NEAR(o[0], std::sqrt(128.0), 1e-12);
    for (int i = 1; i < 256; ++i) EXPECT_NEAR(o[i], 0, 1e-12);
    std::vector<double> one = {3.25};
    zek_s_Buf single = Over(one), copy = Empty();
    // Exponent 0 is a length of one: the scale is 1, so the sample comes back exactly, with an
    // imaginary part of 0.
    ASSERT_EQ(ZekFFT(0, &single, &copy, 0, kZekForward, kZekRealInput, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(static_cast<const double*>(copy.cpBuf)[0], 3.25);
    EXPECT_EQ(static_cast<const double*>(copy.cpBuf)[1], 0.0);
}

TEST_F(ZekFourier, BadArguments) {
    std::vector<double> v(8, 1.0);
    zek_s_Buf in = Over(v), out = Empty();
    EXPECT_EQ(ZekFFT(0, &in, &out, -1, kZekForward, kZekRealInput, nullptr, nullptr, nullptr), Zek_PARAERROR);
    EXPECT_EQ(ZekFFT(0, static_cast<zek_s_Buf*>(nullptr), &out, 3, kZekForward, kZekRealInput, nullptr, nullptr, nullptr), Zek_PARAERROR);
    EXPECT_EQ(ZekFFT(0, &in, nullptr, 3, kZekForward, kZekRealInput, nullptr, nullptr, nullptr), Zek_PARAERROR);
    EXPECT_EQ(ZekFFT(0, &in, &out, 3, kZekForward, 3, nullptr, nullptr, nullptr), Zek_PARAERROR);
    EXPECT_EQ(ZekFFT(0, &in, &out, 3, 0, kZekRealInput, nullptr, nullptr, nullptr), Zek_PARAERROR);
    // An exponent of 40 is no parameter error in itself. The output alone would need 2^40 x 16
    // bytes, so the call ends as a memory shortage, and must do so before it reads past the 8
    // samples.
    EXPECT_EQ(ZekFFT(0, &in, &out, 40, kZekForward, kZekRealInput, nullptr, nullptr, nullptr), Zek_LOWMEMORY);
}

TEST_F(ZekFourier, MemoryShortageReleasesTheTemporaries) {
    std::vector<double> v(16, 2.0);
    // Fails the first, second, third and fourth allocation in turn, so that each point of giving
    // up has to clean up what was obtained before it.
    for (uint64_t nth = 1; nth <= 4; ++nth) {
        zek_s_Buf in = Over(v), out = Empty();
        SetAllocationFailure(nth);
        EXPECT_EQ(ZekFFT(0, &in, &out, 4, kZekForward, kZekRealInput, nullptr, nullptr, nullptr), Zek_LOWMEMORY)
            << nth;
        SetAllocationFailure(0);
        // The output may already hold a block in the caller's group. Releasing that first means
        // that a count above 0 can only come from the transform's temporaries.
        ZekFreeGroup(0, kGroup);
        EXPECT_EQ(ZekTrackedBlocks(0), 0u) << "the transform's own group is gone after failure " << nth;
    }
}

TEST_F(ZekFourier, NormalisedMagnitudes) {
    // The pairs have magnitudes 5, 10, 0 and 2.5. Scaling the first to 10000 multiplies by 2000,
    // which gives 20000, 0 and 5000 for the others.
    std::vector<double> c = {3, 4, 6, 8, 0, 0, -1.5, -2};
    zek_s_Buf in = Over(c), out = Empty();
    ASSERT_EQ(ZekNormalizedMagnitudes(0, &in, &out, 10000.0), 0);
    ASSERT_EQ(out.iDataNumber, 4);
    const double* m = static_cast<const double*>(out.cpBuf);
    EXPECT_EQ(m[0], 10000.0);
    EXPECT_NEAR(m[1], 20000.0, 1e-9);
    EXPECT_EQ(m[2], 0.0);
    EXPECT_NEAR(m[3], 5000.0, 1e-9);
    // The first magnitude is the divisor, so a zero there is refused even though the second pair
    // is not zero.
    std::vector<double> zero = {0, 0, 1, 1};
    zek_s_Buf z = Over(zero);
    EXPECT_EQ(ZekNormalizedMagnitudes(0, &z, &out, 1.0), Zek_ZEROMAGNITUDE);
    // The output is used again from the first call, and its count must drop from 4 to 1.
    std::vector<double> onlyOne = {2, 0};
    zek_s_Buf o = Over(onlyOne);
    ASSERT_EQ(ZekNormalizedMagnitudes(0, &o, &out, 7.0), 0);
    EXPECT_EQ(out.iDataNumber, 1);
    EXPECT_EQ(static_cast<const double*>(out.cpBuf)[0], 7.0);
    zek_s_Buf none = Empty();
    EXPECT_EQ(ZekNormalizedMagnitudes(0, &none, &out, 7.0), Zek_NODATA);
    EXPECT_EQ(ZekMagnitudes(0, &in, nullptr), Zek_PARAERROR);
}

}  // namespace
