/* Widths of two histogram peaks and the accumulation of histograms. */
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

/* Adds the 256 bins into the accumulator and count into *accumulatorCount. 0. */
int ImvaAccumulateHistogram(const int32_t* histogram, int32_t count, int32_t* accumulator, int32_t* accumulatorCount);

}  // namespace imva

#endif
