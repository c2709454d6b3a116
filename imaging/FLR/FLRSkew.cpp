/* Skew of a line-like object from its edges. */
#include "FLRSkew.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "FLRSegments.h"
#include "Zek/Zek.h"

namespace imva {

namespace {

// Caps each stack buffer that takes part in a fit. Three joined strips of kStripPoints samples
// give 48 points, so a full union still fits; raising kStripPoints above 21 would make Join cut
// off the last strip.
constexpr int32_t kMaxFitPoints = 64;
constexpr int32_t kStripPoints = 16;
constexpr double kClose = 0.5; /* degrees */

// The test is strict, so angles exactly 0.5 apart do not agree. Agreement is also not transitive:
// 0.0, 0.4 and 0.8 agree as neighbours but not end to end, which is why FLRMergeEdgeAngles has
// cases for two agreeing pairs.
bool Close(double a, double b) { return std::fabs(a - b) < kClose; }

/* Number of samples and their step over a span of `span` + 1 positions. */
void SampleGrid(int32_t span, int32_t maxPoints, int32_t* n, int32_t* step) {
    // The step is rounded down, so the last sample may stop short of the end but never passes it:
    // span 200 with 16 points gives step 13 and a last offset of 195. A negative span ends in the
    // other branch with n of zero or less, and the callers' loops then do nothing.
    if (maxPoints <= span) {
        *n = std::max(maxPoints, 0);
        *step = maxPoints > 1 ? span / (maxPoints - 1) : 0;
    } else {
        *n = span + 1;
        *step = 1;
    }
}

/* One fit over the points: the angle, 0 or the fit's failure. */
int FitOnce(const zek_s_Point* points, int32_t count, int mode, double* angle, int64_t* quality) {
    double a = 0, b = 1, c = 0;
    int64_t q = 0;
    // Whatever the fitter reports, callers see one failure code, and neither output is written on
    // that path.
    if (ZekFitLine(points, count, &a, &b, &c, mode, &q) != Zek_SUCCESS) return Zek_FITFAIL;
    ZekLineAngle(angle, a, b);
    *quality = q;
    return Zek_SUCCESS;
}

/* A union of point lists in the named order (at most 48 points). */
int32_t Join(zek_s_Point* out, const zek_s_Point* a, int32_t na, const zek_s_Point* b, int32_t nb,
             const zek_s_Point* c = nullptr, int32_t nc = 0) {
    int32_t n = 0;
    // Order matters to the fit that follows, because FLRFitEdgeAngle drops quarters by index. With
    // two full strips (32 points) each quarter is half a strip, so both strips stay represented in
    // all four fits. A null list adds nothing.
    for (const auto& [p, k] : {std::pair{a, na}, std::pair{b, nb}, std::pair{c, nc}})
        for (int32_t i = 0; p && i < k && n < kMaxFitPoints; ++i) out[n++] = p[i];
    return n;
}

/* Two strips: appends A, A when both agree with their union fit, else
 * their own angles; the quality is -1 when they do not agree at all. */
void MergePair(const zek_s_Point* pa, int32_t na, const zek_s_Point* pb, int32_t nb, double a, double b,
               double* out, int32_t* outCount, int mode, int64_t* quality) {
    // Two angles are appended on either path, which callers rely on when they index the result.
    int64_t q = -1;
    if (Close(a, b)) {
        zek_s_Point all[kMaxFitPoints];
        const int32_t n = Join(all, pa, na, pb, nb);
        double A = 0;
        // The union angle must be near both strip angles, not just one, before it replaces them.
        // Since A is pushed twice, it later counts as two votes in FLRSelectSkewAngles. If the fit
        // succeeds but lies too far off, the strips keep their own angles while the quality of the
        // union fit is still reported.
        if (FLRFitEdgeAngle(all, n, &A, mode, &q) == Zek_SUCCESS && Close(a, A) && Close(b, A)) {
            out[(*outCount)++] = A;
            out[(*outCount)++] = A;
            if (quality) *quality = q;
            return;
        }
        if (q < 0) q = -1;
    }
    if (quality) *quality = q;
    out[(*outCount)++] = a;
    out[(*outCount)++] = b;
}

/* Samples a strip and fits it into its scratch slot (a strip without two
 * points leaves the slot as it was). */
int32_t SampleStrip(const uint8_t* data, int32_t width, int32_t height, uint16_t r, int32_t x0, int32_t x1,
                    int32_t y0, int32_t y1, uint8_t colour, int direction, int mode, zek_s_Point* points,
                    double* slot) {
    int32_t n = 0;
    // kStripPoints is both the sample limit and the size of the caller's point row; the sampler
    // does not check capacity, so the limit is what keeps it inside the array.
    FLRSampleEdgePoints(data, width, height, r, x0, x1, y0, y1, colour, kStripPoints, points, kStripPoints, &n,
                        direction);
    FLRFitEdgeAngle(points, n, slot, mode, nullptr);
    return n;
}

}  // namespace

// Walks each sampled column or row from the outer side of the box inwards and keeps the first
// pixel of the wanted colour. Lines without a hit add no point, so count can be lower than the
// number of samples. The points array must have room for maxPoints entries.
int FLRSampleEdgePoints(const uint8_t* data, int32_t rowStep, int32_t /*height*/, uint16_t /*resolution*/,
                        int32_t x0, int32_t x1, int32_t y0, int32_t y1, uint8_t colour, int32_t maxPoints,
                        zek_s_Point* points, int32_t /*capacity*/, int32_t* count, int direction) {
    if (direction != kFLREdgeBottom && direction != kFLREdgeTop && direction != kFLREdgeRight &&
        direction != kFLREdgeLeft)
        return Zek_PARAERROR;
    // One byte per pixel; the row offset is widened to 64 bits so that large images do not
    // overflow the multiplication.
    auto at = [&](int32_t x, int32_t y) { return data[int64_t(y) * rowStep + x]; };
    int32_t n = 0, step = 0, found = 0;
    if (direction == kFLREdgeBottom || direction == kFLREdgeTop) {
        SampleGrid(x1 - x0, maxPoints, &n, &step);
        for (int32_t i = 0; i < n; ++i) {
            const int32_t x = x0 + i * step;
            if (direction == kFLREdgeBottom) {
                // The innermost row is not tested: with y0 = 100 and y1 = 110 the scan reads 110
                // down to 101. The other three directions stop one short in the same way.
                for (int32_t y = y1; y > y0; --y)
                    if (at(x, y) == colour) { points[found++] = {x, y}; break; }
            } else {
                for (int32_t y = y0; y < y1; ++y)
                    if (at(x, y) == colour) { points[found++] = {x, y}; break; }
            }
        }
    } else {
        SampleGrid(y1 - y0, maxPoints, &n, &step);
        for (int32_t i = 0; i < n; ++i) {
            if (direction == kFLREdgeRight) {
                // Right-edge rows are counted up from y1, left-edge rows down from y0, so the
                // remainder of a rounded step falls at the top here and at the bottom there.
                const int32_t y = y1 - i * step;
                for (int32_t x = x1; x > x0; --x)
                    if (at(x, y) == colour) { points[found++] = {x, y}; break; }
            } else {
                const int32_t y = y0 + i * step;
                for (int32_t x = x0; x < x1; ++x)
                    if (at(x, y) == colour) { points[found++] = {x, y}; break; }
            }
        }
    }
    *count = found;
    return Zek_SUCCESS;
}

// Leaving out a quarter at a time lets one disturbed stretch of the edge drop out of one of the
// fits, which can then win on quality. On failure angle and quality keep their previous values.
int FLRFitEdgeAngle(const zek_s_Point* points, int32_t count, double* angle, int mode, int64_t* quality) {
    if (count > kMaxFitPoints) return Zek_PARAERROR;
    if (count < 2) return -10;
    if (count < 4) {
        double a = 0;
        int64_t q = 0;
        if (FitOnce(points, count, mode, &a, &q) != Zek_SUCCESS) return Zek_FITFAIL;
        if (quality) *quality = q;
        *angle = a;
        return Zek_SUCCESS;
    }
    const int32_t h = count / 2, q4 = count / 4;
    // The cuts are measured from the middle, so the outer quarters take the remainder: 10 points
    // give 0, 3, 5, 7, 10, leaving out 3, 2, 2 and 3 points. With the minimum of 4 points each fit
    // still has 3.
    const int32_t cut[5] = {0, h - q4, h, h + q4, count};
    double best = 0;
    int64_t bestQuality = -1;
    bool any = false;
    for (int w = 0; w < 4; ++w) {
        zek_s_Point rest[kMaxFitPoints];
        int32_t n = 0;
        for (int32_t i = 0; i < count; ++i)
            if (i < cut[w] || i >= cut[w + 1]) rest[n++] = points[i];
        double a = 0;
        int64_t q = 0;
        // A failed fit only drops this candidate; the function fails when all four do.
        if (FitOnce(rest, n, mode, &a, &q) != Zek_SUCCESS) continue;
        /* A later fit wins a tie: the first holds only while strictly better. */
        if (!any || q >= bestQuality) {
            best = a;
            bestQuality = q;
            any = true;
        }
    }
    if (!any) return Zek_FITFAIL;
    *angle = best;
    if (quality) *quality = bestQuality;
    return Zek_SUCCESS;
}

// The point lists belong to stripAngles[first], [first + 1] and [first + 2] in that order. Two
// strips append two angles and three append three, merged or not; a single strip is refitted from
// its points and appends nothing if that fails.
void FLRMergeEdgeAngles(const zek_s_Point* p0, int32_t n0, const zek_s_Point* p1, int32_t n1,
                        const zek_s_Point* p2, int32_t n2, const double* s, int32_t first, int32_t last,
                        double* out, int32_t* outCount, int mode, int64_t* quality) {
    const int32_t k = last - first;
    const double* a = s + first;
    if (k == 0) {
        double A = 0;
        if (FLRFitEdgeAngle(p0, n0, &A, mode, quality) == Zek_SUCCESS) out[(*outCount)++] = A;
        return;
    }
    if (k == 1) {
        MergePair(p0, n0, p1, n1, a[0], a[1], out, outCount, mode, quality);
        return;
    }
    if (k != 2) return;
    const bool c01 = Close(a[0], a[1]), c12 = Close(a[1], a[2]), c20 = Close(a[2], a[0]);
    auto put = [&](double x, double y, double z) {
        out[(*outCount)++] = x;
        out[(*outCount)++] = y;
        out[(*outCount)++] = z;
    };
    if (c01 && c12 && c20) {
        zek_s_Point all[kMaxFitPoints];
        const int32_t n = Join(all, p0, n0, p1, n1, p2, n2);
        double A = 0;
        if (FLRFitEdgeAngle(all, n, &A, mode, quality) == Zek_SUCCESS) {
            // The third strip takes the common angle only if it is near it as well; otherwise its
            // own angle stays as a separate candidate.
            if (Close(a[0], A) && Close(a[1], A)) return put(A, A, Close(a[2], A) ? A : a[2]);
            if (Close(a[1], A) && Close(a[2], A)) return put(A, A, a[0]);
        }
        return put(a[0], a[1], a[2]);
    }
    /* Two agreeing pairs around one strip: the pair that fits better wins
     * and the third strip keeps its own angle. */
    double pair[4];
    int32_t np = 0;
    int64_t qa = -1, qb = -1;
    bool firstWins = false;
    double other1 = 0, other2 = 0;
    // The middle strip of the chain belongs to both pairs, so only one pair can be used. Example:
    // 0.0, 0.4, 0.8 tries strips 0 and 1, then 1 and 2. The other two branches do the same with
    // strip 2 or strip 0 as the shared one.
    if (c01 && c12) {
        MergePair(p0, n0, p1, n1, a[0], a[1], pair, &np, mode, &qa);
        MergePair(p1, n1, p2, n2, a[1], a[2], pair, &np, mode, &qb);
        // On equal quality the pair whose unshared strip has at least as many points as the
        // other's wins; the first pair takes an exact tie.
        firstWins = qa != qb ? qa > qb : !(n0 < n2);
        other1 = a[2], other2 = a[0];
    } else if (c12 && c20) {
        MergePair(p1, n1, p2, n2, a[1], a[2], pair, &np, mode, &qa);
        MergePair(p2, n2, p0, n0, a[2], a[0], pair, &np, mode, &qb);
        firstWins = qa != qb ? qa > qb : !(n0 > n1);
        other1 = a[0], other2 = a[1];
    } else if (c20 && c01) {
        MergePair(p2, n2, p0, n0, a[2], a[0], pair, &np, mode, &qa);
        MergePair(p0, n0, p1, n1, a[0], a[1], pair, &np, mode, &qb);
        firstWins = qa != qb ? qa > qb : n1 <= n2;
        other1 = a[1], other2 = a[2];
    } else {
        // Also reached when exactly one pair agrees: a single agreeing pair among three strips is
        // not merged.
        if (quality) *quality = -1;
        return put(a[0], a[1], a[2]);
    }
    if (quality) *quality = firstWins ? qa : qb;
    if (firstWins) return put(pair[0], pair[1], other1);
    put(pair[2], pair[3], other2);
}

int FLREstimateObjectSkew(const uint8_t* data, int32_t width, int32_t height, uint16_t xResolution,
                          const FLRObject* o, uint8_t colour, double* angles, int32_t arrayBytes, int32_t* count) {
    // 96 bytes are 12 doubles: two orientations, two sides and up to three strips each. Checking
    // this once lets the merges append without a bound.
    if (arrayBytes < 96) return Zek_BUFFERSMALL;
    *count = 0;
    const uint16_t D = xResolution;
    const uint16_t D2 = uint16_t(2 * D), D3 = uint16_t(3 * D);
    const int32_t fourMm = int32_t(4.0 * xResolution / 25.4);
    double slot[3] = {0, 0, 0};
    zek_s_Point pts[3][kStripPoints];
    int32_t n[3] = {0, 0, 0};
    const int32_t L = o->iLeft, R = o->iRight, T = o->iTop, B = o->iBottom;

    /* Horizontal edges: strips of columns, bottom edge then top edge. */
    const int32_t w = o->iWidth;
    struct Span { int32_t a, b; };
    // Handles the two opposite edges of one orientation. Points and slots are scratch space reused
    // per side, so each side is merged before the next is sampled; count serves as the running
    // append position.
    auto edges = [&](int strips, const Span* spans, bool horizontal) {
        for (int side = 0; side < 2; ++side) {
            int dir, mode = horizontal ? kZekFitYOnX : kZekFitXOnY;
            for (int i = 0; i < strips; ++i) {
                if (horizontal) {
                    const bool bottom = side == 0;
                    dir = bottom ? kFLREdgeBottom : kFLREdgeTop;
                    // The search goes at most D pixels deep and is clamped to the object.
                    const int32_t y0 = bottom ? std::max(T, B - D) : T;
                    const int32_t y1 = bottom ? B : std::min(B, T + D);
                    n[i] = SampleStrip(data, width, height, xResolution, spans[i].a, spans[i].b, y0, y1, colour,
                                       dir, mode, pts[i], &slot[i]);
                } else {
                    const bool right = side == 0;
                    dir = right ? kFLREdgeRight : kFLREdgeLeft;
                    const int32_t x0 = right ? std::max(L, R - D) : L;
                    const int32_t x1 = right ? R : std::min(R, L + D);
                    n[i] = SampleStrip(data, width, height, xResolution, x0, x1, spans[i].a, spans[i].b, colour,
                                       dir, mode, pts[i], &slot[i]);
                }
            }
            FLRMergeEdgeAngles(pts[0], n[0], pts[1], n[1], pts[2], n[2], slot, 0, strips - 1, angles, count, mode,
                               nullptr);
        }
    };
    // At 300 dpi a width above 900 gets three strips, 601 to 900 two, 48 to 600 one, and anything
    // narrower none, as it is too short to give a direction.
    if (w > D3) {
        const Span s[3] = {{L, L + D}, {(L + R - D) / 2, (L + R + D) / 2}, {R - D, R}};
        edges(3, s, true);
    } else if (w > D2) {
        const Span s[2] = {{L, L + D}, {R - D, R}};
        edges(2, s, true);
    } else if (w > fourMm) {
        const Span s[1] = {{L, R}};
        edges(1, s, true);
    }
    const int32_t h = o->iHeight;
    if (h > D3) {
        const Span s[3] = {{T, T + D}, {(T + B - D) / 2, (T + B + D) / 2}, {B - D, B}};
        edges(3, s, false);
    } else if (h > D2) {
        const Span s[2] = {{T, T + D}, {B - D, B}};
        edges(2, s, false);
    } else if (h > fourMm) {
        const Span s[1] = {{T, B}};
        edges(1, s, false);
    }
    return Zek_SUCCESS;
}

int FLRSelectSkewAngles(const double* angles, int32_t count, int32_t* values, int32_t* valueCount) {
    // FLRCompareSkewVotes reads these records through void pointers, so the order and types of the
    // four fields must match what it expects.
    struct Vote {
        int32_t value, votes, total, largest;
    };
    Vote v[kFLRMaxSkewAngles];
    int32_t kept = 0;
    for (int32_t i = 0; i < count && i < kFLRMaxSkewAngles; ++i) {
        // Rounding to whole thousandths makes equality usable for counting: 1.2344 and 1.2341 both
        // become 1234 and share a record.
        const int32_t value = int32_t(angles[i] * 1000 + 0.5);
        int32_t j = 0;
        while (j < kept && v[j].value != value) ++j;
        if (j < kept) ++v[j].votes;
        else v[kept++] = {value, 1, 0, 0};
    }
    // Without input the result is the single candidate 0, so callers get at least one value.
    if (kept == 0) v[kept++] = {0, 1, 0, 0};
    for (int32_t i = 0; i < kept; ++i) {
        int32_t sum = 0, largest = 0;
        for (int32_t j = 0; j < kept; ++j) {
            if (j == i) continue;
            // Differences are taken modulo 90 degrees and folded to at most 45, so horizontal and
            // vertical edges of the same object support each other: 1000 and 90500 differ by
            // 89500, which folds to 500.
            int32_t d = std::abs(v[i].value - v[j].value) % 90000;
            if (d > 45000) d = 90000 - d;
            sum += d;
            largest = std::max(largest, d);
        }
        // The largest distance is left out so that one outlier does not spoil a good candidate.
        // For 0, 100 and 5000 the totals are 100, 100 and 4900, so with equal votes the outlier
        // sorts last.
        v[i].total = sum - largest;
        v[i].largest = largest;
    }
    std::stable_sort(v, v + kept, [](const Vote& a, const Vote& b) { return FLRCompareSkewVotes(&a, &b) < 0; });
    for (int32_t i = 0; i < kept; ++i) values[i] = v[i].value;
    *valueCount = kept;
    return Zek_SUCCESS;
}

}  // namespace imva
