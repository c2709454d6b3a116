/* Line removal across blank gaps, on a deskewed copy of the object; the
 * labels go into the working image through the two shift maps. */
#include "FLRBlankGaps.h"

#include <algorithm>

#include "FLRRanges.h"
#include "Zek/Zek.h"

namespace imva {



// Relabels the pixels of candidate lines over stretches where the lines are solid and the space
// between them is blank. Runs of marks become a list of lines and a list of gaps, two sample lines
// give blank stretches, and each following step narrows those stretches. What survives the length
// test is mapped from the deskewed copy back to the working image through the two shift tables.
// The steps append to their output lists, so a list must be reset before it is used again. Ranges
// and rectangles are inclusive at both ends.
int FLRNextCandidateRun(const FLRObject* o, int32_t from, int32_t* start, int32_t* end, int axis) {
    if (axis != 1 && axis != 2) return Zek_PARAERROR;
    const zek_s_Buf& marks =
        axis == 1 ? o->zek_s_CandidateMarks_ProjectToHorAxis : o->zek_s_CandidateMarks_ProjectToVerAxis;
    const zek_s_Buf& projection =
        axis == 1 ? o->zek_s_Projection_ProjectToHorAxis : o->zek_s_Projection_ProjectToVerAxis;
    *start = *end = -1;
    // Only the value 1 counts as marked. Finding no run still returns Zek_SUCCESS, so a caller has
    // to test start for -1.
    const auto* m = static_cast<const uint8_t*>(marks.cpBuf);
    /* The marks hold one byte per projection element; never read past either. */
    const int32_t n = m == nullptr ? 0 : std::min(projection.iDataNumber, marks.iBufSize);
    int32_t i = std::max(from, 0);
    while (i < n && m[i] != 1) ++i;
    if (i >= n) return Zek_SUCCESS;
    *start = i;
    while (i + 1 < n && m[i + 1] == 1) ++i;
    *end = i;
    return Zek_SUCCESS;
}

// Takes the runs from the marks in ascending order, at most as many as the object's line count,
// then fills the space they leave within the bounds with gaps. Runs 10..12 and 30..33 in bounds
// 5..40 give the gaps 5..9, 13..29 and 34..40.
int FLRBuildRunAndGapLists(const FLRObject* o, const FLRBounds* b, zek_s_ChunkList* runs, zek_s_ChunkList* gaps,
                           int direction) {
    ZekChunkListReset(runs);
    ZekChunkListReset(gaps);
    if (direction != 1 && direction != 2) return Zek_PARAERROR;
    const int32_t n =
        direction == 2 ? o->iNumOfCandidateLines_ProjectToHorAxis : o->iNumOfCandidateLines_ProjectToVerAxis;
    // Having no line is an ordinary result for direction 2, with both lists left empty, but ends
    // direction 1 with Zek_NOTFOUND.
    if (n == 0) return direction == 2 ? Zek_SUCCESS : Zek_NOTFOUND;
    // Vertical lines show up as runs in the projection to the horizontal axis, horizontal lines in
    // the one to the vertical axis, so the axis number is the opposite of the direction.
    const int axis = direction == 2 ? 1 : 2;
    const int32_t lo = direction == 2 ? b->xFirst : b->yFirst;
    const int32_t hi = direction == 2 ? b->xLast : b->yLast;
    int32_t from = 0;
    for (int32_t k = 0; k < n; ++k) {
        int32_t s = -1;
        int32_t e = -1;
        FLRNextCandidateRun(o, from, &s, &e, axis);
        if (s < 0) break;
        const int st = FLRAppendRange(runs, s, e);
        if (st != Zek_SUCCESS) return st;
        // The search resumes behind the run just found. The position there is unmarked or past the
        // end, so two runs never touch and the gap between them has at least one position.
        from = e + 1;
    }
    if (runs->count == 0) return direction == 2 ? Zek_SUCCESS : Zek_NOTFOUND;
    const FLRRange first = FLRRangeOf(runs->first);
    const FLRRange last = FLRRangeOf(runs->last);
    if (direction == 1 && (first.start > hi || last.end < lo)) return Zek_NODATA;
    if (first.start > lo) {
        const int st = FLRAppendRange(gaps, lo, first.start - 1);
        if (st != Zek_SUCCESS) return st;
    }
    for (const zek_s_Entry* e = runs->first; e != nullptr && e->next != nullptr; e = e->next) {
        const int st = FLRAppendRange(gaps, FLRRangeOf(e).end + 1, FLRRangeOf(e->next).start - 1);
        if (st != Zek_SUCCESS) return st;
    }
    if (last.end < hi) {
        const int st = FLRAppendRange(gaps, last.end + 1, hi);
        if (st != Zek_SUCCESS) return st;
    }
    return Zek_SUCCESS;
}

int FLRIntersectRanges(const zek_s_ChunkList* a, const zek_s_ChunkList* b, zek_s_ChunkList* out) {
    for (const zek_s_Entry* p = a->first; p != nullptr; p = p->next) {
        const FLRRange ra = FLRRangeOf(p);
        for (const zek_s_Entry* q = b->first; q != nullptr; q = q->next) {
            const FLRRange rb = FLRRangeOf(q);
            // Inclusive ranges overlap when each starts no later than the other ends. 10..50 and
            // 40..80 give 40..50, and ranges that share one position give a range of that single
            // position.
            if (ra.start <= rb.end && rb.start <= ra.end) {
                const int st = FLRAppendRange(out, std::max(ra.start, rb.start), std::min(ra.end, rb.end));
                if (st != Zek_SUCCESS) return Zek_LOWMEMORY;
            }
        }
    }
    return Zek_SUCCESS;
}

int FLRCheckRangeLength(FLRRange r, const zek_s_Entry* list, int32_t angle, const FLRParams* params,
                        const FLRLineOptions* options, int directionBit, uint8_t* label) {
    int32_t e = r.start;
    int32_t f = r.end;
    // Both distances are measured from the ends of r itself, not from an end already extended, so
    // neighbours do not chain. The range r may be in the list, as it meets neither condition. With
    // iMaxLineGap 12, r 100..180 and a neighbour 190..250 give a length of 151.
    for (const zek_s_Entry* p = list; p != nullptr; p = p->next) {
        const FLRRange n = FLRRangeOf(p);
        if (n.end >= r.start && n.start > r.end && n.start - r.end <= params->iMaxLineGap) f = n.end;
        if (n.end < r.start && r.start - n.end <= params->iMaxLineGap) e = n.start;
    }
    // A user length replaces the parameter even when it is smaller; -1 means that none was set.
    const int32_t length = options->iUserMinLineLength != -1 ? options->iUserMinLineLength : params->iMinLineLength;
    if (f - e + 1 < FLRScaleLengthByAngle(length, angle)) {
        *label = kFLRKeptInk;
        return kFLRTooShort;
    }
    *label = (options->byLineKinds & directionBit) != 0 ? kFLRRemovedLine : kFLRKeptLine;
    return Zek_SUCCESS;
}

// Inverts the mapping used for relabelling at the corners of the rectangle: a position along the
// line loses its shift B, then the cross position loses the shift A found there. The result is a
// box to search, so each pixel still needs its own test against the rectangle.
int FLRLineRegion(const FLRObject* o, const zek_s_Image* img, const FLRRect* d, FLRRect* region,
                  const int32_t* shiftA, const int32_t* shiftB, int direction) {
    if (direction != 1 && direction != 2) return Zek_PARAERROR;
    /* Direction 1: columns along the line, rows across; direction 2 swaps them. */
    const int32_t a0 = direction == 1 ? d->left : d->top;
    const int32_t a1 = direction == 1 ? d->right : d->bottom;
    const int32_t c0 = direction == 1 ? d->top : d->left;
    const int32_t c1 = direction == 1 ? d->bottom : d->right;
    // c0 and c1 index shift B directly, so the cross range of the rectangle has to lie within that
    // table.
    const int32_t b0 = shiftB[c0];
    const int32_t b1 = shiftB[c1];
    // The larger shift gives the earliest start and the smaller one the latest end: 20..120 with
    // shifts 3 and 5 becomes 15..117.
    const int32_t alongFirst = a0 - std::max(b0, b1);
    const int32_t alongLast = a1 - std::min(b0, b1);
    int32_t crossFirst = INT32_MAX;
    int32_t crossLast = INT32_MIN;
    /* Shift A holds one entry per object column (direction 1) or row: a
     * candidate outside the object reads the nearest one. */
    const int32_t span = std::max(direction == 1 ? o->iWidth : o->iHeight, 1);
    for (int32_t c : {a0 - b0, a0 - b1, a1 - b0, a1 - b1}) {
        c = std::clamp(c, 0, span - 1);
        crossFirst = std::min(crossFirst, c0 - shiftA[c]);
        crossLast = std::max(crossLast, c1 - shiftA[c]);
    }
    FLRRect r = direction == 1 ? FLRRect{alongFirst, alongLast, crossFirst, crossLast}
                               : FLRRect{crossFirst, crossLast, alongFirst, alongLast};
    // Adding the object's origin turns object coordinates into image coordinates. Clipping may
    // leave the first edge beyond the last, which stands for an empty region.
    r.left = std::max(r.left + o->iLeft, 0);
    r.right = std::min(r.right + o->iLeft, img->iWidth - 1);
    r.top = std::max(r.top + o->iTop, 0);
    r.bottom = std::min(r.bottom + o->iTop, img->iHeight - 1);
    *region = r;
    return Zek_SUCCESS;
}

int FLRRemoveLinesByBlankGaps(zek_s_Image* img, FLRObject* o, const zek_s_Image* deskewed, const FLRBounds* b,
                              const int32_t* shiftA, const int32_t* shiftB, const FLRLineWork* work,
                              const FLRParams* params, const FLRLineOptions* options, uint8_t mask,
                              zek_s_ChunkList* runs, zek_s_ChunkList* gaps, int direction) {
    const uint64_t group = ZekGroupOf(&FLRRemoveLinesByBlankGaps);
    // Once the lists below exist, each return goes through done, which hands their group to
    // ZekFreeAndReturn together with the status.
    auto done = [group](int status) { return ZekFreeAndReturn(kZekModuleFormLines, status, group); };
    int status = FLRBuildRunAndGapLists(o, b, runs, gaps, direction);
    if (status != Zek_SUCCESS) return status;
    zek_s_ChunkList a;
    zek_s_ChunkList bl;
    zek_s_ChunkList c;
    ZekChunkListInit(&a, group, kZekTracked);
    ZekChunkListInit(&bl, group, kZekTracked);
    ZekChunkListInit(&c, group, kZekTracked);
    zek_s_Buf scratch;
    ZekInitBuffer(&scratch, nullptr, 0, 0, group, kZekTracked);

    FLRCollectBlankRuns(deskewed, b, runs, mask, 0, params, options, direction, &a, &bl);
    // A stretch must be blank on both sample lines. With no runs both lists are empty, and the
    // steps that follow have nothing to label.
    if ((status = FLRIntersectRanges(&a, &bl, &c)) != Zek_SUCCESS) return done(status);
    ZekChunkListReset(&a);
    if ((status = FLRKeepRangesOverSolidLines(deskewed, mask, &c, runs, &a, direction)) != Zek_SUCCESS)
        return done(status);
    ZekChunkListReset(&bl);
    // List a now holds the candidates of c whose lines are solid, and the intersection moves them
    // to bl, the list that the gap test narrows in place.
    if ((status = FLRIntersectRanges(&c, &a, &bl)) != Zek_SUCCESS) return done(status);
    FLRKeepBlankAcrossGaps(deskewed, b, runs, gaps, &bl, &scratch, mask, direction);

    const int directionBit = direction == 1 ? 1 : 2;
    for (const zek_s_Entry* e = bl.first; e != nullptr; e = e->next) {
        const FLRRange r = FLRRangeOf(e);
        uint8_t label = 0;
        // A range that is too short is skipped, so its pixels keep their values and the label set
        // for it is not written.
        if (FLRCheckRangeLength(r, bl.first, work->iSkewAngle, params, options, directionBit, &label) != 0) continue;
        // The rectangle spans the full bounds across the lines, not just the runs, so object
        // pixels beside a line within the stretch are relabelled as well. This is why the gaps are
        // tested for blankness first.
        const FLRRect d = direction == 1 ? FLRRect{r.start, r.end, b->yFirst, b->yLast}
                                         : FLRRect{b->xFirst, b->xLast, r.start, r.end};
        FLRRect region;
        if ((status = FLRLineRegion(o, img, &d, &region, shiftA, shiftB, direction)) != Zek_SUCCESS)
            return done(status);
        /* Only the object's own pixels are relabelled: the region is kept
         * inside its box, and a position outside the deskewed rectangle is
         * left before its shift is read, so both tables are read in range. */
        region.left = std::max(region.left, o->iLeft);
        region.right = std::min(region.right, o->iRight);
        region.top = std::max(region.top, o->iTop);
        region.bottom = std::min(region.bottom, o->iBottom);
        for (int32_t y = region.top; y <= region.bottom; ++y) {
            uint8_t* row = img->cpData + int64_t(y) * img->iBytesPerLine;
            for (int32_t x = region.left; x <= region.right; ++x) {
                if ((row[x] & mask) == 0) continue;
                // The shift tables are indexed from the object's corner. With iLeft 100 and iTop
                // 50, pixel (130, 60) is i 30 and j 10; for direction 1, shiftA[30] = -2 gives dy
                // 8, and shiftB[8] = 1 gives dx 31.
                const int32_t i = x - o->iLeft;
                const int32_t j = y - o->iTop;
                int32_t dx = 0;
                int32_t dy = 0;
                if (direction == 1) {
                    dy = j + shiftA[i];
                    if (dy < d.top || dy > d.bottom) continue;
                    dx = i + shiftB[dy];
                } else {
                    dx = i + shiftA[j];
                    if (dx < d.left || dx > d.right) continue;
                    dy = j + shiftB[dx];
                }
                if (dx < d.left || dx > d.right || dy < d.top || dy > d.bottom) continue;
                row[x] = label;
                ++o->iDecidedPixelNumber;
            }
        }
    }
    return done(Zek_SUCCESS);
}

}  // namespace imva
