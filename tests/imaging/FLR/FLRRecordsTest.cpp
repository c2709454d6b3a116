/* The form-line limits at 200 and 300 dpi, the object reset and the
 * segment pool across block boundaries. */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "FLR/FLRRecords.h"
#include "Zek/Zek.h"

namespace {

using namespace imva;

// Pins down three parts of the form-line records: the pixel limits FLRFillParams derives from a
// resolution, what FLRResetObject clears and keeps in an object, and how the segment pool grows
// and is recycled. The limit tests just compute, while the pool test runs on a Work fixture that
// frees its tracked memory group on destruction. There the calls build on each other: segments are
// taken until two more blocks exist, the pool is reset, and segments are taken again to show that
// the same records come back.
constexpr uint64_t kGroup = 0x102;

TEST(FLRRecords, ParamsAt300Dpi) {
    FLRParams p;
    FLRFillParams(&p, 300);
    EXPECT_EQ(p.iMinObjectWidth, 165);
    EXPECT_EQ(p.iMinObjectHeight, 165);
    EXPECT_EQ(p.iThicknessTolerance, 17);
    EXPECT_EQ(p.iMinBlankGap, 23);
    EXPECT_EQ(p.iMaxLineThickness, 12);
    EXPECT_EQ(p.iThinObjectLimit, 18);
    EXPECT_EQ(p.iUnused8, 20);
    EXPECT_EQ(p.iThickness2Limit, 24);
    EXPECT_EQ(p.iMinLineObjectLength, 47);
    EXPECT_EQ(p.iMinLineLength, 94);
    EXPECT_EQ(p.iNeighbourThicknessTolerance, 12);
    EXPECT_EQ(p.iMaxLineGap, 38);
    EXPECT_EQ(p.iMaxRegularLineGap, 35);
    EXPECT_EQ(p.iMaxRecordLength, 377);
    EXPECT_EQ(p.iMaxRecordThickness, 42);
    EXPECT_EQ(p.iLengthPerThickness, 80);
    EXPECT_EQ(p.iThicknessRatio, 20);
    EXPECT_EQ(p.iMaxBendAngle, 3200);
    EXPECT_EQ(p.iMaxEdgeAngleDiff, 3600);
    EXPECT_EQ(p.iMinEdgeScore, 86);
    EXPECT_EQ(p.iMinEdgeScore2, 90);
    EXPECT_EQ(p.iUnused23, 92);
    EXPECT_EQ(p.iMaxSegmentGap, 0);
    EXPECT_EQ(p.iNeighbourhoodDistance, 2);
    EXPECT_EQ(p.iMaxPartialObjects, 3000);
    EXPECT_EQ(p.iObjectLength, 0);
    EXPECT_EQ(p.iThicknessMaxAll, 0);
    EXPECT_EQ(p.iThicknessMin2All, 0);
}

/* The limits of r x k / 254 pixels (k tenths of a millimetre) truncate: at
 * 1000 and 1012 dpi the quotients sit within a pixel of the next whole
 * number, so another divisor or factor moves them. */
TEST(FLRRecords, MillimetreLimitsTruncateAtHighResolutions) {
    // With k = 80 the line length at 1000 dpi is 1000 x 80 / 254 = 314.96 and must stay 314, where
    // rounding would give 315. With k = 15 the tolerance at 1012 dpi is 59.76 and stays 59.
    const struct {
        int32_t r, minObject, tolerance, blankGap, lineObject, line;
    } cases[] = {{300, 165, 17, 23, 47, 94}, {1000, 551, 59, 78, 157, 314}, {1012, 557, 59, 79, 159, 318}};
    for (const auto& c : cases) {
        FLRParams p;
        FLRFillParams(&p, c.r);
        EXPECT_EQ(p.iMinObjectWidth, c.minObject) << c.r;
        EXPECT_EQ(p.iMinObjectHeight, c.minObject) << c.r;
        EXPECT_EQ(p.iThicknessTolerance, c.tolerance) << c.r;
        EXPECT_EQ(p.iMinBlankGap, c.blankGap) << c.r;
        EXPECT_EQ(p.iMinLineObjectLength, c.lineObject) << c.r;
        EXPECT_EQ(p.iMinLineLength, c.line) << c.r;
    }
}

TEST(FLRRecords, ParamsAt200Dpi) {
    FLRParams p;
    FLRFillParams(&p, 200);
    EXPECT_EQ(p.iMaxLineThickness, 8);
    EXPECT_EQ(p.iThinObjectLimit, 12);
    // 200 x 80 / 254 is 62.99, so this is the value here that shows truncation most sharply:
    // rounding would give 63.
    EXPECT_EQ(p.iMinLineLength, 62);
    EXPECT_EQ(p.iMinObjectWidth, 110);
    EXPECT_EQ(p.iMaxLineGap, 25);
    EXPECT_EQ(p.iThickness2Limit, 16);
}

TEST(FLRRecords, ResetKeepsBufferMemory) {
    FLRObject o;
    FLRInitObject(&o, kGroup, kZekTracked);
    EXPECT_EQ(o.iThickness, 65536);
    EXPECT_EQ(o.zek_s_SliceOffsets2.lGroup, kGroup);
    EXPECT_EQ(o.zek_s_CandidateMarks_ProjectToVerAxis.iAllocMode, kZekTracked);
    // A local array serves as the projection buffer. The reset may zero the element count but must
    // leave pointer and size alone, so that the buffer can be filled again without a new
    // allocation.
    int32_t storage[8] = {};
    o.zek_s_Projection_ProjectToHorAxis.cpBuf = storage;
    o.zek_s_Projection_ProjectToHorAxis.iBufSize = sizeof(storage);
    o.zek_s_Projection_ProjectToHorAxis.iDataNumber = 8;
    o.zek_s_SliceProjection2.iDataNumber = 3;
    o.iNumOfLongCandidateLines_ProjectToHorAxis = 5;
    o.iSkewAngles[3] = 1234;
    o.iNumOfSkewAngles = 4;
    o.wThicknessHistogram[7] = 9;
    FLRResetObject(&o);
    EXPECT_EQ(o.zek_s_Projection_ProjectToHorAxis.cpBuf, storage);
    EXPECT_EQ(o.zek_s_Projection_ProjectToHorAxis.iBufSize, int32_t(sizeof(storage)));
    EXPECT_EQ(o.zek_s_Projection_ProjectToHorAxis.iDataNumber, 0);
    EXPECT_EQ(o.zek_s_SliceProjection2.iDataNumber, 0);
    EXPECT_EQ(o.iNumOfLongCandidateLines_ProjectToHorAxis, 5) << "the long-candidate counts survive a reset";
    EXPECT_EQ(o.iSkewAngles[3], 0);
    EXPECT_EQ(o.iNumOfSkewAngles, 0);
    EXPECT_EQ(o.wThicknessHistogram[7], 0);
}

// Holds a zeroed work record with its pool ready for FLRTakeSegment. The destructor body runs
// before the member w is released, so the group's tracked blocks go first and the record holding
// the first block goes last.
struct Work {
    std::unique_ptr<FLRLineWork> w{new FLRLineWork()};
    Work() {
        std::memset(w.get(), 0, sizeof(FLRLineWork));
        FLRInitLineWork(w.get(), kGroup, kZekTracked);
        // The first block is embedded in the work record, so its records are linked here; later
        // blocks are added by FLRTakeSegment.
        FLRLinkSegmentBlock(&w->firstBlock, kFLRSegmentsPerBlock);
    }
    ~Work() { ZekFreeGroup(kZekModuleFormLines, kGroup); }
};

TEST(FLRRecords, PoolGrowsAcrossBlocksAndResets) {
    Work work;
    FLRLineWork* w = work.w.get();
    // At 100 records a block, 201 segments fill two blocks and open a third with a single record.
    FLRSegment* seg[201];
    for (int i = 0; i < 201; ++i) {
        // Starts at a value other than success, so the check below passes only if the call writes
        // the status.
        int status = 9;
        seg[i] = FLRTakeSegment(w, &status);
        ASSERT_EQ(status, Zek_SUCCESS);
        ASSERT_NE(seg[i], nullptr);
        // These two fields are dirtied so that the reset has something to clear.
        seg[i]->iInUse = 1;
        seg[i]->pListNext = seg[0];
    }
    for (int i = 1; i < 201; ++i) {
        EXPECT_EQ(seg[i - 1]->pNext, seg[i]) << i;
        EXPECT_EQ(seg[i]->pPrev, seg[i - 1]) << i;
    }
    EXPECT_EQ(seg[100], &w->firstBlock.pNextBlock->records[0]) << "the 101st comes from a new block";
    // Two and not three: the embedded first block is no tracked allocation.
    EXPECT_EQ(ZekTrackedBlocks(kZekModuleFormLines), 2u);

    FLRResetSegmentPool(w);
    int blocks = 0;
    for (FLRSegmentBlock* b = &w->firstBlock; b; b = b->pNextBlock, ++blocks) EXPECT_EQ(b->iUsed, 0);
    EXPECT_EQ(blocks, 3);
    EXPECT_EQ(seg[150]->iInUse, 0);
    EXPECT_EQ(seg[150]->pListNext, nullptr);
    EXPECT_EQ(seg[99]->pNext, seg[100]) << "the chain across blocks survives a reset";
    EXPECT_EQ(seg[100]->pPrev, seg[99]);

    /* The next band reuses the recycled blocks: no new allocation. */
    int status = 0;
    FLRSegment* again = nullptr;
    // The first 100 takes use up the embedded block again, so the 101st must be the first record
    // of the second block, seg[100].
    for (int i = 0; i < 101; ++i) again = FLRTakeSegment(w, &status);
    EXPECT_EQ(again, seg[100]);
    EXPECT_EQ(ZekTrackedBlocks(kZekModuleFormLines), 2u);
}

}  // namespace
