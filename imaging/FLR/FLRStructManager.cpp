/* Initialisers of the form-line records and the segment pool. */
#include <cstddef>
#include <cstring>

#include "FLRRecords.h"
#include "Zek/Zek.h"

namespace imva {

namespace {

/* k tenths of a millimetre at r dpi, rounded to whole pixels. */
int32_t RoundTenthsMm(int32_t r, int32_t tenths) { return (r * tenths + 127) / 254; }

// Gives the eight projection buffers as an array starting at the first one. The assertion ties
// that to the record layout: moving a field between them breaks the build instead of the indexing.
zek_s_Buf* ObjectBuffers(FLRObject* o, int* count) {
    static_assert(offsetof(FLRObject, zek_s_CandidateMarks_ProjectToVerAxis) ==
                      offsetof(FLRObject, zek_s_Projection_ProjectToHorAxis) + 7 * sizeof(zek_s_Buf),
                  "the eight projection buffers lie in a row");
    *count = 8;
    return &o->zek_s_Projection_ProjectToHorAxis;
}

zek_s_Buf* SliceBuffers(FLRObject* o) { return &o->zek_s_SliceProjection1; }

}  // namespace

// Lengths are given in tenths of a millimetre and converted at r dpi. Plain divisions round down,
// RoundTenthsMm rounds to nearest: at 300 dpi 140 tenths become 165 pixels and oneMm becomes 12.
// Fields not assigned here stay zero.
void FLRFillParams(FLRParams* p, int32_t r) {
    std::memset(p, 0, sizeof(*p));
    const int32_t oneMm = RoundTenthsMm(r, 10);
    p->iMinObjectWidth = r * 140 / 254;
    p->iMinObjectHeight = r * 140 / 254;
    p->iThicknessTolerance = r * 15 / 254;
    p->iUnused3 = r * 20 / 254;
    p->iUnused4 = r * 20 / 254;
    p->iMinBlankGap = r * 20 / 254;
    p->iMaxLineThickness = oneMm;
    // One and a half times oneMm, halves rounded up: 12 gives 18, 9 gives 14. The next line builds
    // on this value, so it has to come first.
    p->iThinObjectLimit = (3 * oneMm + 1) / 2;
    p->iUnused8 = p->iThinObjectLimit + 2;
    p->iLengthPerThickness = 80;
    p->iThickness2Limit = RoundTenthsMm(r, 20);
    p->iMinLineObjectLength = r * 40 / 254;
    p->iMinLineLength = r * 80 / 254;
    p->iNeighbourThicknessTolerance = oneMm;
    p->iThicknessRatio = 20;
    p->iMaxLineGap = RoundTenthsMm(r, 32);
    p->iMaxBendAngle = 3200;
    p->iMaxEdgeAngleDiff = 3600;
    p->iMinEdgeScore = 86;
    p->iMinEdgeScore2 = 90;
    p->iUnused23 = 92;
    p->iMaxSegmentGap = 0;
    p->iNeighbourhoodDistance = 2;
    p->iMaxPartialObjects = 3000;
    p->iMaxRegularLineGap = r * 30 / 254;
    p->iMaxRecordLength = r * 320 / 254;
    p->iMaxRecordThickness = r * 36 / 254;
}

// For a new record only: the memset overwrites whatever the buffers held without releasing it. To
// reuse a record call FLRResetObject, which keeps its group, allocation mode and buffers.
void FLRInitObject(FLRObject* o, uint64_t group, int32_t mode) {
    std::memset(o, 0, sizeof(*o));
    int n = 0;
    zek_s_Buf* bufs = ObjectBuffers(o, &n);
    for (int i = 0; i < n; ++i) ZekSetBufGroup(&bufs[i], group, mode);
    for (int i = 0; i < 4; ++i) ZekSetBufGroup(&SliceBuffers(o)[i], group, mode);
    o->lGroup = group;
    o->iAllocMode = mode;
    FLRResetObject(o);
}

void FLRResetObject(FLRObject* o) {
    o->iLeft = o->iRight = o->iTop = o->iBottom = 0;
    o->iPixelNumber = 0;
    o->iWidth = o->iHeight = 0;
    o->iObjectKind = 0;
    // Unlike the fields around it this does not start at zero, so clearing the record with memset
    // alone does not equal a reset.
    o->iThickness = 65536;
    o->iDecidedPixelNumber = 0;
    o->byBorderFlags = 0;
    o->wObjectFlags = 0;
    std::memset(o->iSkewAngles, 0, sizeof(o->iSkewAngles));
    o->iNumOfSkewAngles = 0;
    o->iNumOfCandidateLines_ProjectToHorAxis = o->iNumOfCandidateLines_ProjectToVerAxis = 0;
    o->iMaxGap_ProjectToHorAxis = o->iMaxGap_ProjectToVerAxis = 0;
    o->iMinGap_ProjectToHorAxis = o->iMinGap_ProjectToVerAxis = 0;
    o->iLength_ProjectToHorAxis = o->iLength_ProjectToVerAxis = 0;
    std::memset(o->wThicknessHistogram, 0, sizeof(o->wThicknessHistogram));
    int n = 0;
    zek_s_Buf* bufs = ObjectBuffers(o, &n);
    // Only the element counts are cleared; the buffers themselves stay attached for the next
    // object.
    for (int i = 0; i < n; ++i) bufs[i].iDataNumber = 0;
    for (int i = 0; i < 4; ++i) SliceBuffers(o)[i].iDataNumber = 0;
}

void FLRInitWorkBuffers(FLRWorkBuffers* b, uint64_t group, int32_t mode) {
    for (auto& buf : b->buf) ZekSetBufGroup(&buf, group, mode);
    b->lGroup = group;
}

// Sets just these two fields and leaves the segment pool alone. The group is used later, when
// FLRTakeSegment allocates another block.
void FLRInitLineWork(FLRLineWork* w, uint64_t group, int32_t mode) {
    w->lGroup = group;
    w->iAllocMode = mode;
}

// Chains the first n records in index order with null at both ends; n must not exceed the size of
// the records array.
int FLRLinkSegmentBlock(FLRSegmentBlock* block, int n) {
    FLRSegment* r = block->records;
    for (int k = 0; k < n; ++k) {
        r[k].pNext = k + 1 < n ? &r[k + 1] : nullptr;
        r[k].pPrev = k > 0 ? &r[k - 1] : nullptr;
    }
    return Zek_SUCCESS;
}

// Empties the pool without giving up its blocks. All segment pointers handed out earlier refer to
// cleared records afterwards, so the three lists are dropped as well.
void FLRResetSegmentPool(FLRLineWork* w) {
    w->pCurrentBlock = &w->firstBlock;
    w->pMainHead = w->pMainCursor = nullptr;
    w->pThickHead = w->pThickCursor = nullptr;
    w->pVeryThickHead = w->pVeryThickCursor = nullptr;
    for (FLRSegmentBlock* b = &w->firstBlock; b != nullptr; b = b->pNextBlock) {
        for (FLRSegment& s : b->records) {
            // The links are saved around the memset because they also join the last record of one
            // block to the first of the next; clearing them would break the chain built in
            // FLRTakeSegment.
            FLRSegment* next = s.pNext;
            FLRSegment* prev = s.pPrev;
            std::memset(&s, 0, sizeof(s));
            s.pNext = next;
            s.pPrev = prev;
        }
        b->iUsed = 0;
    }
}

// Hands out records in chain order. They remain the property of the pool and must not be freed
// singly.
FLRSegment* FLRTakeSegment(FLRLineWork* w, int* status) {
    *status = Zek_SUCCESS;
    if (w->pCurrentBlock == nullptr) w->pCurrentBlock = &w->firstBlock;
    FLRSegmentBlock* b = w->pCurrentBlock;
    if (b->iUsed >= kFLRSegmentsPerBlock) {
        if (b->pNextBlock != nullptr) {
            // A block left from an earlier pass is used before a new one is allocated.
            b = b->pNextBlock;
            b->iUsed = 0;
        } else {
            auto* fresh = static_cast<FLRSegmentBlock*>(ZekAllocateEx(
                kZekModuleFormLines, nullptr, sizeof(FLRSegmentBlock), 0x40, w->lGroup, __LINE__, __FILE__));
            // Nothing has been changed yet, so the pool stays consistent and a later call simply
            // tries again.
            if (fresh == nullptr) {
                *status = Zek_LOWMEMORY;
                return nullptr;
            }
            std::memset(fresh, 0, sizeof(*fresh));
            FLRLinkSegmentBlock(fresh, kFLRSegmentsPerBlock);
            // Linking the fresh block set its first pPrev to null, so the joint between the blocks
            // can only be made after that call.
            b->records[kFLRSegmentsPerBlock - 1].pNext = &fresh->records[0];
            fresh->records[0].pPrev = &b->records[kFLRSegmentsPerBlock - 1];
            b->pNextBlock = fresh;
            b = fresh;
        }
        w->pCurrentBlock = b;
    }
    return &b->records[b->iUsed++];
}

}  // namespace imva
