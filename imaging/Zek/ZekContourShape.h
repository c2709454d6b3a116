/* Contour shape routines of the toolkit: the centroid of a point set, the
 * distances of the points from it, resampling and normalising a signal,
 * turning points about the origin and the bounding box of turned points.
 * Points are int32 (x, y) pairs, turned points double pairs. Statuses are
 * the toolkit's (ZekStatus.h). */
#ifndef ZEK_CONTOUR_SHAPE_H
#define ZEK_CONTOUR_SHAPE_H

#include <cstdint>

#include "Imva/ImvaNumeric.h"
#include "ZekRecords.h"

namespace imva {

/* Mean of the points into dMeanX, dMeanY and the means times iScale
 * (truncated) into iScaledX, iScaledY; iValid 1. -4 for no points. */
int ZekContourCentroid(const ImvaPoint* points, int32_t count, zek_s_Centroid* centroid);
/* Distance of every point from the centroid (formed first when not
 * valid), times the output's dScale when that is not 1. */
int ZekContourRadialDistances(int module, const ImvaPoint* points, int32_t count, zek_s_Centroid* centroid,
                              zek_s_Signal* out);
/* Resamples src into dst's iDataNumber samples (not divided by that count)
 * and normalises them by mode 1, 2 or 4. Mode 4 with a largest sample of 0
 * has nothing to scale to: the samples stay as resampled and -12 is
 * returned, as for a constant signal in mode 2. */
int ZekResampleSignal(int module, zek_s_Signal* dst, const zek_s_Signal* src, int mode);
/* Each point turned by angle degrees about the origin into *holder (count
 * double pairs, allocated in the group when *holder is null). */
int ZekRotatePoints(int module, const ImvaPoint* points, int32_t count, double** holder, uint64_t group,
                    double angle);
int ZekPointsBoundingBox(const double* points, uint32_t count, double* minY, double* maxY, double* minX,
                         double* maxX);

}  // namespace imva

#endif
