/* Recording and measuring the segments cut out of a traced band: edge fits,
 * thickness statistics, straightness, steadiness and contact with lines
 * recognised before; and the sort comparators of the line analysis. */
#ifndef FLR_SEGMENTS_H
#define FLR_SEGMENTS_H

#include <cstdint>

#include "FLRRecords.h"
#include "Zek/Zek.h"

namespace imva {

/* Takes a pool record for positions first..last of class cls (flag byte
 * AND 252) and measures it. 0; -4 for class 0; -2 without memory. */
int FLRAddSegment(const zek_s_Image* image, FLRLineWork* work, const FLRParams* params, int32_t first, int32_t last,
                  uint8_t cls, int direction);
void FLRFitSegmentEdges(const FLRLineWork* work, FLRSegment* segment);
void FLRSegmentThickness(const FLRLineWork* work, FLRSegment* segment);
/* starts and ends point at the segment's first run start and run end. */
int FLRIsSegmentStraight(uint16_t resolution, const int32_t* starts, const int32_t* ends, int32_t length);
int FLRIsThicknessSteady(uint16_t resolution, int32_t skewAngle, const int32_t* starts, const int32_t* ends,
                         int32_t length);
int FLRTouchesMarksAtBothEnds(const zek_s_Image* image, const FLRLineWork* work, const FLRParams* params,
                              int32_t first, int32_t last, const int32_t* starts, const int32_t* ends,
                              int32_t length, uint8_t mask, int direction);

/* Records whose first field is a signed 32-bit key: descending. */
int32_t FLRCompareByFirstDescending(const void* a, const void* b);
/* {angle, votes, total distance, largest distance}: votes descending, then
 * total ascending, then largest descending. */
int32_t FLRCompareSkewVotes(const void* a, const void* b);

}  // namespace imva

#endif
