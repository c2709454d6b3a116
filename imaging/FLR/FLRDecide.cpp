/* Segment decisions. Chain states: 16 member of the chain being built, 32
 * passed over, 64 where a walk stopped, 2 a long segment removed alone. */
#include "FLRDecide.h"

#include <algorithm>
#include <cstdlib>

#include "FLRRanges.h"
#include "Zek/Zek.h"

namespace imva {

namespace {

constexpr int32_t kMember = 16;
constexpr int32_t kPassed = 32;
constexpr int32_t kBoundary = 64;
constexpr int32_t kAlone = 2;

int32_t AngleDiff(const FLRSegment* s) { return std::abs(s->iStartEdgeAngle - s->iEndEdgeAngle) % 360000; }
int32_t MeanAngle(const FLRSegment* s) { return (s->iStartEdgeAngle + s->iEndEdgeAngle) / 2; }
bool Has(const FLRSegment* s, uint16_t f) { return (s->wFlags & f) != 0; }

// The differences must stay strictly below the tolerance, so a tolerance of 0 matches nothing, not
// even equal thicknesses.
bool Similar(const FLRSegment* p, const FLRSegment* r, int32_t tol) {
    return std::abs(p->iThicknessHigh - r->iThicknessHigh) < tol && std::abs(p->iThicknessLow - r->iThicknessLow) < tol &&
           std::abs(p->iThicknessMean - r->iThicknessMean) < tol;
}

/* Each of s's thickness statistics below r's plus the tolerance. */
bool NotThicker(const FLRSegment* s, const FLRSegment* r, int32_t tol) {
    return s->iThicknessHigh < r->iThicknessHigh + tol && s->iThicknessLow < r->iThicknessLow + tol &&
           s->iThicknessMean < r->iThicknessMean + tol;
}

// High and low may differ by at most 3: with a low of 4, a high of 7 is even and 8 is not.
bool ThicknessEven(const FLRSegment* s) { return s->iThicknessLow + 3 >= s->iThicknessHigh; }

bool Scores(const FLRSegment* s, int32_t least) {
    return s->iStartEdgeScore >= least && s->iEndEdgeScore >= least;
}

bool Live(const FLRSegment* s) { return s != nullptr && s->iInUse != 0; }

/* Adds flag f to the chain members on both sides of s up to a boundary. */
void Propagate(FLRSegment* s, uint16_t f) {
    // Passed-over segments are stepped across without being flagged. The chain states come from
    // MarkWalk, so both walks must have run first.
    for (FLRSegment* p = s->pPrev; Live(p) && p->iChainState != kBoundary; p = p->pPrev)
        if (p->iChainState == kMember) p->wFlags |= f;
    for (FLRSegment* p = s->pNext; Live(p) && p->iChainState != kBoundary; p = p->pNext)
        if (p->iChainState == kMember) p->wFlags |= f;
}

/* The marking walk on one side (backward: sign -1). edge is Start or End. */
void MarkWalk(FLRSegment* s, const FLRParams* prm, int sign, int32_t* edge) {
    // Distances are taken between end positions, where direct neighbours are already 1 apart. With
    // iMaxSegmentGap 3, a segment ending at 10 still connects to one starting at 14, across the
    // three positions 11 to 13.
    const int32_t gap = prm->iMaxSegmentGap + 1;
    auto next = [sign](FLRSegment* x) { return sign < 0 ? x->pPrev : x->pNext; };
    /* Distance from the segment examined last to the next one along the walk. */
    auto apart = [sign](int32_t from, FLRSegment* x) { return sign < 0 ? from - x->iLast : x->iFirst - from; };
    FLRSegment* p = next(s);
    if (p == nullptr) return;
    // The forward walk ends at a visited segment, whereas the backward walk passes over it and
    // goes on.
    if (sign > 0 && Has(p, kFLRSegVisited)) return;
    if (!p->iInUse || apart(*edge, p) > gap) {
        p->iChainState = kBoundary;
        return;
    }
    int bent = 0;
    int32_t lastBent = 0;
    // The ratio is in tenths, which is why the means are multiplied by 10 below. A high thickness
    // of 4 and a ratio of 15 give 60, so a mean of 6 is already heavy.
    const int64_t heavy = int64_t(s->iThicknessHigh) * prm->iThicknessRatio;
    for (;;) {
        if (Has(p, kFLRSegVisited) && sign > 0) return;
        if (Has(p, kFLRSegVisited) || p->byClass != s->byClass) {
            p->iChainState = kPassed;
        } else if (Scores(p, prm->iMinEdgeScore) && Has(p, kFLRSegSteady) && ThicknessEven(p) &&
                   NotThicker(p, s, prm->iNeighbourThicknessTolerance)) {
            // The blank stretch is measured from the last accepted member, not from the last
            // segment examined. A single bent segment in between may bridge it: with edge 100,
            // iMaxLineGap 20 and a bent segment ending at 115, a segment starting at 125 is past
            // 120 but not past 135, so the walk continues.
            const bool beyond = sign < 0 ? p->iLast + prm->iMaxLineGap <= *edge : p->iFirst >= *edge + prm->iMaxLineGap;
            const bool beyondBent =
                sign < 0 ? p->iLast + prm->iMaxLineGap <= lastBent : p->iFirst >= lastBent + prm->iMaxLineGap;
            if (beyond && (bent != 1 || beyondBent)) return;
            // A short bent segment is neither joined nor allowed to move the edge; only its far
            // end is remembered. A second one in a row makes the count 2 and ends the bridging.
            if (p->iLength < prm->iMinLineObjectLength && AngleDiff(p) >= prm->iMaxBendAngle) {
                lastBent = sign < 0 ? p->iFirst : p->iLast;
                ++bent;
            } else {
                bent = 0;
                const FLRSegment* after = next(p);
                // A heavy segment is left out only when the next one is thinner or absent, as with
                // a lone blob on a line. When the next is heavy as well, this one is accepted.
                const bool tooThick = int64_t(p->iThicknessMean) * 10 >= heavy &&
                                      (after == nullptr || int64_t(after->iThicknessMean) * 10 < heavy);
                if (!tooThick) {
                    // Marking the member as visited keeps FirstPass from starting a chain of its
                    // own there.
                    p->wFlags |= kFLRSegVisited;
                    p->iChainState = kMember;
                    *edge = sign < 0 ? p->iFirst : p->iLast;
                }
            }
        }
        FLRSegment* q = next(p);
        if (q == nullptr) return;
        // Connection is judged from the segment just examined, even if it was not accepted, so
        // unsuitable segments can still carry the walk along.
        if (!q->iInUse || apart(sign < 0 ? p->iFirst : p->iLast, q) > gap) {
            q->iChainState = kBoundary;
            return;
        }
        p = q;
    }
}

// Decides one segment without using the image. A long one stands by itself, while a short one must
// be clean and have similar neighbours. The walks then measure the whole chain, and its length
// settles the flag that s and its members receive.
void FirstPass(FLRSegment* s, const FLRParams* prm, const FLRLineOptions* opt, bool selected) {
    if (Has(s, kFLRSegVisited)) return;
    // Without a user minimum U stays -1, which no length falls below, so the too-short outcomes
    // cannot occur.
    const int32_t U =
        opt->iUserMinLineLength != -1 ? FLRScaleLengthByAngle(opt->iUserMinLineLength, MeanAngle(s)) : -1;
    const int32_t D = FLRScaleLengthByAngle(prm->iMinLineLength, MeanAngle(s));
    // Set before the tests, so a segment rejected here is not examined again and a later forward
    // walk stops at it.
    s->wFlags |= kFLRSegVisited;
    const bool isLong = D < s->iLength;
    if (isLong) {
        if (!Scores(s, prm->iMinEdgeScore)) return;
    } else {
        if (!Has(s, kFLRSegStraight) || !Has(s, kFLRSegSteady) || AngleDiff(s) >= prm->iMaxEdgeAngleDiff ||
            !Scores(s, prm->iMinEdgeScore) || !ThicknessEven(s))
            return;
        /* Chain search: similar neighbours across small gaps. */
        const int32_t gap = prm->iMaxSegmentGap + 1;
        int32_t start = s->iFirst;
        int32_t end = s->iLast;
        bool before = false;
        bool after = false;
        bool decided = false;
        const FLRSegment* last = s;
        // Two distances limit the search: the step from the segment last looked at, similar or
        // not, and the stretch since the last similar one.
        for (FLRSegment* p = s->pPrev; Live(p) && last->iFirst - p->iLast <= gap && start < p->iLast + prm->iMaxLineGap;
             p = p->pPrev) {
            if (p->byClass == s->byClass && Similar(p, s, prm->iNeighbourThicknessTolerance)) {
                // An erased neighbour counts without the angle test and settles the matter at
                // once, since the line was already recognised there.
                if (Has(p, kFLRSegErased)) {
                    start = p->iFirst;
                    before = decided = true;
                } else if (AngleDiff(p) < prm->iMaxEdgeAngleDiff) {
                    start = p->iFirst;
                    before = true;
                }
            }
            last = p;
        }
        last = s;
        for (FLRSegment* p = s->pNext; Live(p) && p->iFirst - last->iLast <= gap && p->iFirst < end + prm->iMaxLineGap;
             p = p->pNext) {
            if (p->byClass == s->byClass && Similar(p, s, prm->iNeighbourThicknessTolerance)) {
                if (Has(p, kFLRSegErased)) {
                    end = p->iLast;
                    after = decided = true;
                } else if (AngleDiff(p) < prm->iMaxEdgeAngleDiff) {
                    end = p->iLast;
                    after = true;
                }
            }
            last = p;
        }
        const int32_t C = before && after ? end - start + 1
                          : before        ? s->iLast - start + 1
                          : after         ? end - s->iFirst + 1
                                          : s->iLength;
        // The stretch must be long for its thickness, with the ratio in tenths. A mean of 3 and
        // iLengthPerThickness 50 give 150, so a length of 15 is refused and 16 passes.
        if (C <= prm->iMinLineObjectLength || int64_t(s->iThicknessMean) * prm->iLengthPerThickness >= int64_t(C) * 10)
            return;
        if (decided) {
            s->wFlags |= !selected ? kFLRSegOtherAxis : (C <= U ? kFLRSegTooShort : kFLRSegRemove);
            return;
        }
    }
    // Only long segments can fail here, as short ones passed both tests above. They stay visited
    // but undecided.
    if (!ThicknessEven(s) || !Has(s, kFLRSegSteady)) return;
    // For a short segment the anchor flag is provisional; the chain length measured below
    // confirms, changes or withdraws it.
    if (!isLong) {
        s->wFlags |= selected ? kFLRSegAnchorRemove : kFLRSegAnchorLeave;
        s->iChainState = kMember;
    } else if (!selected) {
        s->wFlags |= kFLRSegOtherAxis;
        s->iChainState = kMember;
    } else if (U >= s->iLength) {
        s->wFlags |= kFLRSegTooShort;
        s->iChainState = kMember;
    } else {
        s->wFlags |= kFLRSegRemove;
        // This state keeps the segment out of Propagate, which flags members only.
        s->iChainState = kAlone;
    }

    int32_t start = s->iFirst;
    int32_t end = s->iLast;
    MarkWalk(s, prm, -1, &start);
    MarkWalk(s, prm, 1, &end);
    const int32_t C = end - start + 1;
    if (Has(s, kFLRSegAnchorRemove)) {
        // With D = 80 and U = 120, a chain of 70 loses its anchor flag, one of 100 is marked too
        // short, and one of 120 is removed.
        if (C < std::max(U, D)) {
            if (D > C) {
                s->wFlags = uint16_t(s->wFlags & ~kFLRSegAnchorRemove);
            } else {
                // The assignment replaces the whole flag word, so the visited and quality flags go
                // along with the anchor flag.
                s->wFlags = kFLRSegTooShort;
                Propagate(s, kFLRSegTooShort);
            }
        } else {
            s->wFlags = kFLRSegRemove;
            Propagate(s, kFLRSegRemove);
        }
    } else if (Has(s, kFLRSegAnchorLeave)) {
        if (U <= C) {
            s->wFlags = kFLRSegOtherAxis;
            Propagate(s, kFLRSegOtherAxis);
        }
    } else if (Has(s, kFLRSegRemove)) {
        Propagate(s, kFLRSegRemove);
    } else if (Has(s, kFLRSegOtherAxis)) {
        Propagate(s, kFLRSegOtherAxis);
    } else if (Has(s, kFLRSegTooShort)) {
        if (U > C) {
            Propagate(s, kFLRSegTooShort);
        } else {
            // The segment alone missed the user's minimum, but its chain reaches it, so the
            // verdict changes for all members.
            s->wFlags = uint16_t((s->wFlags & ~kFLRSegTooShort) | kFLRSegRemove);
            Propagate(s, kFLRSegRemove);
        }
    }
}

// The remainder of a negative number is negative in C++, hence the correction: -2000 becomes
// 178000, and 182000 becomes 2000.
int32_t Folded(int32_t a) {
    a %= 180000;
    return a < 0 ? a + 180000 : a;
}

// Judges a straight, steady segment with lines at its ends as a bridge. A usable neighbour decides
// by thickness; only when neither side has one are the two ends probed in the image.
void SecondPass(const zek_s_Image* img, FLRLineWork* w, FLRSegment* s, const FLRParams* prm,
                const FLRLineOptions* opt, int direction, bool selected, FLRProbe* probe1, FLRProbe* probe2) {
    if (Has(s, kFLRSegVisited)) return;
    const int32_t U =
        opt->iUserMinLineLength != -1 ? FLRScaleLengthByAngle(opt->iUserMinLineLength, MeanAngle(s)) : -1;
    s->wFlags |= kFLRSegVisited;
    if (!Has(s, kFLRSegStraight) || !Has(s, kFLRSegSteady) || AngleDiff(s) >= prm->iMaxEdgeAngleDiff ||
        !Has(s, kFLRSegLinesAtEnds))
        return;
    auto usable = [&](const FLRSegment* r) {
        return Has(r, kFLRSegRemove) || AngleDiff(r) < prm->iMaxEdgeAngleDiff;
    };
    FLRSegment* p = s->pPrev;
    FLRSegment* n = s->pNext;
    /* Records after the band's last segment are not in use: no neighbour. */
    const bool prevUsable = Live(p) && p->iLast + prm->iMaxLineGap > s->iFirst && usable(p);
    const bool nextUsable = Live(n) && n->iFirst < s->iLast + prm->iMaxLineGap && usable(n);
    // The verdict is fixed beforehand; the tests below only decide whether it is given.
    const uint16_t V = !selected ? kFLRSegOtherAxis : (U < s->iLength ? kFLRSegRemove : kFLRSegTooShort);
    auto matches = [&](const FLRSegment* r) {
        return Scores(s, prm->iMinEdgeScore2) && ThicknessEven(s) && NotThicker(s, r, prm->iNeighbourThicknessTolerance);
    };
    // Once a usable neighbour exists its answer is final: a thickness mismatch does not fall
    // through to the probes.
    if (prevUsable) {
        if (matches(p)) s->wFlags |= V;
        if (!Has(s, kFLRSegRemove) && nextUsable && matches(n)) s->wFlags |= V;
        return;
    }
    if (nextUsable) {
        if (Has(s, kFLRSegRemove)) return;
        if (matches(n)) s->wFlags |= V;
        return;
    }
    const int32_t t = s->iThicknessMean;
    const int32_t skew = Folded(w->iSkewAngle);
    // The array holds iNumOfPositions starts followed by as many ends, indexed from the band's
    // first position, so s must lie inside the band.
    const int32_t* starts = w->ipRunBounds;
    const int32_t* ends = w->ipRunBounds + w->iNumOfPositions;
    const int32_t k1 = s->iFirst - w->iFirstPosition;
    const int32_t k2 = s->iLast - w->iFirstPosition;
    const int32_t c1 = (starts[k1] + ends[k1]) / 2;
    const int32_t c2 = (starts[k2] + ends[k2]) / 2;
    int32_t angle = skew;
    for (FLRProbe* probe : {probe1, probe2}) {
        probe->iValid = 1;
        probe->iEnabled = 1;
    }
    if (direction == 1) {
        if (skew <= 45000)
            angle = skew + 90000;
        else if (skew > 135000)
            angle = skew - 90000;
        // Each probe sits half a thickness in from its end: a segment 100..119 with a mean of 4 is
        // probed at 102 and 117, at the middle of the run found there.
        probe1->iX = s->iFirst + t / 2;
        probe1->iY = c1;
        probe2->iX = s->iLast - t / 2;
        probe2->iY = c2;
        probe1->iAxis = probe2->iAxis = 2;
    } else {
        if (skew >= 45000 && skew <= 89999)
            angle = skew + 90000;
        else if (skew >= 90000 && skew <= 144999)
            angle = skew - 90000;
        probe1->iY = s->iFirst + t / 2;
        probe1->iX = c1;
        probe2->iY = s->iLast - t / 2;
        probe2->iX = c2;
        probe1->iAxis = probe2->iAxis = 1;
    }
    probe1->iAngle = probe2->iAngle = angle;
    if (FLRCheckCrossExtent(img, prm, t, probe1, probe2, 111, direction) == 1) s->wFlags |= V;
}

}  // namespace

int FLRDecideSegments(const zek_s_Image* image, FLRLineWork* work, const FLRParams* params,
                      const FLRLineOptions* options, int direction, FLRProbe* probe1, FLRProbe* probe2) {
    const bool selected = (options->byLineKinds & (direction == 1 ? 1 : 2)) != 0;
    // The cursor lives in the work record and is null afterwards, so the caller must set it again
    // before another pass.
    for (; work->pMainCursor != nullptr; work->pMainCursor = work->pMainCursor->pListNext) {
        FLRSegment* s = work->pMainCursor;
        if (work->wPass == 2)
            SecondPass(image, work, s, params, options, direction, selected, probe1, probe2);
        else
            FirstPass(s, params, options, selected);
    }
    return Zek_SUCCESS;
}

}  // namespace imva
