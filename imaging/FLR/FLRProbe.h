/* The cross-direction probe: a strip through one end of a segment, tilted
 * by the page skew, that measures how far marked pixels continue across it. */
#ifndef FLR_PROBE_H
#define FLR_PROBE_H

#include <cstdint>

#include "FLRRecords.h"
#include "Zek/Zek.h"

namespace imva {

struct FLRProbe {
    int32_t iFrom;        /* along coordinate of the path's first step (written) */
    int32_t iTo;          /* along coordinate of its last step (written) */
    int32_t iX, iY;       /* the centre pixel */
    int32_t iCentreIndex; /* the centre's step in the path (written) */
    int32_t* pPath;       /* per step a (low, high) pair of cross coordinates */
    int32_t iPathBytes;
    int32_t iLastIndex; /* written */
    uint64_t lGroup;
    int32_t iAllocType; /* 1 toolkit block, 2 library block, else the caller's array */
    int32_t iValid;
    int32_t iAxis; /* 1 steps along x (pairs hold rows), 2 steps along y (pairs hold columns) */
    int32_t iEnabled;
    int32_t iAngle; /* thousandths of a degree, folded into [0, 180000) */
};

/* Builds the path: before steps behind the centre and after steps ahead of
 * it, each a strip of halfWidth on either side. 0; -11 for a disabled
 * probe; -2 when the path array cannot be grown. */
int FLRBuildProbePath(const zek_s_Image* image, int32_t before, int32_t after, FLRProbe* probe, int32_t halfWidth);
/* 1 when marked pixels (byte AND mask) continue without a break across at
 * least iMinLineObjectLength steps through the centre, else 0. */
int FLRProbeExtent(const zek_s_Image* image, const FLRParams* params, const FLRProbe* probe, uint8_t mask);
/* 1 when both probes find such an extent (the second is tried only after
 * the first succeeds). The direction is not used. */
int FLRCheckCrossExtent(const zek_s_Image* image, const FLRParams* params, int32_t halfWidth, FLRProbe* probe1,
                        FLRProbe* probe2, uint8_t mask, int direction);

}  // namespace imva

#endif
