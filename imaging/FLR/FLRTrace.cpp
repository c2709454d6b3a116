/* Tracing of candidate bands across a line object. */
#include "FLRTrace.h"

#include <algorithm>
#include <cstring>

#include "FLRBandLines.h"
#include "FLRBlankGaps.h"
#include "FLRRanges.h"
#include "FLRThickness.h"
#include "Zek/Zek.h"

namespace imva {

namespace {

constexpr int32_t kThick = 80; /* runs of this many pixels are not followed further */

bool ValidKind(int kind) { return kind == kFLRHorizontal || kind == kFLRVertical; }

/* Trace, and when the band gives thickness windows, classify and remove.
 * A band whose trace failed (no memory for its position arrays) is left
 * undecided: its arrays would be missing or belong to another band. */
void TraceOne(zek_s_Image* image, FLRObject* o, FLRLineWork* w, FLRParams* p, const FLRLineOptions* options,
              uint8_t colour, int32_t first, int32_t last, int kind) {
    // Each step feeds the next: the trace leaves the runs and a fresh histogram in the work
    // record, the windows come from that histogram, and the classes from the windows. When no
    // windows can be had, the band stays traced but is neither classified nor removed.
    if (FLRTraceBand(image, o, w, p, first, last, colour, kind) != Zek_SUCCESS) return;
    if (FLRGetThicknessWindows(image->wXResolution, w, p) != Zek_SUCCESS) return;
    FLRClassifyThickness(o, w, p, kind);
    FLRRemoveBandLines(image, o, w, p, options, colour, kind);
}

}  // namespace

int FLRTraceCandidateLines(zek_s_Image* image, FLRObject* o, FLRLineWork* w, FLRParams* p,
                           const FLRLineOptions* options, uint8_t colour, int kind) {
    if (!ValidKind(kind)) return Zek_PARAERROR;
    // Lines of one direction show up as peaks in the projection on the other axis, so horizontal
    // lines are looked up among the marks of the vertical axis, and the reverse.
    const int axis = kind == kFLRHorizontal ? kFLRVertical : kFLRHorizontal;
    const int32_t count =
        kind == kFLRHorizontal ? o->iNumOfCandidateLines_ProjectToVerAxis : o->iNumOfCandidateLines_ProjectToHorAxis;
    int32_t from = 0;
    for (int32_t k = 0; k < count; ++k) {
        int32_t start = -1, end = -1;
        // Resuming one past the last run's end keeps a band from being traced twice. A start still
        // at -1 means no run is left, and the loop ends even if the count promised more.
        FLRNextCandidateRun(o, from, &start, &end, axis);
        if (start < 0) break;
        TraceOne(image, o, w, p, options, colour, start, end, kind);
        from = end + 1;
    }
    return Zek_SUCCESS;
}

int FLRTraceListedLines(zek_s_Image* image, FLRObject* o, FLRLineWork* w, FLRParams* p,
                        const FLRLineOptions* options, uint8_t colour, const zek_s_ChunkList* bands, int kind) {
    if (!ValidKind(kind)) return Zek_PARAERROR;
    int32_t k = 0;
    // Both the end of the chain and the list's own count bound the walk, so entries linked beyond
    // the count are not traced.
    for (const zek_s_Entry* e = bands->first; e != nullptr && k < bands->count; e = e->next, ++k) {
        const FLRRange r = FLRRangeOf(e);
        TraceOne(image, o, w, p, options, colour, r.start, r.end, kind);
    }
    return Zek_SUCCESS;
}

// Walks the band pixel by pixel at each position along the object. A profile position b becomes
// the image coordinate base + b - shift, which lets the band follow the skew held in the
// projection's offsets. Results go to the work record: split flags, run starts and ends, and a
// histogram for this band alone, which is then added to the object's running one.
int FLRTraceBand(const zek_s_Image* image, FLRObject* o, FLRLineWork* w, const FLRParams* /*params*/,
                 int32_t first, int32_t last, uint8_t colour, int kind) {
    if (!ValidKind(kind)) return Zek_PARAERROR;
    const bool h = kind == kFLRHorizontal;
    const int32_t n = std::max(h ? o->iWidth : o->iHeight, 0);
    // Set before the arrays are known to fit, so after a failed allocation this count can disagree
    // with them; TraceOne stops there for that reason.
    w->iNumOfPositions = n;
    // The arrays are kept from band to band and grow when a longer object comes. The capacity is
    // raised after both allocations succeed, so a failure of the second makes the next call try
    // again.
    if (w->iCapacity < n || !w->cpPositionFlags || !w->ipRunBounds) {
        void* flags = ZekAllocateEx(kZekModuleFormLines, w->cpPositionFlags, uint32_t(std::max(n, 1)), 0x40, w->lGroup,
                                    __LINE__, "FLRanalysis.c");
        if (!flags) return Zek_LOWMEMORY;
        w->cpPositionFlags = static_cast<uint8_t*>(flags);
        void* runs = ZekAllocateEx(kZekModuleFormLines, w->ipRunBounds, uint32_t(12) * uint32_t(std::max(n, 1)), 0x40,
                                   w->lGroup, __LINE__, "FLRanalysis.c");
        if (!runs) return Zek_LOWMEMORY;
        w->ipRunBounds = static_cast<int32_t*>(runs);
        w->iCapacity = n;
    }
    std::memset(w->cpPositionFlags, 0, size_t(n));
    std::memset(w->ipRunBounds, 0, size_t(n) * 12);
    std::memset(w->wThicknessHistogram, 0, sizeof w->wThicknessHistogram);
    int32_t* starts = w->ipRunBounds;
    // The ends begin n items after the starts, so a reader must use the same n, iNumOfPositions,
    // to find them.
    int32_t* ends = w->ipRunBounds + n;

    const zek_s_Buf& offs = h ? o->zek_s_Offsets_ProjectToVerAxis : o->zek_s_Offsets_ProjectToHorAxis;
    const int32_t* shift = static_cast<const int32_t*>(offs.cpBuf);
    const int32_t shifts = shift ? std::max(offs.iDataNumber, 0) : 0;
    const int32_t base = h ? o->iTop : o->iLeft;
    const int32_t limit = h ? image->iHeight : image->iWidth; /* coordinates across run 0 .. limit - 1 */
    const int64_t acrossStep = h ? image->iWidth : 1;

    for (int32_t i = 0; i < n; ++i) {
        const int32_t s = i < shifts ? shift[i] : 0;
        /* The band in coordinates across, kept inside the image. */
        const int32_t lo = std::max(first, s - base);
        // The two limits keep c within 0 .. limit - 1. With base 100, shift 3 and limit 1000, b
        // runs at most from -97 to 902, which gives c from 0 to 999.
        const int32_t hi = std::min(last, limit - 1 - base + s);
        const uint8_t* line = h ? image->cpData + (o->iLeft + i) : image->cpData + int64_t(o->iTop + i) * image->iWidth;
        auto pix = [&](int32_t c) { return line[c * acrossStep]; };
        int32_t start = -1, j = 0;
        bool prev = false;
        for (int32_t b = lo; b <= hi && j < kThick; ++b) {
            const int32_t c = base + b - s;
            const bool on = pix(c) == colour;
            if (on) {
                if (start < 0) {
                    start = c;
                    ++j;
                    // The run may begin before the band. This finds pixels just when the first hit
                    // lies on the band's edge, since otherwise the pixel before it was already
                    // seen to be off.
                    for (int32_t d = c - 1; d >= std::max(c - kThick, 0) && pix(d) == colour; --d) {
                        ++j;
                        start = d;
                    }
                } else if (!prev) {
                    // A later run adds its pixels to j but the gap does not count. Runs of 3 and 4
                    // pixels split by 2 blanks, from 100 on, give j = 7 and an end of 106, though
                    // the last pixel is at 108.
                    w->cpPositionFlags[i] |= kFLRPosSplit;
                    ++j;
                } else {
                    ++j;
                }
                if (j >= kThick) break;
                // A run still on at the band's last position is followed beyond it, up to the cap,
                // so its thickness is not cut by the band.
                if (b == hi) {
                    for (int32_t d = c + 1; d < limit && j < kThick && pix(d) == colour; ++d) ++j;
                }
            }
            prev = on;
        }
        starts[i] = start;
        if (j == 0) {
            // With start at -1 the end becomes -2, so end - start + 1 gives 0, the thickness that
            // marks an empty position.
            ends[i] = start - 1;
            ++w->wThicknessHistogram[0];
        } else if (j < kThick) {
            ends[i] = start + j - 1;
            ++w->wThicknessHistogram[j];
        } else {
            // A run that reaches the cap is stored as 79 pixels and shares the last bin with runs
            // of exactly 79.
            ends[i] = start + 78;
            ++w->wThicknessHistogram[79];
        }
    }
    for (int k = 0; k < kFLRThicknessBins; ++k)
        o->wThicknessHistogram[k] = uint16_t(o->wThicknessHistogram[k] + w->wThicknessHistogram[k]);
    return Zek_SUCCESS;
}

int FLRClassifyThickness(const FLRObject* o, FLRLineWork* w, const FLRParams* p, int kind) {
    if (!ValidKind(kind)) return Zek_PARAERROR;
    const int32_t n = std::min(kind == kFLRHorizontal ? o->iWidth : o->iHeight, w->iNumOfPositions);
    const int32_t* starts = w->ipRunBounds;
    const int32_t* ends = w->ipRunBounds + w->iNumOfPositions;
    // A value of -1 in either bound means there is no second window; lowMin and highMin then mix
    // in that -1 and are not used.
    const bool second = p->iThicknessMin2 != -1 && p->iThicknessMax2 != -1;
    const int32_t lowMin = std::min(p->iThicknessMin, p->iThicknessMin2);
    const int32_t highMin = std::max(p->iThicknessMin, p->iThicknessMin2);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t t = ends[i] - starts[i] + 1;
        uint8_t f;
        if (t >= p->iThicknessMin && t <= p->iThicknessMax) f = kFLRPosMain;
        else if (second && t >= p->iThicknessMin2 && t <= p->iThicknessMax2) f = kFLRPosSecond;
        else if (t == 0) f = kFLRPosEmpty;
        else if (!second) f = t < p->iThicknessMin ? kFLRPosThin : t < kThick ? kFLRPosThick : kFLRPosTooThick;
        else f = t < lowMin ? kFLRPosThin : t < highMin ? kFLRPosBetween : t <= 79 ? kFLRPosThick : kFLRPosTooThick;
        // Added with OR, so the split flag set by the trace survives beside the class.
        w->cpPositionFlags[i] |= f;
    }
    return Zek_SUCCESS;
}

}  // namespace imva
