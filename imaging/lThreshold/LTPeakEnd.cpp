#include "LTPeakEnd.h"

#include <algorithm>

namespace imva {

/* The climb tests bins up to 255 against their next two, so bins 256 and
 * 257 are read but never reported as a peak; 256 stands for "none". The
 * valley limit is always the valley's count less twice the hysteresis, not
 * below 0, and a bin below both it and the level becomes the valley. The
 * walk down from a peak ends at the first bin that is empty or lower than
 * both its next two and lies at least the margin min(hysteresis / 2,
 * kept peak / 4) under the kept peak; meeting a bin higher than the peak
 * first restarts the climb there. */
void FindPeakEnd(const int32_t* histogram, int32_t* peak, int32_t* end, int32_t* valley, int32_t start,
                 int32_t level, int32_t hysteresis) {
    constexpr int32_t kNone = 256;
    const int32_t* h = histogram;
    const int64_t twice = 2 * int64_t(hysteresis);
    int32_t v = *valley;
    int32_t i = std::max(start, v + 1);
    *peak = *end = kNone;
    if (i > 255) return;

    int64_t lvl = level;
    int64_t limit = std::max<int64_t>(h[v] - twice, 0);
    int32_t kept = kNone, e = kNone;
    for (;;) {
        int32_t k = kNone;
        for (; i <= 255; ++i) {
            if (h[i] < lvl) {
                if (h[i] < limit) {
                    v = i;
                    lvl = h[i] + twice;
                    limit = std::max<int64_t>(h[i] - twice, 0);
                }
            } else if (h[i + 1] < h[i] && h[i + 2] < h[i] && h[i + 1] != 0) {
                k = i;
                break;
            }
        }
        if (k == kNone) break; /* no further peak: what was found stands */
        if (kept == kNone || h[k] > h[kept]) kept = k;
        e = kNone;
        const int64_t top = h[kept];
        const int64_t margin = std::min<int64_t>(hysteresis / 2, top / 4);

        int32_t j = k + 1;
        bool higher = false;
        for (; j <= 255; ++j) {
            const bool dip = h[j] == 0 || (h[j] < h[j + 1] && h[j] < h[j + 2]);
            if (dip && h[j] <= top - margin) break;
            if (h[j] > h[k]) {
                higher = true;
                break;
            }
        }
        if (higher) {
            i = j;
            continue;
        }
        e = j;
        /* A narrow end followed at once by a rise near the peak's height is
         * a notch in the peak: look for a further peak past it. */
        if (e - kept > 2 || top >= h[e + 1] + margin) break;
        const int64_t c = h[e], next = h[e + 1];
        lvl = c > hysteresis ? c / 2 : std::max<int64_t>(hysteresis, std::min(2 * c, (c + next) / 2));
        i = e + 1;
    }
    *peak = kept;
    *end = e;
    *valley = v;
}

}  // namespace imva
