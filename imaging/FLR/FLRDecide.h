/* Decisions on a band's main-list segments: which are parts of form lines,
 * alone or in chains of similar neighbours (first pass), or as bridges
 * between lines recognised before (second pass). */
#ifndef FLR_DECIDE_H
#define FLR_DECIDE_H

#include "FLRProbe.h"
#include "FLRRecords.h"

namespace imva {

/* Adds the decision flags 128, 256 or 512 to the segments that are lines,
 * walking the main list from its cursor. 0. */
int FLRDecideSegments(const zek_s_Image* image, FLRLineWork* work, const FLRParams* params,
                      const FLRLineOptions* options, int direction, FLRProbe* probe1, FLRProbe* probe2);

}  // namespace imva

#endif
