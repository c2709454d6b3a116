/* Line-object analysis along the skew. */
#include "FLRLineObject.h"

#include <algorithm>
#include <cstring>

#include "FLRRanges.h"
#include "FLRSkew.h"
#include "FLRTrace.h"
#include "core/ImvaMemory.h"
#include "Imva/ImvaNumeric.h"
#include "Zek/ZekLines.h"
#include "Zek/Zek.h"

namespace imva {

namespace {

// The profiles and offsets are stored as 32-bit integers behind an untyped pointer, while the
// candidate marks are single bytes and must not be read through this cast.
int32_t* Ints(const zek_s_Buf& b) { return static_cast<int32_t*>(b.cpBuf); }
// A buffer without data counts as empty whatever its item number says, and a negative number
// counts as 0, so loops bounded by this value never touch a null pointer.
int32_t Count(const zek_s_Buf& b) { return b.cpBuf ? std::max(b.iDataNumber, 0) : 0; }

/* Bands filtered copy: blocks of 64 values, 62 coefficients kept. */
constexpr int32_t kFilterOrder = 6;
// FLRObjectSteps.cpp holds the same pair of filter constants. Change both together, or the two
// analyses will mark candidates on differently smoothed profiles.
constexpr int32_t kFilterBand = 62;

}  // namespace

// Existing room is reused, so the buffer never shrinks here. On failure the old pointer and size
// stay as they were, and iDataNumber is left to the caller in both cases.
int FLRGrowBuffer(zek_s_Buf* b, uint32_t bytes) {
    if (uint32_t(std::max(b->iBufSize, 0)) >= bytes && b->cpBuf) return Zek_SUCCESS;
    void* p = nullptr;
    uint64_t capacity = bytes;
    if (b->iAllocMode == kZekTracked) {
        p = ZekAllocateEx(kZekModuleFormLines, b->cpBuf, bytes, 0x40, b->lGroup, __LINE__, "FLRanalysis.c");
    } else if (b->iAllocMode == kZekPlain) {
        // The sum is formed in 64 bits because one and a half times a large request can pass 32
        // bits. A request for 100 bytes gives 150, while one of 3,000,000,000 would need
        // 4,500,000,000 and is refused.
        capacity = uint64_t(bytes) + bytes / 2;
        if (capacity > UINT32_MAX) return Zek_LOWMEMORY;
        p = AllocateMemory(b->cpBuf, uint32_t(capacity), 0x40);
    } else {
        return Zek_NODATA;
    }
    if (!p) return Zek_LOWMEMORY;
    b->cpBuf = p;
    // The size field is signed, so a block above INT32_MAX is recorded as INT32_MAX instead of
    // turning negative and looking too small on the next call.
    b->iBufSize = int32_t(std::min<uint64_t>(capacity, INT32_MAX));
    return Zek_SUCCESS;
}

// Measures the run on the raw projection and divides it by the cosine of the skew. The result goes
// into the object as well as back to the caller, and FLRCountCandidateLines later reads the stored
// lengths, so both axes must be measured before it runs.
int32_t FLRGetObjectLength(FLRObject* o, int axis, int32_t angle) {
    if (axis != kFLRHorizontal && axis != kFLRVertical) return Zek_PARAERROR;
    const zek_s_Buf& prof = axis == kFLRHorizontal ? o->zek_s_Projection_ProjectToHorAxis
                                                   : o->zek_s_Projection_ProjectToVerAxis;
    int32_t& field = axis == kFLRHorizontal ? o->iLength_ProjectToHorAxis : o->iLength_ProjectToVerAxis;
    const int32_t c = angle % 90000;
    // Angles are in thousandths of a degree. Folding measures the tilt from the nearest axis:
    // 89000 becomes 1000, so a nearly upright skew is scaled by the cosine of 1 degree, not of 89.
    // For angles from 0 up the divisor stays at about 0.707 or more.
    const int32_t folded = c <= 45000 ? c : 90000 - c;
    const double cosine = ImvaCosDeg(folded / 1000.0);
    const int32_t* p = Ints(prof);
    const int32_t n = Count(prof);
    int32_t i = 0;
    while (i < n && p[i] == 0) ++i;
    /* An object without a counted pixel has no length. */
    int32_t run = 0;
    if (i < n) {
        run = 1;
        ++i;
        while (i < n) {
            if (p[i] != 0) {
                ++run;
                ++i;
            } else if (i + 1 < n && p[i + 1] != 0) {
                // A single zero between two counts is taken as part of the run, so it adds two
                // positions: the zero and the count after it. Two zeros in a row end the run. The
                // profile 0 3 0 5 0 0 7 gives 3, and the final 7 is ignored.
                run += 2;
                i += 2;
            } else {
                break;
            }
        }
    }
    // Adding 0.5 rounds to the nearest pixel: a run of 100 at 45000 gives 141.4 and is stored as
    // 141.
    field = int32_t(run / cosine + 0.5);
    return field;
}

// Walks the marks run by run and looks up each run's highest count in the raw projection, not the
// filtered one. The marks and both object lengths must already be current.
int FLRCountCandidateLines(FLRObject* o, int axis) {
    if (axis != kFLRHorizontal && axis != kFLRVertical) return Zek_PARAERROR;
    const bool h = axis == kFLRHorizontal;
    const zek_s_Buf& marks = h ? o->zek_s_CandidateMarks_ProjectToHorAxis : o->zek_s_CandidateMarks_ProjectToVerAxis;
    const zek_s_Buf& prof = h ? o->zek_s_Projection_ProjectToHorAxis : o->zek_s_Projection_ProjectToVerAxis;
    // The comparison length comes from the other axis, because a line that fills one position of
    // this profile extends along the other axis. With a length of 55 the limit is 49, as the
    // division truncates.
    const int32_t across = 9 * (h ? o->iLength_ProjectToVerAxis : o->iLength_ProjectToHorAxis) / 10;
    int32_t& runs = h ? o->iNumOfCandidateLines_ProjectToHorAxis : o->iNumOfCandidateLines_ProjectToVerAxis;
    int32_t& longRuns = h ? o->iNumOfLongCandidateLines_ProjectToHorAxis : o->iNumOfLongCandidateLines_ProjectToVerAxis;
    runs = longRuns = 0;
    const uint8_t* m = static_cast<const uint8_t*>(marks.cpBuf);
    const int32_t* p = Ints(prof);
    // The marks and the projection are separate buffers, so the shorter one bounds the walk.
    const int32_t n = std::min(Count(marks), Count(prof));
    for (int32_t i = 0; i < n;) {
        if (m[i] != 1) {
            ++i;
            continue;
        }
        int32_t peak = p[i];
        int32_t j = i;
        while (j < n && m[j] == 1) peak = std::max(peak, p[j++]);
        ++runs;
        if (j < n && peak >= across) ++longRuns;
        i = j;
    }
    return Zek_SUCCESS;
}

// Each count strictly above the threshold marks itself and its neighbours. With threshold 8 and
// one position each side, 0 0 9 0 0 gives 0 1 1 1 0. Windows that touch merge into one run, so two
// peaks with two low positions between them count as a single candidate. An empty profile returns
// before the marks are touched, so their earlier contents remain.
int FLRMarkCandidateLines(const zek_s_Buf* profile, zek_s_Buf* marks, int32_t threshold, int32_t before,
                          int32_t after) {
    if (!profile || !marks || before < 0 || after < 0) return Zek_PARAERROR;
    if (!profile->cpBuf || profile->iDataNumber < 0) return Zek_NODATA;
    const int32_t n = profile->iDataNumber;
    if (n == 0) return Zek_NOTFOUND;
    if (marks->iBufSize < n || !marks->cpBuf) {
        // The mode is tested before growing so that an unusable buffer is reported as missing
        // data, while a failure of the growth itself is reported as lack of memory.
        if (marks->iAllocMode != kZekTracked && marks->iAllocMode != kZekPlain) return Zek_NODATA;
        if (FLRGrowBuffer(marks, uint32_t(n)) != Zek_SUCCESS) return Zek_LOWMEMORY;
    }
    marks->iDataNumber = n;
    uint8_t* m = static_cast<uint8_t*>(marks->cpBuf);
    // Runs from an earlier use of the buffer must go, since the loop below only ever sets marks.
    std::memset(m, 0, size_t(n));
    const int32_t* p = Ints(*profile);
    // When the whole profile is no longer than one window, a single count above the threshold
    // marks all of it. With three positions and one neighbour each side, a peak at position 0
    // marks all three, where the ordinary window would leave the last one clear.
    const bool all = before != 0 && after != 0 && int64_t(n) <= int64_t(before) + after + 1;
    for (int32_t i = 0; i < n; ++i) {
        if (p[i] <= threshold) continue;
        if (all) {
            std::memset(m, 1, size_t(n));
            break;
        }
        // The window is computed in 64 bits and clipped to the profile, so large before and after
        // values cannot overflow or write outside the marks.
        const int32_t lo = std::max<int64_t>(0, int64_t(i) - before);
        const int32_t hi = int32_t(std::min<int64_t>(n - 1, int64_t(i) + after));
        std::memset(m + lo, 1, size_t(hi - lo + 1));
    }
    return Zek_SUCCESS;
}

// The filter works on this copy, which leaves the raw projection intact for the lengths and for
// the peak test in FLRCountCandidateLines.
int FLRCopyProjection(FLRObject* o, int axis) {
    if (axis != kFLRHorizontal && axis != kFLRVertical) return Zek_PARAERROR;
    const zek_s_Buf& src = axis == kFLRHorizontal ? o->zek_s_Projection_ProjectToHorAxis
                                                  : o->zek_s_Projection_ProjectToVerAxis;
    zek_s_Buf& dst = axis == kFLRHorizontal ? o->zek_s_Filtered_ProjectToHorAxis : o->zek_s_Filtered_ProjectToVerAxis;
    // This is the source's whole capacity in bytes, not its item count, so entries beyond
    // iDataNumber are copied too.
    const int32_t bytes = std::max(src.iBufSize, 0);
    if (dst.iBufSize < bytes || !dst.cpBuf) {
        // At least 4 bytes are requested so that an empty source still yields a real block; the
        // recorded size stays 0 in that case.
        void* p = ZekAllocateEx(kZekModuleFormLines, dst.cpBuf, uint32_t(std::max(bytes, 4)), 0, dst.lGroup,
                                __LINE__, "FLRanalysis.c");
        if (!p) return Zek_LOWMEMORY;
        dst.cpBuf = p;
        dst.iBufSize = bytes;
    }
    dst.iDataNumber = src.iDataNumber;
    if (src.cpBuf && bytes > 0) std::memcpy(dst.cpBuf, src.cpBuf, size_t(bytes));
    return Zek_SUCCESS;
}

// Each side sets exactly one flag of its pair. Only the first and last shift are tested, as the
// ends of the skewed frame. With iTop 5 and shifts 0 and 8 the top is outside, because 5 - 8 is
// negative. Without shifts the plain box is tested. The offsets must come from a projection of
// this same object.
int FLRGetBorderFlags(const zek_s_Image* image, FLRObject* o) {
    auto ends = [](const zek_s_Buf& b, int32_t* first, int32_t* last) {
        const int32_t n = Count(b);
        *first = n > 0 ? Ints(b)[0] : 0;
        *last = n > 0 ? Ints(b)[n - 1] : 0;
    };
    int32_t y0, y1, x0, x1;
    ends(o->zek_s_Offsets_ProjectToVerAxis, &y0, &y1);
    ends(o->zek_s_Offsets_ProjectToHorAxis, &x0, &x1);
    uint8_t f = 0;
    f |= (o->iTop - y0 >= 0 && o->iTop - y1 >= 0) ? kFLRTopInside : kFLRTopOutside;
    f |= (o->iBottom + y0 < image->iHeight && o->iBottom + y1 < image->iHeight) ? kFLRBottomInside
                                                                                : kFLRBottomOutside;
    f |= (o->iLeft - x0 >= 0 && o->iLeft - x1 >= 0) ? kFLRLeftInside : kFLRLeftOutside;
    f |= (o->iRight + x0 < image->iWidth && o->iRight + x1 < image->iWidth) ? kFLRRightInside : kFLRRightOutside;
    o->byBorderFlags = f;
    return Zek_SUCCESS;
}

// Skew comes first, then the projections at that skew, then the lengths taken from them, which
// choose between the fill of a thin object and the tracing of a thick one. A zero
// iDecidedPixelNumber with a success status means that no fill has decided the object.
int FLRAnalyseLineObject(zek_s_Image* image, FLRLineWork* work, FLRParams* params, int32_t seedX, int32_t seedY,
                         FLRObject* o, uint8_t colour, FLRWorkBuffers* buffers, int kind,
                         const FLRLineOptions* options) {
    o->iDecidedPixelNumber = 0;
    uint8_t label = kFLRKeptLine;
    // A line whose kind is not selected for removal is still labelled as a line, distinct from
    // ordinary ink. With byLineKinds 1, horizontal lines get the removed label and vertical ones
    // the kept label.
    if ((kind == kFLRHorizontal && (options->byLineKinds & 1)) || (kind == kFLRVertical && (options->byLineKinds & 2)))
        label = kFLRRemovedLine;

    double angles[kFLRMaxSkewAngles] = {};
    int32_t count = 0;
    // The room for angles is passed in bytes, not as a number of entries.
    FLREstimateObjectSkew(image->cpData, image->iWidth, image->iHeight, image->wXResolution, o, colour, angles,
                          int32_t(sizeof angles), &count);
    FLRSelectSkewAngles(angles, count, o->iSkewAngles, &o->iNumOfSkewAngles);
    // Only the first selected angle is used here. It is normalised and written back so that the
    // object, the work record and the projection agree on one value.
    const int32_t angle = ZekNormalizeAngle(o->iSkewAngles[0]);
    o->iSkewAngles[0] = angle;
    work->iSkewAngle = angle;
    const int32_t minLength = FLRScaleLengthByAngle(
        options->iUserMinLineLength == -1 ? params->iMinLineLength : options->iUserMinLineLength, angle);

    work->wPass = 0;
    const zek_s_Rect box{o->iLeft, o->iRight, o->iTop, o->iBottom};
    int s = ZekSkewProjection(kZekModuleFormLines, image, &box, angle, colour, 1, &o->zek_s_Projection_ProjectToHorAxis,
                              &o->zek_s_Offsets_ProjectToHorAxis, &o->zek_s_Projection_ProjectToVerAxis,
                              &o->zek_s_Offsets_ProjectToVerAxis, 3);
    if (s != Zek_SUCCESS) return s;
    FLRGetObjectLength(o, kFLRHorizontal, angle);
    FLRGetObjectLength(o, kFLRVertical, angle);
    // Another kind is refused only at this point, after the skew, projections and lengths have
    // already been written to the object.
    if (kind != kFLRHorizontal && kind != kFLRVertical) return Zek_PARAERROR;
    const bool h = kind == kFLRHorizontal;
    const int32_t across = h ? o->iLength_ProjectToVerAxis : o->iLength_ProjectToHorAxis;
    const int32_t along = h ? o->iLength_ProjectToHorAxis : o->iLength_ProjectToVerAxis;

    if (across < params->iMaxLineThickness) {
        // A thin object that is no longer than the minimum, equality included, is ordinary ink
        // even if its kind is selected for removal.
        if (along <= minLength) label = kFLRKeptInk;
        zek_s_Region region{};
        s = ZekFillRegionByValue(kZekModuleFormLines, image, seedX, seedY, label, &region, &buffers->buf[0],
                                 &buffers->buf[1]);
        if (s != Zek_SUCCESS) return s;
        o->iDecidedPixelNumber = region.iPixelNumber;
        return Zek_SUCCESS;
    }

    std::memset(o->wThicknessHistogram, 0, sizeof o->wThicknessHistogram);
    // The parameter record belongs to the caller and outlives this object, so the extremes are
    // reset for each thick object; the thin path leaves them alone.
    params->iThicknessMaxAll = -1;
    params->iThicknessMinAll = 80;
    params->iThicknessMax2All = -1;
    params->iThicknessMin2All = 80;
    // This is 8 mm in pixels, at 25.4 mm to the inch: 94 at 300 dpi and 63 at 200 dpi.
    const int32_t threshold = int32_t(8.0 * image->wXResolution / 25.4 + 0.5);
    zek_s_Buf* b = buffers->buf;
    FLRCopyProjection(o, kFLRHorizontal);
    ZekFFTBandFilter(kZekModuleFormLines, &o->zek_s_Filtered_ProjectToHorAxis, kFilterOrder, kFilterBand, &b[2], &b[3],
                     &b[4], &b[5], &b[6]);
    FLRCopyProjection(o, kFLRVertical);
    ZekFFTBandFilter(kZekModuleFormLines, &o->zek_s_Filtered_ProjectToVerAxis, kFilterOrder, kFilterBand, &b[2], &b[3],
                     &b[4], &b[5], &b[6]);
    FLRGetBorderFlags(image, o);

    // A horizontal line gathers its pixels in a few rows, so it shows as a peak in the projection
    // onto the vertical axis; vertical lines use the other profile.
    if (h) {
        FLRMarkCandidateLines(&o->zek_s_Filtered_ProjectToVerAxis, &o->zek_s_CandidateMarks_ProjectToVerAxis, threshold,
                              1, 1);
        FLRCountCandidateLines(o, kFLRVertical);
        // With no band or several the object stays undecided, and that is a success, not an error.
        if (o->iNumOfCandidateLines_ProjectToVerAxis != 1) return Zek_SUCCESS;
    } else {
        FLRMarkCandidateLines(&o->zek_s_Filtered_ProjectToHorAxis, &o->zek_s_CandidateMarks_ProjectToHorAxis, threshold,
                              1, 1);
        FLRCountCandidateLines(o, kFLRHorizontal);
        if (o->iNumOfCandidateLines_ProjectToHorAxis != 1) return Zek_SUCCESS;
    }
    work->wPass = 1;
    FLRTraceCandidateLines(image, o, work, params, options, colour, kind);
    return Zek_SUCCESS;
}

}  // namespace imva
