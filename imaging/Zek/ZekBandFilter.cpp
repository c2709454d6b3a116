/*
 * Keeps one band of the Fourier coefficients of an integer profile, in place, and lets the
 * record-based transform run on plain arrays. ZekFFTBandFilter checks its arguments and hands over
 * to Filter, which sizes five work records and then runs Pass on one block of N values at a time.
 * Pass goes forward and back through ZekFFTArray, which wraps the arrays in records for ZekFFT.
 * Filter obtains its memory before the first write to the profile.
 */
#include "ZekLines.h"

#include <cstddef>
#include <initializer_list>

#include "core/ImvaMemory.h"
#include "Zek.h"
#include "ZekContours.h"

namespace imva {
namespace {

// At 26 the largest array, 16N bytes, takes 2^30 bytes and still fits the int32 size that Held
// stores; 27 would give 2^31 and overflow it.
constexpr int32_t kLargestLog2 = 26;

/* A record over a held array of `bytes` bytes, which it never grows. */
zek_s_Buf Held(double* data, uint64_t bytes) {
    zek_s_Buf b;
    ZekInitBuffer(&b, data, int32_t(bytes), 0, kZekUntracked, 0);
    return b;
}

/* A holder's array: kept when held, else allocated zero-filled in group. */
bool Hold(int module, double** holder, uint64_t bytes, uint64_t group) {
    if (*holder == nullptr)
        *holder = static_cast<double*>(
            ZekAllocate(module, nullptr, uint32_t(bytes), kAllocZero, group, __LINE__, "ZekimageProcess.c"));
    return *holder != nullptr;
}

/* One block: forward, band cleared, inverse, truncated into v. */
void Pass(int module, int32_t* v, int32_t n, int32_t log2n, int32_t lo, int32_t hi, double* time, double* spectrum,
          double* cosT, double* sinT, double* work) {
    const int32_t N = int32_t(1) << log2n;
    for (int32_t j = 0; j < N; ++j) {
        time[2 * j] = j < n ? double(v[j]) : 0.0;
        time[2 * j + 1] = 0.0;
    }
    // The arrays are already held, so ZekFFTArray allocates nothing here and the group it is given
    // has no effect. The inverse below may overwrite time because the block's input is no longer
    // needed.
    ZekFFTArray(module, time, &spectrum, log2n, kZekForward, kZekComplexInput, &cosT, &sinT, &work, kZekUntracked);
    for (int32_t j = 0; j < N; ++j)
        if (j < lo || j >= hi) spectrum[2 * j] = spectrum[2 * j + 1] = 0.0;
    ZekFFTArray(module, spectrum, &time, log2n, kZekInverse, kZekComplexInput, &cosT, &sinT, &work, kZekUntracked);
    // The cast cuts toward zero: 2.9 gives 2 and -2.9 gives -2. Results for the zero padding
    // beyond n are dropped.
    for (int32_t j = 0; j < n; ++j) v[j] = int32_t(time[2 * j]);
}

int Filter(int module, zek_s_Buf* profile, int32_t k, int32_t b, zek_s_Buf* records[5], uint64_t group) {
    const int32_t N = int32_t(1) << k;
    const uint64_t counts[5] = {2 * uint64_t(N), 2 * uint64_t(N), uint64_t(N), uint64_t(N), 2 * uint64_t(N)};
    zek_s_Buf own[5];
    double* arrays[5];
    /* time, spectrum, sine table, cosine table, work */
    for (int i : {0, 1, 3, 2, 4}) {
        zek_s_Buf* r = records[i];
        if (!r) {
            // A record the caller left out is replaced by an empty tracked one, so the growth
            // below puts its array into the function's group.
            ZekInitBuffer(&own[i], nullptr, 0, 0, group, kZekTracked);
            r = &own[i];
        } else {
            r->iDataNumber = int32_t(counts[i]);
        }
        // iBufSize is in bytes and counts[i] in doubles, hence the factor 8. A record that is
        // already large enough passes in any allocation mode.
        if (r->iBufSize < 0 || uint64_t(r->iBufSize) < counts[i] * 8) {
            if (r->iAllocMode != kZekTracked && r->iAllocMode != kZekPlain) return Zek_NODATA;
            if (ZekGrow(module, r, counts[i] * 8)) return Zek_LOWMEMORY;
        }
        arrays[i] = static_cast<double*>(r->cpBuf);
    }
    // The kept band lies around N / 2, where the highest frequencies are. With N = 8 and b = 3, c
    // is 3 and coefficients 3 to 5 stay; b = 0 gives lo = hi = 4 and clears everything, b = 8
    // gives 0 to 8 and clears nothing.
    const int32_t c = (N - b + 1) / 2;
    const int32_t lo = c, hi = b + c;
    int32_t* v = static_cast<int32_t*>(profile->cpBuf);
    const int32_t n = profile->iDataNumber, q = n / N, rest = n % N;
    auto pass = [&](int32_t* block, int32_t count) {
        Pass(module, block, count, k, lo, hi, arrays[0], arrays[1], arrays[2], arrays[3], arrays[4]);
    };
    // The copy is allocated ahead of any pass, so that running out of memory cannot leave a
    // half-filtered profile.
    int32_t* tail = nullptr;
    if (rest != 0 && n > N) {
        tail = static_cast<int32_t*>(
            ZekAllocate(module, nullptr, uint32_t(N) * 4, 0, group, __LINE__, "ZekimageProcess.c"));
        if (!tail) return Zek_LOWMEMORY;
    }
    if (rest != 0 && n < N) {
        pass(v, n);
    } else if (rest != 0) {
        /* The tail reads the last N unfiltered values, so it runs before the
         * full block that overlaps them; only its last `rest` results are
         * kept. */
        for (int32_t j = 0; j < N; ++j) tail[j] = v[n - N + j];
        pass(tail, N);
        // With N = 8 and n = 20, q is 2 and rest is 4: the tail reads v[12..19] and its results
        // 4..7 go to v[16..19]. v[12..15] stay unfiltered for the second full block.
        for (int32_t j = 0; j < rest; ++j) v[n - rest + j] = tail[N - rest + j];
    }
    for (int32_t i = 0; i < q; ++i) pass(v + size_t(i) * N, N);
    return Zek_SUCCESS;
}

}  // namespace

int ZekFFTArray(int module, const double* input, double** outputHolder, int32_t log2Length, int direction,
                int inputKind, double** cosHolder, double** sinHolder, double** workHolder, uint64_t group) {
    if (log2Length < 0 || !outputHolder || !input ||
        (inputKind != kZekRealInput && inputKind != kZekComplexInput))
        return Zek_PARAERROR;
    if (log2Length > kLargestLog2) return Zek_LOWMEMORY;
    const uint64_t N = uint64_t(1) << log2Length;
    // Arrays allocated before a later one fails stay in their holders, tracked in the group.
    if ((cosHolder && !Hold(module, cosHolder, 8 * N, group)) || (sinHolder && !Hold(module, sinHolder, 8 * N, group)) ||
        (workHolder && !Hold(module, workHolder, 16 * N, group)) || !Hold(module, outputHolder, 16 * N, group))
        return Zek_LOWMEMORY;
    zek_s_Buf in = Held(const_cast<double*>(input), (inputKind == kZekRealInput ? 8 : 16) * N);
    zek_s_Buf out = Held(*outputHolder, 16 * N);
    zek_s_Buf cosT = Held(cosHolder ? *cosHolder : nullptr, 8 * N);
    zek_s_Buf sinT = Held(sinHolder ? *sinHolder : nullptr, 8 * N);
    zek_s_Buf work = Held(workHolder ? *workHolder : nullptr, 16 * N);
    // Null is passed for a missing holder instead of a record over null, since null is what makes
    // ZekFFT use temporaries.
    return ZekFFT(module, &in, &out, log2Length, direction, inputKind, cosHolder ? &cosT : nullptr,
                  sinHolder ? &sinT : nullptr, workHolder ? &work : nullptr);
}

int ZekFFTBandFilter(int module, zek_s_Buf* profile, int32_t k, int32_t b, zek_s_Buf* timeBlock,
                     zek_s_Buf* spectrum, zek_s_Buf* cosTable, zek_s_Buf* sinTable, zek_s_Buf* work) {
    if (k < 0 || b < 0 || !profile) return Zek_PARAERROR;
    if (profile->iDataNumber < 1 || !profile->cpBuf) return Zek_NODATA;
    if (k > kLargestLog2) return Zek_LOWMEMORY;
    const uint64_t group = ZekGroupOf(&ZekFFTBandFilter);
    zek_s_Buf* records[5] = {timeBlock, spectrum, cosTable, sinTable, work};
    // Filter runs first, as an argument, so its temporaries are no longer in use when the group is
    // handed over for release.
    return ZekFreeAndReturn(module, Filter(module, profile, k, b, records, group), group);
}

}  // namespace imva
