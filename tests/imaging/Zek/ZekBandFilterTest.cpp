/* The array transform against FFTW and back, and the band filter against
 * an FFTW transcription of the filter (tail pass on the unfiltered values),
 * its band edges, block layout, records and statuses. */
#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/ImvaMemory.h"
#include "Zek/Zek.h"
#include "Zek/ZekContours.h"
#include "Zek/ZekLines.h"

namespace {

using namespace imva;

constexpr uint64_t kGroup = 0x142;

TEST(ZekFFTArray, AgreesWithFftwAndInvertsBack) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-100, 100);
    for (int log2n : {0, 1, 3, 6, 10}) {
        const int n = 1 << log2n;
        std::vector<double> in(2 * n);
        for (auto& v : in) v = u(rng);
        double* out = nullptr;
        // Null at first, so the forward call has to supply the tables. The inverse call below gets
        // the same pointers.
        double *c = nullptr, *s = nullptr, *w = nullptr;
        ASSERT_EQ(ZekFFTArray(1, in.data(), &out, log2n, kZekForward, kZekComplexInput, &c, &s, &w, kGroup), 0);
        std::vector<fftw_complex> a(n), b(n);
        for (int i = 0; i < n; ++i) a[i][0] = in[2 * i], a[i][1] = in[2 * i + 1];
        fftw_plan plan = fftw_plan_dft_1d(n, a.data(), b.data(), FFTW_FORWARD, FFTW_ESTIMATE);
        fftw_execute(plan);
        fftw_destroy_plan(plan);
        // FFTW does not normalise, while this transform scales by 1/sqrt(n) in each direction, 1/8
        // for n = 64. Forward then inverse therefore multiplies by 1/n in total and restores the
        // input.
        const double scale = 1 / std::sqrt(double(n));
        for (int i = 0; i < n; ++i) {
            ASSERT_NEAR(out[2 * i], b[i][0] * scale, 1e-9 * n);
            ASSERT_NEAR(out[2 * i + 1], b[i][1] * scale, 1e-9 * n);
        }
        /* the held arrays are reused; the inverse gives the input back */
        double* back = nullptr;
        ASSERT_EQ(ZekFFTArray(1, out, &back, log2n, kZekInverse, kZekComplexInput, &c, &s, &w, kGroup), 0);
        for (int i = 0; i < 2 * n; ++i) ASSERT_NEAR(back[i], in[i], 1e-9 * n);
        /* real input and no tables: temporaries of the transform */
        std::vector<double> real(n);
        for (auto& v : real) v = u(rng);
        double* r = nullptr;
        ASSERT_EQ(ZekFFTArray(1, real.data(), &r, log2n, kZekForward, kZekRealInput, nullptr, nullptr, nullptr, kGroup),
                  0);
        // Coefficient 0 of a DFT is the plain sum of its input, so the real-input case can be
        // checked without another FFTW plan.
        double sum = 0;
        for (double v : real) sum += v;
        EXPECT_NEAR(r[0], sum * scale, 1e-9 * n);
    }
    // The output arrays and tables from every pass were allocated under this group and are
    // released together here, not one by one.
    ZekFreeGroup(1, kGroup);
    double* out = nullptr;
    const double one = 1;
    // Refused in turn: a negative log2 length, a null output pointer and an input kind of 3.
    EXPECT_EQ(ZekFFTArray(1, &one, &out, -1, 1, 1, nullptr, nullptr, nullptr, kGroup), Zek_PARAERROR);
    EXPECT_EQ(ZekFFTArray(1, &one, nullptr, 0, 1, 1, nullptr, nullptr, nullptr, kGroup), Zek_PARAERROR);
    EXPECT_EQ(ZekFFTArray(1, &one, &out, 0, 1, 3, nullptr, nullptr, nullptr, kGroup), Zek_PARAERROR);
}

/* One block through FFTW: coefficients outside [c, b + c) cleared. */
std::vector<double> FftwBlock(const std::vector<int32_t>& v, int n, int b) {
    std::vector<fftw_complex> x(n), X(n);
    // A block longer than its data is padded with zeros at the end.
    for (int j = 0; j < n; ++j) x[j][0] = j < int(v.size()) ? v[j] : 0, x[j][1] = 0;
    fftw_plan f = fftw_plan_dft_1d(n, x.data(), X.data(), FFTW_FORWARD, FFTW_ESTIMATE);
    fftw_execute(f);
    fftw_destroy_plan(f);
    // The kept band is centred, with the division rounding down. For n = 32, b = 20, c is 6:
    // coefficients 6 to 25 stay. For n = 64, b = 62, c is 1, so 0 and 63 go; b = 63 clears only 0,
    // and b = 64 gives c = 0 and clears nothing.
    const int c = (n - b + 1) / 2;
    for (int j = 0; j < n; ++j)
        if (j < c || j >= b + c) X[j][0] = X[j][1] = 0;
    fftw_plan g = fftw_plan_dft_1d(n, X.data(), x.data(), FFTW_BACKWARD, FFTW_ESTIMATE);
    fftw_execute(g);
    fftw_destroy_plan(g);
    std::vector<double> out(n);
    // Dividing by n undoes FFTW's unnormalised round trip. Only the real part is taken: with n =
    // 64, b = 62, coefficient 1 stays while its mirror 63 is cleared, so the inverse is complex.
    for (int j = 0; j < n; ++j) out[j] = x[j][0] / n;
    return out;
}

/* The filter as the blocks lay it out, in doubles before truncation. */
std::vector<double> Reference(const std::vector<int32_t>& p, int k, int b) {
    // q whole blocks of N values and a rest of r. With 100 values and k = 6, N is 64, q is 1 and r
    // is 36.
    const int n = int(p.size()), N = 1 << k, q = n / N, r = n % N;
    std::vector<double> out(n);
    if (r && n < N) {
        auto v = FftwBlock(p, N, b);
        for (int j = 0; j < n; ++j) out[j] = v[j];
    } else if (r) {
        // The tail block is the last N values and overlaps the block before it. For 100 values it
        // covers 36 to 99, but only its last 36 results, 64 to 99, are used.
        auto v = FftwBlock(std::vector<int32_t>(p.end() - N, p.end()), N, b);
        for (int j = 0; j < r; ++j) out[n - r + j] = v[N - r + j];
    }
    for (int i = 0; i < q; ++i) {
        auto v = FftwBlock(std::vector<int32_t>(p.begin() + i * N, p.begin() + i * N + N), N, b);
        for (int j = 0; j < N; ++j) out[i * N + j] = v[j];
    }
    return out;
}

// The buffer refers to the vector's own storage, so filtering changes v in place. The vector must
// outlive the buffer and must not be resized meanwhile.
zek_s_Buf Profile(std::vector<int32_t>& v) {
    zek_s_Buf b;
    ZekInitBuffer(&b, v.data(), int32_t(v.size() * 4), int32_t(v.size()), kGroup, kZekPlain);
    return b;
}

TEST(ZekFFTBandFilter, AgreesWithFftwOnEveryLayout) {
    std::mt19937 rng(6);
    struct Case {
        int n, k, b;
    };
    // The layouts are whole blocks only, whole blocks with a tail (100, 200, 70, 33) and data
    // shorter than one block (10 in 64). Band widths 62, 63 and 64 step through the edge cases,
    // and {1, 0, 0} is a single value whose only coefficient is cleared.
    const Case cases[] = {{64, 6, 62}, {100, 6, 62}, {10, 6, 62}, {128, 6, 62}, {200, 5, 20},
                          {64, 6, 63}, {64, 6, 64}, {70, 3, 6},   {1, 0, 0},    {33, 4, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " k " << c.k << " b " << c.b);
        std::vector<int32_t> v(c.n);
        // Values run from -50 to 349, so results of both signs test truncation towards zero.
        for (auto& x : v) x = int32_t(rng() % 400) - 50;
        const auto ref = Reference(v, c.k, c.b);
        zek_s_Buf p = Profile(v);
        ASSERT_EQ(ZekFFTBandFilter(1, &p, c.k, c.b, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
        for (int j = 0; j < c.n; ++j) {
            /* truncation of a value within rounding of an integer may land either side */
            ASSERT_LE(std::abs(v[j] - std::trunc(ref[j])), 1) << j;
            if (std::abs(ref[j] - std::round(ref[j])) > 1e-6) {
                ASSERT_EQ(v[j], int32_t(std::trunc(ref[j]))) << j;
            }
        }
    }
    // With no records passed, the filter must leave no tracked block behind.
    EXPECT_EQ(ZekTrackedBlocks(1), 0u);
}

// A constant block has only coefficient 0, which a band of 62 in 64 clears, so every value becomes
// 0. The five records start empty and tracked: the first call allocates one block for each, and
// the second must reuse them.
TEST(ZekFFTBandFilter, ConstantBlocksVanishAndRecordsAreKept) {
    std::vector<int32_t> v(64, 37);
    zek_s_Buf p = Profile(v);
    zek_s_Buf rec[5];
    for (auto& r : rec) ZekInitBuffer(&r, nullptr, 0, 0, kGroup, kZekTracked);
    ASSERT_EQ(ZekFFTBandFilter(1, &p, 6, 62, &rec[0], &rec[1], &rec[2], &rec[3], &rec[4]), 0);
    for (int32_t x : v) ASSERT_EQ(x, 0);
    // Two numbers for each of the 64 points.
    EXPECT_EQ(rec[0].iDataNumber, 128);
    EXPECT_EQ(rec[2].iDataNumber, 64);
    const uint32_t blocks = ZekTrackedBlocks(1);
    EXPECT_EQ(blocks, 5u);
    ASSERT_EQ(ZekFFTBandFilter(1, &p, 6, 62, &rec[0], &rec[1], &rec[2], &rec[3], &rec[4]), 0);
    EXPECT_EQ(ZekTrackedBlocks(1), blocks) << "the records' blocks serve the next call";
    ZekFreeGroup(1, kGroup);
    /* Statuses; a record in another mode that must grow; memory. */
    EXPECT_EQ(ZekFFTBandFilter(1, &p, -1, 62, nullptr, nullptr, nullptr, nullptr, nullptr), Zek_PARAERROR);
    EXPECT_EQ(ZekFFTBandFilter(1, &p, 6, -1, nullptr, nullptr, nullptr, nullptr, nullptr), Zek_PARAERROR);
    EXPECT_EQ(ZekFFTBandFilter(1, nullptr, 6, 62, nullptr, nullptr, nullptr, nullptr, nullptr), Zek_PARAERROR);
    p.iDataNumber = 0;
    EXPECT_EQ(ZekFFTBandFilter(1, &p, 6, 62, nullptr, nullptr, nullptr, nullptr, nullptr), Zek_NODATA);
    p.iDataNumber = 64;
    zek_s_Buf bad;
    ZekInitBuffer(&bad, nullptr, 0, 0, kGroup, 0);
    EXPECT_EQ(ZekFFTBandFilter(1, &p, 6, 62, nullptr, &bad, nullptr, nullptr, nullptr), Zek_NODATA);
    // 100 values need both a tail and a whole block, and a constant 5 would filter to 0, so any
    // write made before the failing allocation would show.
    std::vector<int32_t> keep(100, 5);
    zek_s_Buf q = Profile(keep);
    // Each round makes a different allocation fail, from the first to the sixth. The failure is
    // switched off before the checks.
    for (uint64_t nth = 1; nth <= 6; ++nth) {
        SetAllocationFailure(nth);
        const int s = ZekFFTBandFilter(1, &q, 6, 62, nullptr, nullptr, nullptr, nullptr, nullptr);
        SetAllocationFailure(0);
        EXPECT_EQ(s, Zek_LOWMEMORY) << nth;
        EXPECT_EQ(keep, std::vector<int32_t>(100, 5)) << "unchanged after a failure";
    }
    EXPECT_EQ(ZekTrackedBlocks(1), 0u);
}

}  // namespace
