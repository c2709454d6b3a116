/* The geometric tools of the zone's line finding: profile smoothing and
 * peaks, the ink row profile with horizontal gap filling, the band of a
 * line around a peak, box tightening, line centre curves, the vertical
 * resampling that straightens curved or skewed lines, and the final box
 * rows. All work on 8-bit strips of W x H (binary: 255 ink, 0 paper) and
 * allocate nothing. */
#ifndef IMVA_MRD_GEOMETRY_H
#define IMVA_MRD_GEOMETRY_H

#include <cstdint>

#include "MRDContext.h"

namespace imva {

/* passes x: every non-zero p[i] takes (p[i-1] + 2 p[i] + p[i+1]) >> 2,
 * the two ends (neighbour + 2 p) / 3. */
void MRDSmoothProfile(uint32_t* profile, uint32_t* scratch, int passes, int32_t n);
/* The peaks of a profile (the middle of a plateau); returns the count. */
int32_t MRDFindProfilePeaks(const uint32_t* profile, int32_t n, int32_t* peaks);
/* Fills the gaps shorter than gapLimit between two ink pixels of a row
 * into smeared, and gives the smoothed count of ink per row; scratch
 * holds H entries. */
void MRDRowProfile(const uint8_t* binary, int32_t w, int32_t h, int32_t gapLimit, uint8_t* smeared,
                   uint32_t* profile, uint32_t* scratch);
/* The rows around peak p down to the first row below half its value,
 * at most b rows away. */
void MRDPeakBand(const uint32_t* profile, int32_t h, int32_t p, int32_t b, int32_t* top, int32_t* bottom);
/* Tightens the boxes first..last of a line to their ink when that looks
 * like a character. */
void MRDRefineBoxes(const uint8_t* binary, int32_t w, int32_t h, MRDLine* line);
/* The centre curve of a line through its boxes, their mean centre row and
 * the rectangle around them (left, right, top, bottom). */
void MRDLineCurve(const MRDLine* line, int32_t w, int32_t h, double* curve, double* mean, int32_t rect[4]);
/* The centre curve through n column boxes, led to the band middle m at
 * both ends of the strip. */
void MRDRunCurve(const MRDCharBox* boxes, int32_t n, double m, int32_t w, double* curve);
/* Resamples every column so that each line's curve lands on its mean row;
 * lines is 2 or 3, means ascending. Writes outBinary and outGray. */
void MRDStraighten(const uint8_t* binary, const uint8_t* gray, int32_t w, int32_t h, const double* const* curves,
                   const double* means, int lines, uint8_t* outBinary, uint8_t* outGray);
/* Rows of every box from the ink of the smeared strip inside band t..b
 * towards the centre row c; returns the mean box height. */
int32_t MRDBoxRowsFromBands(const uint8_t* smeared, int32_t w, int32_t h, MRDLine* line, int32_t t, int32_t b,
                            int32_t c);
/* Gives the band rows to boxes that do not look like a character; in a
 * two-line zone boxes wider than the mean height get kind 1. */
void MRDResetBoxRows(MRDLine* line, int32_t t, int32_t b, int32_t meanHeight, bool twoLine);
/* Centres each wide box (kind 1) of line a on the overlapping narrow box
 * of line b. */
void MRDRecentreWideBoxes(MRDLine* a, const MRDLine* b, int32_t w);

}  // namespace imva

#endif
