/* Punch-hole repair: every hole pixel of a box takes the inverse-distance
 * mean of the nearest intact pixels above, below, left and right of it in
 * its box, using only the neighbours that agree with one another when some
 * do. The image (packed rows, colour mode 2, 4, 8 or 16) changes in place. */
#ifndef PHR_HOLE_REPAIR_H
#define PHR_HOLE_REPAIR_H

#include <cstdint>

#include "PHRRecords.h"

namespace imva {

/* Side of the square work area of one hole: 30 mm at the resolution. */
int32_t PHRMaskSide(int32_t resolution);

/* Repairs circles, squares, double punches and ellipses in this order; a
 * later box reads an earlier box's filled pixels as intact. Every box is
 * grown by 2 pixels and clipped to the image; a grown box wider or taller
 * than the work area is left as it is. A pixel that sees an intact pixel in
 * one direction only copies it; one that sees none takes `background`. Any
 * other colour mode changes nothing. 0, or -4001 when the work area cannot
 * be allocated (image unchanged). */
int PHRHoleRepair(uint8_t* image, int32_t width, int32_t height, int32_t resolution, int32_t mode,
                  const PHRHoleBox* circles, int32_t nCircles, const PHRHoleBox* squares, int32_t nSquares,
                  const PHRDoubleHoleBox* doubles, int32_t nDoubles, const PHRHoleBox* ellipses, int32_t nEllipses,
                  PHRColor background);

/* The four-direction mean of distances dU, dD, dL, dR and values U, D, L,
 * R: weights are the products of the other three distances, halved (+1)
 * together while any reaches 65536. */
void PHRInterpolate4Gray(uint32_t dU, uint32_t dD, uint32_t dL, uint32_t dR, uint8_t u, uint8_t d, uint8_t l,
                         uint8_t r, uint8_t* out);
void PHRInterpolate4Color(uint32_t dU, uint32_t dD, uint32_t dL, uint32_t dR, const uint8_t u[3], const uint8_t d[3],
                          const uint8_t l[3], const uint8_t r[3], uint8_t out[3]);

}  // namespace imva

#endif
