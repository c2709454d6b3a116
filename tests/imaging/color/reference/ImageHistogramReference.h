/* The masked histograms of colour planes and the 2-D tables of LCC pairs as
 * first written, one pass over the mask a plane or a table: the reference
 * that the one-pass counts must match bin for bin. */
#ifndef VEXO_TEST_IMAGEHISTOGRAMREFERENCE_H
#define VEXO_TEST_IMAGEHISTOGRAMREFERENCE_H

#include <cstdint>

namespace histogram_reference {

int32_t GetImageHistogram(int32_t lClear, const uint8_t* const* ppRGBPlanes, const uint8_t* const* ppLCCPlanes,
                          const uint8_t* pMask, uint8_t byMaskValue, int32_t* const* pplRGBHistogram,
                          int32_t* const* pplLCCHistogram, int32_t lChannels, int32_t lWidth, int32_t lHeight,
                          int32_t lPlaneBytesPerLine, int32_t lMaskBytesPerLine, const int32_t* plRGBSigmaIndex,
                          const int32_t* plLCCSigmaIndex, int32_t lSmoothAll, int32_t lKeepLevel);

/* The 2-D table of the pairs (first, second) over the pixels whose mask
 * value is 255 into a bordered block of 272 x 272 words. */
void GetHistogram_2D(int32_t* block, const uint8_t* first, const uint8_t* second, const uint8_t* mask, int32_t w,
                     int32_t h, int32_t planeBpl, int32_t maskBpl);

}  // namespace histogram_reference

#endif
