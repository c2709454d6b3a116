/*
 * Independent numeric helpers for signals, contours and pixels that keep no state of their own.
 * Results go into the caller's arrays or records, and two helpers also change their input: the
 * radial distances fill in a centroid that is not yet valid, and the inverse sum rewrites both
 * images.
 */
#include "ZekSignals.h"

#include <algorithm>
#include <cmath>

#include "Zek.h"
#include "ZekContours.h"

namespace imva {

// A failure returns -4 in place of the maximum, so data that may hold -4 needs the status pointer
// to tell the two apart.
int32_t ZekMaxInt(const int32_t* values, int32_t count, int* status) {
    if (!values || count < 1) {
        if (status) *status = Zek_PARAERROR;
        return Zek_PARAERROR;
    }
    if (status) *status = Zek_SUCCESS;
    return *std::max_element(values, values + count);
}

int ZekUnitVectors(const double record[4], double a, double b, double pair1[2], double pair2[2]) {
    const double x0 = record[0], d = record[1], e = record[2], x3 = record[3];
    if (d != e) return Zek_PARAERROR;
    if (d != 0) {
        // A non-zero d keeps both lengths above 0, so the divisions are defined. With d = 3 and a
        // - x0 = 4 the length is 5 and pair1 is (0.6, 0.8).
        const double l1 = std::sqrt(d * d + (a - x0) * (a - x0)), l2 = std::sqrt(d * d + (b - x0) * (b - x0));
        pair1[0] = d / l1;
        pair1[1] = (a - x0) / l1;
        pair2[0] = d / l2;
        pair2[1] = (b - x0) / l2;
    } else {
        const bool ahead = x0 >= x3;
        pair1[0] = ahead ? 1 : 0;
        pair1[1] = ahead ? 0 : 1;
        pair2[0] = ahead ? 0 : 1;
        pair2[1] = ahead ? 1 : 0;
    }
    return Zek_SUCCESS;
}

int ZekResampleNormalize(double* dest, int32_t destCount, double peak, const double* source, int32_t sourceCount) {
    if (!dest || !source || destCount <= 0 || sourceCount <= 0) return Zek_PARAERROR;
    const int64_t S = sourceCount, D = destCount;
    if (S == D) {
        std::copy(source, source + S, dest);
    } else {
        /* Position i S / D as c + e / D; past the last source value the signal wraps to its first. */
        const int64_t lastInside = D < S ? D - 1 : D * (S - 1) / S;
        // c and e advance in whole numbers, so no rounding error builds up along the signal.
        // Stretching {10, 20} to four values gives 10, 15, 20, 15 before scaling, the last one
        // lying halfway between 20 and the wrapped 10.
        int64_t c = 0, e = 0;
        for (int64_t i = 0; i < D; ++i) {
            const double next = e == 0 ? 0 : i <= lastInside ? source[c + 1] : source[0];
            dest[i] = (double(D - e) * source[c] + double(e) * next) / double(D);
            c += S / D;
            e += S % D;
            if (e >= D) {
                e -= D;
                ++c;
            }
            c = std::min(c, S - 1);
        }
    }
    const double m = *std::max_element(dest, dest + D);
    /* An all-zero (or non-positive) signal has no peak to scale to. */
    if (m > 0)
        for (int64_t i = 0; i < D; ++i) dest[i] = peak * dest[i] / m;
    return Zek_SUCCESS;
}

int ZekRGBToHSI(int r8, int g8, int b8, double* hue, double* saturation, double* intensity) {
    const double r = uint8_t(r8), g = uint8_t(g8), b = uint8_t(b8);
    const double sum = r + g + b;
    // The radicand equals r² + g² + b² - rg - rb - gb, which is 0 only when all three are equal,
    // so den == 0 means gray.
    const double den = std::sqrt((r - g) * (r - g) + (r - b) * (g - b));
    if (den == 0) {
        *hue = 0; /* gray: no hue */
    } else {
        // Rounding could push the quotient just past 1 or -1, where acos yields NaN. Pure blue
        // gives -0.5, so theta is 120 and the hue 240.
        const double cosine = std::clamp((r - (g + b) / 2) / den, -1.0, 1.0);
        const double theta = std::acos(cosine) * 180 / 3.141592653589793;
        *hue = g >= b ? theta : 360 - theta;
    }
    *saturation = sum == 0 ? 0 : 1 - 3 * std::min({r, g, b}) / sum;
    *intensity = sum / 3;
    return Zek_SUCCESS;
}

int ZekContourRadialDistancesInt(int module, const ImvaPoint* points, int32_t count, zek_s_Centroid* centroid,
                                 zek_s_Signal* out) {
    if (!out || count < 0) return Zek_PARAERROR;
    if (count == 0) return Zek_NOTFOUND;
    const int64_t s = int64_t(out->dScale);
    // A centroid marked valid is used without comparing it with these points, so the caller must
    // not carry it over to another contour.
    if (!centroid->iValid) {
        centroid->iScale = int32_t(s);
        if (ZekContourCentroid(points, count, centroid) != Zek_SUCCESS) return Zek_PARAERROR;
    }
    int64_t cx = centroid->iScaledX, cy = centroid->iScaledY;
    if (s != centroid->iScale) {
        /* A centroid kept at another scale (0 cannot be rescaled). */
        if (centroid->iScale == 0) return Zek_PARAERROR;
        // Multiplying first keeps the precision, and the division drops the fraction: 125 kept at
        // scale 10 becomes 12 at scale 1.
        cx = s * cx / centroid->iScale;
        cy = s * cy / centroid->iScale;
    }
    if (ZekGrow(module, &out->cpBuf, &out->iBufSize, out->lGroup, out->iAllocMode, uint64_t(count) * 4) != Zek_SUCCESS)
        return Zek_LOWMEMORY;
    out->iDataNumber = count;
    int32_t* d = static_cast<int32_t*>(out->cpBuf);
    for (int32_t i = 0; i < count; ++i) {
        const double dx = double(s * points[i].x - cx), dy = double(s * points[i].y - cy);
        d[i] = int32_t(std::sqrt(dx * dx + dy * dy));
    }
    return Zek_SUCCESS;
}

int32_t ZekAddInverse(uint8_t* a, uint8_t* b, int32_t width, int32_t height) {
    if (height == 0) return 0;
    const int64_t n = int64_t(width) * height;
    for (int64_t i = 0; i < n; ++i) {
        // Must come before b is inverted, as it needs the old b: a = 100 and b = 200 become 155
        // and 55. Both images are walked as one run without line padding.
        a[i] = uint8_t(std::min(255, a[i] + 255 - b[i]));
        b[i] = uint8_t(255 - b[i]);
    }
    return width;
}

int ZekReplaceByte(uint8_t* buffer, int32_t length, int mode, uint8_t oldValue, uint8_t newValue) {
    if (mode != 1) return Zek_PARAERROR;
    // A negative length counts as 0 and leaves the buffer alone.
    std::replace(buffer, buffer + std::max(length, 0), oldValue, newValue);
    return Zek_SUCCESS;
}

}  // namespace imva
