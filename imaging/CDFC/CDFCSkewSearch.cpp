/* The second camera finder's trial offsets and band-width score. */
#include <cmath>
#include <cstdlib>

#include "CDFCFindArea2.h"

namespace imva {

// Supplies the trial angles of a skew search and scores each from its profile of dark pixels per
// row. The offsets run outwards from 0 in pairs, smaller turns first. The score carries the widest
// bands and the densest row from trial to trial in the state, so a result depends on the trials
// before it.
void CDFCSkewOffsets(double offsets[49]) {
    offsets[0] = 0.0;
    double magnitude = 0.0;
    for (int k = 1; k <= 24; ++k) {
        magnitude += 0.2;
        const double m = std::fabs(magnitude) < 1e-10 ? 0.0 : magnitude;
        offsets[2 * k - 1] = m;
        offsets[2 * k] = -m;
    }
}

int32_t CDFCBandLimit(const int32_t* dark, int32_t dh, CDFCSkewState* s) {
    // For dh = 80 the middle band is 30 to 50.
    const int32_t lo = 3 * (dh / 8), hi = 5 * (dh / 8);
    int32_t maxDark = 0, densest = -1;
    for (int32_t y = lo + 1; y < hi; ++y)
        if (dark[y] > maxDark) maxDark = dark[y], densest = y;
    /* An empty middle band keeps the earlier densest row, kept inside this
     * profile. */
    if (densest >= 0) s->densest = densest;
    if (s->densest >= dh) s->densest = dh > 0 ? dh - 1 : 0;
    s->maxDark = maxDark;

    const int32_t e = maxDark >> 3;
    int32_t run[5] = {};
    for (int32_t y = lo; y < dh - lo; ++y)
        for (int32_t m = 0; m < 5; ++m) {
            // Five levels step down by an eighth of the maximum: 80 gives 70, 60, 50, 40 and 30.
            if (dark[y] > maxDark - (m + 1) * e) {
                ++run[m];
            } else if (run[m] > 0) {
                // A run is recorded only when it ends by hi; one still open there does not count.
                if (y >= lo && y <= hi && run[m] > s->bandWidth[m]) s->bandWidth[m] = run[m];
                run[m] = 0;
            }
        }
    for (int32_t m = 1; m <= 4; ++m) {
        const int32_t b = s->bandWidth[m];
        // Takes the first level hardly wider than the one above it, where the band has steep
        // edges.
        if (b > 10 && b < 9 * (dh / 8) && std::abs(b - s->bandWidth[m - 1]) <= 9) {
            s->bandWidth[5] = b;
            break;
        }
    }

    const int32_t* bw = s->bandWidth;
    // The first test fails only for a maximum of 0, so an empty profile cannot win as a perfectly
    // narrow band.
    if (maxDark > 7 * (maxDark >> 3) && bw[0] == bw[1] && bw[1] == bw[2] && bw[2] == bw[3] && bw[0] <= 9) {
        s->tempMax = 0;
        return 0;
    }
    if (dh <= 0) return 0;
    const int32_t at = s->densest, half = dark[at] >> 1;
    int32_t n5 = 0, n6 = 0, n7 = 0;
    auto pass = [&](int32_t y) {
        if (dark[y] < half) return false;
        ++n5;
        n6 += dark[y] >= half + 40;
        n7 += dark[y] >= half + 80;
        return true;
    };
    for (int32_t y = at; y >= 1 && pass(y); --y) {
    }
    for (int32_t y = at + 1; y < dh && pass(y); ++y) {
    }
    s->n5 = n5, s->n6 = n6, s->n7 = n7;
    // As n5 >= n6 >= n7, this equals 2 x (n5 - n7): 12, 10 and 9 rows give 6.
    return std::abs(n5 - n6) + std::abs(n6 - n7) + std::abs(n5 - n7);
}

}  // namespace imva
