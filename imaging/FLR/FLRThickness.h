/* Windows of accepted line thickness from a band's thickness histogram. */
#ifndef FLR_THICKNESS_H
#define FLR_THICKNESS_H

#include <cstdint>

#include "FLRRecords.h"

namespace imva {

constexpr int kFLRNoWindows = -10;

/* Sets the main window [iThicknessMin, iThicknessMax] and, when a valley
 * separates a second peak, the second window (else -1, -1), from the line
 * work's histogram, and widens the running extremes. 0, or -10 when two
 * millimetres at xResolution are fewer than 4 pixels (windows -1). */
int FLRGetThicknessWindows(int32_t xResolution, const FLRLineWork* work, FLRParams* params);

}  // namespace imva

#endif
