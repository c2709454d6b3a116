#include "ImvaPeakWidths.h"

namespace imva {

int ImvaPeakWidths(const int32_t* histogram, int32_t total, int32_t firstPeak, int32_t firstLevel,
                   int32_t secondPeak, int32_t secondLevel, int32_t* width1, int32_t* width2) {
    const int32_t li = int32_t(total * 0.0025);
    const int32_t P = firstPeak, Q = secondPeak;
    int32_t left1 = 0, right1 = 0, left2 = 0, right2 = 0;
    bool l1 = P == 0, r1 = P == 0, l2 = Q == 0, r2 = Q == 0;
    auto inside = [](int32_t bin) { return bin >= 0 && bin <= 255; };
    for (int32_t o = 1; o <= 255 && !(l1 && r1 && l2 && r2); ++o) {
        if (!l1 && inside(P - o) && histogram[P - o] < firstLevel && histogram[P - o] <= li) {
            left1 = o + 1;
            l1 = true;
        }
        if (!r1 && inside(P + o) && histogram[P + o] < firstLevel && histogram[P + o] <= li) {
            right1 = P + o > Q ? 100 : o;
            r1 = true;
        }
        if (!l2 && inside(Q - o) && histogram[Q - o] < secondLevel && histogram[Q - o] < li) {
            left2 = Q - o < P ? 100 : o + 1;
            l2 = true;
        }
        if (!r2 && inside(Q + o) && histogram[Q + o] < secondLevel && histogram[Q + o] < li) {
            right2 = o;
            r2 = true;
        }
    }
    if (l1 && r1 && l2 && r2) {
        *width1 = left1 + right1;
        *width2 = left2 + right2;
    }
    return 0;
}

int ImvaAccumulateHistogram(const int32_t* histogram, int32_t count, int32_t* accumulator, int32_t* accumulatorCount) {
    for (int i = 0; i < 256; ++i) accumulator[i] += histogram[i];
    *accumulatorCount += count;
    return 0;
}

}  // namespace imva
