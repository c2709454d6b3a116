/* The match confirmation (angle signature and aspect ratio) against its
 * previous version, kept below as it was: outlines of every size and
 * shape, start points all round them, records made from the outline's own
 * signal (turned and disturbed, so that both verdicts occur) and from the
 * module's signature set, on one thread and on eight at once. */
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <random>
#include <vector>

#include "AO/AOanalysis.h"
#include "Imva/ImvaNumeric.h"
#include "Zek/Zek.h"
#include "Zek/ZekContours.h"

namespace {

using namespace imva;

// The test builds one fixed list of cases, judges each with the Old functions on a single thread,
// then with the module's AOCheckAngleSignature and AOCheckAspectRatio, and requires the same
// verdicts and exactly equal centroids and means. The Old angle check works in three steps: the
// outline becomes an unwrapped signal of directions, the signal is rebased to a start up to three
// points away, and 64 quantised samples are compared with the record. Cases runs the same steps to
// make records that lie near a match. Scratch memory is tracked by group, and the test ends by
// requiring that no block is left.
constexpr double kPi = 3.141592653589793;
constexpr double kQuarterPi = 0.7853981633974483;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kSevenQuarterPi = 5.497787143782138;
// 3.75 pi: a jump between neighbouring samples below this bound is taken as one turn, from it on
// as two.
constexpr double kThreeQuarterFourPi = 11.780972450961723;
constexpr double kFourPi = 12.566370614359172;

/* The previous version, on buffers tracked in the toolkit's groups. */
int32_t OldPolarAngleSignal(const AOPoint* points, int32_t n, zek_s_Centroid* reference, zek_s_Buf* out, int32_t s,
                           uint8_t startReference, double phi) {
    if (!points || !reference || !out || n < 0) return Zek_PARAERROR;
    if (n == 0) return Zek_NOTFOUND;
    if (ZekGrow(kZekModuleOrientation, out, uint64_t(n) * 8)) return Zek_LOWMEMORY;
    out->iDataNumber = n;
    const double c = ImvaCosDeg(phi), sn = ImvaSinDeg(phi);
    if (!reference->iValid) {
        reference->iScale = 128;
        ZekContourCentroid(points, n, reference);
    }
    double previous = 0;
    // With phi 0 the direction is 0 straight up the page (y grows downwards) and grows clockwise:
    // right is pi/2, down pi, left 3/2 pi. The arc cosine covers only half the circle, so points
    // on the left are mirrored to 2 pi - a.
    auto angle = [&](const AOPoint& p) {
        const double dx = p.x - reference->dMeanX, dy = p.y - reference->dMeanY;
        const double r = std::sqrt(dx * dx + dy * dy);
        // A point on the centroid has no direction; it repeats the one before it, so its step is 0
        // and no division by zero occurs.
        if (!(r > 0)) return previous;
        double v = -(sn * dx + c * dy) / r;
        // Rounding can push the quotient just past 1, where acos would return a not-a-number.
        v = v > 1 ? 1 : v < -1 ? -1 : v;
        double a = std::acos(v);
        if (c * dx < sn * dy) a = kTwoPi - a;
        return a;
    };
    double first = angle(points[s]);
    if (first >= kSevenQuarterPi) first -= kTwoPi;
    double* o = static_cast<double*>(out->cpBuf);
    // The signal's first value is fixed at pi or 0, whatever the direction of the start point;
    // later values add only the turns from there.
    double acc = startReference != 1 ? kPi : 0.0;
    o[0] = acc;
    previous = first;
    for (int32_t k = 1; k < n; ++k) {
        const double a = angle(points[(s + k) % n]);
        // Each step is brought into -pi to pi, which unwraps the signal. From 6.2 to 0.1 the raw
        // step is -6.1; as 0.1 + pi is below 6.2, 2 pi is added and the signal grows by 0.18.
        if (a <= previous + kPi && a + kPi >= previous)
            acc += a - previous;
        else if (a > previous + kPi)
            acc += a - previous - kTwoPi;
        else
            acc += a - previous + kTwoPi;
        o[k] = acc;
        previous = a;
    }
    return Zek_SUCCESS;
}

// Makes the signal start at point j while keeping its first value. Values from j on move by S[0] -
// S[j]; the j values before it go to the end and move by e, which also carries the turns made over
// the whole outline. j must lie in 0 to n - 1.
int32_t OldRotateAngleSignal(const zek_s_Buf* source, int32_t j, zek_s_Buf* destination) {
    if (!destination) return Zek_PARAERROR;
    const int32_t n = source->iDataNumber;
    if (ZekGrow(kZekModuleOrientation, destination, uint64_t(n) * 8)) return Zek_LOWMEMORY;
    destination->iDataNumber = n;
    const double* S = static_cast<const double*>(source->cpBuf);
    double* D = static_cast<double*>(destination->cpBuf);
    const double b = S[0], last = S[n - 1], diff = b - S[j];
    double e = diff;
    // The signal's end and beginning differ by the net turn. After one clockwise turn from 0 the
    // last value is just under 2 pi, so the values moved behind it need 2 pi more to continue it;
    // counter-clockwise outlines take the negative branch. The slack of pi/4 allows for the
    // missing last step.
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
    return Zek_SUCCESS;
}

// Samples the signal at m evenly spaced places and scales each sample to a signed byte. With m
// equal to n the values are taken as they are, without interpolation.
int32_t OldQuantizeAngleSignal(int8_t* out, int32_t m, const double* positiveRange, uint8_t positiveFactor,
                              const double* negativeRange, uint8_t negativeFactor, const zek_s_Buf* source) {
    if (m == 0 || !out || !source) return Zek_PARAERROR;
    auto Q = [&](double v) {
        // The cast to an integer cuts towards zero after 0.5 is added, so negative values do not
        // round like positive ones: -10.1 becomes -9. Only the low byte is kept, so a value above
        // the range wraps: 13 radians on a range of 4 pi with factor 127 gives 131, stored as
        // -125.
        const double scaled = v >= 0 ? positiveFactor * v / *positiveRange + 0.5 : negativeFactor * v / *negativeRange + 0.5;
        return int8_t(uint8_t(int64_t(scaled) & 0xFF));
    };
    const int32_t n = source->iDataNumber;
    const double* S = static_cast<const double*>(source->cpBuf);
    if (m == n) {
        for (int32_t i = 0; i < m; ++i) out[i] = Q(S[i]);
        return Zek_SUCCESS;
    }
    // Sample i lies at i * n / m, kept in integers as index k plus fraction f / m, so no rounding
    // error builds up. For n = 200 and m = 64, q is 3 and r is 8: sample 1 is at 3 + 8/64, and at
    // sample 8 f reaches 64 and k steps to 25. Starting at -q and -r puts sample 0 at index 0.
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
        // The outline is closed, so the neighbour of the last value is the first.
        const double a = S[k], b = k == n - 1 ? S[0] : S[k + 1];
        const int32_t w = m - f;
        const double d = a - b;
        double v;
        if (d >= -kSevenQuarterPi && d <= kSevenQuarterPi) {
            // Plain linear interpolation; with f = 0 the result is S[k] alone.
            v = (a * w + b * f) / m;
        } else if (d > kSevenQuarterPi) {
            // A large drop is a wrap, mostly from the last value to the first. With a just under 2
            // pi and b = 0, b is raised to 2 pi, so the sample falls between the two rather than
            // halfway back through the turn.
            const double b2 = d < kThreeQuarterFourPi ? b + kTwoPi : b + kFourPi;
            v = (a * w + b2 * f) / m;
            if (v >= kFourPi) v -= kFourPi;
        } else {
            v = d > -kThreeQuarterFourPi ? (a * w + b * f - kTwoPi) / m : (a * w + b * f - kFourPi) / m;
            if (v < -kFourPi) v += kFourPi;
        }
        out[i] = Q(v);
    }
    return Zek_SUCCESS;
}

// Tries up to three centroids and seven start shifts and confirms at the first pair within the
// limits. A failed allocation counts as not confirmed. A centroid that is not valid is formed in
// the caller's structure, where the caller can read it afterwards. Shift 3 indexes the signal
// directly, so the outline needs at least four points.
int32_t OldCheckAngleSignature(const AOPoint* points, int32_t n, zek_s_Centroid* centroid, int32_t s,
                              const AOSignatureRecord* record) {
    const uint64_t group = ZekGroupOf(&AOCheckAngleSignature);
    const int module = kZekModuleOrientation;
    // The half is an integer division: a limit of 1 gives 0, which no distance can stay below.
    const int32_t T = record->angleLimit, H = T / 2;
    const double range = kFourPi;
    if (!centroid->iValid) {
        centroid->iScale = 128;
        ZekContourCentroid(points, n, centroid);
    }
    const double px = points[s].x - centroid->dMeanX, py = points[s].y - centroid->dMeanY;
    /* A start point on the centroid has no direction to compare from. */
    if (px == 0 && py == 0) return 0;
    zek_s_Buf signal, rebased;
    ZekInitBuffer(&signal, nullptr, 0, 0, group, kZekTracked);
    ZekInitBuffer(&rebased, nullptr, 0, 0, group, kZekTracked);
    for (int variant = 0; variant < 3; ++variant) {
        // A copy, so that the moved reference never reaches the caller's centroid.
        zek_s_Centroid ref = *centroid;
        if (variant > 0) {
            const double sign = variant == 1 ? -1.0 : 1.0;
            // The reference moves one pixel along the line through the centroid and the start
            // point, measured on its longer axis. For a start at (10, 5) from the centroid the
            // moves are (-1, -0.5) and (1, 0.5). Dividing by the larger component also keeps the
            // divisor from being 0, since (0, 0) has already returned.
            if (std::fabs(px) >= std::fabs(py)) {
                ref.dMeanX = centroid->dMeanX + sign;
                ref.dMeanY = centroid->dMeanY + sign * py / px;
            } else {
                ref.dMeanY = centroid->dMeanY + sign;
                ref.dMeanX = centroid->dMeanX + sign * px / py;
            }
            // The scaled integer coordinates must follow the moved centre, or the copy would hold
            // two different centres.
            ref.iScaledX = int32_t(ref.dMeanX * ref.iScale);
            ref.iScaledY = int32_t(ref.dMeanY * ref.iScale);
        }
        if (OldPolarAngleSignal(points, n, &ref, &signal, s, record->startReference, 0))
            return ZekFreeAndReturn(module, 0, group);
        for (const int32_t j : {n - 3, n - 2, n - 1, 0, 1, 2, 3}) {
            int8_t q[64];
            if (OldRotateAngleSignal(&signal, j, &rebased) ||
                OldQuantizeAngleSignal(q, 64, &range, 127, &range, 127, &rebased))
                return ZekFreeAndReturn(module, 0, group);
            // Squared distances are summed for each quarter of the signature. Even 64 differences
            // of 255 sum to 4161600, well within 32 bits.
            int32_t E[4] = {};
            for (int b = 0; b < 4; ++b)
                for (int i = 0; i < 16; ++i) {
                    const int32_t diff = int32_t(record->angle[16 * b + i]) - q[16 * b + i];
                    E[b] += diff * diff;
                }
            int32_t largest = 0, second = 0;
            for (int b = 0; b < 4; ++b) {
                if (E[b] > largest) {
                    second = largest;
                    largest = E[b];
                } else if (E[b] > second) {
                    second = E[b];
                }
            }
            // Both tests are strict. The second keeps the two worst quarters together below half
            // the limit, so an error gathered in one part of the outline is refused although the
            // total would pass.
            if (T > E[0] + E[1] + E[2] + E[3] && H > largest + second) return ZekFreeAndReturn(module, 1, group);
        }
    }
    return ZekFreeAndReturn(module, 0, group);
}

int32_t OldCheckAspectRatio(const AOPoint* points, int32_t n, double* mean, int32_t s,
                           const AOSignatureRecord* record) {
    const uint64_t group = ZekGroupOf(&AOCheckAspectRatio);
    const int module = kZekModuleOrientation;
    // -1 in either coordinate marks the mean as missing; both are then formed and handed back to
    // the caller.
    if (mean[0] == -1.0 || mean[1] == -1.0) ImvaPointArrayMean(points, n, mean);
    double* turned = nullptr;
    // The start point itself comes first, then its neighbours at growing distance; the first
    // vector whose box fits confirms.
    for (const int32_t offset : {0, -1, 1, -2, 2, -3, 3}) {
        // The second modulo brings negative indices back: s = 0, offset -3 and n = 4 give point 1.
        const AOPoint& p = points[((s + offset) % n + n) % n];
        const double vx = p.x - mean[0], vy = p.y - mean[1];
        const double length = std::sqrt(vx * vx + vy * vy);
        if (!(length > 0)) continue;
        double c = vy / length;
        c = c > 1 ? 1 : c < -1 ? -1 : c;
        // The angle in degrees, 0 for a point straight below the mean, in which case the outline
        // is measured unturned.
        double theta = std::acos(c) * 45 / kQuarterPi;
        if (vx > 0) theta = 360 - theta;
        if (ZekRotatePoints(module, points, n, &turned, group, -theta)) return ZekFreeAndReturn(module, 0, group);
        double minY, maxY, minX, maxX;
        ZekPointsBoundingBox(turned, uint32_t(n), &minY, &maxY, &minX, &maxX);
        // Boxes under 2 pixels in width or height are skipped, so the ratio test always has a
        // positive height.
        if (minX + 2 > maxX || minY + 2 > maxY) continue;
        const double W = maxX - minX, Hh = maxY - minY;
        // Limits are ratios times 10000 and are inclusive. Multiplying across avoids a division:
        // 40 by 20 gives 400000, which equals 20000 * 20.
        if (W * 10000 < record->aspectMin * Hh || W * 10000 > record->aspectMax * Hh) continue;
        return ZekFreeAndReturn(module, 1, group);
    }
    return ZekFreeAndReturn(module, 0, group);
}


/* A closed outline of n points round an ellipse or a rectangle, its
 * corners and radius disturbed, in whole pixels. */
std::vector<AOPoint> Outline(std::mt19937& rng, int32_t n) {
    std::uniform_real_distribution<double> u(0, 1);
    const double rx = 3 + 60 * u(rng), ry = 3 + 60 * u(rng), cx = 100 * u(rng), cy = 100 * u(rng);
    const double noise = u(rng) < 0.5 ? 0 : 3 * u(rng);
    const bool box = u(rng) < 0.3;
    std::vector<AOPoint> p;
    for (int32_t i = 0; i < n; ++i) {
        const double t = kTwoPi * i / n;
        double x = std::cos(t), y = std::sin(t);
        if (box) {
            // Dividing by the larger component moves a point of the unit circle onto the unit
            // square.
            const double m = std::max(std::fabs(x), std::fabs(y));
            x /= m, y /= m;
        }
        // Rounding to whole pixels makes neighbouring points coincide on long outlines: 1500
        // points cannot all differ on such small shapes, so steps of 0 are covered too.
        p.push_back({int32_t(std::lround(cx + rx * x + noise * (u(rng) - 0.5))),
                     int32_t(std::lround(cy + ry * y + noise * (u(rng) - 0.5)))});
    }
    /* Both turning senses. */
    if (u(rng) < 0.5) std::reverse(p.begin(), p.end());
    return p;
}

struct Case {
    std::vector<AOPoint> points;
    int32_t s;
    AOSignatureRecord record;
};

/* Cases whose records come from the outline's own quantised signal, from
 * a near start, turned and disturbed, with limits round its distance; and
 * records of the signature set on the same outlines. */
std::vector<Case> Cases() {
    // A fixed seed gives the same cases on each run, so a reported case number can be found again.
    // Adding or moving a draw changes all cases after it.
    std::mt19937 rng(20261231);
    std::vector<Case> cases;
    const int32_t sizes[] = {4, 5, 7, 16, 63, 64, 65, 127, 128, 129, 200, 301, 640, 1500};
    for (int round = 0; round < 40; ++round)
        for (const int32_t n : sizes) {
            Case c{Outline(rng, n), int32_t(rng() % uint32_t(n)), AOSignatureRecord{}};
            AOSignatureRecord& r = c.record;
            r.startReference = uint8_t(rng() % 2);
            zek_s_Centroid centroid{0, 128, 0, 0, 0, 0};
            zek_s_Buf signal, turned;
            ZekInitBuffer(&signal, nullptr, 0, 0, 0x5A3, kZekTracked);
            ZekInitBuffer(&turned, nullptr, 0, 0, 0x5A3, kZekTracked);
            /* From the start itself or one near it, turned by one of the
             * check's own shifts or by any. */
            const int32_t from = round % 2 ? c.s : (c.s + int32_t(rng() % 5) + n - 2) % n;
            const int32_t shifts[] = {n - 3, n - 2, n - 1, 0, 1, 2, 3};
            const int32_t j = round % 5 ? shifts[rng() % 7] : int32_t(rng() % uint32_t(n));
            if (OldPolarAngleSignal(c.points.data(), n, &centroid, &signal, from, r.startReference, 0) == 0 &&
                OldRotateAngleSignal(&signal, j, &turned) == 0)
                OldQuantizeAngleSignal(r.angle, 64, &kFourPi, 127, &kFourPi, 127, round % 7 ? &turned : &signal);
            ZekFreeGroup(kZekModuleOrientation, 0x5A3);
            // Disturbs each sample by up to 1, or by up to 4 in every third round. The squared
            // distance is then about 43 or 427 on average, which limits drawn below 2000 fall on
            // both sides of.
            const uint32_t spread = round % 3 ? 3 : 9;
            for (int8_t& a : r.angle) a = int8_t(a + int32_t(rng() % spread) - int32_t(spread / 2));
            r.angleLimit = int32_t(rng() % (round % 4 == 0 ? 100000u : 2000u));
            r.aspectMin = int32_t(rng() % 20000);
            r.aspectMax = r.aspectMin + int32_t(rng() % 20000);
            cases.push_back(c);
            const AOScriptBlock& block = AOSignatureSet[rng() % kAOScripts];
            for (int32_t g = 0; g < kAOGroups; ++g)
                if (block.groupCounts[g]) {
                    // The list already holds its own copy of c, so the record can be replaced to
                    // form a second case on the same outline.
                    c.record = block.groups[g][rng() % block.groupCounts[g]];
                    cases.push_back(c);
                    break;
                }
        }
    /* A point-symmetric path through its own centroid, from every start. */
    std::vector<AOPoint> bowtie = {{0, 0}};
    for (int k = 1; k <= 30; ++k) bowtie.push_back({k, (3 * k) % 11 - 2});
    for (int k = 1; k <= 30; ++k) bowtie.push_back({-bowtie[size_t(k)].x, -bowtie[size_t(k)].y});
    for (int32_t s = 0; s < int32_t(bowtie.size()); ++s) {
        AOSignatureRecord r{};
        // Half of this limit exceeds the largest possible distance, so the angle verdict depends
        // only on whether the start point has a direction; start 0 has none.
        r.angleLimit = 10000000, r.aspectMin = 0, r.aspectMax = 1000000, r.startReference = uint8_t(s % 2);
        cases.push_back({bowtie, s, r});
    }
    return cases;
}

struct Verdicts {
    int32_t angle, aspect;
    double centroid[2], mean[2];
};

// Runs both checks on one case. With given set they receive a centroid and mean formed beforehand;
// otherwise they must form them, and the values they leave behind become part of the result.
template <typename AngleCheck, typename AspectCheck>
Verdicts Judge(const Case& c, AngleCheck angle, AspectCheck aspect, bool given) {
    const int32_t n = int32_t(c.points.size());
    zek_s_Centroid centroid{0, 128, 0, 0, 0, 0};
    double mean[2] = {-1.0, -1.0};
    if (given) {
        ZekContourCentroid(c.points.data(), n, &centroid);
        mean[0] = centroid.dMeanX, mean[1] = centroid.dMeanY;
    }
    // A braced list is evaluated from left to right, so the centroid and mean are read after the
    // checks have filled them.
    Verdicts v{angle(c.points.data(), n, &centroid, c.s, &c.record), aspect(c.points.data(), n, mean, c.s, &c.record),
               {centroid.dMeanX, centroid.dMeanY}, {mean[0], mean[1]}};
    return v;
}

TEST(ConfirmEquality, VerdictsAsThePreviousVersionOnOneAndEightThreads) {
    const std::vector<Case> cases = Cases();
    std::vector<Verdicts> expected;
    int32_t confirmed[2] = {0, 0}, refused[2] = {0, 0};
    for (size_t i = 0; i < cases.size(); ++i) {
        // Even cases are given their centroid, odd ones are not; the parallel loop must use the
        // same rule for the results to be comparable.
        expected.push_back(Judge(cases[i], OldCheckAngleSignature, OldCheckAspectRatio, i % 2 == 0));
        ++(expected.back().angle ? confirmed : refused)[0];
        ++(expected.back().aspect ? confirmed : refused)[1];
    }
    /* Both verdicts of both checks are met. */
    for (int k = 0; k < 2; ++k) {
        // Without enough of each verdict, a check that always gave the same answer could pass the
        // comparison.
        EXPECT_GT(confirmed[k], 20) << k;
        EXPECT_GT(refused[k], 20) << k;
    }
    for (const int threads : {1, 8}) {
        // Sized in advance, so that each thread writes only its own elements and the vector never
        // reallocates during the loop.
        std::vector<Verdicts> got(cases.size());
        /* Every thread takes cases of all sizes in turn, so that its kept
         * arrays meet longer and shorter outlines after one another. */
#pragma omp parallel for schedule(dynamic, 3) num_threads(threads)
        for (size_t i = 0; i < cases.size(); ++i)
            got[i] = Judge(cases[i], AOCheckAngleSignature, AOCheckAspectRatio, i % 2 == 0);
        for (size_t i = 0; i < cases.size(); ++i) {
            EXPECT_EQ(got[i].angle, expected[i].angle) << threads << " threads, case " << i;
            EXPECT_EQ(got[i].aspect, expected[i].aspect) << threads << " threads, case " << i;
            for (int k = 0; k < 2; ++k) {
                // Exact comparison of doubles, with no tolerance: even a different order of
                // summation could show here.
                EXPECT_EQ(got[i].centroid[k], expected[i].centroid[k]) << i;
                EXPECT_EQ(got[i].mean[k], expected[i].mean[k]) << i;
            }
        }
    }
    EXPECT_EQ(ZekTrackedBlocks(kZekModuleOrientation), 0u);
}

}  // namespace
