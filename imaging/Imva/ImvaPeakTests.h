/* Analyses of a 256-bin gray-level histogram: the strongest dark and bright
 * levels of an image rectangle, and the one-peak and two-peak tests. */
#ifndef IMVA_PEAK_TESTS_H
#define IMVA_PEAK_TESTS_H

#include <cstdint>

namespace imva {

/* Adds the pixels of rows firstRow..lastRow and columns firstColumn..
 * lastColumn (both ends included) to the caller's histogram and pixel count
 * and reports the most frequent level below 129 (dark) and from 129 on
 * (bright); a missing side is taken from a local maximum near the middle.
 * Returns 0. */
int32_t ImvaRegionHistogramPeaks(const uint8_t* image, uint32_t bytesPerLine, int32_t unused, int32_t firstColumn,
                                 int32_t firstRow, int32_t lastColumn, int32_t lastRow, int32_t histogram[256],
                                 int32_t* pixelCount, uint32_t* darkLevel, uint32_t* darkCount,
                                 uint32_t* brightLevel, uint32_t* brightCount);

/* *flag = 1 when the histogram of n pixels is dominated by one compact
 * peak. Returns 0. */
int32_t ImvaSinglePeakTest(const int32_t histogram[256], int32_t n, int32_t* flag);

/* *flag = 1 when the histogram holds two narrow, well separated peaks and
 * nothing else of weight. Returns 0. */
int32_t ImvaTwoPeakTest(const int32_t histogram[256], int32_t n, int32_t* flag);

}  // namespace imva

#endif
