/* Small signal and pixel routines of the toolkit: the largest int, unit
 * vectors of a line record, resampling to a length with peak scaling, RGB
 * to HSI, integer radial distances of a contour, the inverse sum of two
 * images and a byte replacement. */
#ifndef ZEK_SIGNALS_H
#define ZEK_SIGNALS_H

#include <cstdint>

#include "Imva/ImvaNumeric.h"
#include "Zek.h"

namespace imva {

/* The largest of count values, status 0; -4 (also into *status when given)
 * for a null array or a count below 1. */
int32_t ZekMaxInt(const int32_t* values, int32_t count, int* status);

/* record: x0, d, e, x3. d != e: -4. d != 0: the pairs (d, a - x0) and
 * (d, b - x0), each of unit length. d = 0: (1, 0) and (0, 1) when x0 >= x3,
 * else swapped. 0. */
int ZekUnitVectors(const double record[4], double a, double b, double pair1[2], double pair2[2]);

/* Resamples the source to destCount values (linear between neighbours,
 * periodic when stretching) and scales them so that the largest becomes
 * peak. -4 for a null array or a zero count, else 0. */
int ZekResampleNormalize(double* dest, int32_t destCount, double peak, const double* source, int32_t sourceCount);

/* Hue in degrees, saturation and intensity of the low bytes of r, g, b.
 * Gray pixels (no hue) get hue 0 and black saturation 0. 0. */
int ZekRGBToHSI(int r, int g, int b, double* hue, double* saturation, double* intensity);

/* Into out's int buffer, entry i: the integer part of the distance of
 * (s x_i, s y_i) from the integer centroid brought to the scale s = out's
 * dScale (the centroid is filled at that scale when not yet valid). -4 for
 * a null descriptor or a negative count, -5 for count 0, -2 when the output
 * cannot be had, else 0. */
int ZekContourRadialDistancesInt(int module, const ImvaPoint* points, int32_t count, zek_s_Centroid* centroid,
                                 zek_s_Signal* out);

/* A = min(255, A + 255 - B), then B = 255 - B. The width (0 for height 0). */
int32_t ZekAddInverse(uint8_t* a, uint8_t* b, int32_t width, int32_t height);

/* Mode 1: every byte equal to oldValue becomes newValue, 0; another mode -4. */
int ZekReplaceByte(uint8_t* buffer, int32_t length, int mode, uint8_t oldValue, uint8_t newValue);

}  // namespace imva

#endif
