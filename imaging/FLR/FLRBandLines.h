/* Segmentation and erasing of one traced band: cut it into segments of one
 * thickness class, decide them and relabel the pixels of the lines. */
#ifndef FLR_BAND_LINES_H
#define FLR_BAND_LINES_H

#include <cstdint>

#include "FLRRecords.h"

namespace imva {

/* Labels the runs of the band's line segments 64 (remove) or 32 (keep) and
 * counts them into the object. 0; -4 for a bad direction; -5 when the band
 * gives no main-list segment. */
int FLRRemoveBandLines(zek_s_Image* image, FLRObject* object, FLRLineWork* work, const FLRParams* params,
                       const FLRLineOptions* options, uint8_t foreground, int direction);

}  // namespace imva

#endif
