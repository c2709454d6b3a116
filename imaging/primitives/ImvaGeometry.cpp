/*
 * Computes reduced integer line coefficients, solves dense linear systems in place and builds
 * perspective matrices. The line code works in 64 bits and cuts its results to 32 with Wrap. The
 * perspective code writes two equations per point pair into an 8 x 8 system on the stack and lets
 * the elimination turn its right-hand side into the coefficients.
 */
#include "ImvaGeometry.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace imva {
namespace {

/* The low 32 bits of a product or sum, as 32-bit signed arithmetic gives them. */
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

int64_t Gcd(int64_t a, int64_t b) {
    while (b != 0) {
        const int64_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

}  // namespace

// Points (1, 1) and (5, 3) give dy = -2, dx = 4 and divisor 2, hence iA = -1, iB = 2, iC = 1 - 2 =
// -1 and bySteep 0.
void ImvaLineThroughPoints(int32_t x1, int32_t y1, int32_t x2, int32_t y2, ImvaLine* line) {
    // The difference of two 32-bit coordinates can need 33 bits, so it is widened before
    // subtracting.
    const int64_t dy = int64_t(y1) - y2, dx = int64_t(x2) - x1;
    const int64_t ady = std::llabs(dy), adx = std::llabs(dx);
    const int64_t g = adx == 0 ? ady : Gcd(std::max(ady, adx), std::min(ady, adx));
    const int32_t a = g == 0 ? 0 : Wrap(dy / g);
    const int32_t b = g == 0 ? 0 : Wrap(dx / g);
    line->iA = a;
    line->iB = b;
    line->iC = Wrap(-(int64_t(a) * x1) - int64_t(b) * y1);
    line->bySteep = std::llabs(a) >= std::llabs(b) ? 1 : 0;
}

int ImvaSolveLinearSystem(double* matrix, double* rhs, int32_t n) {
    if (n < 1) return 0;
    auto at = [matrix, n](int32_t r, int32_t c) -> double& { return matrix[size_t(r) * n + c]; };
    for (int32_t k = 0; k < n; ++k) {
        int32_t r = k;
        while (r < n && at(r, k) == 0.0) ++r;
        if (r == n) continue;
        if (r != k) {
            for (int32_t c = 0; c < n; ++c) std::swap(at(r, c), at(k, c));
            std::swap(rhs[r], rhs[k]);
        }
        for (int32_t i = 0; i < n; ++i) {
            if (i == k || at(i, k) == 0.0) continue;
            const double f = at(i, k) / at(k, k);
            // Row k is already zero left of column k, so the subtraction can start at k + 1.
            // Column k itself is set to exactly 0 below instead of being left to rounding, because
            // the pivot search compares with 0.0.
            for (int32_t j = k + 1; j < n; ++j) at(i, j) -= f * at(k, j);
            rhs[i] -= f * rhs[k];
            at(i, k) = 0.0;
        }
    }
    for (int32_t i = 0; i < n; ++i)
        if (at(i, i) != 0.0) rhs[i] /= at(i, i);
    return 0;
}

int ImvaPerspectiveMatrix(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3,
                          int32_t y3, int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                          int32_t X3, int32_t Y3, double* matrix) {
    const int32_t sx[4] = {x0, x1, x2, x3}, sy[4] = {y0, y1, y2, y3};
    const int32_t dx[4] = {X0, X1, X2, X3}, dy[4] = {Y0, Y1, Y2, Y3};
    double a[64] = {};
    double b[8] = {};
    for (int k = 0; k < 4; ++k) {
        double* top = a + k * 8;
        double* low = a + (4 + k) * 8;
        /* The products wrap in 32 bits before they are negated, as the
         * integer arithmetic of the mapping gives them. */
        const double xX = -double(Wrap(int64_t(sx[k]) * dx[k])), yX = -double(Wrap(int64_t(sy[k]) * dx[k]));
        const double xY = -double(Wrap(int64_t(sx[k]) * dy[k])), yY = -double(Wrap(int64_t(sy[k]) * dy[k]));
        // Multiplying X = (h0 x + h1 y + h2) / w by w and moving the h6 and h7 terms to the left
        // gives this row; the lower one does the same for Y.
        top[0] = sx[k], top[1] = sy[k], top[2] = 1, top[6] = xX, top[7] = yX;
        low[3] = sx[k], low[4] = sy[k], low[5] = 1, low[6] = xY, low[7] = yY;
        b[k] = dx[k];
        b[4 + k] = dy[k];
    }
    // The result is 0 even for a singular system, so degenerate point sets are not signalled to
    // the caller.
    ImvaSolveLinearSystem(a, b, 8);
    for (int i = 0; i < 8; ++i) matrix[i] = b[i];
    matrix[8] = 1.0;
    return 0;
}

}  // namespace imva
