/*
 * Splits an object's positions along one direction into segments of equal class, has them decided,
 * and relabels the ink of the decided ones as removed or kept line. The run bounds and position
 * flags in the work record must be filled beforehand. The segments are sorted into lists and by
 * length before the decision, and Erase changes the image last.
 */
#include "FLRBandLines.h"

#include <algorithm>

#include "FLRDecide.h"
#include "FLRProbe.h"
#include "FLRSegmentLists.h"
#include "FLRSegments.h"
#include "Zek/Zek.h"

namespace imva {

namespace {

/* Only the object's own pixels of a run are relabelled, also where the run
 * is made of pieces: the paper or other objects' ink between the pieces
 * keeps its label, so that a kept line (32) never adds ink. */
void Erase(zek_s_Image* img, FLRObject* o, const FLRLineWork* w, const FLRSegment* s, uint8_t label,
           uint8_t foreground, int direction) {
    // One array holds all run starts followed by all run ends. In direction 1 a position is a
    // column and its run goes down the rows; in direction 2 the roles are swapped.
    const int32_t* starts = w->ipRunBounds;
    const int32_t* ends = w->ipRunBounds + w->iNumOfPositions;
    const int32_t crossLimit = direction == 1 ? img->iHeight : img->iWidth;
    const int32_t alongLimit = direction == 1 ? img->iWidth : img->iHeight;
    for (int32_t p = s->iFirst; p <= s->iLast; ++p) {
        if (p < 0 || p >= alongLimit) continue;
        const int32_t k = p - w->iFirstPosition;
        for (int32_t c = std::max(starts[k], 0); c <= ends[k] && c < crossLimit; ++c) {
            uint8_t& px = direction == 1 ? img->cpData[int64_t(c) * img->iBytesPerLine + p]
                                         : img->cpData[int64_t(p) * img->iBytesPerLine + c];
            if (px != foreground) continue;
            px = label;
            ++o->iDecidedPixelNumber;
        }
    }
}

}  // namespace

int FLRRemoveBandLines(zek_s_Image* img, FLRObject* o, FLRLineWork* w, const FLRParams* params,
                       const FLRLineOptions* options, uint8_t foreground, int direction) {
    if (direction != 1 && direction != 2) return Zek_PARAERROR;
    const uint64_t group = ZekGroupOf(&FLRRemoveBandLines);
    w->iFirstPosition = direction == 1 ? o->iLeft : o->iTop;
    w->iLastPosition = direction == 1 ? o->iRight : o->iBottom;
    FLRResetSegmentPool(w);
    int32_t first = w->iFirstPosition;
    for (int32_t p = w->iFirstPosition; p <= w->iLastPosition; ++p) {
        const int32_t k = p - w->iFirstPosition;
        // The mask drops the two lowest bits, so flags 5 and 6 both count as class 4.
        const uint8_t cls = w->cpPositionFlags[k] & 252;
        // A segment closes at the last position or where the class changes: classes 4 4 8 give one
        // segment of two positions and one of a single position.
        if (p < w->iLastPosition && (w->cpPositionFlags[k + 1] & 252) == cls) continue;
        FLRAddSegment(img, w, params, first, p, cls, direction);
        first = p + 1;
    }
    int status = FLRSortSegmentsIntoLists(w);
    if (status != Zek_SUCCESS) return status;
    status = FLRSortSegmentsByLength(&w->pMainHead, &w->pMainCursor);
    if (status != Zek_SUCCESS) return status;

    FLRProbe probe1{};
    FLRProbe probe2{};
    for (FLRProbe* p : {&probe1, &probe2}) {
        p->iAllocType = 1;
        p->lGroup = group;
    }
    FLRDecideSegments(img, w, params, options, direction, &probe1, &probe2);
    if (w->wPass == 1) FLRCheckLineCoverage(w);

    // Bit 1 of byLineKinds selects direction 1 and bit 2 direction 2. Without it, decided segments
    // are still relabelled, but as kept lines.
    const bool selected = (options->byLineKinds & (direction == 1 ? 1 : 2)) != 0;
    for (const FLRSegment* s = w->pMainHead; s != nullptr; s = s->pListNext) {
        if ((s->wFlags & kFLRSegErased) == 0) continue;
        const uint8_t label = selected && (s->wFlags & kFLRSegRemove) ? kFLRRemovedLine : kFLRKeptLine;
        Erase(img, o, w, s, label, foreground, direction);
    }
    return ZekFreeAndReturn(kZekModuleFormLines, Zek_SUCCESS, group);
}

}  // namespace imva
