/* One straight line through the samples of one document edge. The most
 * frequent step direction between neighbouring samples picks the samples
 * that follow the edge (corner samples and digitising steps drop out); a
 * least-squares fit through those gives the line, which may then pull the
 * run's bounding corners onto it. Also the three-value pick with a
 * tolerance that the side placing uses. */
#include <cmath>
#include <cstdlib>

#include "MCDCommon.h"
#include "MCDInternal.h"

namespace imva {

namespace {

constexpr const char* kSrc = "MCDLeastSquare.c";
constexpr int kMaxPoints = 30;
constexpr double kVerticalStep = 10000.0;
constexpr double kVertical = 1000.0;

/* Distance of a point from a sloped line: vertical while the line is
 * flatter than 45 degrees, horizontal otherwise. */
double Distance(double m, double b, double x, double y) {
    return std::fabs(m) < 1 ? std::fabs(b + m * x - y) : std::fabs((y - b) / m - x);
}

}  // namespace

double MCDLeastSquare(const int* vec_x, const int* vec_y, int count, double* b, double* error, int* first_x,
                      int* first_y, int* last_x, int* last_y) {
    const MCDTimer timer;
    MCDLOG(4, "\n   =>In %s <MCDLS> \n   [%s:%d]  \n", __func__, kSrc, __LINE__);
    if (count < 0) count = 0;
    if (count > kMaxPoints) count = kMaxPoints;
    double temp_m[kMaxPoints] = {}, temp_m_2[kMaxPoints] = {};
    int new_vec_x[kMaxPoints] = {}, new_vec_y[kMaxPoints] = {};

    /* 1. Step angles; a vertical step gets a marker. */
    for (int i = 0; i + 1 < count; ++i) {
        const int dx = vec_x[i + 1] - vec_x[i];
        temp_m[i] = temp_m_2[i] = dx == 0 ? kVerticalStep : std::atan(double(vec_y[i + 1] - vec_y[i]) / double(dx));
        MCDLOG(4, "\n   [%s:%d]\n   1\n   vec_x[%d]: %d \n   vec_y[%d]: %d \n   temp_m[%d]: %f \n   temp_m_2[%d]: %f \n",
               kSrc, __LINE__, i, vec_x[i], i, vec_y[i], i, temp_m[i], i, temp_m_2[i]);
    }

    /* 2 and 3. The most frequent step angle; the unwritten last slot (0.0)
     * takes part in the sort. Among equal runs the smallest angle wins. */
    qsort(temp_m, size_t(count), sizeof(double), MCDCompareDoubleAscending);
    int max_c = 1;
    double max_m = 0.0;
    if (count >= 2) {
        int run = 1;
        for (int i = 1; i < count; ++i) {
            run = temp_m[i] == temp_m[i - 1] ? run + 1 : 1;
            if (run > max_c) max_c = run, max_m = temp_m[i];
        }
    }
    MCDLOG(4, "\n   [%s:%d]\n   3\n   max_m: %f \n   max_c: %d \n", kSrc, __LINE__, max_m, max_c);

    /* 4. The points whose outgoing step follows the edge. */
    int n = 0;
    for (int j = 0; j < count; ++j) {
        bool keep;
        if (count == 1 || max_c <= 4)
            keep = true;
        else if (max_c > 11)
            keep = temp_m_2[j] == max_m;
        else
            keep = max_m - 0.01 < temp_m_2[j] && temp_m_2[j] < max_m + 0.01;
        if (keep) new_vec_x[n] = vec_x[j], new_vec_y[n] = vec_y[j], ++n;
    }
    MCDLOG(4, "\n   [%s:%d]\n   4\n   max_c: %d \n", kSrc, __LINE__, n);

    /* 5. The line. */
    double m = 0;
    bool noPoints = false;
    if (max_m == 0.0) {
        *b = new_vec_y[1];
    } else if (n == 0) {
        *b = 0;
        noPoints = true;
    } else {
        /* 32-bit sums as the fit has always used; wider accumulators wrap to the same values. */
        int64_t sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (int k = 0; k < n; ++k) {
            sx += new_vec_x[k];
            sy += new_vec_y[k];
            sxx += int64_t(new_vec_x[k]) * new_vec_x[k];
            sxy += int64_t(new_vec_x[k]) * new_vec_y[k];
        }
        for (int k = 0; k < n; ++k)
            MCDLOG(4, "\n   [%s:%d]\n   5\n   new_vec_x[%d]: %d \n   new_vec_y[%d]: %d \n", kSrc, __LINE__, k,
                   new_vec_x[k], k, new_vec_y[k]);
        const int32_t sum_x = int32_t(sx), sum_y = int32_t(sy), sum_xx = int32_t(sxx), sum_xy = int32_t(sxy);
        const int32_t det = int32_t(int64_t(n) * sum_xx - int64_t(sum_x) * sum_x);
        MCDLOG(4, "\n   [%s:%d]\n   6\n   det: %d \n", kSrc, __LINE__, det);
        if (det == 0) {
            if (int64_t(sum_x) == int64_t(n) * new_vec_x[3]) {
                m = kVertical;
                *b = new_vec_x[3];
            } else {
                *b = new_vec_y[1];
            }
        } else {
            m = double(int32_t(int64_t(n) * sum_xy - int64_t(sum_x) * sum_y)) / double(det);
            *b = double(sum_y / n) - double(sum_x / n) * m;
            if (std::fabs(m) >= 160) {
                m = kVertical;
                *b = new_vec_x[3];
            } else if (std::fabs(m) < 0.001) {
                m = 0;
                *b = new_vec_y[1];
            }
        }
    }
    MCDLOG(4, "\n   [%s:%d]\n   7\n   m: %f \n   *b: %f \n", kSrc, __LINE__, m, *b);

    /* 6. Fit error; fewer than ten points cost 15 more. */
    double e = 0;
    if (noPoints) {
        e = 15;
    } else {
        for (int k = 0; k < n; ++k) {
            const double x = new_vec_x[k], y = new_vec_y[k];
            if (m == kVertical)
                e += std::fabs(x - *b);
            else if (m == 0)
                e += std::fabs(y - *b);
            else
                e += Distance(m, *b, x, y);
        }
        if (n < 10) e += 15;
    }
    *error = e;
    MCDLOG(4, "\n   [%s:%d]\n   8\n   error: %f \n", kSrc, __LINE__, e);

    /* 7. Corners a few pixels off the line move onto the nearest sample. */
    if ((*first_x || *first_y || *last_x || *last_y) && m != kVertical && std::fabs(m) > 0.0016 && count > 0) {
        if (Distance(m, *b, *first_x, *first_y) > 1.7 && Distance(m, *b, *first_x, *first_y) < 10 &&
            Distance(m, *b, vec_x[0], vec_y[0]) < 1.7)
            *first_x = vec_x[0], *first_y = vec_y[0];
        const int l = count - 1;
        if (Distance(m, *b, *last_x, *last_y) > 1.7 && Distance(m, *b, *last_x, *last_y) < 10 &&
            Distance(m, *b, vec_x[l], vec_y[l]) < 1.7)
            *last_x = vec_x[l], *last_y = vec_y[l];
    }
    MCDLOG(4, "\n   <=Out %s <MCDLS> \n   [%s:%d]  \n", __func__, kSrc, __LINE__);
    MCDLogTime(kSrc, __LINE__, timer);
    return m;
}

int MCDPickOfThree(int a, int b, int c, int tolerance) {
    if (std::abs(a - b) < tolerance && std::abs(b - c) < tolerance && std::abs(c - a) < tolerance)
        return a < b ? (a < c ? a : c) : (b < c ? b : c);
    const int lo = a < b ? (a < c ? a : c) : (b < c ? b : c);
    int p, q;
    if (a == lo)
        p = b, q = c;
    else if (b == lo)
        p = a, q = c;
    else
        p = a, q = b;
    const int smaller = p < q ? p : q, larger = p < q ? q : p;
    return larger - smaller < tolerance ? smaller : larger;
}

}  // namespace imva
