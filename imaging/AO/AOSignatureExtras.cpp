/* Routines of the signature module that nothing in the library calls: an
 * integer start-point refinement, a fixed-point polar angle signal (1/1024
 * radian), a 128-point integer Fourier transform with its twiddle tables
 * (x 128), and a test of how the two holes of a glyph lie. */
#include <cmath>
#include <cstdlib>

#include "AOanalysis.h"
#include "Imva/ImvaNumeric.h"
#include "Zek/Zek.h"
#include "Zek/ZekContours.h"

namespace imva {
namespace {

// Works in whole numbers on outlines, angle signals and spectra, and adds a geometric test on hole
// centres. The functions do not call one another: the transform reads the two twiddle tables, and
// the angle signal reads the constants below. Both of these write into a buffer supplied by the
// caller, which is grown and given its value count before the results go in. The start-point
// refinement and the hole test only read their arguments and return a number.
constexpr int32_t kPiFixed = 3217;
constexpr int32_t kTwoPiFixed = 6434;
// Just under seven quarters of pi at 1024 to the radian (about 5629.7); a first angle from here up
// is taken as a small negative one.
constexpr int32_t kWrapFixed = 5628;

}  // namespace

/* 128 cos(2 pi k / 128) and -128 sin(2 pi k / 128), truncated. */
const int32_t AOFFTCosTable[128] = {
    128, 127, 127, 126, 125, 124, 122, 120, 118, 115, 112, 109, 106, 102, 98, 94,
    90, 85, 81, 76, 71, 65, 60, 54, 48, 43, 37, 31, 24, 18, 12, 6,
    0, -6, -12, -18, -24, -31, -37, -43, -48, -54, -60, -65, -71, -76, -81, -85,
    -90, -94, -98, -102, -106, -109, -112, -115, -118, -120, -122, -124, -125, -126, -127, -127,
    -128, -127, -127, -126, -125, -124, -122, -120, -118, -115, -112, -109, -106, -102, -98, -94,
    -90, -85, -81, -76, -71, -65, -60, -54, -48, -43, -37, -31, -24, -18, -12, -6,
    0, 6, 12, 18, 24, 31, 37, 43, 48, 54, 60, 65, 71, 76, 81, 85,
    90, 94, 98, 102, 106, 109, 112, 115, 118, 120, 122, 124, 125, 126, 127, 127,
};
// The minus sign makes cosine and sine together the factor exp(-2 pi i k / 128) of a forward
// transform. AOIntegerFFT128 reaches only entries 0 to 63 of either table.
const int32_t AOFFTSinTable[128] = {
    0, -6, -12, -18, -24, -31, -37, -43, -48, -54, -60, -65, -71, -76, -81, -85,
    -90, -94, -98, -102, -106, -109, -112, -115, -118, -120, -122, -124, -125, -126, -127, -127,
    -128, -127, -127, -126, -125, -124, -122, -120, -118, -115, -112, -109, -106, -102, -98, -94,
    -90, -85, -81, -76, -71, -65, -60, -54, -48, -43, -37, -31, -24, -18, -12, -6,
    0, 6, 12, 18, 24, 31, 37, 43, 48, 54, 60, 65, 71, 76, 81, 85,
    90, 94, 98, 102, 106, 109, 112, 115, 118, 120, 122, 124, 125, 126, 127, 127,
    128, 127, 127, 126, 125, 124, 122, 120, 118, 115, 112, 109, 106, 102, 98, 94,
    90, 85, 81, 76, 71, 65, 60, 54, 48, 43, 37, 31, 24, 18, 12, 6,
};

// Slides a 16-value template along the distances near e and returns the point with the least sum
// of absolute differences. The template is the record's samples 120 to 127 followed by 0 to 7, so
// it straddles the record's start. Below 128 points the step would be 0 and no candidate would
// exist, so e comes back unchanged.
int32_t AORefineStartPointInt(const zek_s_Buf* distances, const AOSignatureRecord* record, int32_t e) {
    const int32_t n = distances->iDataNumber;
    if (n <= 127) return e;
    const int32_t* d = static_cast<const int32_t*>(distances->cpBuf);
    const int32_t step = n / 128;
    int32_t w[16];
    for (int k = 0; k < 8; ++k) {
        w[k] = record->radial[120 + k];
        w[8 + k] = record->radial[k];
    }
    int64_t bestSum = INT64_MAX;
    int32_t best = e;
    // Candidates run from e - step to e + step - 1. With n = 300 and e = 0 the step is 2 and p
    // takes 298 to 301, that is points 298, 299, 0 and 1.
    for (int32_t c = 0; c < 2 * step; ++c) {
        const int32_t p = n + e - step + c;
        int64_t sum = 0;
        // Template entry 8, the record's sample 0, falls on p itself; its neighbours lie step
        // points apart round the closed outline.
        for (int k = 0; k < 16; ++k) sum += std::llabs(int64_t(w[k]) - d[((p - 8 * step + k * step) % n + n) % n]);
        if (sum < bestSum) {
            bestSum = sum;
            best = p % n;
        }
    }
    return best;
}

// Walks the outline once round from point s, which must lie in 0 .. n - 1, and writes a running
// angle. Each value adds the shorter turn from the point before, so the signal has no jump at a
// full turn and may leave the range 0 .. 6434.
int32_t AOPolarAngleSignalInt(const AOPoint* points, int32_t n, zek_s_Centroid* reference, zek_s_Buf* out,
                              int32_t s, uint8_t startReference, double phi) {
    if (!points || !reference || !out || n < 0) return Zek_PARAERROR;
    if (n == 0) return Zek_NOTFOUND;
    if (ZekGrow(kZekModuleOrientation, out, uint64_t(n) * 4)) return Zek_LOWMEMORY;
    out->iDataNumber = n;
    const int32_t C = int32_t(ImvaCosDeg(phi) * 128), S = int32_t(ImvaSinDeg(phi) * 128);
    if (!reference->iValid) {
        reference->iScale = 128;
        ZekContourCentroid(points, n, reference);
    }
    int32_t previous = 0;
    auto angle = [&](const AOPoint& p) {
        const int32_t dx = reference->iScale * p.x - reference->iScaledX;
        const int32_t dy = reference->iScale * p.y - reference->iScaledY;
        /* The squares are summed in 32 bits, as the fixed-point form does. */
        const uint32_t squares = uint32_t(dx) * uint32_t(dx) + uint32_t(dy) * uint32_t(dy);
        const double r = std::sqrt(double(squares));
        if (!(r > 0)) return previous;
        // The 128 cancels the scale of C and S, and r cancels that of dx and dy. With phi = 0 a
        // point level with the reference at larger x gives v = 0 and angle 1608; its mirror image
        // at smaller x gives 6434 - 1608 = 4826.
        double v = -(double(C) * dy + double(S) * dx) / (r * 128);
        // Rounding can carry v slightly past 1 or -1, where acos yields no number.
        v = v > 1 ? 1 : v < -1 ? -1 : v;
        int32_t a = int32_t(std::acos(v) * 1024);
        if (int64_t(C) * dx < int64_t(S) * dy) a = kTwoPiFixed - a;
        return a;
    };
    int32_t first = angle(points[s]);
    if (first >= kWrapFixed) first -= kTwoPiFixed;
    int32_t* o = static_cast<int32_t*>(out->cpBuf);
    int32_t acc = startReference != 1 ? kPiFixed : 0;
    o[0] = acc;
    previous = first;
    for (int32_t k = 1; k < n; ++k) {
        const int32_t a = angle(points[(s + k) % n]);
        // A difference of more than half a turn means the angle crossed zero. From 6400 to 50, 50
        // + 3217 is below 6400, so the last branch adds 50 - 6400 + 6434 = 84.
        if (a <= previous + kPiFixed && a + kPiFixed >= previous)
            acc += a - previous;
        else if (a > previous + kPiFixed)
            acc += a - previous - kTwoPiFixed;
        else
            acc += a - previous + kTwoPiFixed;
        o[k] = acc;
        previous = a;
    }
    return Zek_SUCCESS;
}

// Decimation in frequency: each of seven stages puts sums in the first half of a block and
// twiddled differences in the second, in place. The results end up in bit-reversed order, which
// the last loop undoes.
int32_t AOIntegerFFT128(const zek_s_Buf* signal, zek_s_Buf* out) {
    if (!signal || !out) return Zek_PARAERROR;
    if (signal->iDataNumber != 128) return Zek_NODATA;
    if (ZekGrow(kZekModuleOrientation, out, 1024)) return Zek_LOWMEMORY;
    out->iDataNumber = 256;
    const int32_t* in = static_cast<const int32_t*>(signal->cpBuf);
    int64_t re[128], im[128];
    for (int i = 0; i < 128; ++i) {
        re[i] = in[i];
        im[i] = 0;
    }
    for (int32_t h = 64, g = 1; h >= 1; h >>= 1, g <<= 1) {
        for (int32_t j = 0; j < g; ++j) {
            for (int32_t k = 0; k < h; ++k) {
                const int32_t a = 2 * h * j + k, b = a + h;
                const int64_t dre = re[a] - re[b], dim = im[a] - im[b];
                re[a] += re[b];
                im[a] += im[b];
                const int32_t t = k * g;
                const int64_t c = AOFFTCosTable[t], s = AOFFTSinTable[t];
                // Dividing by 128 takes the table scale out again at every stage, truncating
                // toward zero, so small errors add up over the stages.
                re[b] = (dre * c - dim * s) / 128;
                im[b] = (dim * c + dre * s) / 128;
            }
        }
    }
    int32_t* o = static_cast<int32_t*>(out->cpBuf);
    for (int32_t i = 0; i < 128; ++i) {
        int32_t r = 0;
        // Reverses the seven index bits: output 3 (0000011) is read from position 96 (1100000).
        for (int bit = 0; bit < 7; ++bit) r |= ((i >> bit) & 1) << (6 - bit);
        // Real and imaginary parts alternate. An input of 128 ones leaves 128 in bin 0 and nothing
        // elsewhere, so o[0] is 1408.
        o[2 * i] = int32_t(re[r] * 11);
        o[2 * i + 1] = int32_t(im[r] * 11);
    }
    return Zek_SUCCESS;
}

// u has to be a unit vector for the cosine test to measure an angle, since only the line between
// the centres is normalised here.
int32_t AOCheckHolePairAlignment(const AOSignatureCandidate* candidate, const double* u, const double* p) {
    if (candidate->innerCount != 2 || (u[0] == 0 && u[1] == 0)) return 0;
    double a[2], b[2];
    if (ImvaPointArrayMean(candidate->inner[0]->points, candidate->inner[0]->pointCount, a) < 0 ||
        ImvaPointArrayMean(candidate->inner[1]->points, candidate->inner[1]->pointCount, b) < 0)
        return 0;
    const double dx = a[0] - b[0], dy = a[1] - b[1];
    const double span = dx * dx + dy * dy;
    /* Coinciding hole centres give no line to compare with. */
    if (!(span > 0)) return 0;
    const double cosine = (dx * u[0] + dy * u[1]) / std::sqrt(span);
    // The absolute value makes the order of the two holes irrelevant; 0.707 admits lines up to
    // about 45 degrees from u.
    if (std::fabs(cosine) < 0.707) return 0;
    // p must be no farther from either centre than the centres are from each other. For centres
    // (0,0) and (10,0), p = (5,3) gives 34 <= 100 twice and passes, while (5,9) gives 106 and
    // fails.
    const double pa = (p[0] - a[0]) * (p[0] - a[0]) + (p[1] - a[1]) * (p[1] - a[1]);
    const double pb = (p[0] - b[0]) * (p[0] - b[0]) + (p[1] - b[1]) * (p[1] - b[1]);
    return pa <= span && pb <= span ? 1 : 0;
}

}  // namespace imva
