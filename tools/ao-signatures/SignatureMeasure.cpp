/*
 * Turns a traced contour into a query of 128 radial samples and 16 Fourier magnitudes, builds
 * signature records from queries, and measures how far a record is from a query. MakeRecord runs
 * MakeQuery a second time on a reordered contour, while MeasureRecord finds a start point and
 * hands it to the angle and aspect helpers. MeasureRecord needs a query whose ok is true. Tracked
 * toolkit buffers share one group tag, so results are copied out before that group is freed.
 */
#include "SignatureMeasure.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AO/AOanalysis.h"
#include "Zek/Zek.h"
#include "Zek/ZekContours.h"

namespace aotools {

using zek_s_Centroid = imva::zek_s_Centroid;

namespace {

// Record and query angles are quantised with this same range, which is what lets their bytes be
// subtracted from each other.
constexpr double kFourPi = 12.566370614359172;

// The address of a static is unique in the process, and all callers get the same one. A function
// must therefore not hold tagged buffers while calling another that frees the group; MakeRecord
// calls MakeQuery before setting up its own signal.
uint64_t Group() {
    static int marker;
    return uint64_t(reinterpret_cast<uintptr_t>(&marker));
}

/* Turned bounding-box ratio for the vector from the mean to point s, as the
 * aspect check forms it; 0 when the box is too thin. */
double AspectAt(const std::vector<imva::AOPoint>& pts, double mx, double my, int32_t s) {
    const double vx = pts[size_t(s)].x - mx, vy = pts[size_t(s)].y - my;
    const double length = std::sqrt(vx * vx + vy * vy);
    if (!(length > 0)) return 0;
    double c = std::max(-1.0, std::min(1.0, vy / length));
    double theta = std::acos(c) * 45 / 0.7853981633974483;
    // acos covers only 0 to 180, so the sign of vx picks the half: an offset of (-3, 0) gives 90,
    // (3, 0) gives 270.
    if (vx > 0) theta = 360 - theta;
    const uint64_t group = Group();
    double* turned = nullptr;
    double ratio = 0;
    if (imva::ZekRotatePoints(0, pts.data(), int32_t(pts.size()), &turned, group, -theta) == 0) {
        double minY, maxY, minX, maxX;
        imva::ZekPointsBoundingBox(turned, uint32_t(pts.size()), &minY, &maxY, &minX, &maxX);
        if (minX + 2 <= maxX && minY + 2 <= maxY) ratio = (maxX - minX) / (maxY - minY);
    }
    imva::ZekFreeGroup(0, group);
    return ratio;
}

/* The least angleLimit that the angle-signature check would accept, over
 * its three references and seven shifts. */
int64_t NeededAngleLimit(const imva::AOSignatureRecord& record, const Query& q, int32_t s) {
    const uint64_t group = Group();
    const int32_t n = int32_t(q.points.size());
    zek_s_Centroid centroid{1, 128, q.meanX, q.meanY, int32_t(q.meanX * 128), int32_t(q.meanY * 128)};
    const double px = q.points[size_t(s)].x - q.meanX, py = q.points[size_t(s)].y - q.meanY;
    // A start point on the centroid has no direction, and the slopes below would divide by zero.
    // INT64_MAX is also the result when no shift could be measured.
    if (px == 0 && py == 0) return INT64_MAX;
    imva::zek_s_Buf signal, rebased;
    imva::ZekInitBuffer(&signal, nullptr, 0, 0, group, imva::kZekTracked);
    imva::ZekInitBuffer(&rebased, nullptr, 0, 0, group, imva::kZekTracked);
    const double range = kFourPi;
    int64_t best = INT64_MAX;
    for (int variant = 0; variant < 3; ++variant) {
        zek_s_Centroid ref = centroid;
        if (variant > 0) {
            const double sign = variant == 1 ? -1.0 : 1.0;
            // Moves the reference one unit along the larger axis and in proportion along the
            // other, so it stays on the line through mean and start point. For an offset of (4, 2)
            // the moves are (-1, -0.5) and (1, 0.5). The larger component is never zero here.
            if (std::fabs(px) >= std::fabs(py)) {
                ref.dMeanX += sign;
                ref.dMeanY += sign * py / px;
            } else {
                ref.dMeanY += sign;
                ref.dMeanX += sign * px / py;
            }
        }
        if (imva::AOPolarAngleSignal(q.points.data(), n, &ref, &signal, s, record.startReference, 0)) break;
        // On the closed contour n - 3 to n - 1 act as shifts of -3 to -1.
        for (const int32_t j : {n - 3, n - 2, n - 1, 0, 1, 2, 3}) {
            int8_t qs[64];
            if (imva::AORotateAngleSignal(&signal, j, &rebased) ||
                imva::AOQuantizeAngleSignal(qs, 64, &range, 127, &range, 127, &rebased))
                break;
            int64_t E[4] = {};
            for (int b = 0; b < 4; ++b)
                for (int i = 0; i < 16; ++i) {
                    const int64_t d = int64_t(record.angle[16 * b + i]) - qs[16 * b + i];
                    E[b] += d * d;
                }
            std::sort(E, E + 4);
            // The two largest block errors count double. Sorted errors 1, 2, 3, 10 give 17 for the
            // first term and 2 * 13 + 2 = 28 for the second, so this shift needs 28.
            const int64_t need = std::max(E[0] + E[1] + E[2] + E[3] + 1, 2 * (E[3] + E[2]) + 2);
            best = std::min(best, need);
        }
    }
    imva::ZekFreeGroup(0, group);
    return best;
}

}  // namespace

// Takes the shorter way round, so 350 and 10 differ by 20, not 340.
double AngleGap(double a, double b) {
    double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180 ? 360 - d : d;
}

Query MakeQuery(const imva::AOPoint* points, int32_t n, int inner) {
    Query q;
    q.inner = inner;
    q.points.assign(points, points + n);
    if (n < 32) return q;
    const uint64_t group = Group();
    const double scale = 1.0, low = 0.0, high = 128.0;
    imva::zek_s_Signal radial, samples;
    imva::ZekInitSignal(&radial, nullptr, 0, 0, &scale, &low, &high, 5, group, imva::kZekTracked);
    imva::ZekInitSignal(&samples, nullptr, 0, 128, &scale, &low, &high, 5, group, imva::kZekTracked);
    imva::zek_s_Buf spectrum, magnitudes;
    imva::ZekInitBuffer(&spectrum, nullptr, 0, 0, group, imva::kZekTracked);
    imva::ZekInitBuffer(&magnitudes, nullptr, 0, 0, group, imva::kZekTracked);
    zek_s_Centroid centroid{0, 128, 0, 0, 0, 0};
    // Each step feeds the next and returns 0 on success; the first failure skips the rest and
    // leaves ok false, the means 0 and distances empty.
    if (imva::ZekContourCentroid(points, n, &centroid) == 0 &&
        imva::ZekContourRadialDistances(0, points, n, &centroid, &radial) == 0 &&
        imva::ZekResampleSignal(0, &samples, &radial, imva::kZekNormPeak) == 0 &&
        imva::ZekFFT(0, &samples, &spectrum, 7, imva::kZekForward, imva::kZekRealInput, nullptr, nullptr, nullptr) == 0 &&
        imva::ZekNormalizedMagnitudes(0, &spectrum, &magnitudes, 10000.0) == 0) {
        const double* s = static_cast<const double*>(samples.cpBuf);
        for (int i = 0; i < 128; ++i) q.signature.radial[i] = uint8_t(s[i]);
        const double* m = static_cast<const double*>(magnitudes.cpBuf);
        for (int i = 0; i < 16; ++i) q.signature.magnitudes[i] = int32_t(m[i]);
        const double* d = static_cast<const double*>(radial.cpBuf);
        q.distances.assign(d, d + n);
        q.meanX = centroid.dMeanX;
        q.meanY = centroid.dMeanY;
        q.ok = true;
    }
    imva::ZekFreeGroup(0, group);
    return q;
}

// The radial samples depend on where the contour begins, so the query is recomputed from the
// chosen start point. Early false returns leave both outputs untouched, but a failed angle step
// returns false with the record partly filled.
bool MakeRecord(const Query& q, uint8_t startReference, imva::AOSignatureRecord* record, double* startTheta) {
    const int32_t n = int32_t(q.points.size());
    int32_t start = -1;
    double bestGap = 1e9, bestRadius = 0;
    for (int32_t i = 0; i < n; ++i) {
        double theta;
        if (!imva::AOStartDirection(q.points[size_t(i)], q.meanX, q.meanY, startReference, &theta)) continue;
        const double gap = AngleGap(theta, 0);
        const double radius = std::hypot(q.points[size_t(i)].x - q.meanX, q.points[size_t(i)].y - q.meanY);
        /* Within a degree of the axis the outermost point wins. */
        if (gap < bestGap - 1.0 || (std::fabs(gap - bestGap) <= 1.0 && radius > bestRadius)) {
            // Keeping the smaller gap stops the one-degree window from creeping off the axis:
            // after gap 3.0 with radius 40, a point with gap 3.6 and radius 45 becomes the start,
            // yet bestGap stays 3.0.
            bestGap = std::min(gap, bestGap);
            bestRadius = radius;
            start = i;
        }
    }
    if (start < 0 || bestGap > 4.0) return false;
    std::vector<imva::AOPoint> rotated(q.points.begin() + start, q.points.end());
    // Cyclic order is kept: ten points with start 3 become 3 to 9, then 0 to 2.
    rotated.insert(rotated.end(), q.points.begin(), q.points.begin() + start);
    const Query r = MakeQuery(rotated.data(), n, q.inner);
    if (!r.ok) return false;
    *record = imva::AOSignatureRecord{};
    memcpy(record->magnitudes, r.signature.magnitudes, sizeof record->magnitudes);
    memcpy(record->radial, r.signature.radial, sizeof record->radial);
    double norm = 0;
    for (int i = 0; i < 16; ++i) norm += double(record->magnitudes[i]) * record->magnitudes[i];
    record->normSquared = norm;
    record->innerCount = uint32_t(q.inner);
    record->startReference = startReference;
    const uint64_t group = Group();
    imva::zek_s_Buf signal;
    imva::ZekInitBuffer(&signal, nullptr, 0, 0, group, imva::kZekTracked);
    zek_s_Centroid centroid{1, 128, r.meanX, r.meanY, int32_t(r.meanX * 128), int32_t(r.meanY * 128)};
    const double range = kFourPi;
    bool ok = imva::AOPolarAngleSignal(rotated.data(), n, &centroid, &signal, 0, startReference, 0) == 0 &&
              imva::AOQuantizeAngleSignal(record->angle, 64, &range, 127, &range, 127, &signal) == 0;
    imva::ZekFreeGroup(0, group);
    imva::AOStartDirection(rotated[0], r.meanX, r.meanY, startReference, startTheta);
    return ok;
}

Measure MeasureRecord(const imva::AOSignatureRecord& record, const Query& q) {
    Measure m;
    uint32_t qq = 0, dot = 0;
    for (int j = 0; j < 16; ++j) {
        qq += uint32_t(q.signature.magnitudes[j]) * uint32_t(q.signature.magnitudes[j]);
        dot += uint32_t(q.signature.magnitudes[j]) * uint32_t(record.magnitudes[j]);
        m.l1 += uint32_t(std::abs(q.signature.magnitudes[j] - record.magnitudes[j]));
    }
    // Squared distance from the record's magnitudes to the line through the query's, so the
    // query's scale drops out: record (3, 4) against query (6, 8) gives 25 - 50 * 50 / 100 = 0. At
    // least one query magnitude must be nonzero.
    m.residual = record.normSquared - double(dot) * double(dot) / double(qq);
    const int32_t n = int32_t(q.points.size());
    const int32_t shift = imva::AOBestCyclicShift(&record, &q.signature);
    const double scale = 1.0, low = 0.0, high = 128.0;
    imva::zek_s_Signal distances;
    imva::ZekInitSignal(&distances, const_cast<double*>(q.distances.data()), int32_t(n * 8), n, &scale, &low, &high,
                        5, 2, imva::kZekPlain);
    // Rescales a shift among 128 samples to a point index: 32 on a 400-point contour becomes 100.
    m.start = imva::AORefineStartPoint(&distances, &record, int32_t(int64_t(shift) * n / 128));
    m.direction = imva::AOStartDirection(q.points[size_t(m.start)], q.meanX, q.meanY, record.startReference, &m.theta);
    // Without a direction neededAngleLimit and aspect keep their initial 0, so check direction
    // before reading that 0 as a limit.
    if (!m.direction) return m;
    m.neededAngleLimit = NeededAngleLimit(record, q, m.start);
    m.aspect = AspectAt(q.points, q.meanX, q.meanY, m.start);
    return m;
}

}  // namespace aotools
