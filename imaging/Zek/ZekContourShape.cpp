/*
 * Turns a contour into a signal that can be compared with others: distances from the centroid,
 * resampled to a fixed length and normalised. It also rotates points and finds the box around the
 * result. The centroid record works as a cache through iValid, and a signal's iDataNumber and
 * iNormState are inputs to resampling, so the caller sets them beforehand.
 */
#include "ZekContours.h"

#include <cmath>

#include "core/ImvaMemory.h"
#include "Zek.h"

namespace imva {

int ZekContourCentroid(const ImvaPoint* points, int32_t count, zek_s_Centroid* centroid) {
    if (!centroid) return Zek_PARAERROR;
    // Cleared first, so a failure below leaves the centroid marked as not valid.
    centroid->iValid = 0;
    double mean[2];
    if (ImvaPointArrayMean(points, count, mean) < 0) return Zek_PARAERROR;
    centroid->dMeanX = mean[0];
    centroid->dMeanY = mean[1];
    centroid->iScaledX = int32_t(centroid->dMeanX * centroid->iScale);
    centroid->iScaledY = int32_t(centroid->iScale * centroid->dMeanY);
    centroid->iValid = 1;
    return Zek_SUCCESS;
}

int ZekContourRadialDistances(int module, const ImvaPoint* points, int32_t count, zek_s_Centroid* centroid,
                              zek_s_Signal* out) {
    if (!out || count < 0) return Zek_PARAERROR;
    if (count == 0) return Zek_NOTFOUND;
    // A centroid marked valid is used as it stands; a caller that reuses the record for other
    // points must clear iValid first.
    if (!centroid->iValid) ZekContourCentroid(points, count, centroid);
    if (ZekGrow(module, out, uint64_t(count) * 8) != Zek_SUCCESS) return Zek_LOWMEMORY;
    out->iDataNumber = count;
    double* d = static_cast<double*>(out->cpBuf);
    const double s = out->dScale;
    for (int32_t i = 0; i < count; ++i) {
        const double dx = points[i].x - centroid->dMeanX;
        const double dy = points[i].y - centroid->dMeanY;
        // With a scale of 2, dx = 3 and dy = 4 give sqrt(36 + 64) = 10.
        d[i] = s == 1.0 ? std::sqrt(dx * dx + dy * dy) : std::sqrt((s * dx) * (s * dx) + (s * dy) * (s * dy));
    }
    return Zek_SUCCESS;
}

int ZekResampleSignal(int module, zek_s_Signal* dst, const zek_s_Signal* src, int mode) {
    // Counts the set bits among the three mode flags, so that combined modes are refused.
    const int kinds = (mode & 1) + ((mode >> 1) & 1) + ((mode >> 2) & 1);
    if (!dst || !src || mode == 0 || kinds > 1) return Zek_PARAERROR;
    const int32_t n = src->iDataNumber, m = dst->iDataNumber;
    // The destination needs the accept flag together with range or peak. A successful run leaves a
    // single flag in iNormState, so the caller must set the state again before reusing the record.
    if (n < 1 || m < 1 || !(dst->iNormState & kZekNormAccept) ||
        !(dst->iNormState & (kZekNormRange | kZekNormPeak)))
        return Zek_NODATA;
    if (ZekGrow(module, dst, uint64_t(m) * 8) != Zek_SUCCESS) return Zek_LOWMEMORY;
    const double* s = static_cast<const double*>(src->cpBuf);
    double* d = static_cast<double*>(dst->cpBuf);
    if (n == m) {
        for (int32_t j = 0; j < m; ++j) d[j] = s[j];
    } else {
        // Sample j lies at source position j * n / m, kept without rounding as index k plus f / m.
        // The start values make the first step land on 0. Each result is m times the interpolated
        // value. With n = 2 and m = 3 the samples are 3 * s[0], then s[0] + 2 * s[1], then 2 *
        // s[1] + s[0], the last wrapping round because a contour is closed.
        const int32_t q = n / m, r = n % m;
        int32_t k = -q, f = -r;
        for (int32_t j = 0; j < m; ++j) {
            f += r;
            k += q;
            if (f >= m) {
                ++k;
                f -= m;
            }
            const double next = f == 0 ? 0.0 : s[k + 1 < n ? k + 1 : 0];
            d[j] = double(m - f) * s[k] + double(f) * next;
        }
    }
    if (mode == kZekNormPeak) {
        double largest = d[0];
        for (int32_t j = 1; j < m; ++j)
            if (d[j] > largest) largest = d[j];
        if (largest == 0.0) return Zek_CONSTANT;
        for (int32_t j = 0; j < m; ++j) d[j] = d[j] * dst->dHigh / largest;
        dst->iNormState = kZekNormPeak;
    } else if (mode == kZekNormRange) {
        double lo = d[0], hi = d[0];
        for (int32_t j = 1; j < m; ++j) {
            if (d[j] < lo) lo = d[j];
            if (d[j] > hi) hi = d[j];
        }
        // A constant signal has no range to divide by, so it is set to dLow throughout.
        if (hi == lo) {
            for (int32_t j = 0; j < m; ++j) d[j] = dst->dLow;
            return Zek_CONSTANT;
        }
        // With lo = 2, hi = 6 and a target range of 0 to 100, a sample of 3 becomes 25.
        for (int32_t j = 0; j < m; ++j) d[j] = ((d[j] - lo) * (dst->dHigh - dst->dLow)) / (hi - lo) + dst->dLow;
        dst->iNormState = kZekNormRange;
    } else if (mode & kZekNormAccept) {
        const double total = double(m) * src->dScale;
        // The fraction is cut before scaling: with m = 4, a source scale of 1 and a destination
        // scale of 2, 7.9 becomes 7 * 2 / 4 = 3.5.
        for (int32_t j = 0; j < m; ++j) d[j] = double(int64_t(d[j])) * dst->dScale / total;
        dst->iNormState = kZekNormAccept;
    }
    return Zek_SUCCESS;
}

int ZekRotatePoints(int module, const ImvaPoint* points, int32_t count, double** holder, uint64_t group,
                    double angle) {
    if (!holder || count < 0) return Zek_PARAERROR;
    if (count == 0) return Zek_NOTFOUND;
    // An array already held is used as it is and must have room for count pairs.
    if (!*holder) {
        *holder = static_cast<double*>(
            ZekAllocate(module, nullptr, uint32_t(count) * 16, kAllocZero, group, __LINE__, "ZekimageProcess"));
        if (!*holder) return Zek_LOWMEMORY;
    }
    const double c = ImvaCosDeg(angle), s = ImvaSinDeg(angle);
    double* out = *holder;
    for (int32_t i = 0; i < count; ++i) {
        const double x = points[i].x, y = points[i].y;
        out[2 * i] = c * x - s * y;
        out[2 * i + 1] = s * x + c * y;
    }
    return Zek_SUCCESS;
}

int ZekPointsBoundingBox(const double* points, uint32_t count, double* minY, double* maxY, double* minX,
                         double* maxX) {
    if (!points || !minY || !maxY || !minX || !maxX || count == 0) return Zek_PARAERROR;
    *minX = *maxX = points[0];
    *minY = *maxY = points[1];
    for (int32_t i = 1; i < int32_t(count); ++i) {
        const double x = points[2 * i], y = points[2 * i + 1];
        // Both limits start from the first point, so a value below the minimum cannot also exceed
        // the maximum and one branch is enough.
        if (y < *minY)
            *minY = y;
        else if (y > *maxY)
            *maxY = y;
        if (x < *minX)
            *minX = x;
        else if (x > *maxX)
            *maxX = x;
    }
    return Zek_SUCCESS;
}

}  // namespace imva
