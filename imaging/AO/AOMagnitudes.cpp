/*
 * Scales 16 vector lengths by the first one and computes doubled triangle areas, with the
 * intermediate values in double or 64-bit integers.
 */
#include "AOMagnitudes.h"

#include <cmath>
#include <cstdlib>

#include "Zek/Zek.h"

namespace imva {

int AOIntMagnitudes(const int32_t* vectors, zek_s_Buf* out) {
    if (!vectors || !out) return Zek_PARAERROR;
    const double x0 = vectors[0], y0 = vectors[1];
    const int64_t s = int64_t(std::sqrt(x0 * x0 + y0 * y0 + 0.5) / 10000.0);
    /* A first vector shorter than 10000 gives no scale to divide by. */
    if (s == 0) return Zek_PARAERROR;
    if (ZekGrow(0, out, 64) != Zek_SUCCESS) return Zek_LOWMEMORY;
    int32_t* values = static_cast<int32_t*>(out->cpBuf);
    out->iDataNumber = 16;
    values[0] = 10000;
    for (int i = 1; i < 16; ++i) {
        const double x = vectors[2 * i], y = vectors[2 * i + 1];
        // A first vector (30000, 40000) has length 50000 and s = 5, so (6000, 8000) becomes 2000.
        // As s is cut to an integer, a first length of 19999 gives s = 1 and leaves the others
        // unscaled.
        values[i] = int32_t(int64_t(std::sqrt(x * x + y * y)) / s);
    }
    return Zek_SUCCESS;
}

int AOTriangleArea2(int x1, int y1, int x2, int y2, int x3, int y3) {
    // For (0, 0), (4, 0), (0, 3) this is 12, twice the area of 6.
    const int64_t d = (int64_t(x1) - x3) * (int64_t(y2) - y3) - (int64_t(y1) - y3) * (int64_t(x2) - x3);
    return int(std::llabs(d));
}

}  // namespace imva
