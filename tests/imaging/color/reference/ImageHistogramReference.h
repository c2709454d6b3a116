/* The masked histograms of colour planes as first written, one pass over
 * the mask a plane: the reference that the one-pass, threaded count must
 * match bin for bin. */
#ifndef VEXO_TEST_IMAGEHISTOGRAMREFERENCE_H
#define VEXO_TEST_IMAGEHISTOGRAMREFERENCE_H

#include <cstdint>

namespace histogram_reference {

int32_t GetImageHistogram(int32_t lClear, const uint8_t* const* ppRGBPlanes, const uint8_t* const* ppLCCPlanes,
                          const uint8_t* pMask, uint8_t byMaskValue, int32_t* const* pplRGBHistogram,
                          int32_t* const* pplLCCHistogram, int32_t lChannels, int32_t lWidth, int32_t lHeight,
                          int32_t lPlaneBytesPerLine, int32_t lMaskBytesPerLine, const int32_t* plRGBSigmaIndex,
                          const int32_t* plLCCSigmaIndex, int32_t lSmoothAll, int32_t lKeepLevel);

}  // namespace histogram_reference

#endif
