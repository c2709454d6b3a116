/*
 * Copies a linked point list into two coordinate arrays, fits a line through them with CDFCFitLine
 * and turns the three coefficients into integers by one common factor, which keeps the line itself
 * up to truncation.
 */
#include "ImvaPointList.h"

#include <cmath>
#include <vector>

#include "CDFC/CropDeskewForCamera.h"

namespace imva {

int ImvaFitLineList(const ImvaPointNode* list, int32_t* a, int32_t* b, int32_t* c, int type, int32_t* quality) {
    if (!list) return -1;
    std::vector<int32_t> xs, ys;
    for (const ImvaPointNode* p = list; p; p = p->next) {
        xs.push_back(p->x);
        ys.push_back(p->y);
    }
    double fa = 0, fb = 0, fc = 0;
    int64_t score = 0;
    if (CDFCFitLine(xs.data(), ys.data(), int32_t(xs.size()), &fa, &fb, &fc, type, &score) != 0) return -1;
    /* One power of two brings the largest magnitude M into (32768, 65536]. */
    const double m = std::fmax(std::fabs(fa), std::fmax(std::fabs(fb), std::fabs(fc)));
    double factor = 1;
    if (m > 65536) {
        double w = 2;
        while (m > 65536 * w) w *= 2;
        factor = 1 / w;
    } else if (m > 0) {
        // A largest magnitude of 3 stops at w = 32768, because 3 * 32768 exceeds 65536; the factor
        // is then 16384 and the coefficient 49152.
        double w = 2;
        while (m * w <= 65536) w *= 2;
        factor = w / 2;
    }
    if (a) *a = int32_t(fa * factor);
    if (b) *b = int32_t(fb * factor);
    if (c) *c = int32_t(fc * factor);
    if (quality) *quality = int32_t(score);
    return 0;
}

}  // namespace imva
