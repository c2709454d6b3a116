/*
 * Builds histograms from pixels and derives thresholds, bin ranges and peak counts from them. The
 * pixel routines add to the counts they are given, so the caller clears these beforehand. The two
 * range routines share a total that is computed on first use and kept in the caller's variable; it
 * must be reset to 0 when the histogram changes. Sums run in 64 bits where counts are multiplied
 * by bin numbers or percentages.
 */
#include "ZekHistograms.h"

#include <algorithm>
#include <cstdlib>

#include "Zek.h"

namespace imva {

namespace {

// Rounds up for x >= 0 and y > 0: 7 over 2 gives 8 / 2 = 4.
int64_t CeilDiv(int64_t x, int64_t y) { return (x + y - 1) / y; }

// Zero stands for "not computed yet", so an empty histogram is simply summed again on each call.
void CacheTotal(int32_t* total, const int32_t* histogram, int32_t bins) {
    if (*total != 0) return;
    int64_t sum = 0;
    for (int32_t k = 0; k < bins; ++k) sum += histogram[k];
    *total = int32_t(sum);
}

}  // namespace

int ZekMaskedHistogram(const uint8_t* image, const uint8_t* mask, uint8_t maskValue, int32_t width, int32_t height,
                       int32_t* histogram, int32_t* count) {
    const int64_t n = int64_t(width) * height;
    for (int64_t i = 0; i < n; ++i)
        if (mask[i] == maskValue) {
            ++histogram[image[i]];
            ++*count;
        }
    return Zek_SUCCESS;
}

int ZekIterativeThreshold(const int32_t* histogram, int32_t bins) {
    if (bins < 1) return Zek_PARAERROR;
    int64_t count = 0, moment = 0;
    for (int32_t k = 0; k < bins; ++k) {
        count += histogram[k];
        moment += int64_t(k) * histogram[k];
    }
    if (count == 0) return Zek_NOTFOUND;
    int64_t threshold = CeilDiv(moment, count);
    // The lower class is bins 0..boundary - 1. Its count and moment are kept in step with the
    // boundary, and the upper class follows by subtraction from the totals.
    int32_t boundary = bins / 2;
    int64_t lowCount = 0, lowMoment = 0;
    for (int32_t k = 0; k < boundary; ++k) {
        lowCount += histogram[k];
        lowMoment += int64_t(k) * histogram[k];
    }
    for (int round = 0; round < 15; ++round) {
        /* Move the bins that change class. */
        const int32_t target = int32_t(std::clamp<int64_t>(threshold, 0, bins));
        // Only bins between the old and the new boundary are visited, so a round need not sum the
        // whole histogram again.
        for (; boundary < target; ++boundary) {
            lowCount += histogram[boundary];
            lowMoment += int64_t(boundary) * histogram[boundary];
        }
        for (; boundary > target; --boundary) {
            lowCount -= histogram[boundary - 1];
            lowMoment -= int64_t(boundary - 1) * histogram[boundary - 1];
        }
        const int64_t highCount = count - lowCount, highMoment = moment - lowMoment;
        /* With one class empty there is no second mean: the boundary stands. */
        if (lowCount == 0 || highCount == 0) return boundary;
        // For counts 4, 0, 0, 4 the first threshold is ceil(12 / 8) = 2. The class means 3 and 0
        // then give 1, the next round gives 1 again, and the loop ends.
        threshold = (CeilDiv(highMoment, highCount) + CeilDiv(lowMoment, lowCount)) / 2;
        if (threshold == boundary) break;
    }
    return int(threshold);
}

void ZekHistogramLevelBounds(int32_t* total, const int32_t* histogram, int32_t bins, int32_t* first, int32_t* last,
                             int32_t percent) {
    CacheTotal(total, histogram, bins);
    const int64_t target = int64_t(100 - percent) * *total / 100;
    // When the target is not positive, level -1 lets every bin qualify, so the bounds span the
    // histogram.
    int32_t level = -1;
    if (target > 0) {
        int32_t highest = 0;
        for (int32_t k = 0; k < bins; ++k) highest = std::max(highest, histogram[k]);
        int64_t sum = 0;
        for (int32_t l = 0; l <= highest && level < 0; ++l) {
            // The sum carries over from level to level. For counts 0, 5, 1 and percent 0 the
            // target is 6: levels 0, 1, 2 add 3, 2, 1, so the level is 2 and only bin 1 qualifies.
            for (int32_t k = 0; k < bins; ++k) sum += histogram[k] >= l;
            if (sum >= target) level = l;
        }
        if (level < 0) return; /* no level reaches the target: nothing to bound */
    }
    for (int32_t k = 0; k < bins; ++k)
        if (histogram[k] >= level) {
            *first = k;
            break;
        }
    for (int32_t k = bins - 1; k > 0; --k)
        if (histogram[k] >= level) {
            *last = k;
            break;
        }
}

int ZekHistogramGrowWindow(int32_t* total, const int32_t* histogram, int32_t bins, int32_t start, int32_t end,
                           int32_t* first, int32_t* last, int32_t percent) {
    CacheTotal(total, histogram, bins);
    int64_t d = 0;
    for (int32_t k = std::max(start, 0); k <= end && k < bins; ++k) d += histogram[k];
    *first = start;
    *last = end;
    // The outputs already hold the unchanged window here, so they are set on this return too.
    if (int64_t(percent) * *total < 100 * d) return Zek_NOTFOUND;
    const int64_t target = int64_t(100 - percent) * *total / 100;
    int32_t lo = start, hi = end;
    // Both sides grow before the next test, so the result may exceed the target; a side at its end
    // stops while the other goes on. With ten bins of 10, percent 20 and window 4..4, the sum runs
    // 10, 30, 50, 70, 90 and the window becomes 0..8.
    while (d < target && (lo > 0 || hi < bins - 1)) {
        if (lo > 0) d += histogram[--lo];
        if (hi < bins - 1) d += histogram[++hi];
    }
    *first = lo;
    *last = hi;
    return Zek_SUCCESS;
}

int ZekDifferenceMask(uint8_t* a, int32_t width, int32_t height, const uint8_t* b, int32_t tolerance,
                      int32_t* histogram) {
    const int64_t n = int64_t(width) * height;
    for (int64_t i = 0; i < n; ++i) {
        // The bin is A's own gray value; A is changed in place and B is only read.
        if (std::abs(int(a[i]) - int(b[i])) > tolerance)
            ++histogram[a[i]];
        else
            a[i] = 255;
    }
    return Zek_SUCCESS;
}

int ZekPeakPair(const int32_t* histogram, int32_t total, int32_t, int32_t, uint8_t* lowBin, uint8_t* highBin, int32_t,
                int32_t, int32_t* found) {
    // For a total of 100 the limit is 26, so a bin needs at least 27.
    const int32_t limit = total / 4 + 1;
    int qualifying = 0, firstBin = -1;
    for (int b = 0; b <= 224; b += 32)
        if (histogram[b] > limit) {
            if (++qualifying == 1) firstBin = b;
        }
    *found = 0;
    if (qualifying != 2) return Zek_SUCCESS;
    // With two qualifying bins the first is at most 192, so this index is at most 224. The
    // neighbour need not be the second qualifying bin.
    const int other = firstBin + 32;
    const bool firstLow = histogram[firstBin] <= histogram[other];
    *lowBin = uint8_t(firstLow ? firstBin : other);
    *highBin = uint8_t(firstLow ? other : firstBin);
    *found = 1;
    return Zek_SUCCESS;
}

void ZekCountSampledBins(const int32_t* histogram, int32_t total, int32_t* above, int32_t* nonEmpty) {
    int32_t largest = 0;
    for (int b = 0; b < 256; b += 8) largest = std::max(largest, histogram[b]);
    // A largest sample of 5000 and a total of 20000 give max(10, 50, 20) = 50. Both outputs are
    // added to, not set.
    const int32_t level = std::max({10, largest / 100, total / 1000});
    for (int b = 0; b < 256; b += 8) {
        *above += histogram[b] > level;
        *nonEmpty += histogram[b] > 0;
    }
}

}  // namespace imva
