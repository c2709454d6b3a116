/* The first version, held here for the equality tests. */
#include "ZekReference.h"

#include "Zek/ZekContours.h"

#include <cmath>

#include "Zek/Zek.h"

namespace imva_reference {

using namespace imva;
namespace {

/* Its address is the allocation group of the transform's temporaries. */
int Transform(int module, const double* in, zek_s_Buf* out, int32_t log2Length, int direction, int inputKind,
              zek_s_Buf* cosTable, zek_s_Buf* sinTable, zek_s_Buf* work) {
    // The three own buffers are tagged with this group, and both ways out after their setup hand
    // it to ZekFreeAndReturn.
    const uint64_t group = ZekGroupOf(&Transform);
    // With 2^26 points, work and out take 2^30 bytes each; one step more would need 2^31, past an
    // int32 size.
    if (log2Length > 26) return Zek_LOWMEMORY;
    const int32_t n = int32_t(1) << log2Length;
    zek_s_Buf ownCos, ownSin, ownWork;
    ZekInitBuffer(&ownCos, nullptr, 0, 0, group, kZekTracked);
    ZekInitBuffer(&ownSin, nullptr, 0, 0, group, kZekTracked);
    ZekInitBuffer(&ownWork, nullptr, 0, 0, group, kZekTracked);
    if (!cosTable) cosTable = &ownCos;
    if (!sinTable) sinTable = &ownSin;
    if (!work) work = &ownWork;
    if (ZekGrow(module, cosTable, uint64_t(n) * 8) || ZekGrow(module, sinTable, uint64_t(n) * 8) ||
        ZekGrow(module, work, uint64_t(n) * 16) || ZekGrow(module, out, uint64_t(n) * 16))
        return ZekFreeAndReturn(module, Zek_LOWMEMORY, group);
    // Points are counted in the tables, but doubles in work and out, hence 2 * n there.
    cosTable->iDataNumber = n;
    sinTable->iDataNumber = n;
    work->iDataNumber = 2 * n;
    out->iDataNumber = 2 * n;
    double* w = static_cast<double*>(work->cpBuf);
    // Real input supplies n doubles, complex input 2 * n. Either way the stages run on the copy in
    // work.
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
    const double step = 6.283185307179586 / double(n);
    double angle = 0.0;
    // Both tables are refilled on every call, since the sine's sign depends on the direction.
    // Adding step up rounds differently from i * step, so changing it would alter the result's
    // last bits.
    for (int32_t i = 0; i < n; ++i) {
        c[i] = std::cos(angle);
        s[i] = direction == kZekForward ? -std::sin(angle) : std::sin(angle);
        angle += step;
    }
    // Decimation in frequency: each stage halves the butterfly span and leaves the results in
    // bit-reversed order. With log2Length 0 no stage runs and the single point is copied.
    for (int32_t stage = 0; stage < log2Length; ++stage) {
        const int32_t half = n >> (stage + 1), groups = int32_t(1) << stage;
        for (int32_t g = 0; g < groups; ++g) {
            const int32_t base = 2 * half * g;
            for (int32_t j = 0; j < half; ++j) {
                double* a = w + 2 * (base + j);
                double* b = w + 2 * (base + j + half);
                // The differences must be taken before a is overwritten by the sums.
                const double dre = a[0] - b[0], dim = a[1] - b[1];
                a[0] += b[0];
                a[1] += b[1];
                // For n = 8 the stages use table entries 0 1 2 3, then 0 2, then 0.
                const int32_t t = j * groups;
                b[0] = dre * c[t] - dim * s[t];
                b[1] = dre * s[t] + dim * c[t];
            }
        }
    }
    // Both directions scale by 1 / sqrt(n), so forward followed by inverse restores the input up
    // to rounding.
    const double scale = 1.0 / std::sqrt(double(n));
    double* o = static_cast<double*>(out->cpBuf);
    for (int32_t m = 0; m < n; ++m) {
        int32_t r = 0;
        // Reverses the log2Length low bits: with n = 8, m = 3 (011) reads r = 6 (110).
        for (int32_t bit = 0; bit < log2Length; ++bit) r |= ((m >> bit) & 1) << (log2Length - 1 - bit);
        o[2 * m] = w[2 * r] * scale;
        o[2 * m + 1] = w[2 * r + 1] * scale;
    }
    return ZekFreeAndReturn(module, Zek_SUCCESS, group);
}

bool BadArguments(const void* in, const void* out, int32_t log2Length, int direction, int inputKind) {
    return log2Length < 0 || !in || !out || (inputKind != kZekRealInput && inputKind != kZekComplexInput) ||
           (direction != kZekForward && direction != kZekInverse);
}

}  // namespace

int ZekFFT(int module, const zek_s_Buf* in, zek_s_Buf* out, int32_t log2Length, int direction, int inputKind,
           zek_s_Buf* cosTable, zek_s_Buf* sinTable, zek_s_Buf* work) {
    // BadArguments rejects a null in first, so in->cpBuf can be read after it.
    if (BadArguments(in, out, log2Length, direction, inputKind) || !in->cpBuf) return Zek_PARAERROR;
    return Transform(module, static_cast<const double*>(in->cpBuf), out, log2Length, direction, inputKind,
                     cosTable, sinTable, work);
}

}  // namespace imva_reference
