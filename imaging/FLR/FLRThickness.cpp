/* Thickness windows. The histogram is scanned in pairs of neighbouring
 * bins (a line's run thickness straddles two bins as often as not); the
 * best pair is the main peak, the best pair not touching it the second. */
#include "FLRThickness.h"

#include <algorithm>

namespace imva {

namespace {

struct Window {
    int32_t low = -1;
    int32_t high = -1;
};

/* Lowest m above floor with bins m .. x - 1 all non-zero (x when bin x - 1 is empty). */
int32_t LowerEnd(const uint16_t* bin, int32_t x, int32_t floor) {
    int32_t m = x;
    while (m - 1 > floor && bin[m - 1] != 0) --m;
    return m;
}

/* One below the first empty bin in x + 2 .. ceiling - 1, else ceiling - 1. */
int32_t UpperEnd(const uint16_t* bin, int32_t x, int32_t ceiling) {
    for (int32_t k = x + 2; k < ceiling; ++k)
        if (bin[k] == 0) return k - 1;
    return ceiling - 1;
}

/* Default exclusive floor and ceiling of a window grown from pair start x. */
void DefaultBounds(const uint16_t* bin, int32_t x, int32_t limit, int32_t* floor, int32_t* ceiling) {
    if (bin[x] < bin[x + 1]) {
        *floor = std::max(x - 3, 0);
        *ceiling = x >= limit - 3 ? limit + 1 : x + 4;
    } else {
        *floor = std::max(x - 4, 0);
        *ceiling = x >= limit - 2 ? limit + 1 : x + 3;
    }
}

Window Grow(const uint16_t* bin, int32_t x, int32_t floor, int32_t ceiling) {
    Window w;
    if (bin[x] < bin[x + 1]) {
        w.low = bin[x] == 0 ? x + 1 : LowerEnd(bin, x, floor);
        w.high = UpperEnd(bin, x, ceiling);
    } else {
        w.low = LowerEnd(bin, x, floor);
        w.high = bin[x + 1] == 0 ? x : UpperEnd(bin, x, ceiling);
    }
    return w;
}

}  // namespace

int FLRGetThicknessWindows(int32_t xResolution, const FLRLineWork* work, FLRParams* p) {
    p->iThicknessMin = p->iThicknessMax = p->iThicknessMin2 = p->iThicknessMax2 = -1;
    const int32_t limit = std::min((20 * xResolution + 253) / 254, kFLRThicknessBins - 1);
    if (limit < 4) return kFLRNoWindows;
    const uint16_t* bin = work->wThicknessHistogram;
    auto pairSum = [bin](int32_t t) { return int32_t(bin[t]) + int32_t(bin[t + 1]); };

    int32_t best = 1;
    int32_t second = -1;
    for (int32_t t = 2; t <= limit - 1; ++t) {
        if (pairSum(t) > pairSum(best)) {
            if (best + 1 < t) second = best;
            best = t;
        } else if ((second < 0 || pairSum(t) > pairSum(second)) && best + 1 < t) {
            second = t;
        }
    }

    bool twoPeaks = false;
    int32_t left = 0;
    int32_t right = 0;
    int32_t valley = 0;
    if (second >= 0) {
        left = std::min(best, second);
        right = std::max(best, second);
        valley = bin[left + 1];
        for (int32_t k = left + 1; k <= right - 1; ++k) valley = std::min<int32_t>(valley, bin[k]);
        twoPeaks = valley < bin[second] || valley < bin[second + 1];
    }

    int32_t floor = 0;
    int32_t ceiling = 0;
    DefaultBounds(bin, best, limit, &floor, &ceiling);
    Window main;
    Window other;
    if (!twoPeaks) {
        main = Grow(bin, best, floor, ceiling);
    } else {
        int32_t first = -1;
        int32_t last = -1;
        for (int32_t k = left + 1; k <= right; ++k) {
            if (bin[k] != valley) continue;
            if (first < 0) first = k;
            last = k;
        }
        int32_t floor2 = 0;
        int32_t ceiling2 = 0;
        DefaultBounds(bin, second, limit, &floor2, &ceiling2);
        if (best < second) {
            ceiling = std::min(ceiling, last + 1);
            floor2 = std::max(floor2, first);
        } else {
            floor = std::max(floor, first - 1);
            ceiling2 = std::min(ceiling2, last);
        }
        main = Grow(bin, best, floor, ceiling);
        other = Grow(bin, second, floor2, ceiling2);
        if ((other.low == main.high + 1 || other.low == main.high - 1) && bin[main.high] != 0) {
            main.high = other.high;
            other = Window();
            p->iThicknessMin2All = -1;
            p->iThicknessMax2All = -1;
        }
    }

    p->iThicknessMin = main.low;
    p->iThicknessMax = main.high;
    p->iThicknessMin2 = other.low;
    p->iThicknessMax2 = other.high;
    p->iThicknessMinAll = std::min(p->iThicknessMinAll, main.low);
    p->iThicknessMaxAll = std::max(p->iThicknessMaxAll, main.high);
    p->iThicknessMin2All = std::min(p->iThicknessMin2All, other.low);
    p->iThicknessMax2All = std::max(p->iThicknessMax2All, other.high);
    return 0;
}

}  // namespace imva
