/* Object analysis over the page: each connected ink object is taken once,
 * measured and sent to the analysis that fits its shape. */
#include <algorithm>
#include <cstring>

#include "FLRAnalysis.h"
#include "FLRBandStats.h"
#include "FLRBlankGaps.h"
#include "FLRContacts.h"
#include "FLRLineObject.h"
#include "FLRPixelTests.h"
#include "FLRSkew.h"
#include "FLRTrace.h"
#include "core/ImvaDebug.h"
#include "Zek/Zek.h"
#include "Zek/ZekLines.h"

namespace imva {

namespace {

/* An object of the page with the records its analysis reuses. */
struct Analysis {
    FLRPage page;
    FLRObject* o;
    FLRDeskewed* d;
    zek_s_ChunkList* runs;
    zek_s_ChunkList* gaps;
    // Pixel distances for 4 mm and 10 mm, rounded to nearest. At 300 dpi, 300 * 4 / 25.4 + 0.5 =
    // 47.7 gives four = 47, and 300 * 10 / 25.4 + 0.5 = 118.6 gives ten = 118.
    int32_t four, ten;
    // Points to one counter for the page. It is not set back between objects, so the work spent on
    // early objects uses up the budget that FLRAnalysePartialObject checks against
    // iMaxPartialObjects.
    int32_t* pieces;
};

/* 1 for the next object, or a failing status (negative), 0 for step 11. */
constexpr int kNext = 1;

int Fill(Analysis& a, int32_t x, int32_t y, uint8_t value, zek_s_Region* region) {
    return ZekFillRegionByValue(kZekModuleFormLines, a.page.image, x, y, value, region, &a.page.buffers->buf[0],
                                &a.page.buffers->buf[1]);
}

// The kind is stored in the object before the call, because both the thin-box route in AnalyseOne
// and the later routes in Larger come through here.
int LineObject(Analysis& a, int32_t x, int32_t y, int kind) {
    a.o->iObjectKind = kind == kFLRHorizontal ? kFLRKindHorizontalLine : kFLRKindVerticalLine;
    return FLRAnalyseLineObject(a.page.image, a.page.work, a.page.params, x, y, a.o, kFLRObject, a.page.buffers,
                                kind, a.page.options);
}

/* A group of lines of one direction (dir 1 horizontal, 2 vertical). */
int Group(Analysis& a, int32_t x, int32_t y, int dir, const FLRMaxima& m, int32_t lh, int32_t lv) {
    FLRObject* o = a.o;
    FLRPage& pg = a.page;
    const bool h = dir == kFLRHorizontal;
    // Lines of one direction pile up as peaks in the profile projected to the other axis, so
    // marks, counts and gaps of horizontal lines are all read on the vertical axis, and the
    // reverse.
    const int across = h ? kFLRVertical : kFLRHorizontal; /* axis of the candidate marks */
    const int32_t skew = pg.work->iSkewAngle;
    o->iObjectKind = h ? kFLRKindHorizontalGroup : kFLRKindVerticalGroup;
    // TryAngle in the partial analysis reads this bit from the whole object; when it is set,
    // pieces skip the group and thin-piece cases and go directly to Remaining.
    o->wObjectFlags |= 2;
    // The mark threshold is a share of the profile maximum, 8/10 for horizontal lines and 9/10 for
    // vertical ones, in integer arithmetic: a maximum of 125 gives 100 or 112.
    int s = h ? FLRMarkCandidateLines(&o->zek_s_Filtered_ProjectToVerAxis, &o->zek_s_CandidateMarks_ProjectToVerAxis,
                                      m.fv * 8 / 10, 1, 1)
              : FLRMarkCandidateLines(&o->zek_s_Filtered_ProjectToHorAxis, &o->zek_s_CandidateMarks_ProjectToHorAxis,
                                      m.fh * 9 / 10, 1, 1);
    // Counting needs the marks, and dropping short bands needs the count. Each step runs only if
    // the one before succeeded, and n is read after the last of them.
    if (s == Zek_SUCCESS) s = FLRCountCandidateLines(o, across);
    if (s == Zek_SUCCESS) s = FLRDropShortBands(pg, o, skew, kFLRObject, across);
    if (s != Zek_SUCCESS) return FLRLogError(__LINE__, s);
    const int32_t n = h ? o->iNumOfCandidateLines_ProjectToVerAxis : o->iNumOfCandidateLines_ProjectToHorAxis;
    // With no candidate left there is no line direction to follow, so the object is analysed as a
    // whole. kNext then makes AnalyseOne skip step 11.
    if (n == 0) {
        s = FLRAnalyseWholeObject(pg.image, pg.work, pg.params, x, y, o, kFLRObject, pg.options, pg.buffers);
        if (s != Zek_SUCCESS) return FLRLogError(__LINE__, s);
        FLRKeepRest(pg, o, kFLRObject);
        return kNext;
    }
    if (n >= 4) {
        /* Too many candidates for form lines: the object is left as it is. */
        MDBG(1, "", "", h ? "\n[%s:%d]\n flr_s_Object.iNumOfCandidateLines_ProjectToVerAxis  = %d\n "
                          : "\n[%s:%d]\n flr_s_Object.iNumOfCandidateLines_ProjectToHorAxis = %d\n ",
             "FLRanalysis.c", h ? 809 : 1104, n);
        FLRLogError(h ? 810 : 1105, kFLRTooManyCandidates);
        return kNext;
    }
    /* Both shears and the box search are checked in either direction: a
     * copy that failed would deskew nothing. */
    s = FLRDeskewObject(pg, o, skew, kFLRObject, true, a.d);
    if (s != Zek_SUCCESS) return FLRLogError(__LINE__, s);
    if (!FLRDeskewFits(o, a.d, dir)) {
        FLRKeepRest(pg, o, kFLRObject);
        return kNext;
    }
    s = FLRBuildRunAndGapLists(o, &a.d->bounds, a.runs, a.gaps, dir);
    if (s != Zek_SUCCESS) return FLRLogError(__LINE__, s);
    const int32_t* shiftA = static_cast<const int32_t*>(a.d->shiftA.cpBuf);
    const int32_t* shiftB = static_cast<const int32_t*>(a.d->shiftB.cpBuf);
    // A single candidate has no second line to measure a gap to, so it is settled here, before
    // FLRGetCandidateGaps. In byLineKinds bit 1 selects horizontal lines and bit 2 vertical ones;
    // if the bit is clear the object is filled as kept ink.
    if (n == 1) {
        if (pg.options->byLineKinds & (h ? 1 : 2)) {
            // Both lists still hold the runs and gaps from FLRBuildRunAndGapLists. They are
            // emptied first, because FLRRemoveLinesByBlankGaps is handed the same two lists.
            ZekChunkListReset(a.runs);
            ZekChunkListReset(a.gaps);
            s = FLRRemoveLinesByBlankGaps(pg.image, o, &a.d->second.image, &a.d->bounds, shiftA, shiftB, pg.work,
                                          pg.params, pg.options, kFLRObject, a.runs, a.gaps, dir);
            if (s != Zek_SUCCESS) return FLRLogError(__LINE__, s);
            FLRKeepRest(pg, o, kFLRObject);
        } else {
            zek_s_Region r{};
            s = Fill(a, x, y, kFLRKeptInk, &r);
            if (s != Zek_SUCCESS) return FLRLogError(__LINE__, s);
        }
        return kNext;
    }
    s = FLRGetCandidateGaps(o, across);
    if (s != Zek_SUCCESS) return FLRLogError(__LINE__, s);
    const int32_t maxGap = h ? o->iMaxGap_ProjectToVerAxis : o->iMaxGap_ProjectToHorAxis;
    int st = 0;
    // The cheap gap test comes first, so slices are compared only when the widest gap reaches
    // iMinBlankGap. Only the answer 1 stops the line analysis here; st is filled but not read.
    if (maxGap < pg.params->iMinBlankGap ||
        FLRCompareSlices(o, &a.d->second.image, &a.d->box, a.runs, a.gaps, kFLRObject, dir, &st) == 1) {
        FLRKeepRest(pg, o, kFLRObject);
        return kNext;
    }
    ZekChunkListReset(a.runs);
    ZekChunkListReset(a.gaps);
    s = FLRRemoveLinesByBlankGaps(pg.image, o, &a.d->second.image, &a.d->bounds, shiftA, shiftB, pg.work, pg.params,
                                  pg.options, kFLRObject, a.runs, a.gaps, dir);
    if (s != Zek_SUCCESS) return FLRLogError(__LINE__, s);
    // A pass of 1 tells AnalyseOne not to start the partial analysis for this object: whatever the
    // traces leave undecided goes directly to the final relabelling of step 11.
    pg.work->wPass = 1;
    s = FLRTraceListedLines(pg.image, o, pg.work, pg.params, pg.options, kFLRObject, a.runs, dir);
    if (s != Zek_SUCCESS) return FLRLogError(__LINE__, s);
    // If the listed lines decided no pixel, the whole-object analysis takes over. Unlike the n ==
    // 0 case this returns 0, so step 11 still looks at the decided count.
    if (o->iDecidedPixelNumber == 0) {
        s = FLRAnalyseWholeObject(pg.image, pg.work, pg.params, x, y, o, kFLRObject, pg.options, pg.buffers);
        return s != Zek_SUCCESS ? FLRLogError(__LINE__, s) : 0;
    }
    // res * 10 / 254 is 1 mm in whole pixels, 11 at 300 dpi. A widest gap of 60 pixels therefore
    // gives a limit of 49 for the cross bands.
    const int32_t res = pg.image->wXResolution;
    s = FLRTraceCrossBands(pg, o, kFLRObject, dir, maxGap - res * 10 / 254, h ? lh : lv, true, {});
    return s != Zek_SUCCESS ? FLRLogError(__LINE__, s) : 0;
}

/* Lines of both directions (tables, frames). */
int BothDirections(Analysis& a, int32_t x, int32_t y, const FLRMaxima& m) {
    FLRObject* o = a.o;
    FLRPage& pg = a.page;
    o->iObjectKind = kFLRKindBoth;
    o->wObjectFlags |= 4;
    pg.work->wPass = 0;
    int s = FLRMarkBothDirections(o, m, a.four);
    if (s != Zek_SUCCESS) return FLRLogError(__LINE__, s);
    // A table or frame needs at least two candidates on each axis. With fewer, 0 is returned with
    // wPass still 0, so step 11 hands the object to the partial analysis.
    if (o->iNumOfCandidateLines_ProjectToHorAxis <= 1 || o->iNumOfCandidateLines_ProjectToVerAxis <= 1) return 0;
    if (FLRIsRegularLineSet(o, pg.params) != 0) {
        zek_s_Region r{};
        // The count is raised only after a successful fill. Either way the result is kNext, so one
        // regular line set that could not be filled does not end the page.
        if (Fill(a, x, y, kFLRKeptInk, &r) == Zek_SUCCESS) o->iDecidedPixelNumber = o->iPixelNumber;
        return kNext;
    }
    const int32_t skew = pg.work->iSkewAngle;
    s = FLRDropShortBands(pg, o, skew, kFLRObject, kFLRHorizontal);
    if (s == Zek_SUCCESS) s = FLRDropShortBands(pg, o, skew, kFLRObject, kFLRVertical);
    if (s != Zek_SUCCESS) return FLRLogError(__LINE__, s);
    // Candidates on the vertical axis are horizontal lines, hence the crossed names. The trace
    // results are not read here; step 11 goes by iDecidedPixelNumber.
    if (o->iNumOfCandidateLines_ProjectToVerAxis > 0)
        FLRTraceCandidateLines(pg.image, o, pg.work, pg.params, pg.options, kFLRObject, kFLRHorizontal);
    if (o->iNumOfCandidateLines_ProjectToHorAxis > 0)
        FLRTraceCandidateLines(pg.image, o, pg.work, pg.params, pg.options, kFLRObject, kFLRVertical);
    return 0;
}

/* Steps 3 to 10 for an object at least as large as the small-object limit. */
int Larger(Analysis& a, int32_t x, int32_t y) {
    FLRObject* o = a.o;
    FLRPage& pg = a.page;
    const FLRParams* P = pg.params;
    zek_s_Image* img = pg.image;
    o->iDecidedPixelNumber = 0;
    double angles[kFLRMaxSkewAngles] = {};
    int32_t count = 0;
    int s = FLREstimateObjectSkew(img->cpData, img->iWidth, img->iHeight, img->wXResolution, o, kFLRObject, angles,
                                  int32_t(sizeof angles), &count);
    if (s != Zek_SUCCESS) return FLRLogError(229, s);
    s = FLRSelectSkewAngles(angles, count, o->iSkewAngles, &o->iNumOfSkewAngles);
    if (s != Zek_SUCCESS) return FLRLogError(236, s);
    // Only the first angle is normalised here, as it is the one this analysis uses. The others
    // stay as selected until TryAngle normalises each one it tries.
    const int32_t skew = ZekNormalizeAngle(o->iSkewAngles[0]);
    o->iSkewAngles[0] = skew;
    pg.work->iSkewAngle = skew;
    pg.work->wPass = 0;

    const zek_s_Rect box{o->iLeft, o->iRight, o->iTop, o->iBottom};
    if (ZekSkewProjection(kZekModuleFormLines, img, &box, skew, kFLRObject, 1, &o->zek_s_Projection_ProjectToHorAxis,
                          &o->zek_s_Offsets_ProjectToHorAxis, &o->zek_s_Projection_ProjectToVerAxis,
                          &o->zek_s_Offsets_ProjectToVerAxis, 3) != Zek_SUCCESS)
        return kNext;
    // FLRGetObjectLength answers with either a length or a negative status, so each result is
    // tested before it is used as a size.
    const int32_t lh = FLRGetObjectLength(o, kFLRHorizontal, skew);
    if (lh < 0) return FLRLogError(262, lh);
    const int32_t lv = FLRGetObjectLength(o, kFLRVertical, skew);
    if (lv < 0) return FLRLogError(269, lv);

    // iThickness is the shorter side of the unrotated box. Say it is 60 with a tolerance of 4:
    // lengths 405 and 70 both exceed 64 and mean a two-dimensional object, while 405 and 20 go on
    // to the line tests.
    if (lh > o->iThickness + P->iThicknessTolerance && lv > o->iThickness + P->iThicknessTolerance) {
        o->iObjectKind = kFLRKindTwoDimensional;
        s = FLRAnalyseWholeObject(img, pg.work, pg.params, x, y, o, kFLRObject, pg.options, pg.buffers);
        if (s != Zek_SUCCESS) return FLRLogError(lh <= lv ? 281 : 305, s);
        FLRKeepRest(pg, o, kFLRObject);
        return kNext;
    }

    // The extremes start beyond what they will collect: maxima at -1, minima at 80. They live in
    // the shared params, which P also points to, and the partial analysis reads the maxima later,
    // so they must be reset before each object's profiles are filtered.
    pg.params->iThicknessMaxAll = -1;
    pg.params->iThicknessMinAll = 80;
    pg.params->iThicknessMax2All = -1;
    pg.params->iThicknessMin2All = 80;
    std::memset(o->wThicknessHistogram, 0, sizeof o->wThicknessHistogram);
    FLRMaxima m{};
    constexpr int32_t kFilterLines[4] = {336, 354, 364, 381};
    int call = 0;
    // call comes back as the index of the step that failed and picks the number to log: a failure
    // with call = 2 is logged as 364.
    s = FLRFilterProfiles(pg, o, &m, &call);
    if (s != Zek_SUCCESS) return FLRLogError(kFilterLines[call], s);

    if (const int kind = FLRStraightEdgeKind(pg, o, m, kFLRObject)) {
        s = LineObject(a, x, y, kind);
        if (s != Zek_SUCCESS) return FLRLogError(kind == kFLRHorizontal ? 443 : 508, s);
        FLRKeepRest(pg, o, kFLRObject);
        return kNext;
    }

    const int32_t thin = P->iThinObjectLimit;
    // The short direction names the line: a small lh means a vertical line, whose length is lv. If
    // both are below the limit, vertical wins. A line shorter than iMinLineObjectLength is filled
    // as kept ink instead of being analysed.
    if (lh < thin || lv < thin) {
        const int kind = lh < thin ? kFLRVertical : kFLRHorizontal;
        const bool v = kind == kFLRVertical;
        if ((v ? lv : lh) < P->iMinLineObjectLength) {
            zek_s_Region r{};
            s = Fill(a, x, y, kFLRKeptInk, &r);
            return s != Zek_SUCCESS ? FLRLogError(v ? 544 : 579, s) : 0;
        }
        s = LineObject(a, x, y, kind);
        if (s != Zek_SUCCESS) return FLRLogError(v ? 554 : 589, s);
        FLRKeepRest(pg, o, kFLRObject);
        return 0;
    }
    // A long object less than 10 mm across can hold only a few parallel lines, so it is treated as
    // a group. Objects that are not so flat need profile maxima of 4 mm on one axis and 10 mm on
    // the other: at 300 dpi 60 and 200 pass, 60 and 100 do not.
    if (lv < a.ten && lh > P->iMinLineLength) return Group(a, x, y, kFLRHorizontal, m, lh, lv);
    if (lh < a.ten && lv > P->iMinLineLength) return Group(a, x, y, kFLRVertical, m, lh, lv);
    if ((m.fh >= a.four && m.fv >= a.ten) || (m.fh >= a.ten && m.fv >= a.four)) return BothDirections(a, x, y, m);
    return 0;
}

/* One object from its seed: 0, or a failing status. */
int AnalyseOne(Analysis& a, int32_t x, int32_t y) {
    FLRObject* o = a.o;
    FLRPage& pg = a.page;
    const FLRParams* P = pg.params;
    FLRResetObject(o);
    zek_s_Region r{};
    // Giving the object its own label separates it from the remaining ink: later steps select its
    // pixels by kFLRObject, and the page scan, which looks for kFLRInk, does not take it as a new
    // seed.
    int s = Fill(a, x, y, kFLRObject, &r);
    if (s != Zek_SUCCESS) return FLRLogError(121, s);
    o->iLeft = r.iLeft, o->iRight = r.iRight, o->iTop = r.iTop, o->iBottom = r.iBottom;
    o->iPixelNumber = r.iPixelNumber;
    o->iWidth = r.iBoxWidth, o->iHeight = r.iBoxHeight;
    o->iThickness = std::min(o->iWidth, o->iHeight);

    // Both sides must be below their limits. A speck is settled as kept ink at once, without a
    // skew estimate or profiles.
    if (o->iWidth < P->iMinObjectWidth && o->iHeight < P->iMinObjectHeight) {
        s = Fill(a, x, y, kFLRKeptInk, &r);
        return s != Zek_SUCCESS ? FLRLogError(141, s) : 0;
    }
    // This uses the plain box, before any skew is known. If both sides are thin, the width decides
    // and the object counts as vertical.
    if (o->iWidth < P->iThinObjectLimit || o->iHeight < P->iThinObjectLimit) {
        const bool v = o->iWidth < P->iThinObjectLimit;
        s = LineObject(a, x, y, v ? kFLRVertical : kFLRHorizontal);
        if (s != Zek_SUCCESS) return FLRLogError(v ? 165 : 200, s);
        FLRKeepRest(pg, o, kFLRObject);
        return 0;
    }
    s = Larger(a, x, y);
    if (s < 0) return s;
    if (s == kNext) return 0;

    /* Step 11: what the line routines left undecided. */
    if (o->iDecidedPixelNumber >= o->iPixelNumber) return 0;
    if (pg.work->wPass != 1) {
        const zek_s_Rect box{o->iLeft, o->iRight, o->iTop, o->iBottom};
        // Depth 1 starts with the second skew angle, since the first was used above. Pieces still
        // labelled kFLRObject are taken one by one and relabelled kFLRPartial1.
        s = FLRAnalysePartialObject(pg.image, pg.work, pg.params, pg.options, &box, kFLRObject, kFLRPartial1, o, 1,
                                    a.pieces, pg.buffers);
        if (s != Zek_SUCCESS) return FLRLogError(1351, s);
        if (o->iDecidedPixelNumber >= o->iPixelNumber) return 0;
    }
    // The mask 15 combines the four depth labels 1, 2, 4 and 8.
    s = FLRRelabelObject(pg.image, o, 15, kFLRKeptInk);
    return s != Zek_SUCCESS ? FLRLogError(1364, s) : 0;
}

}  // namespace

int FLRAnalyseObjects(zek_s_Image* image, FLRParams* params, const FLRLineOptions* options) {
    // The records below are all registered under this one group, so the single ZekFreeAndReturn at
    // either return releases them together. A new buffer must use the same group.
    const uint64_t group = ZekGroupOf(&FLRAnalyseObjects);
    FLRObject object;
    FLRInitObject(&object, group, kZekTracked);
    FLRLineWork work;
    std::memset(&work, 0, sizeof work);
    FLRInitLineWork(&work, group, kZekTracked);
    FLRLinkSegmentBlock(&work.firstBlock, kFLRSegmentsPerBlock);
    FLRResetSegmentPool(&work);
    FLRWorkBuffers buffers;
    std::memset(&buffers, 0, sizeof buffers);
    FLRInitWorkBuffers(&buffers, group, kZekTracked);
    FLRDeskewed deskewed;
    FLRInitDeskewed(&deskewed, group);
    zek_s_ChunkList runs, gaps;
    ZekChunkListInit(&runs, group, kZekTracked);
    ZekChunkListInit(&gaps, group, kZekTracked);
    int32_t pieces = 0;
    const double r = image->wXResolution;
    // The initialiser follows the order of the fields in Analysis and FLRPage; moving a field
    // there means moving its value here.
    Analysis a{{image, params, options, &work, &buffers}, &object, &deskewed, &runs, &gaps,
               int32_t(r * 4 / 25.4 + 0.5), int32_t(r * 10 / 25.4 + 0.5), &pieces};

    /* The next seed is searched for after each object, whose analysis may
     * have relabelled pixels further on. */
    for (int32_t y = 0; y < image->iHeight; ++y) {
        const uint8_t* row = image->cpData + int64_t(y) * image->iBytesPerLine;
        for (int32_t x = 0; x < image->iWidth; ++x) {
            const void* seed = std::memchr(row + x, kFLRInk, size_t(image->iWidth - x));
            if (!seed) break;
            // x jumps to the seed, and the loop's ++x then continues behind it. If no ink is left
            // in the row, memchr returns null and the scan goes to the next row.
            x = int32_t(static_cast<const uint8_t*>(seed) - row);
            const int s = AnalyseOne(a, x, y);
            if (s != Zek_SUCCESS) return ZekFreeAndReturn(kZekModuleFormLines, s, group);
        }
    }
    MDBG(1, "", "", "\n[%s:%d]\n Return Zek_SUCCESS!\n", "FLRanalysis.c", 1375);
    return ZekFreeAndReturn(kZekModuleFormLines, Zek_SUCCESS, group);
}

}  // namespace imva
