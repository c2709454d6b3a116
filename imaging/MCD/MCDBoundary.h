/* What the two halves of boundary following share: the removal of a
 * candidate from chosen arrays, and the measurement and consolidation that
 * follow the tracing. */
#ifndef IMVA_MCD_BOUNDARY_H
#define IMVA_MCD_BOUNDARY_H

#include "MCDCommon.h"
#include "MCDInternal.h"

namespace imva {

/* Groups of record arrays that a removal moves. */
enum : unsigned {
    kMoveBoxes = 1u,       /* min_x, min_y, max_x, max_y */
    kMoveArea = 2u,        /* area_color */
    kMoveRanges = 4u,      /* str_x, str_y, end_x, end_y */
    kMoveCorners = 8u,     /* point_x, point_y, four entries */
    kMoveTheta = 16u,
};
/* Takes entry i out of the arrays of the groups, moving the later entries
 * of the n held down by one; returns n - 1. */
int MCDRemoveCandidate(MCDCandidates& c, int i, int n, unsigned groups);

/* Part one of boundary following: traces, labels and boxes the outlines,
 * then drops holes, dark border strips, specks beside an ID card and, for a
 * single document, all but one box. 0 with c.count candidates, 1 when none
 * is left ("Didn't find out any doc!:"), kMcdNoMemory; on 1 and 2 every
 * record array is released. Starts both timers. */
int MCDFindCandidates(const MCDBoundaryInputs& in, MCDCandidates& c, bool whiteVariant, MCDTimer& entry,
                      MCDTimer& step);

/* The merge step of part two: pieces of one document among the n measured
 * candidates (crop ranges at resX x resY dpi) are joined, passes repeating
 * until one changes nothing; distMm is the distance below which two pieces
 * always join, before its 1.1-mm allowance. Returns the count left. */
int MCDMergePieces(MCDCandidates& c, int n, double resX, double resY, double distMm);

/* Part two of boundary following: measures every candidate, drops the failed
 * ones, merges pieces of one document, drops contained ones, applies the
 * crop adjustment, drops documents under 10 mm and clamps the boxes. 0, or 1
 * when nothing is left (every array then released). */
int MCDMeasureAndConsolidate(const MCDBoundaryInputs& in, MCDCandidates& c, bool whiteVariant,
                             const MCDTimer& entry, MCDTimer& step);

}  // namespace imva

#endif
