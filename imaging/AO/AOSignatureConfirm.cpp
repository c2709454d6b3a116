/* Confirmation of a signature match: the glyph's polar angle signature from
 * the start point must follow the record's (three reference points near the
 * centroid, seven start shifts), and the glyph turned by the direction of
 * one of seven points around the start must have a width/height ratio in
 * the record's range. A point without a direction (on the reference point)
 * keeps the direction of the point before it. */
#include <initializer_list>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "AOanalysis.h"
#include "Imva/ImvaNumeric.h"
#include "Zek/Zek.h"
#include "Zek/ZekContours.h"

namespace imva {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kQuarterPi = 0.7853981633974483;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kSevenQuarterPi = 5.497787143782138;
constexpr double kThreeQuarterFourPi = 11.780972450961723; /* 3.75 pi */
constexpr double kFourPi = 12.566370614359172;

}  // namespace

namespace {

/* The polar angle signal of the n points from point s, into o[0..n). */
void PolarAngles(const AOPoint* points, int32_t n, zek_s_Centroid* reference, int32_t s, uint8_t startReference,
                 double phi, double* o) {
    const double c = ImvaCosDeg(phi), sn = ImvaSinDeg(phi);
    if (!reference->iValid) {
        reference->iScale = 128;
        ZekContourCentroid(points, n, reference);
    }
    double previous = 0;
    auto angle = [&](const AOPoint& p) {
        const double dx = p.x - reference->dMeanX, dy = p.y - reference->dMeanY;
        const double r = std::sqrt(dx * dx + dy * dy);
        if (!(r > 0)) return previous;
        double v = -(sn * dx + c * dy) / r;
        v = v > 1 ? 1 : v < -1 ? -1 : v;
        double a = std::acos(v);
        if (c * dx < sn * dy) a = kTwoPi - a;
        return a;
    };
    double first = angle(points[s]);
    if (first >= kSevenQuarterPi) first -= kTwoPi;
    double acc = startReference != 1 ? kPi : 0.0;
    o[0] = acc;
    previous = first;
    for (int32_t k = 1; k < n; ++k) {
        const double a = angle(points[(s + k) % n]);
        if (a <= previous + kPi && a + kPi >= previous)
            acc += a - previous;
        else if (a > previous + kPi)
            acc += a - previous - kTwoPi;
        else
            acc += a - previous + kTwoPi;
        o[k] = acc;
        previous = a;
    }
}

/* The n values of S started at its value j instead, into D: the start
 * keeps its value, the rest are moved by its difference to value j, and
 * the values wrapped round from the front by that difference brought back
 * into a quarter turn of the last one's distance to the start (by two or
 * four pi). */
void Rotate(const double* S, int32_t n, int32_t j, double* D) {
    const double b = S[0], last = S[n - 1], diff = b - S[j];
    double e = diff;
    if (b > last + kQuarterPi) {
        if (last + kQuarterPi > b - kTwoPi)
            e = diff - kTwoPi;
        else if (last + kQuarterPi > b - kFourPi)
            e = diff - kFourPi;
    } else if (last > b + kQuarterPi) {
        if (b + kQuarterPi > last - kTwoPi)
            e = diff + kTwoPi;
        else if (b + kQuarterPi > last - kFourPi)
            e = diff + kFourPi;
    }
    D[0] = b;
    for (int32_t i = 1; i <= n - j - 1; ++i) D[i] = S[j + i] + diff;
    for (int32_t i = 0; i < j; ++i) D[n - j + i] = S[i] + e;
}

/* Where the n values are resampled to m (n != m): value i is read at
 * index K[i] with weight F[i] on the value after it, m - F[i] on K[i]. */
void SamplePlan(int32_t n, int32_t m, int32_t* K, int32_t* F) {
    const int32_t q = n / m, r = n % m;
    int32_t k = -q, f = -r;
    for (int32_t i = 0; i < m; ++i) {
        f += r;
        if (f >= m) {
            k += q + 1;
            f -= m;
        } else {
            k += q;
        }
        K[i] = k;
        F[i] = f;
    }
}

/* The resampled value at index k, weight f: the two values joined across
 * a wrap of two or four pi. */
double Sample(const double* S, int32_t n, int32_t m, int32_t k, int32_t f) {
    const double a = S[k], b = k == n - 1 ? S[0] : S[k + 1];
    const int32_t w = m - f;
    const double d = a - b;
    double v;
    if (d >= -kSevenQuarterPi && d <= kSevenQuarterPi) {
        v = (a * w + b * f) / m;
    } else if (d > kSevenQuarterPi) {
        const double b2 = d < kThreeQuarterFourPi ? b + kTwoPi : b + kFourPi;
        v = (a * w + b2 * f) / m;
        if (v >= kFourPi) v -= kFourPi;
    } else {
        v = d > -kThreeQuarterFourPi ? (a * w + b * f - kTwoPi) / m : (a * w + b * f - kFourPi) / m;
        if (v < -kFourPi) v += kFourPi;
    }
    return v;
}

/* A value scaled by its sign's factor over its sign's range, rounded to a
 * byte. */
int8_t QuantizeValue(double v, const double* positiveRange, uint8_t positiveFactor, const double* negativeRange,
                     uint8_t negativeFactor) {
    const double scaled = v >= 0 ? positiveFactor * v / *positiveRange + 0.5 : negativeFactor * v / *negativeRange + 0.5;
    return int8_t(uint8_t(int64_t(scaled) & 0xFF));
}

}  // namespace

int32_t AOPolarAngleSignal(const AOPoint* points, int32_t n, zek_s_Centroid* reference, zek_s_Buf* out, int32_t s,
                           uint8_t startReference, double phi) {
    if (!points || !reference || !out || n < 0) return Zek_PARAERROR;
    if (n == 0) return Zek_NOTFOUND;
    if (ZekGrow(kZekModuleOrientation, out, uint64_t(n) * 8)) return Zek_LOWMEMORY;
    out->iDataNumber = n;
    PolarAngles(points, n, reference, s, startReference, phi, static_cast<double*>(out->cpBuf));
    return Zek_SUCCESS;
}

int32_t AORotateAngleSignal(const zek_s_Buf* source, int32_t j, zek_s_Buf* destination) {
    if (!destination) return Zek_PARAERROR;
    const int32_t n = source->iDataNumber;
    if (ZekGrow(kZekModuleOrientation, destination, uint64_t(n) * 8)) return Zek_LOWMEMORY;
    destination->iDataNumber = n;
    Rotate(static_cast<const double*>(source->cpBuf), n, j, static_cast<double*>(destination->cpBuf));
    return Zek_SUCCESS;
}

int32_t AOQuantizeAngleSignal(int8_t* out, int32_t m, const double* positiveRange, uint8_t positiveFactor,
                              const double* negativeRange, uint8_t negativeFactor, const zek_s_Buf* source) {
    if (m == 0 || !out || !source) return Zek_PARAERROR;
    const int32_t n = source->iDataNumber;
    const double* S = static_cast<const double*>(source->cpBuf);
    if (m == n) {
        for (int32_t i = 0; i < m; ++i)
            out[i] = QuantizeValue(S[i], positiveRange, positiveFactor, negativeRange, negativeFactor);
        return Zek_SUCCESS;
    }
    std::vector<int32_t> K(static_cast<size_t>(m)), F(static_cast<size_t>(m));
    SamplePlan(n, m, K.data(), F.data());
    for (int32_t i = 0; i < m; ++i)
        out[i] = QuantizeValue(Sample(S, n, m, K[i], F[i]), positiveRange, positiveFactor, negativeRange,
                               negativeFactor);
    return Zek_SUCCESS;
}

int32_t AOCheckAngleSignature(const AOPoint* points, int32_t n, zek_s_Centroid* centroid, int32_t s,
                              const AOSignatureRecord* record) {
    const int32_t T = record->angleLimit, H = T / 2;
    const double range = kFourPi;
    if (!centroid->iValid) {
        centroid->iScale = 128;
        ZekContourCentroid(points, n, centroid);
    }
    const double px = points[s].x - centroid->dMeanX, py = points[s].y - centroid->dMeanY;
    /* A start point on the centroid has no direction to compare from. */
    if ((px == 0 && py == 0) || n <= 0) return 0;
    /* The signal and its turns go into arrays the thread keeps from call
     * to call: the check runs for many glyphs of every window, on all
     * threads at once. */
    thread_local std::vector<double> signal, rebased;
    if (signal.size() < size_t(n)) {
        signal.resize(size_t(n));
        rebased.resize(size_t(n));
    }
    int32_t K[64], F[64];
    if (n != 64) SamplePlan(n, 64, K, F);
    for (int variant = 0; variant < 3; ++variant) {
        zek_s_Centroid ref = *centroid;
        if (variant > 0) {
            const double sign = variant == 1 ? -1.0 : 1.0;
            if (std::fabs(px) >= std::fabs(py)) {
                ref.dMeanX = centroid->dMeanX + sign;
                ref.dMeanY = centroid->dMeanY + sign * py / px;
            } else {
                ref.dMeanY = centroid->dMeanY + sign;
                ref.dMeanX = centroid->dMeanX + sign * px / py;
            }
            ref.iScaledX = int32_t(ref.dMeanX * ref.iScale);
            ref.iScaledY = int32_t(ref.dMeanY * ref.iScale);
        }
        PolarAngles(points, n, &ref, s, record->startReference, 0, signal.data());
        for (const int32_t j : {n - 3, n - 2, n - 1, 0, 1, 2, 3}) {
            Rotate(signal.data(), n, j, rebased.data());
            /* The squared differences block by block: every one is at least
             * 0, so a block of half the limit or a total of the limit
             * refuses the shift, and its later blocks are not needed. */
            int32_t E[4] = {}, total = 0;
            bool refused = false;
            for (int b = 0; b < 4 && !refused; ++b) {
                for (int i = 16 * b; i < 16 * b + 16; ++i) {
                    const double v = n == 64 ? rebased[size_t(i)] : Sample(rebased.data(), n, 64, K[i], F[i]);
                    const int32_t diff = int32_t(record->angle[i]) - QuantizeValue(v, &range, 127, &range, 127);
                    E[b] += diff * diff;
                }
                total += E[b];
                refused = E[b] >= H || total >= T;
            }
            if (refused) continue;
            int32_t largest = 0, second = 0;
            for (int b = 0; b < 4; ++b) {
                if (E[b] > largest) {
                    second = largest;
                    largest = E[b];
                } else if (E[b] > second) {
                    second = E[b];
                }
            }
            if (T > E[0] + E[1] + E[2] + E[3] && H > largest + second) return 1;
        }
    }
    return 0;
}

int32_t AOCheckAspectRatio(const AOPoint* points, int32_t n, double* mean, int32_t s,
                           const AOSignatureRecord* record) {
    if (mean[0] == -1.0 || mean[1] == -1.0) ImvaPointArrayMean(points, n, mean);
    for (const int32_t offset : {0, -1, 1, -2, 2, -3, 3}) {
        const AOPoint& p = points[((s + offset) % n + n) % n];
        const double vx = p.x - mean[0], vy = p.y - mean[1];
        const double length = std::sqrt(vx * vx + vy * vy);
        if (!(length > 0)) continue;
        double c = vy / length;
        c = c > 1 ? 1 : c < -1 ? -1 : c;
        double theta = std::acos(c) * 45 / kQuarterPi;
        if (vx > 0) theta = 360 - theta;
        /* The bounds of the glyph turned by -theta, taken as each point is
         * turned. */
        const double cs = ImvaCosDeg(-theta), sn = ImvaSinDeg(-theta);
        double minX = cs * points[0].x - sn * points[0].y, minY = sn * points[0].x + cs * points[0].y;
        double maxX = minX, maxY = minY;
        for (int32_t i = 1; i < n; ++i) {
            const double x = points[i].x, y = points[i].y;
            const double tx = cs * x - sn * y, ty = sn * x + cs * y;
            if (ty < minY)
                minY = ty;
            else if (ty > maxY)
                maxY = ty;
            if (tx < minX)
                minX = tx;
            else if (tx > maxX)
                maxX = tx;
        }
        if (minX + 2 > maxX || minY + 2 > maxY) continue;
        const double W = maxX - minX, Hh = maxY - minY;
        if (W * 10000 < record->aspectMin * Hh || W * 10000 > record->aspectMax * Hh) continue;
        return 1;
    }
    return 0;
}

}  // namespace imva
