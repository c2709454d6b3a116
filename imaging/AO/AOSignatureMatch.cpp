/* Glyph signature matching. For each candidate the radial distances of its
 * outline from the centroid are resampled to 128 samples and transformed;
 * in each script the group of records with the glyph's inner-contour count
 * is searched (projection residual, then the three nearest records by L1
 * distance of the magnitudes); the record's start point is found on the
 * glyph by cyclic correlation, its direction gives the match angle, and the
 * angle signature and aspect ratio confirm the match. Finding the matches
 * depends on the candidates alone; taking them, in candidate order, they
 * vote at once (table mode) or go to the script's match list (list mode,
 * until a list is full), which AOVoteSignatureMatches turns into votes. */
#include <initializer_list>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "AOanalysis.h"
#include "Imva/ImvaNumeric.h"
#include "core/ImvaHot.h"
#include "Zek/Zek.h"
#include "Zek/ZekContours.h"

namespace imva {
namespace {

// Keeps the search for matches apart from the step that changes shared state. GlyphMatcher::Match
// fills one AOGlyphMatches per candidate and only reads the script blocks; TakeMatches then writes
// to the votes or the blocks. AOMatchGlyphSignatures alternates the two, so a full list also ends
// the searching, while AOFindGlyphMatches and AOTakeGlyphMatches run them as separate passes.
// AORecognizeBySignature chooses between these paths and in list mode lets AOVoteSignatureMatches
// count the new entries. The matchCount and votedCount fields of the blocks carry progress from
// one call to the next.
constexpr double kQuarterPi = 0.7853981633974483;
constexpr int32_t kVote = 15;
constexpr int32_t kSamples = 128;
constexpr int32_t kNearest = 3;

// Accepts a direction within about 12 degrees of the line or its reverse, and for scripts other
// than Latin also of its perpendicular. With theta = 95 and d = 0, r180 is 95 and r90 is 5, so
// Latin refuses and the others accept.
bool Aligned(double theta, double d, int32_t script) {
    const int64_t t = std::llabs(int64_t(theta + d));
    const int64_t r180 = t % 180, r90 = t % 90;
    return r180 < 13 || r180 > 167 || (script != kAOScriptLatin && (r90 < 13 || r90 > 77));
}

}  // namespace

// Without a line direction the start angle is rounded to whole degrees. With one, theta only
// selects the nearest quarter turn and the exact angle comes from d: theta = 100 and d = 3 give u
// = 103, base 450 and a result of 87. The bases include a full turn so that subtracting d stays
// positive; the result serves as an index into the votes.
int32_t AOSignatureMatchAngle(double theta, double d) {
    if (d == -1.0) return int32_t(int64_t(theta + 0.5) % 360);
    const int32_t u = int32_t(int64_t(theta + d + 720) % 360);
    const int32_t base = u >= 45 && u <= 134 ? 450 : u >= 135 && u <= 224 ? 540 : u >= 225 && u <= 314 ? 630 : 360;
    return int32_t(int64_t(base + 0.5 - d) % 360);
}

// Gives degrees in 0 .. 360 from a zero direction that startReference picks: toward larger y for
// 0, toward smaller y otherwise. A point level with the centre at larger x thus gives 270 for 0
// and 90 otherwise. On the centre itself the result is false and theta is left untouched.
bool AOStartDirection(const AOPoint& p, double mx, double my, uint8_t startReference, double* theta) {
    const double dx = p.x - mx, dy = p.y - my;
    const double r = std::sqrt(dx * dx + dy * dy);
    if (!(r > 0)) return false;
    double c = (startReference == 0 ? dy : -dy) / r;
    c = c > 1 ? 1 : c < -1 ? -1 : c;
    double a = std::acos(c) * 45 / kQuarterPi;
    if (startReference == 0 ? p.x > mx : p.x < mx) a = 360 - a;
    *theta = a;
    return true;
}

/* The record loops below get AVX2 builds: the baseline has no 32-bit
 * vector multiply, and the sums are whole numbers in a fixed order. */
IMVA_HOT int32_t AOBestRecordByProjection(const AOSignatureRecord* records, int32_t count, const AOSignatureRecord* query,
                                 AOProjectionResult* result) {
    result->index = -1;
    result->residual = 1e11;
    if (count < 1) return -1;
    // The sums of products are unsigned, so large magnitudes wrap modulo 2^32 instead of
    // overflowing a signed type.
    uint32_t qq = 0;
    for (int j = 0; j < 16; ++j) qq += uint32_t(query->magnitudes[j]) * uint32_t(query->magnitudes[j]);
    for (int32_t i = 0; i < count; ++i) {
        uint32_t dot = 0;
        for (int j = 0; j < 16; ++j) dot += uint32_t(query->magnitudes[j]) * uint32_t(records[i].magnitudes[j]);
        // With normSquared as the record's squared length, this is the squared length of what
        // remains after projecting the record on the query, so the query's scale does not matter.
        // Query (3,4) and record (6,8) give 100 - 50 * 50 / 25 = 0. For an all-zero query the
        // quotient is not a number, the comparison below fails and the index stays -1.
        const double residual = records[i].normSquared - double(dot) * double(dot) / double(qq);
        if (residual < result->residual) {
            result->residual = residual;
            result->index = i;
        }
    }
    return result->index;
}

// Keeps the list sorted by rising distance while it scans, so no separate sort is needed. The list
// must have room for capacity entries; only the first *found of them are filled.
IMVA_HOT void AONearestRecordsL1(const AOSignatureRecord* records, int32_t count, const AOSignatureRecord* query,
                        AONearestEntry* list, int32_t capacity, int32_t* found) {
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t distance = 0;
        /* |a - b| in 32 bits: the distance is kept modulo 2^32. */
        for (int j = 0; j < 16; ++j) {
            const int32_t a = query->magnitudes[j], b = records[i].magnitudes[j];
            distance += a > b ? uint32_t(a) - uint32_t(b) : uint32_t(b) - uint32_t(a);
        }
        // The search for the place stops at an equal distance, so among equals the record with the
        // lower index stays in front.
        int32_t at = n;
        while (at > 0 && list[at - 1].distance > distance) --at;
        if (at >= capacity) continue;
        // When the list is full the last entry drops out. With capacity 3 and distances 5, 9, 12,
        // a new 9 goes to place 2 and replaces the 12.
        for (int32_t k = (n < capacity ? n : capacity - 1); k > at; --k) list[k] = list[k - 1];
        list[at] = AONearestEntry{i, distance};
        if (n < capacity) ++n;
    }
    *found = n;
}

// Returns the query sample that lines up with the record's sample 0: a record peaking at 0 and a
// query with the same shape peaking at 20 give 20. Equal sums keep the smallest shift, and if no
// sum is above 0 the result is 0.
IMVA_HOT int32_t AOBestCyclicShift(const AOSignatureRecord* record, const AOSignatureRecord* query) {
    /* The query twice over, so that every shift reads one straight run;
     * a sum of 128 byte products fits 32 bits. */
    int16_t twice[2 * kSamples], r[kSamples];
    for (int32_t j = 0; j < kSamples; ++j) {
        twice[j] = twice[j + kSamples] = query->radial[j];
        r[j] = record->radial[j];
    }
    int32_t best = 0;
    int64_t bestSum = 0;
    for (int32_t s = 0; s < kSamples; ++s) {
        int32_t sum = 0;
        for (int32_t j = 0; j < kSamples; ++j) sum += int32_t(r[j]) * twice[j + s];
        if (sum > bestSum) {
            bestSum = sum;
            best = s;
        }
    }
    return best;
}

// A cyclic shift is only as fine as one sample, which stands for step or more outline points; this
// looks at the single points around it. Distances are truncated to whole numbers before they are
// compared with the record's samples.
int32_t AORefineStartPoint(const zek_s_Signal* distances, const AOSignatureRecord* record, int32_t e) {
    const int32_t n = distances->iDataNumber;
    if (n <= 127) return e;
    const double* d = static_cast<const double*>(distances->cpBuf);
    const int32_t step = n / kSamples;
    int32_t w[16];
    // Samples 120 to 127 come before 0 to 7, so the template has the record's start in its middle
    // and entry 8 lands on the candidate point.
    for (int k = 0; k < 8; ++k) {
        w[k] = record->radial[120 + k];
        w[8 + k] = record->radial[k];
    }
    int64_t bestSum = INT64_MAX;
    int32_t best = e;
    // Covers one step before e and up to one step after it. With n = 600 and e = 150 the step is 4
    // and points 146 to 153 are tried; the first of equal sums wins.
    for (int32_t c = 0; c < 2 * step; ++c) {
        const int32_t p = n + e - step + c;
        int64_t sum = 0;
        for (int k = 0; k < 16; ++k) {
            const int64_t v = int64_t(d[((p - 8 * step + k * step) % n + n) % n]);
            sum += w[k] > v ? w[k] - v : v - w[k];
        }
        if (sum < bestSum) {
            bestSum = sum;
            best = p % n;
        }
    }
    return best;
}

namespace {

/* Matches candidates one by one on working signals and buffers of its
 * own, tracked in its group until it goes. */
class GlyphMatcher {
public:
    GlyphMatcher(uint64_t groupId, int32_t maxInnerCount, int32_t leastPoints, double direction)
        : group(groupId), maxInner(maxInnerCount), minPoints(leastPoints), d(direction) {
        const double scale = 1.0, low = 0.0, high = 128.0;
        ZekInitSignal(&radial, nullptr, 0, 0, &scale, &low, &high, 5, group, kZekTracked);
        ZekInitSignal(&samples, nullptr, 0, kSamples, &scale, &low, &high, 5, group, kZekTracked);
        for (zek_s_Buf* b : {&spectrum, &cosTable, &sinTable, &work, &magnitudes})
            ZekInitBuffer(b, nullptr, 0, 0, group, kZekTracked);
    }
    // Releases by group whatever the signals and buffers have grown to, which is why each was set
    // up with the same group.
    ~GlyphMatcher() { ZekFreeAndReturn(module, 0, group); }
    // A copy would carry the same group and release the buffers a second time.
    GlyphMatcher(const GlyphMatcher&) = delete;
    GlyphMatcher& operator=(const GlyphMatcher&) = delete;

    // Fills out for one candidate; the buffers are reused from candidate to candidate, so a
    // matcher handles one at a time.
    void Match(const AOScriptBlock* set, const AOSignatureCandidate& cand, AOGlyphMatches& out);

private:
    const uint64_t group;
    static constexpr int module = kZekModuleOrientation;
    const int32_t maxInner, minPoints;
    const double d; /* the line direction, -1.0 for none */
    zek_s_Signal radial, samples;
    zek_s_Buf spectrum, cosTable, sinTable, work, magnitudes;
};

void GlyphMatcher::Match(const AOScriptBlock* set, const AOSignatureCandidate& cand, AOGlyphMatches& out) {
    // Set first, so that each early return below leaves the candidate marked as skipped.
    out.usable = false;
    const AOPoint* points = cand.contour->points;
    const int32_t n = cand.contour->pointCount;
    if (cand.innerCount > maxInner || n < minPoints) return;
    zek_s_Centroid centroid{0, 128, 0, 0, 0, 0};
    // Set anew for each candidate, because samples still carries the state of the one before.
    samples.iNormState = 5;
    samples.iDataNumber = kSamples;
    // Each step consumes the result of the one before, and the first failure ends the chain. A
    // failure costs this candidate only; the caller goes on to the next.
    if (ZekContourCentroid(points, n, &centroid) || ZekContourRadialDistances(module, points, n, &centroid, &radial) ||
        ZekResampleSignal(module, &samples, &radial, kZekNormPeak) ||
        ZekFFT(module, &samples, &spectrum, 7, kZekForward, kZekRealInput, &cosTable, &sinTable, &work) ||
        ZekNormalizedMagnitudes(module, &spectrum, &magnitudes, 10000.0))
        return;
    out.usable = true;
    // The glyph borrows the record type so that the comparison routines can take both sides alike;
    // only radial and magnitudes are filled, the fields they read from a query.
    AOSignatureRecord query{};
    const double* sample = static_cast<const double*>(samples.cpBuf);
    for (int32_t i = 0; i < kSamples; ++i) query.radial[i] = uint8_t(sample[i]);
    const double* magnitude = static_cast<const double*>(magnitudes.cpBuf);
    for (int32_t i = 0; i < 16; ++i) query.magnitudes[i] = int32_t(magnitude[i]);
    // Glyphs with kAOGroups - 1 or more inner contours share the last group.
    const int32_t g = cand.innerCount < kAOGroups - 1 ? cand.innerCount : kAOGroups - 1;
    for (int32_t script = 0; script < kAOScripts; ++script) {
        const AOScriptBlock& block = set[script];
        const uint32_t records = block.groupCounts[g];
        // An empty group is noted as not searched, and TakeMatches then passes over the script
        // without testing whether its list is full.
        out.searched[script] = records != 0;
        out.match[script] = nullptr;
        if (records == 0) continue;
        const AOSignatureRecord* first = block.groups[g];
        AOProjectionResult projection;
        // The best projection only opens or closes the script: its residual must be below that
        // record's own limit. Which record matches is decided afterwards from the distance list,
        // and may be another one.
        if (AOBestRecordByProjection(first, int32_t(records), &query, &projection) < 0 ||
            !(projection.residual < first[projection.index].residualLimit))
            continue;
        AONearestEntry nearest[kNearest];
        int32_t nearestFound = 0;
        AONearestRecordsL1(first, int32_t(records), &query, nearest, kNearest, &nearestFound);
        const AOSignatureRecord* match = nullptr;
        double theta = 0;
        for (int32_t k = 0; k < nearestFound && !match; ++k) {
            const AOSignatureRecord* R = &first[nearest[k].index];
            // Limits belong to the records, so a refusal does not rule out later entries: with
            // distances 60 and 80 and limits 50 and 200, the first is refused and the second goes
            // on.
            if (!(nearest[k].distance < R->l1Limit)) continue;
            const int32_t shift = AOBestCyclicShift(R, &query);
            // Scales the shift from 128 samples to outline points: shift 32 on 600 points starts
            // the refinement at 150. The result stays below n because shift is at most 127.
            int32_t s = AORefineStartPoint(&radial, R, int32_t(int64_t(shift) * n / kSamples));
            /* A start point on the centroid has no direction: the entry is given up. */
            if (!AOStartDirection(points[s], centroid.dMeanX, centroid.dMeanY, R->startReference, &theta))
                continue;
            // A start point one place off can miss the tolerance, so the two neighbours on the
            // closed outline get a chance. With d = 0, a theta of 13.4 is refused, but a neighbour
            // at 11.8 is accepted.
            if (d != -1.0 && !Aligned(theta, d, script)) {
                const int32_t before = s > 0 ? s - 1 : n - 1, after = s < n - 1 ? s + 1 : 0;
                double other = 0;
                if (AOStartDirection(points[before], centroid.dMeanX, centroid.dMeanY, R->startReference,
                                     &other) &&
                    Aligned(other, d, script)) {
                    // The point and its direction change together, since the checks below use s
                    // and the match angle uses theta.
                    s = before;
                    theta = other;
                } else if (AOStartDirection(points[after], centroid.dMeanX, centroid.dMeanY, R->startReference,
                                            &other) &&
                           Aligned(other, d, script)) {
                    s = after;
                    theta = other;
                } else {
                    continue;
                }
            }
            // Handing over the known centre spares the aspect check from computing it again; it
            // does so only when a coordinate is exactly -1. The array is a copy, so centroid is
            // not changed by it.
            double mean[2] = {centroid.dMeanX, centroid.dMeanY};
            if (AOCheckAngleSignature(points, n, &centroid, s, R) == 1 &&
                AOCheckAspectRatio(points, n, mean, s, R) == 1)
                match = R;
        }
        if (!match) continue;
        out.match[script] = match;
        // The loop ends as soon as a match is set, so theta still belongs to the matched record.
        out.angle[script] = AOSignatureMatchAngle(theta, d);
    }
}

/* Takes one candidate's matches; false when a full match list ends the
 * window's matching. */
bool TakeMatches(AOScriptBlock* set, const AOGlyphMatches& m, int32_t* votes, int32_t voteLimit) {
    // Any other vote limit selects neither mode, and the matches are then dropped without a trace.
    const bool listMode = voteLimit == kAOVoteLimit, direct = voteLimit == kAOVoteLimitTable;
    // Each match is worth 15 votes, so dividing by 15 turns a vote limit into a number of matches:
    // 450 would allow 30.
    const int32_t limit = voteLimit > 314 ? voteLimit / 15 : kAOMatchSlots;
    // Tested before anything else, because Match fills no other field for a candidate it skips.
    if (!m.usable) return true;
    for (int32_t script = 0; script < kAOScripts; ++script) {
        if (!m.searched[script]) continue;
        AOScriptBlock& block = set[script];
        // Tested before the match itself, so a full list ends the window even when this glyph
        // matched nothing in the script.
        if (listMode && block.matchCount == limit) return false;
        const AOSignatureRecord* match = m.match[script];
        if (!match) continue;
        if (direct) {
            votes[m.angle[script]] += kVote;
        } else if (listMode) {
            const int32_t at = block.matchCount;
            block.matchCodePoints[at] = match->codePoint;
            memcpy(block.matchNames[at], match->name, sizeof block.matchNames[at]);
            block.matchAngles[at] = m.angle[script];
            // The entry that fills the list is still stored; the remaining scripts of this
            // candidate are not taken.
            if (++block.matchCount == limit) return false;
        }
    }
    return true;
}

}  // namespace

// Writes one entry of found per candidate and leaves the script blocks and votes alone; found
// needs room for count entries.
int32_t AOFindGlyphMatches(const AOScriptBlock* set, const AOSignatureCandidate* candidates, int32_t count,
                           int32_t maxInner, int32_t minPoints, double d, AOGlyphMatches* found) {
    GlyphMatcher matcher(ZekGroupOf(&AOFindGlyphMatches), maxInner, minPoints, d);
    for (int32_t c = 0; c < count; ++c) matcher.Match(set, candidates[c], found[c]);
    return 0;
}

int32_t AOTakeGlyphMatches(AOScriptBlock* set, const AOGlyphMatches* found, int32_t count, int32_t* votes,
                           int32_t voteLimit) {
    // The loop condition does the work, stopping at the first candidate that reports a full list.
    for (int32_t c = 0; c < count && TakeMatches(set, found[c], votes, voteLimit); ++c) {
    }
    return 0;
}

int32_t AOMatchGlyphSignatures(AOScriptBlock* set, const AOSignatureCandidate* candidates, int32_t count,
                               int32_t maxInner, int32_t minPoints, int32_t* votes, int32_t voteLimit, double d) {
    GlyphMatcher matcher(ZekGroupOf(&AOMatchGlyphSignatures), maxInner, minPoints, d);
    for (int32_t c = 0; c < count; ++c) {
        AOGlyphMatches m;
        matcher.Match(set, candidates[c], m);
        if (!TakeMatches(set, m, votes, voteLimit)) break;
    }
    return 0;
}

// Counts only entries added since the last call, from votedCount up to matchCount, so repeated
// calls never count a match twice. Latin comes last because its votes depend on the angles the
// other scripts have settled.
void AOVoteSignatureMatches(AOScriptBlock* set, int32_t* votes) {
    int32_t remembered[16];
    int32_t known = 0;
    auto isKnown = [&](int32_t a) {
        for (int32_t i = 0; i < known; ++i)
            if (remembered[i] == a) return true;
        return false;
    };
    for (const int32_t script : {0, 1, 2, 4}) {
        AOScriptBlock& b = set[script];
        for (int32_t i = b.votedCount; i < b.matchCount; ++i) {
            const int32_t a = b.matchAngles[i];
            votes[a] += kVote;
            // An angle is remembered when a new match lifts it above the limit or finds it there
            // already. Once 16 are held, further angles still collect votes but are not remembered
            // for Latin.
            if (votes[a] > kAOVoteLimit && !isKnown(a) && known < 16) remembered[known++] = a;
        }
        b.votedCount = b.matchCount;
    }
    AOScriptBlock& latin = set[kAOScriptLatin];
    for (int32_t i = latin.votedCount; i < latin.matchCount; ++i) {
        const int32_t a = latin.matchAngles[i];
        // Latin matches support remembered angles only, or vote freely when there are none.
        if (known == 0 || isKnown(a)) votes[a] += kVote;
    }
    // Entries that were passed over are marked as done too and get no second chance in a later
    // call.
    latin.votedCount = latin.matchCount;
}

int32_t AORecognizeBySignature(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                               int32_t, const AOSignatureCandidate* candidates, int32_t count, int32_t* votes,
                               int32_t voteLimit, double lineDirection, const AOGlyphMatches* found) {
    // Matches found beforehand already reflect the contour limits and line direction of their
    // search, so lineDirection is used only on the other path.
    if (found)
        AOTakeGlyphMatches(AOSignatureSet, found, count, votes, voteLimit);
    else
        AOMatchGlyphSignatures(AOSignatureSet, candidates, count, kAOGlyphMaxInner, kAOGlyphMinPoints, votes,
                               voteLimit, lineDirection);
    // In table mode the votes were cast while the matches were taken; only list mode still has
    // them waiting.
    if (voteLimit == kAOVoteLimit) AOVoteSignatureMatches(AOSignatureSet, votes);
    return 0;
}

}  // namespace imva
