/* Records of form-line removal: the work-image labels, the line options,
 * the resolution-dependent limits, the object record, the scratch buffers,
 * and the trace state with its pool of segment records. */
#ifndef FLR_RECORDS_H
#define FLR_RECORDS_H

#include <cstdint>

#include "Zek/Zek.h"

namespace imva {

/* Work-image labels. Values 0..32 print black when the page is packed back. */
constexpr uint8_t kFLRInk = 0;          /* ink not yet taken by any object */
constexpr uint8_t kFLRObject = 1;       /* pixel of the object under analysis */
constexpr uint8_t kFLRPartial1 = 2;     /* partial piece at depth 1 */
constexpr uint8_t kFLRPartial2 = 4;     /* partial piece at depth 2 */
constexpr uint8_t kFLRKeptInk = 16;     /* ink kept */
constexpr uint8_t kFLRKeptLine = 32;    /* line pixel recognised but kept */
constexpr uint8_t kFLRRemovedLine = 64; /* line pixel to remove */
constexpr uint8_t kFLRPaper = 128;

/* Line directions and kinds. */
constexpr int kFLRHorizontal = 1;
constexpr int kFLRVertical = 2;

struct FLRLineOptions {
    uint8_t byLineKinds;       /* bit value 1 horizontal, 2 vertical */
    int32_t iUserMinLineLength; /* pixels, or -1 for iMinLineLength */
};

struct FLRParams {
    int32_t iMinObjectWidth;
    int32_t iMinObjectHeight;
    int32_t iThicknessTolerance;
    int32_t iUnused3;
    int32_t iUnused4;
    int32_t iMinBlankGap;
    int32_t iMaxLineThickness;
    int32_t iUnused8;
    int32_t iThinObjectLimit;
    int32_t iLengthPerThickness;
    int32_t iThickness2Limit;
    int32_t iMinLineObjectLength;
    int32_t iMinLineLength;
    int32_t iNeighbourThicknessTolerance;
    int32_t iThicknessRatio;
    int32_t iMaxLineGap;
    int32_t iMaxBendAngle;
    int32_t iMaxEdgeAngleDiff;
    int32_t iUnused19;
    int32_t iUnused20;
    int32_t iMinEdgeScore;
    int32_t iMinEdgeScore2;
    int32_t iUnused23;
    int32_t iMaxSegmentGap;
    int32_t iNeighbourhoodDistance;
    int32_t iMaxPartialObjects;
    int32_t iMaxRegularLineGap;
    int32_t iObjectLength;
    int32_t iThicknessMax, iThicknessMin, iThicknessMax2, iThicknessMin2;
    int32_t iThicknessMaxAll, iThicknessMinAll, iThicknessMax2All, iThicknessMin2All;
    int32_t iMaxRecordLength;
    int32_t iMaxRecordThickness;
};

constexpr int kFLRMaxSkewAngles = 12;
constexpr int kFLRThicknessBins = 80;

/* Object kinds. */
constexpr int32_t kFLRKindHorizontalLine = 1;
constexpr int32_t kFLRKindVerticalLine = 2;
constexpr int32_t kFLRKindHorizontalGroup = 4;
constexpr int32_t kFLRKindVerticalGroup = 8;
constexpr int32_t kFLRKindBoth = 16;
constexpr int32_t kFLRKindTwoDimensional = 32;

struct FLRObject {
    int32_t iLeft, iRight, iTop, iBottom;
    int32_t iPixelNumber;
    int32_t iWidth, iHeight;
    int32_t iObjectKind;
    int32_t iThickness; /* 65536 after a reset */
    int32_t iDecidedPixelNumber;
    uint8_t byBorderFlags;
    uint16_t wObjectFlags; /* 2 line group of one direction, 4 both directions */
    int32_t iSkewAngles[kFLRMaxSkewAngles];
    int32_t iNumOfSkewAngles;
    zek_s_Buf zek_s_Projection_ProjectToHorAxis, zek_s_Projection_ProjectToVerAxis;
    zek_s_Buf zek_s_Filtered_ProjectToHorAxis, zek_s_Filtered_ProjectToVerAxis;
    zek_s_Buf zek_s_Offsets_ProjectToHorAxis, zek_s_Offsets_ProjectToVerAxis;
    zek_s_Buf zek_s_CandidateMarks_ProjectToHorAxis, zek_s_CandidateMarks_ProjectToVerAxis;
    int32_t iNumOfCandidateLines_ProjectToHorAxis, iNumOfCandidateLines_ProjectToVerAxis;
    int32_t iNumOfLongCandidateLines_ProjectToHorAxis, iNumOfLongCandidateLines_ProjectToVerAxis;
    int32_t iMaxGap_ProjectToHorAxis, iMaxGap_ProjectToVerAxis;
    int32_t iMinGap_ProjectToHorAxis, iMinGap_ProjectToVerAxis;
    int32_t iLength_ProjectToHorAxis, iLength_ProjectToVerAxis;
    zek_s_Buf zek_s_SliceProjection1, zek_s_SliceProjection2;
    zek_s_Buf zek_s_SliceOffsets1, zek_s_SliceOffsets2;
    uint16_t wThicknessHistogram[kFLRThicknessBins];
    uint64_t lGroup;
    int32_t iAllocMode;
};

constexpr int kFLRWorkBufferCount = 9;

/* Scratch buffers: 0 and 1 the seed-fill stacks, 2..6 the band filter's
 * records, the rest for the line routines. */
struct FLRWorkBuffers {
    zek_s_Buf buf[kFLRWorkBufferCount];
    uint64_t lGroup;
};

/* Segment flag bits. */
constexpr uint16_t kFLRSegStraight = 1;
constexpr uint16_t kFLRSegSteady = 2;
constexpr uint16_t kFLRSegVisited = 8;
constexpr uint16_t kFLRSegLinesAtEnds = 16;
constexpr uint16_t kFLRSegAnchorRemove = 32;
constexpr uint16_t kFLRSegAnchorLeave = 64;
constexpr uint16_t kFLRSegRemove = 128;
constexpr uint16_t kFLRSegTooShort = 256;
constexpr uint16_t kFLRSegOtherAxis = 512;
constexpr uint16_t kFLRSegErased = kFLRSegRemove | kFLRSegTooShort | kFLRSegOtherAxis;

constexpr int32_t kFLRAngleNotMeasured = 16777216;

struct FLRSegment {
    int32_t iInUse;
    int32_t iChainState;
    int32_t iLength;
    int32_t iFirst, iLast;
    int32_t iStartEdgeAngle, iEndEdgeAngle;
    int32_t iStartEdgeScore, iEndEdgeScore;
    int32_t iThicknessHigh, iThicknessLow, iThicknessMean;
    uint16_t wFlags;
    uint8_t byClass;
    FLRSegment* pNext;
    FLRSegment* pPrev;
    FLRSegment* pListNext;
};

constexpr int kFLRSegmentsPerBlock = 100;

struct FLRSegmentBlock {
    FLRSegment records[kFLRSegmentsPerBlock];
    int32_t iUsed;
    FLRSegmentBlock* pNextBlock;
};

struct FLRLineWork {
    uint16_t wPass; /* 0 directions independent, 1 first pass, 2 second pass */
    uint8_t* cpPositionFlags;
    int32_t* ipRunBounds; /* starts, ends and a cleared array, iNumOfPositions each */
    int32_t iCapacity;
    int32_t iNumOfPositions;
    int32_t iFirstPosition, iLastPosition;
    FLRSegmentBlock firstBlock;
    FLRSegmentBlock* pCurrentBlock;
    FLRSegment *pMainHead, *pMainCursor;
    FLRSegment *pThickHead, *pThickCursor;
    FLRSegment *pVeryThickHead, *pVeryThickCursor;
    uint16_t wThicknessHistogram[kFLRThicknessBins];
    int32_t iSkewAngle;
    uint64_t lGroup;
    int32_t iAllocMode;
};

/* The limits at resolution r (dots per inch). */
void FLRFillParams(FLRParams* params, int32_t resolution);
void FLRInitObject(FLRObject* object, uint64_t group, int32_t mode);
void FLRResetObject(FLRObject* object);
void FLRInitWorkBuffers(FLRWorkBuffers* buffers, uint64_t group, int32_t mode);
void FLRInitLineWork(FLRLineWork* work, uint64_t group, int32_t mode);
void FLRResetSegmentPool(FLRLineWork* work);
int FLRLinkSegmentBlock(FLRSegmentBlock* block, int count);
/* The next free segment record of the pool, growing it by a block of 100
 * when every block is full; null with *status -2 when that fails. */
FLRSegment* FLRTakeSegment(FLRLineWork* work, int* status);

}  // namespace imva

#endif
