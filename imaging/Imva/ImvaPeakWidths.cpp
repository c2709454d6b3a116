/*
 * Measures how wide histogram peaks are, decides whether one narrow peak dominates, and adds
 * histograms together. Widths come from walking outward from a peak until the counts fall under a
 * small share of the total, so the total passed in must match the histogram. The single-peak
 * decision first collects peaks, then rejects on strong rivals, and only then looks at the width
 * and symmetry of the main one. The functions keep no state between calls.
 */
#include "ImvaPeakWidths.h"

#include <cstdlib>
#include <vector>

namespace imva {

int ImvaPeakWidths(const int32_t* histogram, int32_t total, int32_t firstPeak, int32_t firstLevel,
                   int32_t secondPeak, int32_t secondLevel, int32_t* width1, int32_t* width2) {
    const int32_t li = int32_t(total * 0.0025);
    const int32_t P = firstPeak, Q = secondPeak;
    int32_t left1 = 0, right1 = 0, left2 = 0, right2 = 0;
    // A peak at bin 0 starts out settled with both sides 0, so it does not hold up the joint
    // condition after the loop.
    bool l1 = P == 0, r1 = P == 0, l2 = Q == 0, r2 = Q == 0;
    auto inside = [](int32_t bin) { return bin >= 0 && bin <= 255; };
    for (int32_t o = 1; o <= 255 && !(l1 && r1 && l2 && r2); ++o) {
        if (!l1 && inside(P - o) && histogram[P - o] < firstLevel && histogram[P - o] <= li) {
            left1 = o + 1;
            l1 = true;
        }
        if (!r1 && inside(P + o) && histogram[P + o] < firstLevel && histogram[P + o] <= li) {
            // The low bin lies beyond the second peak, so the two are not separated by a valley.
            // With P = 60, Q = 90 and the first low bin at 95, the side is 100 instead of 35.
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
    // A side that reaches the end of the histogram without a low bin stays unsettled, as the right
    // side of a peak at 255 must. The outputs then keep their old values, so callers should set
    // them beforehand.
    if (l1 && r1 && l2 && r2) {
        *width1 = left1 + right1;
        *width2 = left2 + right2;
    }
    return 0;
}

int ImvaIsSinglePeak(const int32_t* h, int32_t total, int32_t* result) {
    *result = 1;
    struct Peak {
        int32_t height, position;
    };
    std::vector<Peak> peaks;
    /* Rises held until 10 bins below them, then recorded. */
    int32_t held = h[0], position = 0, steps = 0;
    // Starts as if bin 0 were already a held top, so a histogram that falls from there records a
    // peak at position 0.
    bool rising = true;
    for (int k = 1; k < 256; ++k) {
        // While a top is held, only a higher bin replaces it. After a record, any upturn from a
        // bin below the old top starts a new one.
        const bool rise = rising ? h[k] > held : h[k] > h[k - 1] && h[k - 1] < held;
        if (rise) {
            held = h[k];
            position = k;
            // Restarting the count means that only bins after the newest top lead to its record.
            steps = 0;
            rising = true;
        } else if (rising && h[k] < held && ++steps == 10) {
            if (peaks.size() < 255) peaks.push_back({held, position});
            steps = 0;
            rising = false;
        }
    }
    int32_t mainHeight = h[0], f = 0;
    // Stays -1 when no recorded peak exceeds h[0]. Bin 0 is then the main peak, and every recorded
    // peak is compared with it as another one.
    int mainIndex = -1;
    for (size_t i = 0; i < peaks.size(); ++i)
        if (peaks[i].height > mainHeight) {
            mainHeight = peaks[i].height;
            f = peaks[i].position;
            mainIndex = int(i);
        }
    for (size_t i = 0; i < peaks.size(); ++i)
        if (int(i) != mainIndex && peaks[i].height > 0.35 * mainHeight) {
            *result = 0;
            return 0;
        }
    const int32_t l2 = int32_t(total * 0.0027), half = int32_t(0.5 * mainHeight);
    auto low = [&](int k) { return h[k] < mainHeight && h[k] < l2; };
    int32_t rightLow = 255 - f, rightHalf = 255 - f;
    for (int j = f + 1; j < 256; ++j)
        if (low(j)) {
            rightLow = j - f;
            break;
        }
    for (int j = f + 1; j < 256; ++j)
        if (h[j] < half) {
            rightHalf = j - f;
            break;
        }
    int32_t leftLow = f + 1, leftHalf = -1;
    int k = f;
    for (; k >= 0; --k) {
        if (low(k)) {
            leftLow = f + 1 - k;
            break;
        }
        if (leftHalf < 0 && h[k] < half) leftHalf = f + 1 - k;
    }
    // If the walk ran past bin 0, the half width covers the whole left side. If a low bin ended it
    // before any bin under half was seen, it is 0, as with a steep edge.
    if (leftHalf < 0) leftHalf = k < 0 ? f + 1 : 0;
    // With f = 100 and low bins at 90 and 140, the sides are 11 and 40. The sum of 51 passes, but
    // the difference of 29 leaves the decision to the half-height widths.
    if (leftLow + rightLow >= 71 || (std::abs(leftLow - rightLow) > 25 && leftHalf + rightHalf > 25)) {
        *result = 0;
    } else if (f <= 79 && !peaks.empty()) {
        int higher = 0;
        // Each comparison adds 0 or 1, so this counts the further peaks above 0.8 percent of the
        // total.
        for (size_t i = 0; i < peaks.size(); ++i) higher += int(i) != mainIndex && peaks[i].height > total * 0.008;
        if (higher > 1) *result = 0;
    }
    return 0;
}

int ImvaAccumulateHistogram(const int32_t* histogram, int32_t count, int32_t* accumulator, int32_t* accumulatorCount) {
    // Adds to what is there, so the caller must clear the accumulator and its count before the
    // first histogram. The sums must fit in 32 bits.
    for (int i = 0; i < 256; ++i) accumulator[i] += histogram[i];
    *accumulatorCount += count;
    return 0;
}

}  // namespace imva
