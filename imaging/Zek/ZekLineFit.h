/* Least-squares lines through point lists, the angle of a line and the
 * largest value of a buffer of int32. */
#ifndef ZEK_LINE_FIT_H
#define ZEK_LINE_FIT_H

#include <cstdint>

#include "ZekRecords.h"

namespace imva {

struct zek_s_Point {
    int32_t x;
    int32_t y;
};

constexpr int kZekFitXOnY = 1; /* steep lines: A = 1 */
constexpr int kZekFitYOnX = 2; /* flat lines: B = 1 */
constexpr int kZekFitBest = 3; /* both, the smaller mean squared residual (ties: y on x) */

/* The line A x + B y + C = 0 through the points, and when asked its quality
 * 0 .. 100 (100 - 5 x the mean squared residual, 0 from 20 on). Null outputs
 * are not written. 0, or -1 for fewer than two points, another mode, or
 * (mode 3) points that all coincide; nothing is written then. */
int ZekFitLine(const zek_s_Point* points, int32_t count, double* a, double* b, double* c, int mode,
               int64_t* quality);

/* atan(-A / B) in degrees, 90 for B = 0. 0, or -4 for a null output. */
int ZekLineAngle(double* angle, double a, double b);

/* The largest of the buffer's int32 values; on an error the result is the
 * code itself (-4 null buffer, -11 no value), also written to status. */
int32_t ZekBufMaxValue(const zek_s_Buf* buffer, int* status);

}  // namespace imva

#endif
