/* Candidate band statistics. Marks hold 1 inside a candidate band, 0
 * elsewhere; a band is a maximal run of marked positions, a gap a maximal
 * run of unmarked ones. */
#include "FLRBandStats.h"

#include <algorithm>

#include "core/ImvaDebug.h"
#include "Zek/Zek.h"

namespace imva {

namespace {

// Measures the bands in candidate marks and decides whether an object's bands form a dense regular
// set. The functions work on marks and projections that must be filled beforehand, one byte or one
// 32-bit count per position, and keep no state of their own. FLRIsRegularLineSet takes the longest
// band from FLRLongestCandidateRun but walks the marks itself for its gaps. FLRGetCandidateGaps
// writes only the object's gap fields, and FLRFillCandidateMarks only the marks.
constexpr const char* kSrc = "FLRanalysis.c";

const uint8_t* Marks(const zek_s_Buf* b) { return static_cast<const uint8_t*>(b->cpBuf); }
const int32_t* Counts(const zek_s_Buf* b) { return static_cast<const int32_t*>(b->cpBuf); }

}  // namespace

// Slides a window of length elements over the profile, adding the count that enters and dropping
// the one that leaves. The sums are 64-bit so that many large counts cannot overflow them.
int FLRIsProfileConcentrated(const zek_s_Buf* profile, int32_t length) {
    const int32_t n = profile->iDataNumber;
    if (n <= length) return 1;
    const int32_t* p = Counts(profile);
    int64_t total = 0;
    for (int32_t i = 0; i < n; ++i) total += p[i];
    // Adding 0.5 before the cast rounds to the nearest whole count: a total of 148 gives 140.6, so
    // a window needs 141.
    const int64_t threshold = int64_t(0.95 * double(total) + 0.5);
    int64_t window = 0;
    for (int32_t i = 0; i < n; ++i) {
        window += p[i];
        if (i >= length) window -= p[i - length];
        if (i >= length - 1 && window >= threshold) return 1;
    }
    return 0;
}

int FLRGetCandidateGaps(FLRObject* o, int axis) {
    if (axis != kFLRHorizontal && axis != kFLRVertical) return Zek_PARAERROR;
    const zek_s_Buf* b = axis == kFLRHorizontal ? &o->zek_s_CandidateMarks_ProjectToHorAxis
                                                : &o->zek_s_CandidateMarks_ProjectToVerAxis;
    int32_t longest = 0;
    // 0 means no gap so far, which is unambiguous because a gap found below has at least one
    // position. Null marks leave both results at 0.
    int32_t shortest = 0;
    const uint8_t* m = Marks(b);
    const int32_t n = m != nullptr ? b->iDataNumber : 0;
    int32_t i = 0;
    while (i < n && m[i] == 0) ++i;
    while (i < n) {
        while (i < n && m[i] != 0) ++i;
        if (i >= n) break;
        const int32_t start = i;
        while (i < n && m[i] == 0) ++i;
        // The unmarked stretch after the last band counts too, although the one before the first
        // band was skipped. Marks 0 0 1 0 0 0 1 0 give a longest gap of 3 and a shortest of 1.
        const int32_t gap = i - start;
        longest = std::max(longest, gap);
        shortest = shortest == 0 ? gap : std::min(shortest, gap);
    }
    if (axis == kFLRHorizontal) {
        o->iMaxGap_ProjectToHorAxis = longest;
        o->iMinGap_ProjectToHorAxis = shortest;
    } else {
        o->iMaxGap_ProjectToVerAxis = longest;
        o->iMinGap_ProjectToVerAxis = shortest;
    }
    return Zek_SUCCESS;
}

int32_t FLRLongestCandidateRun(const zek_s_Buf* marks) {
    const uint8_t* m = Marks(marks);
    if (m == nullptr) return 0;
    int32_t best = 0;
    int32_t run = 0;
    for (int32_t i = 0; i < marks->iDataNumber; ++i) {
        run = m[i] == 1 ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

int FLRIsRegularLineSet(const FLRObject* o, const FLRParams* params) {
    // The shorter side is taken as the direction across the lines: an object 60 wide and 400 high
    // is tested through its projection to the horizontal axis.
    const bool across = o->iLength_ProjectToHorAxis < o->iLength_ProjectToVerAxis;
    const zek_s_Buf* marksBuf =
        across ? &o->zek_s_CandidateMarks_ProjectToHorAxis : &o->zek_s_CandidateMarks_ProjectToVerAxis;
    const zek_s_Buf* profileBuf =
        across ? &o->zek_s_Projection_ProjectToHorAxis : &o->zek_s_Projection_ProjectToVerAxis;
    const int32_t runs = across ? o->iNumOfCandidateLines_ProjectToHorAxis : o->iNumOfCandidateLines_ProjectToVerAxis;
    const int32_t longRuns =
        across ? o->iNumOfLongCandidateLines_ProjectToHorAxis : o->iNumOfLongCandidateLines_ProjectToVerAxis;
    // A position is long when its count reaches nine tenths of the other side, rounded down: a
    // side of 405 gives 364.
    const int32_t threshold = 9 * (across ? o->iLength_ProjectToVerAxis : o->iLength_ProjectToHorAxis) / 10;
    const int32_t length = across ? o->iLength_ProjectToHorAxis : o->iLength_ProjectToVerAxis;

    if (longRuns < 1 || runs > longRuns + 4) return 0;
    // The longest band must cover at least a twelfth of the extent: 240 positions pass with a band
    // of 20 and fail with one of 19.
    if (length > 12 * FLRLongestCandidateRun(marksBuf)) return 0;
    const uint8_t* m = Marks(marksBuf);
    const int32_t* profile = Counts(profileBuf);
    if (m == nullptr || profile == nullptr) return 0;
    const int32_t n = std::min(marksBuf->iDataNumber, profileBuf->iDataNumber);
    auto isLong = [&](int32_t i) { return m[i] != 0 && profile[i] >= threshold; };

    int32_t first = 0;
    while (first < n && !isLong(first)) ++first;
    if (first >= n) return 0;
    const int32_t maxGap = params->iMaxRegularLineGap;

    // With a single long band the gaps between all bands are judged, short bands included, going
    // outward from the long one until runs bands are counted.
    if (longRuns == 1) {
        int32_t bands = 1;
        int32_t widest = 0;
        /* Backwards from the long position: each gap closed by a band before it counts. */
        int32_t i = first;
        while (i > 0 && m[i - 1] != 0) --i;
        while (i > 0) {
            int32_t j = i;
            while (j > 0 && m[j - 1] == 0) --j;
            // Reaching 0 means an unmarked margin before the first band, which is no gap between
            // bands.
            if (j == 0) break;
            widest = std::max(widest, i - j);
            ++bands;
            if (bands >= runs) return widest < maxGap ? 1 : 0;
            i = j;
            while (i > 0 && m[i - 1] != 0) --i;
        }
        /* Forwards: each gap followed by a band counts. */
        i = first;
        while (bands < runs && i < n) {
            while (i < n && m[i] != 0) ++i;
            const int32_t start = i;
            while (i < n && m[i] == 0) ++i;
            if (i >= n) break;
            widest = std::max(widest, i - start);
            ++bands;
        }
        return widest < maxGap ? 1 : 0;
    }

    int32_t found = 1;
    int32_t widest = 0;
    int32_t i = first;
    // With several long bands a gap reaches from the end of one long band to the start of the next
    // long one. Shorter bands in between are stepped over, and their width is part of the gap.
    while (found < longRuns && i < n) {
        while (i < n && m[i] != 0) ++i;
        const int32_t unmarked = i;
        int32_t next = -1;
        while (i < n && next < 0) {
            while (i < n && m[i] == 0) ++i;
            if (i >= n) break;
            const int32_t bandStart = i;
            for (++i; i < n && m[i] != 0; ++i)
                if (next < 0 && isLong(i)) next = bandStart;
            if (next < 0 && i >= n) break;
        }
        if (next < 0) break;
        widest = std::max(widest, next - unmarked);
        ++found;
    }
    // The widest gap must also exceed a tenth of the extent: 200 positions pass with 25 and fail
    // with 20. When no second long band was found, widest is still 0 and the result is 0.
    return widest < maxGap && length < 10 * widest ? 1 : 0;
}

int FLRFillCandidateMarks(zek_s_Buf* marks, int32_t start, int32_t end, uint8_t value) {
    if (marks == nullptr) return Zek_PARAERROR;
    auto* m = static_cast<uint8_t*>(marks->cpBuf);
    // Both ends are inclusive, so start equal to end sets one mark. The whole range is tested
    // before the fill, so a rejected call changes no mark.
    if (m == nullptr || start < 0 || start > end || end >= marks->iDataNumber) {
        MDBG(1, "", "",
             "\n[%s:%d]\n zek_sp_BitmapOfCandidateLinePixLocation->zek_s_Buf.cpBuf = %d\n iStartIndex = %d\n, "
             "iEndIndex = %d\n zek_sp_BitmapOfCandidateLinePixLocation->zek_s_Buf.iDataNumber = %d\n ",
             kSrc, __LINE__, int(reinterpret_cast<uintptr_t>(m)), start, end, marks->iDataNumber);
        return Zek_NODATA;
    }
    std::fill(m + start, m + end + 1, value);
    return Zek_SUCCESS;
}

}  // namespace imva
