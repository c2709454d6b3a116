/* The toolkit's contour-shape and Fourier routines, with which orientation
 * detection describes and matches glyph contours. */
#ifndef ZEK_CONTOURS_H
#define ZEK_CONTOURS_H

#include <cstdint>

#include "Imva/ImvaNumeric.h"
#include "Zek.h"

namespace imva {

/* Contour shape routines of the toolkit: the centroid of a point set, the
 * distances of the points from it, resampling and normalising a signal,
 * turning points about the origin and the bounding box of turned points.
 * Points are int32 (x, y) pairs, turned points double pairs. Statuses are
 * the toolkit's (Zek.h). */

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

/* Fourier routines of the toolkit: a radix-2 transform with unitary
 * scaling and the magnitudes of its coefficients. Complex arrays hold
 * interleaved (real, imaginary) doubles; their iDataNumber counts doubles. */

constexpr int kZekForward = 1;
constexpr int kZekInverse = 2;
constexpr int kZekRealInput = 1;
constexpr int kZekComplexInput = 2;

/* Transform of N = 2^log2Length values (direction 1 forward, 2 inverse;
 * input kind 1 real, 2 complex) into out (2N doubles, natural order, times
 * 1 / sqrt(N)). cosTable, sinTable and work may be null; the routine then
 * uses temporaries of its own and releases them. 0; -4 bad arguments
 * (including a direction other than 1 and 2); -2 no memory. */
int ZekFFT(int module, const zek_s_Buf* in, zek_s_Buf* out, int32_t log2Length, int direction, int inputKind,
           zek_s_Buf* cosTable, zek_s_Buf* sinTable, zek_s_Buf* work);
/* The same for a signal as input. */
int ZekFFT(int module, const zek_s_Signal* in, zek_s_Buf* out, int32_t log2Length, int direction, int inputKind,
           zek_s_Buf* cosTable, zek_s_Buf* sinTable, zek_s_Buf* work);
/* |X_k| for the iDataNumber / 2 complex values of in. */
int ZekMagnitudes(int module, const zek_s_Buf* in, zek_s_Buf* out);
/* target, then |X_k| x target / |X_0|; -6 when |X_0| is not positive, -11
 * when in holds no complex value. */
int ZekNormalizedMagnitudes(int module, const zek_s_Buf* in, zek_s_Buf* out, double target);

}  // namespace imva

#endif
