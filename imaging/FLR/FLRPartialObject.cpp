/* Partial-object line analysis: the pieces a line analysis left undecided,
 * each analysed on its own under the whole object's remaining skews. */
#include <algorithm>
#include <cstring>

#include "FLRAnalysis.h"
#include "FLRBandStats.h"
#include "FLRBlankGaps.h"
#include "FLRContacts.h"
#include "FLRLineObject.h"
#include "FLRPixelTests.h"
#include "FLRRanges.h"
#include "FLRTrace.h"
#include "core/ImvaDebug.h"
#include "Zek/Zek.h"
#include "Zek/ZekLines.h"

namespace imva {

namespace {

// Indexed by depth, one bit for each level, so a mask can tell the levels apart. The recursion at
// depth 1 uses entry 2, which is the label 4.
constexpr uint8_t kDepthLabels[4] = {1, 2, 4, 8};

/* Lines logged with a failing copy or filter of the profiles, in call order. */
constexpr int32_t kFilterLines[4] = {2289, 2308, 2321, 2339};

// State for one call of FLRAnalysePartialObject. The page, the lists and the scratch records stay
// the same for all its pieces, while the seed and the contents of q are replaced for each piece.
struct Partial {
    FLRPage page;
    FLRObject* w; /* the whole object */
    FLRObject* q; /* the piece */
    // The label the current piece carries, also passed to the projections and traces as the value
    // that selects its pixels.
    uint8_t value;
    // The pixel at which the piece was found. Refill starts from it, so it must lie in the piece
    // that q describes.
    int32_t seedX, seedY;
    // The first two are truncated and then raised by one, the last two rounded. At 300 dpi they
    // are 12, 19, 47 and 118 pixels, for 1, 1.6, 4 and 10 mm.
    int32_t one, onePointSix, four, ten;
    int32_t* pieces;
    FLRDeskewed* d;
    zek_s_ChunkList* runs;
    zek_s_ChunkList* gaps;
    FLRProbe* probes;
};

/* Outcomes of one angle besides a failing status. */
constexpr int kNextAngle = 0;
// Ends the angles of this piece only; the code after the loop then judges the piece by its decided
// count.
constexpr int kLeaveLoop = 1;
// The whole object is decided, so the remaining pieces are not visited and the analysis ends with
// success.
constexpr int kReturn = 2;

bool Decided(const FLRObject* o) { return o->iDecidedPixelNumber >= o->iPixelNumber; }

int Refill(Partial& p, uint8_t label) {
    zek_s_Region r{};
    return ZekFillRegionByValue(kZekModuleFormLines, p.page.image, p.seedX, p.seedY, label, &r,
                                &p.page.buffers->buf[0], &p.page.buffers->buf[1]);
}

/* A group of two or three lines of one direction in the piece. */
int Group(Partial& p, int dir, const FLRMaxima& m, int32_t lh, int32_t lv) {
    FLRObject* q = p.q;
    FLRPage& pg = p.page;
    const bool h = dir == kFLRHorizontal;
    const int across = h ? kFLRVertical : kFLRHorizontal;
    const int32_t angle = pg.work->iSkewAngle;
    if (h) MDBG(1, "", "", "\n[%s:%d]\n ", "FLRanalysis.c", 2369);
    // The counter measures work rather than pieces: a group attempt adds 1 and Remaining adds 2,
    // for each angle tried. One piece tried under two angles can therefore use several units of
    // iMaxPartialObjects.
    ++*p.pieces;
    /* A failure of a vertical group is ended on too (logged with this
     * file's line): reading on would take marks and a sheared copy that
     * this angle did not make. */
    int s = h ? FLRMarkCandidateLines(&q->zek_s_Filtered_ProjectToVerAxis, &q->zek_s_CandidateMarks_ProjectToVerAxis,
                                      m.fv * 8 / 10, 1, 1)
              : FLRMarkCandidateLines(&q->zek_s_Filtered_ProjectToHorAxis, &q->zek_s_CandidateMarks_ProjectToHorAxis,
                                      m.fh * 9 / 10, 1, 1);
    if (s != Zek_SUCCESS) return FLRLogError(h ? 2375 : __LINE__, s);
    s = FLRCountCandidateLines(q, across);
    if (s != Zek_SUCCESS) return FLRLogError(h ? 2383 : __LINE__, s);
    s = FLRDropShortBands(pg, q, angle, p.value, across);
    if (s != Zek_SUCCESS) return FLRLogError(h ? 2406 : __LINE__, s);
    const int32_t n = h ? q->iNumOfCandidateLines_ProjectToVerAxis : q->iNumOfCandidateLines_ProjectToHorAxis;
    // Only two or three lines make a group here. None is an ordinary outcome and passes silently,
    // one or more than three is logged, and in each case the next angle gets its turn.
    if (n != 2 && n != 3) {
        if (n != 0) {
            MDBG(1, "", "", h ? "\n[%s:%d]\n flr_s_PartialObject.iNumOfCandidateLines_ProjectToVerAxis = %d\n "
                              : "\n[%s:%d]\n flr_s_PartialObject.iNumOfCandidateLines_ProjectToHorAxis = %d\n ",
                 "FLRanalysis.c", h ? 2458 : 2561, n);
            FLRLogError(h ? 2459 : 2562, kFLRTooManyCandidates);
        }
        return kNextAngle;
    }
    s = FLRGetCandidateGaps(q, across);
    if (s != Zek_SUCCESS) return FLRLogError(h ? 2418 : __LINE__, s);
    int call = 0;
    s = FLRDeskewObject(pg, q, angle, p.value, false, p.d, &call);
    if (s != Zek_SUCCESS) return FLRLogError(h ? (call == 0 ? 2425 : 2437) : __LINE__, s);
    s = FLRBuildRunAndGapLists(q, &p.d->bounds, p.runs, p.gaps, dir);
    if (s != Zek_SUCCESS) return s;
    const int32_t maxGap = h ? q->iMaxGap_ProjectToVerAxis : q->iMaxGap_ProjectToHorAxis;
    int st = 0;
    // The lines must lie at least 1 mm apart, and the slice comparison must not answer 1.
    // Otherwise this angle is given up before any tracing.
    if (maxGap < p.one ||
        FLRCompareSlices(p.w, &p.d->second.image, &p.d->box, p.runs, p.gaps, p.value, dir, &st) == 1)
        return kNextAngle;
    pg.work->wPass = 0;
    s = FLRTraceCandidateLines(pg.image, q, pg.work, pg.params, pg.options, p.value, dir);
    if (s != Zek_SUCCESS && !h) return FLRLogError(2572, s);
    // The count is read again after the trace, which was given q. With fewer than two lines left
    // no gap between lines remains, so the piece's extent across the lines takes the place of
    // maxGap in the limit.
    const int32_t crossCount = h ? q->iNumOfCandidateLines_ProjectToVerAxis : q->iNumOfCandidateLines_ProjectToHorAxis;
    const bool fewAcross = crossCount < 2;
    const int32_t t = fewAcross ? (h ? lv : lh) : maxGap;
    /* The bands across horizontal lines are all traced whatever one trace
     * answers; across vertical lines a failing trace ends the analysis. */
    const FLRCrossLines lines = h ? FLRCrossLines{fewAcross ? 2486 : 2477, 2494, 0, 0}
                                  : FLRCrossLines{fewAcross ? 2593 : 2584, 2600, 2611, 2618};
    s = FLRTraceCrossBands(pg, q, p.value, dir, t - pg.image->wXResolution * 10 / 254, h ? lh : lv, !h, lines);
    if (s != Zek_SUCCESS) return s;
    return q->iDecidedPixelNumber != 0 ? kLeaveLoop : kNextAngle;
}

/* One line through a thin piece whose ends meet lines of the other
 * direction. */
int ThinPiece(Partial& p, int32_t lh, int32_t lv, int32_t angle) {
    FLRPage& pg = p.page;
    const int axis = lv < lh ? kFLRHorizontal : kFLRVertical;
    // The two probes are shared by all pieces and angles, so results of an earlier check must be
    // made invalid before the ends are tested.
    for (int k = 0; k < 2; ++k) p.probes[k].iValid = 0;
    // Here -1 means that the piece does not fit this case. It is not a failing status: TryAngle
    // tests for r >= 0 and otherwise goes on to Remaining.
    if (FLRCheckCrossAtEnds(pg.image, p.q, pg.work, pg.params, p.value, &p.probes[0], &p.probes[1], axis) == 0)
        return -1;
    // A user limit of -1 means that there is none. Any other limit is scaled by the skew angle
    // before it is compared with the longer extent, and a line that is too short gets the kept
    // label even if its direction is selected for removal.
    const int32_t user = pg.options->iUserMinLineLength;
    const bool vertical = lh < lv;
    const int bit = vertical ? 2 : 1;
    const bool longEnough = user == -1 || FLRScaleLengthByAngle(user, angle) <= (vertical ? lv : lh);
    const uint8_t label = (pg.options->byLineKinds & bit) && longEnough ? kFLRRemovedLine : kFLRKeptLine;
    if (Refill(p, label) != Zek_SUCCESS) return kLeaveLoop;
    p.w->iDecidedPixelNumber += p.q->iPixelNumber;
    return p.q->iDecidedPixelNumber != 0 ? kLeaveLoop : kNextAngle;
}

/* Lines of both directions, or one line between lines met at its ends. */
int Remaining(Partial& p, const FLRMaxima& m, int32_t lh, int32_t lv) {
    FLRObject* q = p.q;
    FLRPage& pg = p.page;
    const FLRParams* P = pg.params;
    *p.pieces += 2;
    if ((m.fh >= p.four && m.fv >= p.ten) || (m.fh >= p.ten && m.fv >= p.four)) {
        /* A failing marking is logged too: the count would read the marks of
         * an earlier angle or piece. */
        constexpr int32_t kMarkLines[4] = {__LINE__, __LINE__, 2723, 2730};
        // call tells which marking step failed and so which number is logged. The candidate counts
        // below are read only after the marking has succeeded.
        int call = 0;
        int s = FLRMarkBothDirections(q, m, p.four, &call);
        if (s != Zek_SUCCESS) return FLRLogError(kMarkLines[call], s);
        if (q->iNumOfCandidateLines_ProjectToVerAxis > 0) {
            s = FLRTraceCandidateLines(pg.image, q, pg.work, pg.params, pg.options, p.value, kFLRHorizontal);
            if (s != Zek_SUCCESS) return FLRLogError(2771, s);
        }
        if (q->iNumOfCandidateLines_ProjectToHorAxis > 0) {
            s = FLRTraceCandidateLines(pg.image, q, pg.work, pg.params, pg.options, p.value, kFLRVertical);
            if (s != Zek_SUCCESS) return FLRLogError(2784, s);
        }
        return q->iDecidedPixelNumber != 0 ? kLeaveLoop : kNextAngle;
    }
    // TryAngle has just filled buf[7] and buf[8] through FLRProjectWithLineContacts, so
    // contacts[0] belongs to the horizontal axis and contacts[1] to the vertical one. Using these
    // two buffers for anything else in between would spoil the end test.
    const zek_s_Buf* contacts = &pg.buffers->buf[7];
    // Compares the extent across the line with thicknesses gathered for the object. The second
    // maximum counts only below iThickness2Limit; the first allows two extra pixels, so with
    // iThicknessMaxAll = 6 an extent of 8 passes.
    auto thinAcross = [&](int32_t across) {
        return (P->iThicknessMax2All < P->iThickness2Limit && across <= P->iThicknessMax2All) ||
               across <= P->iThicknessMaxAll + 2;
    };
    const uint16_t res = pg.image->wXResolution;
    int kind = 0;
    // The vertical case is tried only if the horizontal end test fails. A piece with lines at its
    // left and right ends that is too thick or too spread out is not tested again as a vertical
    // line.
    if (FLRHasLinesAtBothEnds(res, &contacts[0], &contacts[1], q, P, 1) == 1) {
        if (thinAcross(lv) && FLRIsProfileConcentrated(&q->zek_s_Projection_ProjectToVerAxis, p.onePointSix) == 1)
            kind = kFLRHorizontal;
    } else if (FLRHasLinesAtBothEnds(res, &contacts[0], &contacts[1], q, P, 2) == 1 && thinAcross(lh) &&
               FLRIsProfileConcentrated(&q->zek_s_Projection_ProjectToHorAxis, p.onePointSix) == 1) {
        kind = kFLRVertical;
    }
    if (kind == 0) return q->iDecidedPixelNumber != 0 ? kLeaveLoop : kNextAngle;
    const int bit = kind == kFLRHorizontal ? 1 : 2;
    // Removal needs both the selected direction and removed lines on both sides of the box. This
    // keeps a short connecting line when one of the lines it joins is kept.
    const uint8_t label = (pg.options->byLineKinds & bit) == 0 ? kFLRKeptLine
                          : FLRHasRemovedLineOnBothSides(pg.image, q, kind) == 1 ? kFLRRemovedLine
                                                                                  : kFLRKeptLine;
    // A failed refill adds nothing to the whole object's count, but it still ends the angles of
    // this piece.
    if (Refill(p, label) == Zek_SUCCESS) {
        p.w->iDecidedPixelNumber += q->iDecidedPixelNumber;
        if (Decided(p.w)) return kReturn;
    }
    return kLeaveLoop;
}

/* One skew candidate of the piece. */
int TryAngle(Partial& p, int32_t i) {
    FLRObject* q = p.q;
    FLRPage& pg = p.page;
    const FLRParams* P = pg.params;
    // The normalised angle is written back to q and to the work record, because Group and the
    // tracing routines take the angle from there.
    const int32_t angle = ZekNormalizeAngle(q->iSkewAngles[i]);
    q->iSkewAngles[i] = angle;
    pg.work->wPass = 0;
    pg.work->iSkewAngle = angle;
    const zek_s_Rect box{q->iLeft, q->iRight, q->iTop, q->iBottom};
    zek_s_Buf* b = pg.buffers->buf;
    // One call fills q's projections and the contact profiles for this angle. The lengths,
    // filtered profiles and end tests below all depend on it, so it has to come first for each
    // angle.
    int s = FLRProjectWithLineContacts(pg.image, &box, angle, p.value, &q->zek_s_Projection_ProjectToHorAxis,
                                       &q->zek_s_Offsets_ProjectToHorAxis, &b[7], &q->zek_s_Projection_ProjectToVerAxis,
                                       &q->zek_s_Offsets_ProjectToVerAxis, &b[8], 3);
    if (s != Zek_SUCCESS) return FLRLogError(2250, s);
    const int32_t lh = FLRGetObjectLength(q, kFLRHorizontal, angle);
    if (lh < 0) return FLRLogError(2261, lh);
    const int32_t lv = FLRGetObjectLength(q, kFLRVertical, angle);
    if (lv < 0) return FLRLogError(2269, lv);
    FLRMaxima m{};
    int call = 0;
    s = FLRFilterProfiles(pg, q, &m, &call);
    if (s != Zek_SUCCESS) return FLRLogError(kFilterLines[call], s);
    // The group cases need a band strictly between 4 and 10 mm across and longer than
    // iMinLineLength: at 300 dpi, lv = 80 with lh = 900 qualifies if the minimum is below 900. A
    // thin piece is under 1 mm one way and over 4 mm the other.
    if ((p.w->wObjectFlags & 2) == 0) {
        if (lh > P->iMinLineLength && p.four < lv && lv < p.ten && lv < lh) return Group(p, kFLRHorizontal, m, lh, lv);
        if (p.four < lh && lh < p.ten && lh < lv && lv > P->iMinLineLength) return Group(p, kFLRVertical, m, lh, lv);
        if ((lh < p.one && lv > p.four) || (lv < p.one && lh > p.four)) {
            const int r = ThinPiece(p, lh, lv, angle);
            if (r >= 0) return r;
        }
    }
    return Remaining(p, m, lh, lv);
}

}  // namespace

int FLRAnalysePartialObject(zek_s_Image* image, FLRLineWork* work, FLRParams* params, const FLRLineOptions* options,
                            const zek_s_Rect* area, uint8_t search, uint8_t newValue, FLRObject* whole, int depth,
                            int32_t* pieces, FLRWorkBuffers* buffers) {
    const uint64_t group = ZekGroupOf(&FLRAnalysePartialObject);
    /* Depth 2 shares the group of depth 1, which releases it. */
    auto finish = [&](int s) { return depth == 1 || s != Zek_SUCCESS ? ZekFreeAndReturn(kZekModuleFormLines, s, group) : s; };
    MDBG(1, "", "", "\n[%s:%d]\n", "FLRanalysis.c", 2095);
    FLRObject piece;
    FLRInitObject(&piece, group, kZekTracked);
    FLRDeskewed deskewed;
    FLRInitDeskewed(&deskewed, group);
    zek_s_ChunkList runs, gaps;
    ZekChunkListInit(&runs, group, kZekTracked);
    ZekChunkListInit(&gaps, group, kZekTracked);
    FLRProbe probes[2] = {};
    for (FLRProbe& pr : probes) {
        pr.iAllocType = 1;
        pr.lGroup = group;
    }
    const double r = image->wXResolution;
    Partial p{{image, params, options, work, buffers},
              whole,
              &piece,
              newValue,
              0,
              0,
              int32_t(r / 25.4) + 1,
              int32_t(r * 1.6 / 25.4) + 1,
              int32_t(r * 4 / 25.4 + 0.5),
              int32_t(r * 10 / 25.4 + 0.5),
              pieces,
              &deskewed,
              &runs,
              &gaps,
              probes};
    FLRObject* q = &piece;
    // Both ends are inclusive and cut to the image, so the memchr length right - x + 1 stays
    // inside the row.
    const int32_t top = std::max(area->iTop, 0), bottom = std::min(area->iBottom, image->iHeight - 1);
    const int32_t left = std::max(area->iLeft, 0), right = std::min(area->iRight, image->iWidth - 1);
    for (int32_t y = top; y <= bottom; ++y) {
        const uint8_t* row = image->cpData + int64_t(y) * image->iBytesPerLine;
        for (int32_t x = left; x <= right; ++x) {
            /* Searched again after each piece, which relabels pixels. */
            const void* seed = std::memchr(row + x, search, size_t(right - x + 1));
            if (!seed) break;
            x = int32_t(static_cast<const uint8_t*>(seed) - row);
            // Tested before the fill, so when the budget is used up the remaining pieces keep the
            // label they had and the caller decides about them.
            if (*pieces >= params->iMaxPartialObjects) return finish(Zek_SUCCESS);
            FLRResetObject(q);
            zek_s_Region reg{};
            // The fill measures the piece and also changes its label from search to newValue, so
            // the scan does not meet the same piece again.
            int s = ZekFillRegionByValue(kZekModuleFormLines, image, x, y, newValue, &reg, &buffers->buf[0],
                                         &buffers->buf[1]);
            if (s != Zek_SUCCESS) return finish(FLRLogError(2124, s));
            MDBG(1, "", "", "\n[%s:%d]\n ", "FLRanalysis.c", 2128);
            q->iLeft = reg.iLeft, q->iRight = reg.iRight, q->iTop = reg.iTop, q->iBottom = reg.iBottom;
            q->iPixelNumber = reg.iPixelNumber;
            q->iWidth = reg.iBoxWidth, q->iHeight = reg.iBoxHeight;
            p.seedX = x, p.seedY = y;

            // A speck is under 1 mm both ways, at most 11 by 11 pixels at 300 dpi. No skew is
            // tried on it; it can only take over a label from its neighbours.
            if (q->iWidth < p.one && q->iHeight < p.one) {
                ++*pieces;
                const int32_t cx = (q->iLeft + q->iRight) / 2, cy = (q->iTop + q->iBottom) / 2;
                // With mode 1 a zero pixel counts as a hit just like kept ink. The speck is
                // therefore relabelled only if the rings around its centre meet neither, which
                // means it sits inside other labels.
                if (FLRHasNearbyPixels(image, cx, cy, params->iNeighbourhoodDistance, 1, kFLRKeptInk, 1) == 0) {
                    // The mask 112 is 64 + 32 + 16, so the depth labels 1 to 8 do not vote. If no
                    // neighbour qualifies, the answer is kFLRPaper and the speck becomes kept ink.
                    const uint8_t label = FLRMostFrequentNeighbourLabel(image, q, newValue, 112);
                    const bool none = label == kFLRPaper;
                    s = Refill(p, none ? kFLRKeptInk : label);
                    if (s != Zek_SUCCESS) return finish(FLRLogError(none ? 2163 : 2152, s));
                    whole->iDecidedPixelNumber += q->iPixelNumber;
                }
                if (Decided(whole)) return finish(Zek_SUCCESS);
                continue;
            }

            // The tight box is saved before q is widened, because the recursion must search only
            // the piece's own area.
            const zek_s_Rect pieceBox{q->iLeft, q->iRight, q->iTop, q->iBottom};
            // One pixel is added on each side where the image allows it, so that the box edges lie
            // on the neighbouring pixels. The contact profiles and FLRHasRemovedLineOnBothSides
            // look for adjoining lines there.
            if (q->iLeft > 0) --q->iLeft;
            if (q->iTop > 0) --q->iTop;
            if (q->iRight < image->iWidth - 1) ++q->iRight;
            if (q->iBottom < image->iHeight - 1) ++q->iBottom;
            q->iDecidedPixelNumber = 0;
            q->iWidth = q->iRight - q->iLeft + 1;
            q->iHeight = q->iBottom - q->iTop + 1;
            // Each depth skips the angles used above it. If the whole object has three angles,
            // depth 1 tries angles 1 and 2 and depth 2 only angle 2; with a single angle the count
            // is 0 and the loop below does not run.
            q->iNumOfSkewAngles = std::max(0, std::min(whole->iNumOfSkewAngles, kFLRMaxSkewAngles) - depth);
            for (int32_t k = 0; k < q->iNumOfSkewAngles; ++k) q->iSkewAngles[k] = whole->iSkewAngles[depth + k];

            for (int32_t i = 0; i < q->iNumOfSkewAngles; ++i) {
                const int outcome = TryAngle(p, i);
                if (outcome < 0) return finish(outcome);
                if (outcome == kReturn) return finish(Zek_SUCCESS);
                if (outcome == kLeaveLoop) break;
            }
            // No angle decided anything, or there was none to try. The piece is meant for kept ink
            // and is not added to the whole object's count.
            if (q->iDecidedPixelNumber == 0) {
                FLRRelabelObject(image, q, newValue, kFLRKeptInk);
                continue;
            }
            if (depth + 1 >= 3) continue;
            // A partly decided piece goes one level deeper if the whole object has a further
            // angle. The call looks for pixels that still carry newValue, and the check above
            // limits the depth to two.
            if (q->iDecidedPixelNumber < q->iPixelNumber && depth + 1 < whole->iNumOfSkewAngles) {
                s = FLRAnalysePartialObject(image, work, params, options, &pieceBox, newValue, kDepthLabels[depth + 1],
                                            whole, depth + 1, pieces, buffers);
                if (s != Zek_SUCCESS) return finish(s);
                continue;
            }
            if (q->iDecidedPixelNumber < q->iPixelNumber) {
                if (depth != 1) continue;
                // No further angle is left at depth 1, so the rest is given up as kept ink and the
                // piece counts as fully decided.
                FLRRelabelObject(image, q, kFLRPartial1, kFLRKeptInk);
                q->iDecidedPixelNumber = q->iPixelNumber;
            }
            whole->iDecidedPixelNumber += q->iDecidedPixelNumber;
            if (Decided(whole)) return finish(Zek_SUCCESS);
        }
    }
    return finish(Zek_SUCCESS);
}

}  // namespace imva
