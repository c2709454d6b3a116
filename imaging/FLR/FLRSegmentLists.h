/* The three segment lists of a band (main: classes 4, 8, 16, 32; thick:
 * 64; very thick: 128), the main list's order by length and the first
 * pass's coverage check. */
#ifndef FLR_SEGMENT_LISTS_H
#define FLR_SEGMENT_LISTS_H

#include "FLRRecords.h"

namespace imva {

/* Builds the lists from the pool in pool order: 0, or -5 for an empty pool. */
int FLRSortSegmentsIntoLists(FLRLineWork* work);
/* Insertion sort, longest first; a later record goes before earlier ones
 * of its length, the first two keep their order on a tie. 0, or -5 for an
 * empty list; *cursor becomes the head. */
int FLRSortSegmentsByLength(FLRSegment** head, FLRSegment** cursor);
/* Clears flag 128 of the decided main-list segments unless together they
 * cover half the band and reach into its first and last thirds. 0. */
int FLRCheckLineCoverage(FLRLineWork* work);

}  // namespace imva

#endif
