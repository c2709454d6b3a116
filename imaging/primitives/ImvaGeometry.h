/* Integer lines through two points, small dense linear systems and the
 * perspective matrix that maps four points onto four others. No state, no
 * allocation. */
#ifndef IMVA_GEOMETRY_H
#define IMVA_GEOMETRY_H

#include <cstdint>

namespace imva {

/* The line iA x + iB y + iC = 0. bySteep is 1 when |iA| >= |iB| (step along
 * rows, x = -(iB y + iC) / iA), else 0 (step along columns). */
struct ImvaLine {
    int32_t iA;
    int32_t iB;
    int32_t iC;
    uint8_t bySteep;
};

/* The line through (x1, y1) and (x2, y2), its coefficients reduced by their
 * greatest common divisor; swapping the points negates all three.
 * Coincident points give 0, 0, 0 and bySteep 1. */
void ImvaLineThroughPoints(int32_t x1, int32_t y1, int32_t x2, int32_t y2, ImvaLine* line);

/* Gauss-Jordan elimination of the n x n row-major matrix with the first
 * non-zero pivot of each column; the right-hand side becomes the solution.
 * A column without a pivot is skipped and a zero diagonal leaves its
 * reduced value: a singular system is not reported. Returns 0. */
int ImvaSolveLinearSystem(double* matrix, double* rhs, int32_t n);

/* h0 .. h8 (h8 = 1) mapping source point k onto destination point k:
 * w = h6 x + h7 y + 1, X = (h0 x + h1 y + h2) / w, Y = (h3 x + h4 y + h5) / w.
 * Returns 0. */
int ImvaPerspectiveMatrix(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3,
                          int32_t y3, int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                          int32_t X3, int32_t Y3, double* matrix);

}  // namespace imva

#endif
