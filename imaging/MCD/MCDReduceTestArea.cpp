/* The test area: the working gray image less a margin on each side, copied
 * into a buffer with room for a one-pixel frame on every side. */
#include <cmath>
#include <cstring>

#include "MCDCommon.h"
#include "MCDInternal.h"

namespace imva {

namespace {

constexpr const char* kSrc = "MCDReduceTestArea.c";

/* Truncation, plus 1 when the dropped fraction is 0.5 or more. */
long RoundHalfUp(double v) {
    const long t = long(v);
    return v - double(t) >= 0.5 ? t + 1 : t;
}

}  // namespace

long MCDReduceTestArea(const uint8_t* src, long width, long height, uint8_t** pDst, long* Reduce_width,
                       long* Reduce_height, int XRes, int YRes, double up_reduce_mm, double down_reduce_mm,
                       double left_reduce_mm, double right_reduce_mm, double* pLeft, double* pTop, double* pRight,
                       double* pBottom) {
    const MCDTimer timer;
    MCDLOG(2, "\n =>In %s <MCDReduce> \n [%s:%d]  \n", __func__, kSrc, __LINE__);
    /* Negative lengths count as none. */
    const double top = std::fmax(up_reduce_mm / 25.4 * YRes, 0.0);
    const double bottom = std::fmax(down_reduce_mm / 25.4 * YRes, 0.0);
    const double left = std::fmax(left_reduce_mm / 25.4 * XRes, 0.0);
    const double right = std::fmax(right_reduce_mm / 25.4 * XRes, 0.0);
    long result = 0;
    if (long(top) + long(bottom) > height - 1 || long(left) + long(right) > width - 1) {
        result = -1;
    } else {
        const long t = RoundHalfUp(top), b = RoundHalfUp(bottom), l = RoundHalfUp(left), r = RoundHalfUp(right);
        *pLeft = double(l);
        *pTop = double(t);
        *pRight = double(r);
        *pBottom = double(b);
        *Reduce_width = width - l - r;
        *Reduce_height = height - t - b;
        const long rw = *Reduce_width, rh = *Reduce_height;
        if (!*pDst && rw > 0 && rh > 0) {
            *pDst = MCDAlloc<uint8_t>(uint64_t(rw + 2) * uint64_t(rh + 2));
            if (!*pDst) result = kMcdNoMemory;
        }
        if (result == 0 && rw > 0 && rh > 0) {
            uint8_t* dst = *pDst;
#pragma omp parallel for schedule(static) if (rw * rh >= kMcdParallelPixels)
            for (long i = 0; i < rh; ++i) memcpy(dst + i * rw, src + (t + i) * width + l, size_t(rw));
        }
    }
    MCDLOG(2, "\n <=Out %s <MCDReduce> \n [%s:%d]  \n", __func__, kSrc, __LINE__);
    MCDLogTime(kSrc, __LINE__, timer);
    return result;
}

}  // namespace imva
