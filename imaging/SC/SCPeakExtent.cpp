#include "SCPeakExtent.h"

namespace imva {

int64_t HistogramPeakExtent(const int32_t h[256], int32_t total, int32_t* flag, int32_t* rightReach,
                            int32_t* leftReach) {
    *flag = 1;
    const int32_t small = static_cast<int32_t>(static_cast<double>(total) * 0.0027);

    /* The hill search: ref follows the slope, cur is the level's count. */
    int32_t ref = h[0], cur = h[0];
    bool climbing = false, seek = false;
    int falls = 0, top = 0, i = 0;
    int peak = 0;
    int32_t peakCount = h[0];
    for (;;) {
        bool confirmed = false;
        if (cur > ref) {
            top = i;
            climbing = true;
        } else if (climbing && cur < ref && ++falls == 10) {
            if (ref > peakCount) {
                peak = top;
                peakCount = ref;
            }
            falls = 0;
            climbing = false;
            confirmed = true;
        } else {
            cur = ref;
        }
        if (++i >= 256) break;
        if (!confirmed && !seek) {
            ref = cur;
            cur = h[i];
            continue;
        }
        const int32_t a = h[i - 1], b = h[i];
        if (a < cur && b > a) {
            ref = a;
            seek = false;
        } else {
            ref = cur;
            seek = true;
        }
        cur = b;
    }

    /* A confirmed hill has ten levels after its top, so the peak never lies
     * at 255. With the peak at 0 the left reach is not written: the
     * caller's own value stands and takes part in the flag. */
    auto nearEmpty = [&](int level) { return h[level] < small && h[level] < peakCount; };
    int32_t right = 255 - peak;
    for (int j = peak + 1; j <= 255; ++j)
        if (nearEmpty(j)) {
            right = j - peak;
            break;
        }
    *rightReach = right;
    if (peak > 0) {
        int32_t left = peak + 1;
        for (int m = peak - 1; m >= 0; --m)
            if (nearEmpty(m)) {
                left = peak - m + 1;
                break;
            }
        *leftReach = left;
    }
    const int32_t d = *rightReach - *leftReach;
    *flag = d >= -6 && d <= 6 ? 1 : 0;
    return 0;
}

}  // namespace imva
