/* Blank runs between a few candidate lines of a deskewed object: sampled
 * blank stretches, the solidity of the lines over a stretch, and the
 * blankness of every gap between them. */
#ifndef FLR_BLANK_RUNS_H
#define FLR_BLANK_RUNS_H

#include <cstdint>

#include "FLRRecords.h"
#include "Zek/Zek.h"

namespace imva {

/* The object's extent in the deskewed frame. */
struct FLRBounds {
    int32_t xFirst, xLast, yFirst, yLast;
};

/* Scans two sample lines between the candidate runs for blank runs at
 * least as long as the longer minimum line length into listA and listB.
 * 0; -5 without a run. */
int FLRCollectBlankRuns(const zek_s_Image* deskewed, const FLRBounds* bounds, const zek_s_ChunkList* runs,
                        uint8_t value, uint8_t unused, const FLRParams* params, const FLRLineOptions* options,
                        int direction, zek_s_ChunkList* listA, zek_s_ChunkList* listB);
/* Appends the runs of count pixels (pixel i at pixels + i x step) that
 * differ from value: one ended by a value pixel when at least minimum long
 * (its end is that pixel), one reaching the end when longer. 0 or -2. */
int FLRScanRuns(int32_t origin, const uint8_t* pixels, int32_t count, int32_t step, uint8_t value,
                int32_t minimum, zek_s_ChunkList* list);
/* Appends to out every candidate stretch over which each candidate line is
 * solid enough. 0; -2; -4 for a bad direction. */
int FLRKeepRangesOverSolidLines(const zek_s_Image* deskewed, uint8_t value, const zek_s_ChunkList* candidates,
                                const zek_s_ChunkList* runs, zek_s_ChunkList* out, int direction);
/* Narrows ranges to the positions blank (no value pixel) inside every gap.
 * 0; -11 for a scratch buffer of another allocation type; -5 for no
 * ranges; -2 when the scratch array cannot grow. */
int FLRKeepBlankAcrossGaps(const zek_s_Image* deskewed, const FLRBounds* bounds, const zek_s_ChunkList* runs,
                           const zek_s_ChunkList* gaps, zek_s_ChunkList* ranges, zek_s_Buf* scratch, uint8_t value,
                           int direction);
/* Rebuilds list from the runs of zero counters of scratch (int16 each). 0 or -2. */
int FLRZeroRunsToRanges(zek_s_ChunkList* list, int32_t origin, const zek_s_Buf* scratch);

}  // namespace imva

#endif
