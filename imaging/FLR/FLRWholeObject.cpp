/* Whole-object line analysis: a second chance for an object under its
 * other skew candidates. */
#include <algorithm>
#include <cstring>

#include "FLRAnalysis.h"
#include "FLRBandStats.h"
#include "FLRBlankGaps.h"
#include "FLRContacts.h"
#include "FLRLineObject.h"
#include "FLRPixelTests.h"
#include "FLRTrace.h"
#include "core/ImvaDebug.h"
#include "Zek/Zek.h"
#include "Zek/ZekLines.h"

namespace imva {

namespace {

// State shared by the steps of one call. The last three pointers refer to locals of
// FLRAnalyseWholeObject, so the record must not outlive that call.
struct Whole {
    FLRPage page;
    FLRObject* o;
    uint8_t colour;
    int32_t seedX, seedY;
    // One, four and ten millimetres in pixels: 12, 47 and 118 at 300 dots per inch. The first is
    // rounded down and raised by one, the others are rounded to the nearest pixel.
    int32_t one, four, ten;
    FLRDeskewed* d;
    zek_s_ChunkList* runs;
    zek_s_ChunkList* gaps;
};

// Both are positive, so TryAngle can return them or a negative failing status through the same
// int.
constexpr int kNextAngle = 1;
constexpr int kDone = 2;

int RefillKept(Whole& w) {
    zek_s_Region r{};
    return ZekFillRegionByValue(kZekModuleFormLines, w.page.image, w.seedX, w.seedY, kFLRKeptInk, &r,
                                &w.page.buffers->buf[0], &w.page.buffers->buf[1]);
}

int LineObject(Whole& w, int kind) {
    // The kind is stored on the object itself, where the thickness test of TryAngle reads it if a
    // further angle is tried.
    w.o->iObjectKind = kind == kFLRHorizontal ? kFLRKindHorizontalLine : kFLRKindVerticalLine;
    const int s = FLRAnalyseLineObject(w.page.image, w.page.work, w.page.params, w.seedX, w.seedY, w.o, w.colour,
                                       w.page.buffers, kind, w.page.options);
    // Runs whatever status the analysis gave, so the remainder is handled after a failure too.
    FLRKeepRest(w.page, w.o, w.colour);
    return s;
}

/* A group of lines of one direction under this angle: a failing run and
 * gap list ends the call (negative), kDone stops the loop, else 0. */
int Group(Whole& w, int dir, const FLRMaxima& m, int32_t lh, int32_t lv) {
    FLRObject* o = w.o;
    FLRPage& pg = w.page;
    const bool h = dir == kFLRHorizontal;
    const int across = h ? kFLRVertical : kFLRHorizontal;
    o->wObjectFlags |= 2;
    o->iObjectKind = h ? kFLRKindHorizontalGroup : kFLRKindVerticalGroup;
    // The marks are set from a share of the profile's maximum: 8/10 for horizontal lines, 9/10 for
    // vertical ones. A maximum of 250 gives thresholds of 200 and 225.
    if (h)
        FLRMarkCandidateLines(&o->zek_s_Filtered_ProjectToVerAxis, &o->zek_s_CandidateMarks_ProjectToVerAxis,
                              m.fv * 8 / 10, 1, 1);
    else
        FLRMarkCandidateLines(&o->zek_s_Filtered_ProjectToHorAxis, &o->zek_s_CandidateMarks_ProjectToHorAxis,
                              m.fh * 9 / 10, 1, 1);
    FLRCountCandidateLines(o, across);
    const int32_t n = h ? o->iNumOfCandidateLines_ProjectToVerAxis : o->iNumOfCandidateLines_ProjectToHorAxis;
    // One to three candidates go on. None, or four and more, returns 0, which leaves the decision
    // to the pixel count that TryAngle checks afterwards.
    if (n == 0) return 0;
    if (n >= 4) {
        MDBG(1, "", "", h ? "\n[%s:%d]\n flr_sp_TheWholeObj->iNumOfCandidateLines_ProjectToVerAxis = %d\n "
                          : "\n[%s:%d]\n flr_sp_TheWholeObj->iNumOfCandidateLines_ProjectToHorAxis = %d\n ",
             "FLRanalysis.c", h ? 1726 : 1835, n);
        FLRLogError(h ? 1727 : 1836, kFLRTooManyCandidates);
        return 0;
    }
    // A failure here gives up this angle without ending the whole call, unlike a failure of the
    // run and gap lists below.
    if (FLRDeskewObject(pg, o, pg.work->iSkewAngle, w.colour, true, w.d) != Zek_SUCCESS) return 0;
    if (!FLRDeskewFits(o, w.d, dir)) return 0;
    int s = FLRBuildRunAndGapLists(o, &w.d->bounds, w.runs, w.gaps, dir);
    if (s != Zek_SUCCESS) return s;
    const int32_t* shiftA = static_cast<const int32_t*>(w.d->shiftA.cpBuf);
    const int32_t* shiftB = static_cast<const int32_t*>(w.d->shiftB.cpBuf);
    // The lists already hold the entries built above, so they are emptied before being handed over
    // again. FLRTraceListedLines later walks w.runs as this call leaves it.
    auto removeByGaps = [&] {
        ZekChunkListReset(w.runs);
        ZekChunkListReset(w.gaps);
        FLRRemoveLinesByBlankGaps(pg.image, o, &w.d->second.image, &w.d->bounds, shiftA, shiftB, pg.work, pg.params,
                                  pg.options, w.colour, w.runs, w.gaps, dir);
    };
    // A single candidate has no neighbour to measure a gap to, so removal by blank gaps is all
    // that is tried.
    if (n == 1) {
        removeByGaps();
        return o->iDecidedPixelNumber != 0 ? kDone : 0;
    }
    FLRGetCandidateGaps(o, across);
    const int32_t maxGap = h ? o->iMaxGap_ProjectToVerAxis : o->iMaxGap_ProjectToHorAxis;
    int st = 0;
    // Two or three candidates must lie at least w.one pixels apart at their widest gap. The slices
    // are compared just when that holds, because the test on the left is made first.
    if (maxGap < w.one || FLRCompareSlices(o, &w.d->second.image, &w.d->box, w.runs, w.gaps, w.colour, dir, &st) == 1)
        return 0;
    removeByGaps();
    // Marks the work record as being in its second pass for the tracing below; TryAngle sets it
    // back to 0 at the next angle.
    pg.work->wPass = 1;
    FLRTraceListedLines(pg.image, o, pg.work, pg.params, pg.options, w.colour, w.runs, dir);
    if (o->iDecidedPixelNumber == 0) return 0;
    /* Its failures are passed over: the bands traced stay decided. */
    FLRTraceCrossBands(pg, o, w.colour, dir, maxGap - pg.image->wXResolution * 10 / 254, h ? lh : lv, false, {});
    return 0;
}

/* One skew candidate: kNextAngle, kDone, or a failing status. */
int TryAngle(Whole& w, int32_t i) {
    FLRObject* o = w.o;
    FLRPage& pg = w.page;
    const FLRParams* P = pg.params;
    // The normalised angle is written back, so the object's candidate list changes as the loop
    // advances.
    const int32_t angle = ZekNormalizeAngle(o->iSkewAngles[i]);
    o->iSkewAngles[i] = angle;
    pg.work->wPass = 0;
    pg.work->iSkewAngle = angle;
    const zek_s_Rect box{o->iLeft, o->iRight, o->iTop, o->iBottom};
    // Rebuilds both profiles and their offsets for this angle. Everything below reads them, and
    // FLRTraceBand takes its shifts from these offsets, so this must come before any marking or
    // tracing.
    if (ZekSkewProjection(kZekModuleFormLines, pg.image, &box, angle, w.colour, 1,
                          &o->zek_s_Projection_ProjectToHorAxis, &o->zek_s_Offsets_ProjectToHorAxis,
                          &o->zek_s_Projection_ProjectToVerAxis, &o->zek_s_Offsets_ProjectToVerAxis,
                          3) != Zek_SUCCESS)
        return kNextAngle;
    const int32_t lh = FLRGetObjectLength(o, kFLRHorizontal, angle);
    const int32_t lv = FLRGetObjectLength(o, kFLRVertical, angle);
    // An angle is worth trying if the object does not look thicker under it than the thinnest view
    // so far plus the tolerance. With thickness 12 and tolerance 2, an extent of 14 passes and
    // leaves 12; an extent of 9 passes and lowers the limit to 11 for later angles.
    const int32_t limit = o->iThickness + P->iThicknessTolerance;
    if (o->iObjectKind == kFLRKindHorizontalLine) {
        if (limit < lv) return kNextAngle;
        o->iThickness = std::min(o->iThickness, lv);
    } else if (o->iObjectKind == kFLRKindVerticalLine) {
        if (limit < lh) return kNextAngle;
        o->iThickness = std::min(o->iThickness, lh);
    } else if (o->iObjectKind == kFLRKindTwoDimensional) {
        // A two-dimensional object is passed over when both extents exceed the limit; one extent
        // within it is enough to go on.
        if (lv > limit && lh > limit) return kNextAngle;
        o->iThickness = std::min({o->iThickness, lv, lh});
    }
    FLRMaxima m{};
    if (FLRFilterProfiles(pg, o, &m) != Zek_SUCCESS) return kNextAngle;
    if (const int kind = FLRStraightEdgeKind(pg, o, m, w.colour)) {
        LineObject(w, kind);
        return kNextAngle;
    }
    const int32_t thin = P->iThinObjectLimit;
    // An object narrow in one direction is handled as a line along the other: with lh below the
    // limit it is vertical and lv is its length. When both are below, the vertical case wins.
    if (lh < thin || lv < thin) {
        const int axis = lh < thin ? kFLRVertical : kFLRHorizontal;
        const int32_t u = lh < thin ? lv : lh;
        if (u < P->iMinLineObjectLength) {
            if (RefillKept(w) != Zek_SUCCESS) return kNextAngle;
        } else {
            LineObject(w, axis);
        }
        return o->iDecidedPixelNumber != 0 ? kDone : kNextAngle;
    }
    int s = 0;
    // Long one way and under ten millimetres the other way means a group of parallel lines. An
    // object that fits neither group must be two-dimensional, with one profile maximum of at least
    // ten millimetres and the other of at least four: at 300 dots per inch, 130 and 50 pass, 100
    // and 100 do not.
    if (lh > P->iMinLineLength && lv < w.ten) {
        s = Group(w, kFLRHorizontal, m, lh, lv);
    } else if (lh < w.ten && lv > P->iMinLineLength) {
        s = Group(w, kFLRVertical, m, lh, lv);
    } else if (o->iObjectKind == kFLRKindTwoDimensional &&
               ((m.fv >= w.ten && m.fh >= w.four) || (m.fv >= w.four && m.fh >= w.ten))) {
        o->wObjectFlags |= 4;
        pg.work->wPass = 0;
        FLRMarkBothDirections(o, m, w.four);
        if (o->iNumOfCandidateLines_ProjectToHorAxis >= 2 && o->iNumOfCandidateLines_ProjectToVerAxis >= 2) {
            // A regular set of lines is kept whole: it is refilled with the kept value and all its
            // pixels are counted as decided, which ends the search over angles.
            if (FLRIsRegularLineSet(o, P) != 0) {
                if (RefillKept(w) != Zek_SUCCESS) return kNextAngle;
                o->iDecidedPixelNumber = o->iPixelNumber;
                return kDone;
            }
            FLRDropShortBands(pg, o, angle, w.colour, kFLRHorizontal);
            FLRDropShortBands(pg, o, angle, w.colour, kFLRVertical);
            // The counts are tested again because dropping short bands may have left a direction
            // with none. Bit 1 of byLineKinds allows horizontal lines and bit 2 vertical ones.
            if ((pg.options->byLineKinds & 1) && o->iNumOfCandidateLines_ProjectToVerAxis > 0)
                FLRTraceCandidateLines(pg.image, o, pg.work, pg.params, pg.options, w.colour, kFLRHorizontal);
            if ((pg.options->byLineKinds & 2) && o->iNumOfCandidateLines_ProjectToHorAxis > 0)
                FLRTraceCandidateLines(pg.image, o, pg.work, pg.params, pg.options, w.colour, kFLRVertical);
        }
    }
    if (s < 0) return s;
    if (s == kDone) return kDone;
    // Group also returns 0 after deciding some pixels, so the count, not the return value, tells
    // whether another angle is needed.
    return o->iDecidedPixelNumber != 0 ? kDone : kNextAngle;
}

}  // namespace

int FLRAnalyseWholeObject(zek_s_Image* image, FLRLineWork* work, FLRParams* params, int32_t seedX, int32_t seedY,
                          FLRObject* object, uint8_t colour, const FLRLineOptions* options, FLRWorkBuffers* buffers) {
    const uint64_t group = ZekGroupOf(&FLRAnalyseWholeObject);
    std::memset(object->wThicknessHistogram, 0, sizeof object->wThicknessHistogram);
    // The minima start high and the maxima at -1 so that the first window found replaces them.
    // This reset happens even when the object has no second angle and the call returns at once.
    params->iThicknessMinAll = 80;
    params->iThicknessMin2All = 80;
    params->iThicknessMaxAll = -1;
    params->iThicknessMax2All = -1;
    if (object->iNumOfSkewAngles < 2) return Zek_SUCCESS;
    FLRDeskewed deskewed;
    FLRInitDeskewed(&deskewed, group);
    zek_s_ChunkList runs, gaps;
    ZekChunkListInit(&runs, group, kZekTracked);
    ZekChunkListInit(&gaps, group, kZekTracked);
    const double r = image->wXResolution;
    Whole w{{image, params, options, work, buffers},
            object,
            colour,
            seedX,
            seedY,
            int32_t(r / 25.4) + 1,
            int32_t(r * 4 / 25.4 + 0.5),
            int32_t(r * 10 / 25.4 + 0.5),
            &deskewed,
            &runs,
            &gaps};
    // Starts at 1 because candidate 0 is not retried here, and stops at the array's size even if
    // the object claims more angles.
    for (int32_t i = 1; i < object->iNumOfSkewAngles && i < kFLRMaxSkewAngles; ++i) {
        const int s = TryAngle(w, i);
        if (s < 0) return ZekFreeAndReturn(kZekModuleFormLines, s, group);
        if (s == kDone) break;
    }
    return ZekFreeAndReturn(kZekModuleFormLines, Zek_SUCCESS, group);
}

}  // namespace imva
