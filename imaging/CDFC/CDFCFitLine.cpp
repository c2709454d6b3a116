/* Line fits and the slope angle of the camera module. */
#include <cmath>

#include "CropDeskewForCamera.h"

namespace imva {

// Fits straight lines by least squares and turns line coefficients into an angle in degrees. The
// general fit gathers its sums in one pass, solves the line both as y on x and as x on y, then
// picks one by type or by residual; the array variant forwards to it and narrows the score. The
// two byte variants share one template that solves only b on a. Nothing is kept between calls.
int32_t CDFCFitLine(const int32_t* x, const int32_t* y, int32_t n, double* A, double* B, double* C, int32_t type,
                    int64_t* score) {
    if (n < 2 || type < 1 || type > 3) return -1;
    int32_t X1 = 0, Y1 = 0;
    double XY = 0, X2 = 0, Y2 = 0;
    for (int32_t i = 0; i < n; ++i) {
        X1 += x[i];
        Y1 += y[i];
        // Each product is formed in 64 bits first, since two large coordinates would overflow 32
        // bits.
        XY += double(int64_t(x[i]) * y[i]);
        X2 += double(int64_t(x[i]) * x[i]);
        Y2 += double(int64_t(y[i]) * y[i]);
    }
    const double N = n;
    /* y on x */
    double a1 = 1, b1 = 0, c1 = -x[0], r1 = 0;
    // d1 is 0 when all points share one x; no y on x exists then, and the preset coefficients
    // stand for the vertical line x = x[0].
    const double d1 = N * X2 - double(X1) * X1;
    const bool flat1 = d1 == 0;
    if (!flat1) {
        // Points (0,1), (1,3), (2,5) give d1 = 6, a1 = -2 and c1 = -1, that is y = 2x + 1.
        a1 = -(N * XY - double(X1) * Y1) / d1;
        b1 = 1;
        c1 = -(X2 * Y1 - XY * X1) / d1;
        // The mean squared residual is expanded from the sums, so the points are not read again.
        r1 = (Y2 + (2 * XY + a1 * X2) * a1 + (2 * Y1 + c1 * N + 2 * a1 * X1) * c1) / N;
    }
    /* x on y */
    double a2 = 0, b2 = 1, c2 = -y[0], r2 = 0;
    const double d2 = N * Y2 - double(Y1) * Y1;
    const bool flat2 = d2 == 0;
    if (!flat2) {
        a2 = 1;
        b2 = -(N * XY - double(X1) * Y1) / d2;
        c2 = -(Y2 * X1 - XY * Y1) / d2;
        r2 = (X2 + (2 * XY + b2 * Y2) * b2 + (2 * X1 + c2 * N + 2 * b2 * Y1) * c2) / N;
    }
    bool second;
    if (type == 2)
        second = false;
    else if (type == 1)
        second = true;
    else if (flat2) {
        // With both spreads 0 all points coincide and type 3 has no direction to choose. Types 1
        // and 2 do not fail here: they return their preset line with residual 0 and score 100.
        if (flat1) return -1;
        second = true;
    } else
        second = !flat1 && r2 < r1;
    const double r = second ? r2 : r1;
    if (A) *A = second ? a2 : a1;
    if (B) *B = second ? b2 : b1;
    if (C) *C = second ? c2 : c1;
    if (score) {
        // Rounding can leave a tiny negative residual, hence the absolute value; a residual of 4
        // scores 80.
        const double m = std::fabs(r);
        *score = m >= 20 ? 0 : r == 0 ? 100 : int64_t(100 - 5 * m);
    }
    return 0;
}

namespace {

template <typename Sample>
int32_t FitLineSamples(const Sample* a, const Sample* b, int32_t stride, int32_t n, double* slope, double* intercept) {
    int64_t sa = 0, sb = 0, saa = 0, sab = 0;
    for (int32_t k = 0; k < n; ++k) {
        const int64_t u = a[int64_t(k) * stride], v = b[int64_t(k) * stride];
        sa += u;
        sb += v;
        saa += u * u;
        sab += u * v;
    }
    const int64_t det = int64_t(n) * saa - sa * sa;
    // The sums are integers, so equal a values give exactly 0 here and the division below is never
    // by zero.
    if (n <= 0 || det == 0) {
        *slope = 1000.0;
        *intercept = 0.0;
        return 90;
    }
    *slope = double(int64_t(n) * sab - sa * sb) / double(det);
    *intercept = (double(sb) - *slope * double(sa)) / n;
    return 0;
}

}  // namespace

int32_t CDFCFitLineBytes(const uint8_t* a, const uint8_t* b, int32_t stride, int32_t n, double* slope,
                         double* intercept) {
    return FitLineSamples(a, b, stride, n, slope, intercept);
}

int32_t ImvaFitLineBytes(const int8_t* x, const int8_t* y, int32_t stride, int32_t n, double* slope,
                         double* intercept) {
    return FitLineSamples(x, y, stride, n, slope, intercept);
}

int32_t ImvaFitLineArrays(const int32_t* x, const int32_t* y, int32_t n, double* A, double* B, double* C,
                          int32_t type, int32_t* quality) {
    int64_t score = 0;
    const int32_t status = CDFCFitLine(x, y, n, A, B, C, type, quality ? &score : nullptr);
    // The quality is written only after a successful fit.
    if (status == 0 && quality) *quality = int32_t(score);
    return status;
}

int32_t CDFCLineAngle(double a, double b, double* angle) { return CDFCSlopeToDegrees(a, b, angle); }

int32_t CDFCSlopeToDegrees(double a, double b, double* angle) {
    if (!angle) return kCDFCNullResult;
    *angle = b == 0 ? 90.0 : std::atan(-a / b) * 57.29577951308232;
    return 0;
}

}  // namespace imva
