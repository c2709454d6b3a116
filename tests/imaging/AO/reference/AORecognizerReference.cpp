/* The two recognisers' candidate loops as they were written first: a
 * candidate's matches voted (or listed) as soon as they are found. The
 * position loop (its early end and the set-aside MICR digits) takes what a
 * single candidate matches from the library; the signature matching is the
 * first version whole, on the library's search and check routines. */
#include "AORecognizerReference.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "AO/AOContourPositionRecognition.h"
#include "AO/AOanalysis.h"
#include "Imva/ImvaNumeric.h"
#include "Zek/Zek.h"
#include "Zek/ZekContours.h"

namespace imva_reference {

using namespace imva;

namespace {

// Both loops here add to the caller's vote table without clearing it. The position loop writes a
// candidate's direct match at once and holds deferred ones back until all candidates are seen. The
// signature loop turns each contour into 128 radial samples and 16 spectrum magnitudes, then
// narrows each script's records by projection, by nearest distance, and by start point, angle and
// aspect checks. Its matches go either to the votes or to the script's match list, depending on
// the vote limit passed in.
constexpr int32_t kVote = 15;
constexpr int32_t kSamples = 128;
constexpr int32_t kNearest = 3;

// The sum is cut to whole degrees before the test, so 12.9 still passes as 12. A sum of 95 leaves
// 95 modulo 180 and 5 modulo 90: Latin refuses it, the other scripts accept it as a quarter turn.
bool Aligned(double theta, double d, int32_t script) {
    const int64_t t = std::llabs(int64_t(theta + d));
    const int64_t r180 = t % 180, r90 = t % 90;
    return r180 < 13 || r180 > 167 || (script != kAOScriptLatin && (r90 < 13 || r90 > 77));
}

}  // namespace

// Returns 0 once something was voted and 1 when nothing was, including for an empty candidate
// list. t and u index the votes of unturned and turned matches.
int32_t FirstContourPositionRecognize(int32_t d, int32_t t, int32_t u, const AOPositionCandidate* candidates,
                                      int32_t count, int32_t limit, int32_t* pathX, int32_t* pathY, int32_t* rotatedX,
                                      int32_t* rotatedY, const AOPositionTemplate* templates, int32_t* votes) {
    if (count <= 0) return 1;
    int32_t result = 1;
    AOPositionMatch deferred[kAODeferredCapacity];
    int32_t deferredCount = 0;
    for (int32_t e = 0; e < count; ++e) {
        AOPositionMatches one;
        AOFindPositionMatches(d, candidates + e, 1, pathX, pathY, rotatedX, rotatedY, templates, &one);
        if (one.directCount) {
            votes[one.direct[0].turned ? u : t] += one.direct[0].weight;
            result = 0;
            // Leaving here drops the deferred matches gathered so far, because the direct votes
            // already decide.
            if (votes[t] > limit || votes[u] > limit) return 0;
            continue;
        }
        for (int32_t i = 0; i < one.deferredCount && deferredCount < kAODeferredCapacity; ++i)
            deferred[deferredCount++] = one.deferred[i];
    }
    int64_t weights = 0;
    for (int32_t i = 0; i < deferredCount; ++i) weights += deferred[i].weight;
    // Deferred matches count only as a group: at least four of them, with a total weight above the
    // limit. Three heavy ones change nothing.
    if (deferredCount > 3 && weights > limit) {
        for (int32_t i = 0; i < deferredCount; ++i) votes[deferred[i].turned ? u : t] += deferred[i].weight;
        result = 0;
    }
    return result;
}

int32_t FirstMatchGlyphSignatures(AOScriptBlock* set, const AOSignatureCandidate* candidates, int32_t count,
                               int32_t maxInner, int32_t minPoints, int32_t* votes, int32_t voteLimit, double d) {
    // The function's own address names the group under which the signals and buffers are tracked,
    // so each exit has to go through ZekFreeAndReturn with it.
    const uint64_t group = ZekGroupOf(&FirstMatchGlyphSignatures);
    const int module = kZekModuleOrientation;
    const double scale = 1.0, low = 0.0, high = 128.0;
    zek_s_Signal radial, samples;
    ZekInitSignal(&radial, nullptr, 0, 0, &scale, &low, &high, 5, group, kZekTracked);
    ZekInitSignal(&samples, nullptr, 0, kSamples, &scale, &low, &high, 5, group, kZekTracked);
    zek_s_Buf spectrum, cosTable, sinTable, work, magnitudes;
    for (zek_s_Buf* b : {&spectrum, &cosTable, &sinTable, &work, &magnitudes})
        ZekInitBuffer(b, nullptr, 0, 0, group, kZekTracked);
    const bool listMode = voteLimit == kAOVoteLimit, direct = voteLimit == kAOVoteLimitTable;
    // Used in list mode only, as the match count that ends the call. A vote limit of 450 would
    // give 450 / 15 = 30 matches; limits up to 314 give kAOMatchSlots.
    const int32_t limit = voteLimit > 314 ? voteLimit / 15 : kAOMatchSlots;
    for (int32_t c = 0; c < count; ++c) {
        const AOSignatureCandidate& cand = candidates[c];
        const AOPoint* points = cand.contour->points;
        const int32_t n = cand.contour->pointCount;
        if (cand.innerCount > maxInner || n < minPoints) continue;
        zek_s_Centroid centroid{0, 128, 0, 0, 0, 0};
        // The signal is reused for each candidate, so its state and length are set again before
        // resampling.
        samples.iNormState = 5;
        samples.iDataNumber = kSamples;
        // The steps feed one another and stop at the first nonzero result, which skips this
        // candidate but not the rest.
        if (ZekContourCentroid(points, n, &centroid) || ZekContourRadialDistances(module, points, n, &centroid, &radial) ||
            ZekResampleSignal(module, &samples, &radial, kZekNormPeak) ||
            ZekFFT(module, &samples, &spectrum, 7, kZekForward, kZekRealInput, &cosTable, &sinTable, &work) ||
            ZekNormalizedMagnitudes(module, &spectrum, &magnitudes, 10000.0))
            continue;
        AOSignatureRecord query{};
        const double* sample = static_cast<const double*>(samples.cpBuf);
        for (int32_t i = 0; i < kSamples; ++i) query.radial[i] = uint8_t(sample[i]);
        const double* magnitude = static_cast<const double*>(magnitudes.cpBuf);
        for (int32_t i = 0; i < 16; ++i) query.magnitudes[i] = int32_t(magnitude[i]);
        // Records are grouped by inner contour count; the last group takes all higher counts.
        const int32_t g = cand.innerCount < kAOGroups - 1 ? cand.innerCount : kAOGroups - 1;
        for (int32_t script = 0; script < kAOScripts; ++script) {
            AOScriptBlock& block = set[script];
            const uint32_t records = block.groupCounts[g];
            if (records == 0) continue;
            // One full script list ends the whole call, also for the other scripts. The result is
            // 0 as after a complete run, so only matchCount shows it.
            if (listMode && block.matchCount == limit) return ZekFreeAndReturn(module, 0, group);
            const AOSignatureRecord* first = block.groups[g];
            AOProjectionResult projection;
            // The best record must stay below its own residual limit, or the whole group is
            // skipped without a distance search.
            if (AOBestRecordByProjection(first, int32_t(records), &query, &projection) < 0 ||
                !(projection.residual < first[projection.index].residualLimit))
                continue;
            AONearestEntry nearest[kNearest];
            int32_t found = 0;
            AONearestRecordsL1(first, int32_t(records), &query, nearest, kNearest, &found);
            const AOSignatureRecord* match = nullptr;
            double theta = 0;
            for (int32_t k = 0; k < found && !match; ++k) {
                const AOSignatureRecord* R = &first[nearest[k].index];
                if (!(nearest[k].distance < R->l1Limit)) continue;
                // The shift counts 128ths of the contour and is scaled to a point index: shift 32
                // on 200 points starts the refinement at point 50.
                const int32_t shift = AOBestCyclicShift(R, &query);
                int32_t s = AORefineStartPoint(&radial, R, int32_t(int64_t(shift) * n / kSamples));
                /* A start point on the centroid has no direction: the entry is given up. */
                if (!AOStartDirection(points[s], centroid.dMeanX, centroid.dMeanY, R->startReference, &theta))
                    continue;
                // A d of -1 turns the direction test off. Otherwise a misaligned start point may
                // move to the previous or next point, wrapping round the closed contour; if
                // neither fits, the next nearest record is tried.
                if (d != -1.0 && !Aligned(theta, d, script)) {
                    const int32_t before = s > 0 ? s - 1 : n - 1, after = s < n - 1 ? s + 1 : 0;
                    double other = 0;
                    if (AOStartDirection(points[before], centroid.dMeanX, centroid.dMeanY, R->startReference,
                                         &other) &&
                        Aligned(other, d, script)) {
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
                double mean[2] = {centroid.dMeanX, centroid.dMeanY};
                if (AOCheckAngleSignature(points, n, &centroid, s, R) == 1 &&
                    AOCheckAspectRatio(points, n, mean, s, R) == 1)
                    match = R;
            }
            if (!match) {
                if (listMode && block.matchCount == limit) return ZekFreeAndReturn(module, 0, group);
                continue;
            }
            const int32_t angle = AOSignatureMatchAngle(theta, d);
            if (direct) {
                // This mode has no early end: all candidates are voted.
                votes[angle] += kVote;
            } else if (listMode) {
                const int32_t at = block.matchCount;
                block.matchCodePoints[at] = match->codePoint;
                memcpy(block.matchNames[at], match->name, sizeof block.matchNames[at]);
                block.matchAngles[at] = angle;
                if (++block.matchCount == limit) return ZekFreeAndReturn(module, 0, group);
            }
        }
    }
    return ZekFreeAndReturn(module, 0, group);
}

}  // namespace imva_reference
