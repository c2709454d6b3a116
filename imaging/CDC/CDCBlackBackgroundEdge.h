/* Edge marking on a dark (black) scanner background. */
#ifndef CDC_BLACK_BACKGROUND_EDGE_H
#define CDC_BLACK_BACKGROUND_EDGE_H

#include <cstdint>

namespace imva {

/* ORs `mark` into the edge map where the luminance stands out from the
 * background level by more than the noise allows; mask pixels equal to
 * `outside` are never marked. Returns 1 at once for a level above 69; -2
 * for missing planes or sizes; -9 without memory. */
int cdcGetBlackBackgroundEdge(uint8_t inside, uint8_t outside, int fixedMargin, int margin, const uint8_t* lum,
                              const uint8_t* roi, uint8_t* edge, int width, int height, int lumStep, int roiStep,
                              int edgeStep, int level, int noise, uint8_t mark);

}  // namespace imva

#endif
