/*
 * Computes discrete Fourier transforms of power-of-two length and the plain or normalized
 * magnitudes of complex values. Both public transform overloads check their arguments and then
 * share one routine, which copies the input into a work buffer, runs the butterflies there in
 * place and writes the reordered, scaled result to the output. Angle tables and index orders of
 * short lengths are kept per thread, while longer ones are computed on each call. The normalized
 * magnitudes build on the plain ones and rescale them in the same output buffer.
 */
#include "ZekContours.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "Zek.h"

namespace imva {
namespace {

/* Cosine and sine of the n angles 0, 2π/n, 2 × 2π/n ..., each angle the
 * running sum of the step. */
void Turn(int32_t n, double* cosines, double* sines) {
    const double step = 6.283185307179586 / double(n);
    double angle = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        cosines[i] = std::cos(angle);
        sines[i] = std::sin(angle);
        angle += step;
    }
}

/* The tables of the short transforms are computed once per thread: the
 * form-line filter runs thousands of 64-point transforms a page. */
constexpr int32_t kKeptLog2 = 12;

/* Index m's bits in reverse order: where the in-place transform leaves
 * output m. */
int32_t Reversed(int32_t m, int32_t log2Length) {
    int32_t r = 0;
    // Bit 0 goes to the top position and so on: with 3 bits, m = 3 (011) gives 6 (110).
    for (int32_t bit = 0; bit < log2Length; ++bit) r |= ((m >> bit) & 1) << (log2Length - 1 - bit);
    return r;
}

// The tables for one length n: n cosines, n sines for positive angles, and the n bit-reversed
// indices.
struct Turns {
    std::vector<double> cosines, sines;
    std::vector<int32_t> reversed;
};

// Returns the tables of one length, filling them on the thread's first request; an empty cosine
// vector means not yet filled. The index must lie in 0..kKeptLog2. Being thread-local, the tables
// need no lock, and the reference stays valid for the life of the thread.
const Turns& Kept(int32_t log2Length) {
    thread_local std::array<Turns, kKeptLog2 + 1> kept;
    Turns& t = kept[size_t(log2Length)];
    if (t.cosines.empty()) {
        const int32_t n = int32_t(1) << log2Length;
        t.cosines.resize(size_t(n));
        t.sines.resize(size_t(n));
        Turn(n, t.cosines.data(), t.sines.data());
        for (int32_t m = 0; m < n; ++m) t.reversed.push_back(Reversed(m, log2Length));
    }
    return t;
}

/* Its address is the allocation group of the transform's temporaries. */
int Transform(int module, const double* in, zek_s_Buf* out, int32_t log2Length, int direction, int inputKind,
              zek_s_Buf* cosTable, zek_s_Buf* sinTable, zek_s_Buf* work) {
    const uint64_t group = ZekGroupOf(&Transform);
    // At 26 the complex buffers take 2^26 x 16 = 2^30 bytes; one step more would give 2^31, which
    // a 32-bit signed capacity cannot hold.
    if (log2Length > 26) return Zek_LOWMEMORY;
    const int32_t n = int32_t(1) << log2Length;
    zek_s_Buf ownCos, ownSin, ownWork;
    ZekInitBuffer(&ownCos, nullptr, 0, 0, group, kZekTracked);
    ZekInitBuffer(&ownSin, nullptr, 0, 0, group, kZekTracked);
    ZekInitBuffer(&ownWork, nullptr, 0, 0, group, kZekTracked);
    // The caller's buffers take precedence; the local records stand in for the missing ones, and
    // their blocks go with the group at either return.
    if (!cosTable) cosTable = &ownCos;
    if (!sinTable) sinTable = &ownSin;
    if (!work) work = &ownWork;
    if (ZekGrow(module, cosTable, uint64_t(n) * 8) || ZekGrow(module, sinTable, uint64_t(n) * 8) ||
        ZekGrow(module, work, uint64_t(n) * 16) || ZekGrow(module, out, uint64_t(n) * 16))
        return ZekFreeAndReturn(module, Zek_LOWMEMORY, group);
    // Counts are in doubles, so the complex buffers hold 2n.
    cosTable->iDataNumber = n;
    sinTable->iDataNumber = n;
    work->iDataNumber = 2 * n;
    out->iDataNumber = 2 * n;
    double* w = static_cast<double*>(work->cpBuf);
    if (inputKind == kZekRealInput) {
        for (int32_t i = 0; i < n; ++i) {
            w[2 * i] = in[i];
            w[2 * i + 1] = 0.0;
        }
    } else {
        for (int32_t i = 0; i < 2 * n; ++i) w[i] = in[i];
    }
    double* c = static_cast<double*>(cosTable->cpBuf);
    double* s = static_cast<double*>(sinTable->cpBuf);
    const Turns* kept = log2Length <= kKeptLog2 ? &Kept(log2Length) : nullptr;
    if (kept) {
        const Turns& t = *kept;
        // The tables are copied, not used directly, because the sines may be negated below and the
        // kept ones must stay positive for later calls.
        std::copy(t.cosines.begin(), t.cosines.end(), c);
        std::copy(t.sines.begin(), t.sines.end(), s);
    } else {
        Turn(n, c, s);
    }
    // The forward transform turns by negative angles. A sine table supplied by the caller is left
    // negated too.
    if (direction == kZekForward)
        for (int32_t i = 0; i < n; ++i) s[i] = -s[i];
    // Decimation in frequency: each stage halves the blocks and doubles their number. For n = 8
    // the half sizes are 4, 2, 1 and the table index t steps by 1, 2, 4, staying below n / 2.
    for (int32_t stage = 0; stage < log2Length; ++stage) {
        const int32_t half = n >> (stage + 1), groups = int32_t(1) << stage;
        for (int32_t g = 0; g < groups; ++g) {
            const int32_t base = 2 * half * g;
            for (int32_t j = 0; j < half; ++j) {
                double* a = w + 2 * (base + j);
                double* b = w + 2 * (base + j + half);
                // The difference has to be taken before a is overwritten with the sum.
                const double dre = a[0] - b[0], dim = a[1] - b[1];
                a[0] += b[0];
                a[1] += b[1];
                const int32_t t = j * groups;
                b[0] = dre * c[t] - dim * s[t];
                b[1] = dre * s[t] + dim * c[t];
            }
        }
    }
    // With 1 / sqrt(n) in both directions, a forward and then an inverse transform give back the
    // input without further scaling.
    const double scale = 1.0 / std::sqrt(double(n));
    double* o = static_cast<double*>(out->cpBuf);
    for (int32_t m = 0; m < n; ++m) {
        const int32_t r = kept ? kept->reversed[size_t(m)] : Reversed(m, log2Length);
        o[2 * m] = w[2 * r] * scale;
        o[2 * m + 1] = w[2 * r + 1] * scale;
    }
    return ZekFreeAndReturn(module, Zek_SUCCESS, group);
}

// Holds the checks common to both overloads. It must come first in their conditions, since it
// rules out a null record before cpBuf is read. The upper limit of the length is left to the
// transform, which reports it as lack of memory.
bool BadArguments(const void* in, const void* out, int32_t log2Length, int direction, int inputKind) {
    return log2Length < 0 || !in || !out || (inputKind != kZekRealInput && inputKind != kZekComplexInput) ||
           (direction != kZekForward && direction != kZekInverse);
}

}  // namespace

int ZekFFT(int module, const zek_s_Buf* in, zek_s_Buf* out, int32_t log2Length, int direction, int inputKind,
           zek_s_Buf* cosTable, zek_s_Buf* sinTable, zek_s_Buf* work) {
    if (BadArguments(in, out, log2Length, direction, inputKind) || !in->cpBuf) return Zek_PARAERROR;
    return Transform(module, static_cast<const double*>(in->cpBuf), out, log2Length, direction, inputKind,
                     cosTable, sinTable, work);
}

int ZekFFT(int module, const zek_s_Signal* in, zek_s_Buf* out, int32_t log2Length, int direction, int inputKind,
           zek_s_Buf* cosTable, zek_s_Buf* sinTable, zek_s_Buf* work) {
    if (BadArguments(in, out, log2Length, direction, inputKind) || !in->cpBuf) return Zek_PARAERROR;
    return Transform(module, static_cast<const double*>(in->cpBuf), out, log2Length, direction, inputKind,
                     cosTable, sinTable, work);
}

int ZekMagnitudes(int module, const zek_s_Buf* in, zek_s_Buf* out) {
    if (!out || !in) return Zek_PARAERROR;
    const int32_t k = in->iDataNumber / 2;
    if (k < 0) return Zek_PARAERROR;
    if (ZekGrow(module, out, uint64_t(k) * 8)) return Zek_LOWMEMORY;
    out->iDataNumber = k;
    const double* c = static_cast<const double*>(in->cpBuf);
    double* m = static_cast<double*>(out->cpBuf);
    // Output i is written after inputs 2i and 2i + 1 are read, so going upward never overwrites a
    // value still needed, even within one buffer.
    for (int32_t i = 0; i < k; ++i) m[i] = std::sqrt(c[2 * i] * c[2 * i] + c[2 * i + 1] * c[2 * i + 1]);
    return Zek_SUCCESS;
}

int ZekNormalizedMagnitudes(int module, const zek_s_Buf* in, zek_s_Buf* out, double target) {
    // A null input passes this test and gets its parameter error from the call below.
    if (in && in->iDataNumber / 2 < 1) return Zek_NODATA;
    const int status = ZekMagnitudes(module, in, out);
    if (status != Zek_SUCCESS) return status;
    double* m = static_cast<double*>(out->cpBuf);
    const double m0 = m[0];
    // Written as a negation so that a NaN is refused as well. The output then already holds the
    // unscaled magnitudes.
    if (!(m0 > 0)) return Zek_ZEROMAGNITUDE;
    const double factor = target / m0;
    // Set directly, so the first value is exactly the target. Magnitudes 4, 2, 1 with target 100
    // have the factor 25 and become 100, 50, 25.
    m[0] = target;
    for (int32_t i = 1; i < out->iDataNumber; ++i) m[i] *= factor;
    return Zek_SUCCESS;
}

}  // namespace imva
