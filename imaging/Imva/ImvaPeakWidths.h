/* Widths of histogram peaks: of two given peaks, and the test for one
 * narrow dominant peak; the accumulation of histograms. */
#ifndef IMVA_PEAK_WIDTHS_H
#define IMVA_PEAK_WIDTHS_H

#include <cstdint>

namespace imva {

/* With Li = the integer part of total x 0.0025, each side of each peak is
 * settled at the first distance o (1..255) whose bin lies below the peak's
 * level and at most Li (first peak) or below Li (second peak): left o + 1,
 * right o; the first peak's right side is 100 when that bin lies beyond the
 * second peak, the second peak's left side 100 when it lies before the
 * first. A peak at bin 0 has both sides 0. The widths (left + right) are
 * written only when all four sides settle. 0. */
int ImvaPeakWidths(const int32_t* histogram, int32_t total, int32_t firstPeak, int32_t firstLevel,
                   int32_t secondPeak, int32_t secondLevel, int32_t* width1, int32_t* width2);

/* *result = 1 when the 256-bin histogram holds one narrow dominant peak,
 * else 0. Peaks are recorded after 10 bins below a held rise; another peak
 * above 0.35 of the main one, low widths (below the main height and
 * total x 0.0027) summing to 71 or more, widths lopsided by more than 25
 * with half-height widths above 25, or (for a main peak at bin 79 or
 * below) more than one further peak above total x 0.008 give 0. 0. */
int ImvaIsSinglePeak(const int32_t* histogram, int32_t total, int32_t* result);

/* Adds the 256 bins into the accumulator and count into *accumulatorCount. 0. */
int ImvaAccumulateHistogram(const int32_t* histogram, int32_t count, int32_t* accumulator, int32_t* accumulatorCount);

}  // namespace imva

#endif
