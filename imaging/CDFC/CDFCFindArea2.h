/* The steps of the second camera page finder that its callers' tests reach
 * directly: the reduction ratio, the page box, the box threshold and the
 * band-width score of one trial angle. */
#ifndef CDFC_FIND_AREA2_H
#define CDFC_FIND_AREA2_H

#include <cstdint>

namespace imva {

/* The smaller side / 600, 1 below 1 and 10 above 20. */
int32_t CDFCFindArea2Ratio(int32_t width, int32_t height);

/* The page box (left, top, right, bottom, inclusive) from the counts of
 * bright pixels of every row (h) and column (w) of the two-level copy: out
 * from the densest line of the middle half to the first five quiet lines
 * (count below 10) on either side, six lines beyond; a side found 99 lines
 * or less across becomes the whole side. */
void CDFCPageBox(const int32_t* rowCounts, int32_t h, const int32_t* columnCounts, int32_t w, int32_t box[4]);

/* The brightest smoothed peak of the whole image: (c - 20, count), or
 * (-20, 0) when no value from 250 down to 5 stands above 200 and its three
 * neighbours on each side. */
void CDFCImagePeak(const int32_t smoothed[256], int32_t* peak, int32_t* count);

/* The brightest peak of the smoothed box-centre histogram above q; the
 * fallback pair when there is none. */
void CDFCBoxPeak(const int32_t smoothed[256], int32_t q, int32_t fallbackPeak, int32_t fallbackCount,
                 int32_t* peak, int32_t* count);

/* The two-level threshold of the box from its peak: 60 up to a peak of 60,
 * the valley below the peak less 30 up to 128, the peak less 60 above. */
int32_t CDFCBoxThreshold(const int32_t smoothed[256], int32_t peak, int32_t peakCount);

/* The 49 trial offsets in degrees: 0, then +0.2k and -0.2k for k = 1..24. */
void CDFCSkewOffsets(double offsets[49]);

/* The skew search's state over the trial angles of one call. */
struct CDFCSkewState {
    int32_t tempMax = 1000000;
    double tempD = 0.0;
    int32_t bandWidth[6] = {};
    int32_t densest = 0;
    int32_t n5 = 0, n6 = 0, n7 = 0;
    int32_t maxDark = 0;
};

/* The limit of one trial angle from the dark counts of its dh rows (lower
 * is straighter); updates the band widths, the densest row and, in the
 * zero case, tempMax. Acceptance is the caller's. */
int32_t CDFCBandLimit(const int32_t* dark, int32_t dh, CDFCSkewState* state);

}  // namespace imva

#endif
