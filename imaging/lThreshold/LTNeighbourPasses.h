/* Neighbour passes of the dynamic threshold over 8-bit work images (inner
 * pixels only; 255 is white) and the histogram of a rectangle's row
 * segments between their background runs. They read the module values:
 * the dynamic-threshold sensitivity and the background range. */
#ifndef LT_NEIGHBOUR_PASSES_H
#define LT_NEIGHBOUR_PASSES_H

#include <cstdint>

namespace imva {

/* White (255) pixels take a neighbour's value. Mode n > 0: when more than n
 * of the eight neighbours are not white and their reference value exceeds
 * the pixel's by more than twice the sensitivity, the left neighbour's
 * value. Mode 0: the first non-white neighbour (right, left, below, above,
 * below-right, above-right, above-left, below-left) whose reference value
 * plus the sensitivity exceeds the pixel's. Works in `work` (the image's
 * size), then copies back. */
void FillFromNeighbours(uint8_t* image, uint8_t* work, const uint8_t* reference, int32_t width, int32_t height,
                        int32_t mode);

/* Marks the gaps of one-pixel strokes with 254 and carries stroke pixels
 * into white pixels above and below where the stroke continues
 * diagonally. Works in `work`, then copies back. */
void MarkGapEdges(uint8_t* image, uint8_t* work, int32_t unused, int32_t width, int32_t height);

/* A non-white inner pixel with more than count white neighbours turns
 * white; the border repeats its inner neighbours. Works in `work`, then
 * copies back. */
void GrowWhite(uint8_t* image, uint8_t* work, int32_t width, int32_t height, int32_t count);

/* Over the rows of the rectangle (left, top, right, bottom, inclusive):
 * the pixels between the background runs at both ends of each row go into
 * the 258-entry histogram (cleared first), *count and *mean (sum / count,
 * as a byte; 0 without pixels). The background band is [bkmin - 10,
 * bkmax + 10] when a range is known, else [level - 10, level + 10].
 * Returns -1 always. */
int RowSegmentHistogram(const uint8_t* image, int32_t stride, int32_t unused1, const int32_t rect[4],
                        int32_t* histogram, int32_t* count, uint8_t* mean, int32_t unused2, int32_t level);

}  // namespace imva

#endif
