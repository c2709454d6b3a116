/* Histogram routines of the toolkit: masked and difference histograms, the
 * iterative two-class threshold, level bounds and window growth, and the
 * sampled-bin peak pair and counts. Histograms are arrays of int32 counts. */
#ifndef ZEK_HISTOGRAMS_H
#define ZEK_HISTOGRAMS_H

#include <cstdint>

namespace imva {

/* Adds every pixel whose mask pixel equals maskValue to the 256 bins and
 * to *count. 0. */
int ZekMaskedHistogram(const uint8_t* image, const uint8_t* mask, uint8_t maskValue, int32_t width, int32_t height,
                       int32_t* histogram, int32_t* count);

/* Two-class threshold of bins 0..n-1 in integer arithmetic: from the
 * rounded-up mean, at most 15 rounds of (ceil(upper mean) + ceil(lower
 * mean)) / 2 until the threshold stays. A class that falls empty ends the
 * rounds at the current boundary. -5 for an empty histogram, -4 for n < 1. */
int ZekIterativeThreshold(const int32_t* histogram, int32_t bins);

/* The smallest level L at which the sum over levels 0..L of the bins
 * holding at least that level reaches (100 - percent) % of the total (-1
 * when that target is not positive); *first and *last receive the lowest
 * and the highest bin (above 0) holding at least L, and are left when
 * there is none. A zero *total is first set to the histogram's sum. */
void ZekHistogramLevelBounds(int32_t* total, const int32_t* histogram, int32_t bins, int32_t* first, int32_t* last,
                             int32_t percent);

/* Widens [start, end] by one bin a side until it holds (100 - percent) % of
 * the total. 0, or -5 when the window already holds more than percent %. */
int ZekHistogramGrowWindow(int32_t* total, const int32_t* histogram, int32_t bins, int32_t start, int32_t end,
                           int32_t* first, int32_t* last, int32_t percent);

/* For every pixel: |A - B| > tolerance counts A's bin, else A becomes 255. 0. */
int ZekDifferenceMask(uint8_t* a, int32_t width, int32_t height, const uint8_t* b, int32_t tolerance,
                      int32_t* histogram);

/* Over the bins 0, 32, ..., 224 with a count above total / 4 + 1: exactly
 * two give *found = 1 and the first of them, b, with b + 32 as the low and
 * the high bin by count (b low on a tie); otherwise *found = 0. 0. */
int ZekPeakPair(const int32_t* histogram, int32_t total, int32_t unused1, int32_t unused2, uint8_t* lowBin,
                uint8_t* highBin, int32_t unused3, int32_t unused4, int32_t* found);

/* Over the bins 0, 8, ..., 248: *above grows by the samples above the level
 * max(10, largest sample / 100, total / 1000), *nonEmpty by those above 0. */
void ZekCountSampledBins(const int32_t* histogram, int32_t total, int32_t* above, int32_t* nonEmpty);

}  // namespace imva

#endif
