/* Skew angle by pair voting over sampled border points. */
#ifndef CDC_GET_SKEWED_ANGLE_H
#define CDC_GET_SKEWED_ANGLE_H

#include <cstdint>

#include "CDCRecords.h"

namespace imva {

/* The C library's additive random generator (the TYPE_3 sequence of
 * srand/rand), kept private so that the engine never reseeds the process's
 * generator and its jitter does not depend on other callers of rand. */
class CdcRandom {
public:
    explicit CdcRandom(uint32_t seed);
    int Next(); /* as rand(): 0 .. 2^31 - 1 */

private:
    uint32_t Raw();
    uint32_t state_[34];
    unsigned index_;
};

void cdcGetTanMtx(const int* X, const int* Y, int n, int* H, const int* T, int N, int minDistance, int low,
                  int high);
/* 1 with the angle (degrees, a positive angle: the top edge rises to the
 * right) written, 0 without an angle. */
int cdcGetSkewedAngle(uint8_t mask, const CDC_INFO* info, int halfGap, double* angle, float step, int perLine,
                      int halfWidth, int voteBase);

}  // namespace imva

#endif
