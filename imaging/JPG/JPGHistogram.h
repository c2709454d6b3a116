/* Position histogram of the content crop: count profiles of pixels that differ
 * from the scanner background or from the pixel a few rows below, and the
 * search for the document's extent in one profile. */
#ifndef JPG_HISTOGRAM_H
#define JPG_HISTOGRAM_H

#include <cstdint>

namespace imva {

/* Adds one decoded strip (8-bit gray or colour rows) to the column profile
 * (width counters) and the row profile (imageHeight counters, indexed by the
 * absolute row). The optional background profile (width values) is built
 * from the top rows of the strip that starts at row 0; -1 marks a column that
 * is not background. margin and refHeight are the X and Y resolutions, rowGap
 * the distance of the compared row. Returns 1, or -2 on wrong parameters. */
int32_t jpgPositionHistogram(const uint8_t* pStrip, long bitsPerSample, long channels, long channelSeq,
                             long width, long imageHeight, long bytesPerLine, long margin, long refHeight,
                             long firstRow, long stripRows, long rowGap, int32_t* pColumnProfile,
                             int32_t* pRowProfile, int32_t* pBackground);

/* Finds the first position and the end (exclusive) of the positions whose
 * window of halfWidth entries on either side sums to at least threshold; the
 * full range 0..length when none does or the span is below minSpan. Reads
 * halfWidth entries before and after the profile. Returns 1 or -2. */
int32_t jpgGetPosition(const int32_t* pProfile, long length, long halfWidth, long threshold, long minSpan,
                       long* pFirst, long* pEnd);

}  // namespace imva

#endif
