/*
 * Fits a line a x + b y + c = 0 to points by least squares, turns such a line into an angle, and
 * finds the largest value of an integer buffer. The fit gathers its sums in one pass and solves
 * for y on x, x on y, or both, keeping the one with the smaller residual.
 */
#include "ZekLines.h"

#include <cmath>

#include "Zek.h"

namespace imva {
namespace {

// The residual is the mean of (a x + b y + c)^2 over the points; b is 0 only for a vertical line.
struct Fit {
    double a, b, c, residual;
};

/* The low 32 bits of a sum or product, as the fit's integer sums keep them. */
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

}  // namespace

int ZekFitLine(const zek_s_Point* points, int32_t count, double* a, double* b, double* c, int mode,
               int64_t* quality) {
    if (!points || count < 2 || mode < kZekFitXOnY || mode > kZekFitBest) return Zek_FITFAIL;
    int32_t sx = 0, sy = 0;
    double sxy = 0, sxx = 0, syy = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int64_t x = points[i].x, y = points[i].y;
        sx = Wrap(int64_t(sx) + x);
        sy = Wrap(int64_t(sy) + y);
        // Each product is exact while both coordinates are at most 46340 in size, as 46341 squared
        // no longer fits 32 signed bits.
        sxy += double(Wrap(x * y));
        sxx += double(Wrap(x * x));
        syy += double(Wrap(y * y));
    }
    const double n = count, X = sx, Y = sy;
    Fit fit{0, 0, 0, 0};
    if (mode != kZekFitXOnY) {
        const double p = sxx * n - X * X;
        // All x are equal: the line is vertical and y on x has no solution.
        if (p == 0) {
            fit = {1, 0, -double(points[0].x), 0};
        } else {
            // Points (0,1), (1,3), (2,5) give p = 6, A = -2 and C = -1, that is y = 2x + 1.
            const double A = -(n * sxy - X * Y) / p, C = -(sxx * Y - sxy * X) / p;
            fit = {A, 1, C, (A * A * sxx + 2 * A * sxy + syy + C * (2 * A * X + n * C + 2 * Y)) / n};
        }
    }
    if (mode != kZekFitYOnX) {
        const double q = syy * n - Y * Y;
        if (q == 0) {
            // Neither x nor y varies, so the points coincide and fix no direction.
            if (mode == kZekFitBest && fit.b == 0) return Zek_FITFAIL;
            fit = {0, 1, -double(points[0].y), 0};
        } else {
            const double B = -(n * sxy - X * Y) / q, C = -(syy * X - sxy * Y) / q;
            const Fit other{1, B, C, (B * B * syy + 2 * B * sxy + sxx + C * (2 * B * Y + n * C + 2 * X)) / n};
            // A vertical line stays, and on equal residuals y on x is kept.
            if (mode == kZekFitXOnY || (fit.b != 0 && fit.residual > other.residual)) fit = other;
        }
    }
    if (a) *a = fit.a;
    if (b) *b = fit.b;
    if (c) *c = fit.c;
    if (!quality) return Zek_SUCCESS;
    // Rounding can leave a tiny negative residual. A residual of 4 gives quality 80.
    const double r = std::fabs(fit.residual);
    *quality = r >= 20.0 ? 0 : r == 0 ? 100 : int64_t(100 - 5 * r);
    return Zek_SUCCESS;
}

// The angle is in degrees: a = -2, b = 1 gives atan(2), about 63.4.
int ZekLineAngle(double* angle, double a, double b) {
    if (!angle) return Zek_PARAERROR;
    *angle = b != 0 ? std::atan(-a / b) * 57.29577951308232 : 90.0;
    return Zek_SUCCESS;
}

int32_t ZekBufMaxValue(const zek_s_Buf* buffer, int* status) {
    int s = Zek_SUCCESS;
    int32_t best = 0;
    if (!buffer || !buffer->cpBuf) {
        s = Zek_PARAERROR;
    } else if (buffer->iDataNumber <= 0) {
        s = Zek_NODATA;
    } else {
        const int32_t* v = static_cast<const int32_t*>(buffer->cpBuf);
        best = v[0];
        for (int32_t i = 1; i < buffer->iDataNumber; ++i)
            if (v[i] > best) best = v[i];
    }
    if (status) *status = s;
    // A failure returns its negative code, which can look like a maximum; only the status tells
    // them apart.
    return s == Zek_SUCCESS ? best : s;
}

}  // namespace imva
