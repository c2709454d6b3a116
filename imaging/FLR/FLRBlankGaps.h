/* Removal of a few candidate lines of one direction over the stretches
 * where the space between them is blank and the lines are solid. */
#ifndef FLR_BLANK_GAPS_H
#define FLR_BLANK_GAPS_H

#include <cstdint>

#include "FLRBlankRuns.h"
#include "FLRRanges.h"
#include "FLRRecords.h"
#include "Zek/Zek.h"

namespace imva {

constexpr int kFLRTooShort = -27;

/* A rectangle {left, right, top, bottom}, inclusive. */
struct FLRRect {
    int32_t left, right, top, bottom;
};

/* Labels the object's line pixels over the blank stretches between its
 * candidate lines (direction 1 horizontal, 2 vertical). The deskewed copy
 * relates to the object through shiftA (across the lines, per object
 * column or row) and shiftB (along them, per deskewed row or column). 0 or
 * the first failing status. */
int FLRRemoveLinesByBlankGaps(zek_s_Image* image, FLRObject* object, const zek_s_Image* deskewed,
                              const FLRBounds* bounds, const int32_t* shiftA, const int32_t* shiftB,
                              const FLRLineWork* work, const FLRParams* params, const FLRLineOptions* options,
                              uint8_t mask, zek_s_ChunkList* runs, zek_s_ChunkList* gaps, int direction);
/* The candidate runs of the object across the lines and the gaps between
 * them within the bounds. 0; -4; -5 and -11 (direction 1) for no run or
 * runs outside the bounds; a list's failure status. */
int FLRBuildRunAndGapLists(const FLRObject* object, const FLRBounds* bounds, zek_s_ChunkList* runs,
                           zek_s_ChunkList* gaps, int direction);
/* The first run of marks at or after from on an axis (1 x, 2 y), -1 and
 * -1 when there is none. 0, or -4 for another axis. */
int FLRNextCandidateRun(const FLRObject* object, int32_t from, int32_t* start, int32_t* end, int axis);
/* Appends every overlap of a range of a with a range of b to out. 0 or -2. */
int FLRIntersectRanges(const zek_s_ChunkList* a, const zek_s_ChunkList* b, zek_s_ChunkList* out);
/* Whether range, extended by list ranges within iMaxLineGap of its ends,
 * reaches the minimum line length at the angle: 0 with the label 64 (or
 * 32 when the direction bit is not among the kinds to remove), or -27
 * with the label 16. */
int FLRCheckRangeLength(FLRRange range, const zek_s_Entry* list, int32_t angle, const FLRParams* params,
                        const FLRLineOptions* options, int directionBit, uint8_t* label);
/* The working-image region that covers a deskewed rectangle, clipped to
 * the image. 0, or -4 for a bad direction. */
int FLRLineRegion(const FLRObject* object, const zek_s_Image* image, const FLRRect* rect, FLRRect* region,
                  const int32_t* shiftA, const int32_t* shiftB, int direction);

}  // namespace imva

#endif
