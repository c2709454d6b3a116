/* Steps shared by the object analyses. */
#include "FLRObjectSteps.h"

#include <cmath>

#include "FLRBandLines.h"
#include "FLRBandStats.h"
#include "FLRBlankGaps.h"
#include "FLRLineObject.h"
#include "FLRPixelTests.h"
#include "FLRSkew.h"
#include "FLRThickness.h"
#include "FLRTrace.h"
#include "core/ImvaDebug.h"
#include "Zek/ZekLines.h"
#include "Zek/Zek.h"

namespace imva {

namespace {

// These must match the filter constants in FLRLineObject.cpp, since both files fill the same
// filtered profiles of the object.
constexpr int32_t kFilterOrder = 6;
constexpr int32_t kFilterBand = 62;
// The lowest fit quality accepted; an edge whose sampled points score below it is treated as not
// straight.
constexpr int64_t kMinEdgeFit = 80;

/* A fitted edge line evaluated at a coordinate; false without a divisor. */
struct Edge {
    // Coefficients of the line a*x + b*y + c = 0. With a = 1, b = -2 and c = 10, YAt(4) gives 7.
    double a = 0, b = 0, c = 0;
    bool Fit(const FLRPage& page, const FLRObject* o, uint8_t colour, int side, int mode) {
        zek_s_Point pts[16];
        int32_t n = 0;
        const zek_s_Image* img = page.image;
        FLRSampleEdgePoints(img->cpData, img->iWidth, img->iHeight, img->wXResolution, o->iLeft, o->iRight, o->iTop,
                            o->iBottom, colour, 16, pts, 16, &n, side);
        int64_t q = 0;
        if (ZekFitLine(pts, n, &a, &b, &c, mode, &q) != Zek_SUCCESS || q < kMinEdgeFit) return false;
        // YAt divides by b and XAt by a, so each may be called only after Fit has succeeded in the
        // matching mode.
        return mode == kZekFitYOnX ? b != 0 : a != 0;
    }
    double YAt(double x) const { return -(a * x + c) / b; }
    double XAt(double y) const { return -(b * y + c) / a; }
};

/* A failing status, with the number of the failing call stored when asked. */
int Failed(int* failed, int call, int status) {
    if (failed) *failed = call;
    return status;
}

}  // namespace

// Giving the status back lets a caller log and return in one statement.
int FLRLogError(int line, int status) {
    MDBG(1, "", "", "\n[%s:%d]\n Return ERROR = %d\n", "FLRanalysis.c", line, status);
    return status;
}

// The projections and offsets must be filled beforehand. Both filter calls share scratch buffers 2
// to 6, so nothing may be kept in those across this call. On failure the maxima and the border
// flags are not written.
int FLRFilterProfiles(const FLRPage& page, FLRObject* o, FLRMaxima* m, int* failed) {
    zek_s_Buf* b = page.buffers->buf;
    int s = FLRCopyProjection(o, kFLRHorizontal);
    if (s != Zek_SUCCESS) return Failed(failed, 0, s);
    s = ZekFFTBandFilter(kZekModuleFormLines, &o->zek_s_Filtered_ProjectToHorAxis, kFilterOrder, kFilterBand, &b[2],
                         &b[3], &b[4], &b[5], &b[6]);
    if (s != Zek_SUCCESS) return Failed(failed, 1, s);
    s = FLRCopyProjection(o, kFLRVertical);
    if (s != Zek_SUCCESS) return Failed(failed, 2, s);
    s = ZekFFTBandFilter(kZekModuleFormLines, &o->zek_s_Filtered_ProjectToVerAxis, kFilterOrder, kFilterBand, &b[2],
                         &b[3], &b[4], &b[5], &b[6]);
    if (s != Zek_SUCCESS) return Failed(failed, 3, s);
    int st = 0;
    m->fh = ZekBufMaxValue(&o->zek_s_Filtered_ProjectToHorAxis, &st);
    m->fv = ZekBufMaxValue(&o->zek_s_Filtered_ProjectToVerAxis, &st);
    // The raw maxima are kept beside the filtered ones because they serve a different test:
    // FLRStraightEdgeKind reads them as thickness, while FLRMarkBothDirections scales its
    // thresholds by the filtered ones.
    m->ph = ZekBufMaxValue(&o->zek_s_Projection_ProjectToHorAxis, &st);
    m->pv = ZekBufMaxValue(&o->zek_s_Projection_ProjectToVerAxis, &st);
    FLRGetBorderFlags(page.image, o);
    return Zek_SUCCESS;
}

// A small raw maximum along one axis only suggests a thin object; the fitted edges confirm it.
// Horizontal is tried first, and a failed fit there returns 0 without trying vertical, even if the
// other maximum is small too.
int FLRStraightEdgeKind(const FLRPage& page, const FLRObject* o, const FLRMaxima& m, uint8_t colour) {
    const int32_t thin = page.params->iThinObjectLimit;
    Edge e1, e2;
    if (m.ph < thin) {
        if (!e1.Fit(page, o, colour, kFLREdgeTop, kZekFitYOnX)) return 0;
        if (!e2.Fit(page, o, colour, kFLREdgeBottom, kZekFitYOnX)) return 0;
        // The distance between two straight lines changes evenly, so being close at both ends
        // means being close all along. With a limit of 20, gaps of 12 and 15 pass, while 12 and 26
        // fail.
        const bool thinAtEnds = std::fabs(e2.YAt(o->iLeft) - e1.YAt(o->iLeft)) < thin &&
                                std::fabs(e2.YAt(o->iRight) - e1.YAt(o->iRight)) < thin;
        return thinAtEnds ? kFLRHorizontal : 0;
    }
    if (m.pv < thin) {
        if (!e1.Fit(page, o, colour, kFLREdgeLeft, kZekFitXOnY)) return 0;
        if (!e2.Fit(page, o, colour, kFLREdgeRight, kZekFitXOnY)) return 0;
        const bool thinAtEnds = std::fabs(e2.XAt(o->iTop) - e1.XAt(o->iTop)) < thin &&
                                std::fabs(e2.XAt(o->iBottom) - e1.XAt(o->iBottom)) < thin;
        return thinAtEnds ? kFLRVertical : 0;
    }
    return 0;
}

// Run this only after the lines have been labelled, since it turns the pixels that are still
// undecided into kept ink.
void FLRKeepRest(const FLRPage& page, FLRObject* o, uint8_t colour) {
    if (o->iDecidedPixelNumber < o->iPixelNumber) FLRRelabelObject(page.image, o, colour, kFLRKeptInk);
}

int FLRMarkBothDirections(FLRObject* o, const FLRMaxima& m, int32_t four, int* failed) {
    // The base threshold is the larger of the given value and a tenth of the profile's peak, so
    // weak ripples beside a strong line are not marked. With four = 12, a peak of 200 gives 20 and
    // a peak of 100 leaves 12.
    const int32_t tx = 10 * four < m.fh ? m.fh / 10 : four;
    const int32_t ty = 10 * four < m.fv ? m.fv / 10 : four;
    int s = FLRMarkCandidateLines(&o->zek_s_Filtered_ProjectToHorAxis, &o->zek_s_CandidateMarks_ProjectToHorAxis,
                                  tx * 9 / 10, 1, 1);
    if (s != Zek_SUCCESS) return Failed(failed, 0, s);
    s = FLRMarkCandidateLines(&o->zek_s_Filtered_ProjectToVerAxis, &o->zek_s_CandidateMarks_ProjectToVerAxis,
                              ty * 8 / 10, 1, 1);
    if (s != Zek_SUCCESS) return Failed(failed, 1, s);
    // Counting reads the marks just made together with the raw projections and the stored object
    // lengths, so it has to follow both marking calls.
    s = FLRCountCandidateLines(o, kFLRVertical);
    if (s != Zek_SUCCESS) return Failed(failed, 2, s);
    s = FLRCountCandidateLines(o, kFLRHorizontal);
    return s != Zek_SUCCESS ? Failed(failed, 3, s) : s;
}

// The axis's count must already be set by FLRCountCandidateLines, because it is lowered by one per
// cleared run and not recounted. The count of long runs is left unchanged. If clearing fails
// midway, the runs dropped so far stay dropped.
int FLRDropShortBands(const FLRPage& page, FLRObject* o, int32_t angle, uint8_t colour, int axis) {
    const bool x = axis == kFLRHorizontal;
    zek_s_Buf& marks = x ? o->zek_s_CandidateMarks_ProjectToHorAxis : o->zek_s_CandidateMarks_ProjectToVerAxis;
    const zek_s_Buf& offsets = x ? o->zek_s_Offsets_ProjectToHorAxis : o->zek_s_Offsets_ProjectToVerAxis;
    int32_t& count = x ? o->iNumOfCandidateLines_ProjectToHorAxis : o->iNumOfCandidateLines_ProjectToVerAxis;
    int32_t from = 0;
    for (;;) {
        // Both ends are preset to -1, so a search that finds no further run leaves a negative
        // start and ends the loop.
        int32_t s = -1, e = -1;
        FLRNextCandidateRun(o, from, &s, &e, axis);
        if (s < 0) break;
        // Only a result of exactly 0 drops the band; another value keeps it.
        if (FLRIsLongLineBand(page.image, o, s, e, angle, colour, &offsets, axis, page.params) == 0) {
            const int st = FLRFillCandidateMarks(&marks, s, e, 0);
            if (st != Zek_SUCCESS) return st;
            --count;
        }
        // The search resumes behind the run whether it was cleared or kept, so no run is examined
        // twice.
        from = e + 1;
    }
    return Zek_SUCCESS;
}

// Must run before FLRDeskewObject, which shears into these buffers. Clearing the record first
// drops old pointers, and the group ties the tracked buffers to the page's own allocations.
void FLRInitDeskewed(FLRDeskewed* d, uint64_t group) {
    *d = FLRDeskewed{};
    ZekSetImageBufGroup(&d->first, group, kZekTracked);
    ZekSetImageBufGroup(&d->second, group, kZekTracked);
    ZekInitBuffer(&d->shiftA, nullptr, 0, 0, group, kZekTracked);
    ZekInitBuffer(&d->shiftB, nullptr, 0, 0, group, kZekTracked);
}

// The final copy is in second in both modes, so later code need not know how many shears were
// made. With a single shear, first and shiftB are not used. The box found at the end is in the
// coordinates of the copy, not of the page.
int FLRDeskewObject(const FLRPage& page, const FLRObject* o, int32_t angle, uint8_t colour, bool twice,
                    FLRDeskewed* d, int* failed) {
    const zek_s_Rect box{o->iLeft, o->iRight, o->iTop, o->iBottom};
    int s = ZekShearRegion(kZekModuleFormLines, page.image, &box, angle, twice ? &d->first : &d->second,
                           &d->shiftA, kFLRPaper);
    if (s != Zek_SUCCESS) return Failed(failed, 0, s);
    if (twice) {
        // Box limits are inclusive, so an image 50 wide runs from 0 to 49.
        const zek_s_Rect all{0, d->first.image.iWidth - 1, 0, d->first.image.iHeight - 1};
        s = ZekShearRegion(kZekModuleFormLines, &d->first.image, &all, angle + 90000, &d->second, &d->shiftB,
                           kFLRPaper);
        if (s != Zek_SUCCESS) return Failed(failed, 1, s);
    }
    const zek_s_Rect all{0, d->second.image.iWidth - 1, 0, d->second.image.iHeight - 1};
    s = ZekMatchBoundingBox(&d->second.image, &all, &d->box, colour, 1);
    if (s != Zek_SUCCESS) return Failed(failed, 2, s);
    d->bounds = {d->box.iLeft, d->box.iRight, d->box.iTop, d->box.iBottom};
    return Zek_SUCCESS;
}

bool FLRDeskewFits(const FLRObject* o, const FLRDeskewed* d, int dir) {
    // For an object 400 wide and 30 high, direction 1 needs 400 shift entries; 30 entries would
    // mean that rows were moved.
    return d->shiftA.iDataNumber == (dir == kFLRHorizontal ? o->iWidth : o->iHeight);
}

// Works through the crossing bands one at a time: trace, thickness windows, classification,
// removal. The steps hand their results on through the shared work and parameter records, so their
// order matters and a band must be finished before the next is traced.
int FLRTraceCrossBands(const FLRPage& page, FLRObject* o, uint8_t colour, int dir, int32_t threshold,
                       int32_t objectLength, bool stopAtBand, const FLRCrossLines& lines) {
    // A line number of 0 only silences the log; the status is still returned.
    auto failed = [](int32_t line, int s) { return line != 0 ? FLRLogError(line, s) : s; };
    // Set before the loop, because the parameter record is handed to the tracing, classification
    // and removal of each band.
    page.params->iObjectLength = objectLength;
    const bool h = dir == kFLRHorizontal;
    // The raw projection is marked here, not the filtered copy. The axis is the one along dir,
    // where the crossing lines form the peaks: for horizontal lines that is the horizontal axis,
    // the opposite of the choice in FLRAnalyseLineObject.
    int s = FLRMarkCandidateLines(h ? &o->zek_s_Projection_ProjectToHorAxis : &o->zek_s_Projection_ProjectToVerAxis,
                                  h ? &o->zek_s_CandidateMarks_ProjectToHorAxis : &o->zek_s_CandidateMarks_ProjectToVerAxis,
                                  threshold, 1, 1);
    if (s != Zek_SUCCESS) return failed(lines.mark, s);
    s = FLRCountCandidateLines(o, dir);
    if (s != Zek_SUCCESS) return failed(lines.count, s);
    page.work->wPass = 2;
    const int cross = h ? kFLRVertical : kFLRHorizontal;
    const int32_t count = h ? o->iNumOfCandidateLines_ProjectToHorAxis : o->iNumOfCandidateLines_ProjectToVerAxis;
    int32_t from = 0;
    for (int32_t k = 0; k < count; ++k) {
        int32_t a = -1, b = -1;
        s = FLRNextCandidateRun(o, from, &a, &b, dir);
        // Without stopAtBand a failed search is not reported; the loop then ends only if no start
        // was found.
        if (s != Zek_SUCCESS && stopAtBand) return failed(lines.next, s);
        if (a < 0) break;
        // Moved on before tracing, so a band that fails to trace is passed over and not found
        // again.
        from = b + 1;
        s = FLRTraceBand(page.image, o, page.work, page.params, a, b, colour, cross);
        if (s != Zek_SUCCESS) {
            if (stopAtBand) return failed(lines.band, s);
            continue;
        }
        // A band without usable thickness windows is left as it is, and this does not count as a
        // failure even with stopAtBand.
        if (FLRGetThicknessWindows(page.image->wXResolution, page.work, page.params) == Zek_SUCCESS) {
            FLRClassifyThickness(o, page.work, page.params, cross);
            FLRRemoveBandLines(page.image, o, page.work, page.params, page.options, colour, cross);
        }
    }
    return Zek_SUCCESS;
}

}  // namespace imva
