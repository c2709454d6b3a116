/* The background module's base: status codes, allocation wrappers,
 * position and channel tables, padded histograms and their Q14 Gaussian
 * smoothing, the LCC colour representation, the colour-of-interest finder,
 * the document threshold, threshold masks and the automatic threshold.
 *
 * Library-level routines return a module status: 1 success, 2 page smaller
 * than one inch or larger than 65535 pixels, -2 wrong parameters, -4 a mode
 * that is not supported, -9 out of memory. A routine that calls another
 * returns the callee's status when it is 0 or less. */
#ifndef IMVA_BGP_H
#define IMVA_BGP_H

#include <cstdint>

#include "ImvaColorRecords.h"

namespace imva {

constexpr int32_t kBgpOk = 1;
constexpr int32_t kBgpTooSmall = 2;
constexpr int32_t kBgpWrongParam = -2;
constexpr int32_t kBgpNotSupported = -4;
constexpr int32_t kBgpNoMemory = -9;

/* A padded histogram: 8 guard entries, 256 bins, 8 guard entries. */
constexpr int32_t kHistPadding = 8;
constexpr int32_t kHistEntries = 256 + 2 * kHistPadding;

void* bgpAllocateMemoryInternal(void* block, uint32_t size);
void* bgpAllocateMemory(void* block, uint32_t size);

/* For each of lDstLength pixels at lDstResolution, the index of the source
 * pixel under it (rounded to nearest, lShift fraction bits); plPosition
 * addresses entry 0 and owns lPadding guard entries on both sides, which
 * repeat the first and the last entry. */
int32_t bgpGetPosition(int32_t* plPosition, int32_t lDstResolution, int32_t lSrcResolution, int32_t lDstLength,
                       int32_t lSrcLength, int32_t lPadding, int32_t lShift);
/* Byte offsets of R, G, B and the fourth sample in a pixel. */
int32_t bgpGetRGBChannelSequence(int32_t lSamplesPerPixel, int32_t lChannelSeq, int32_t* plSequence);
/* Adds the plane's values under mask value byMaskValue to plHistogram. */
int32_t bgpGetHistogram(const uint8_t* pPlane, const uint8_t* pMask, int32_t* plHistogram, uint8_t byMaskValue,
                        int32_t lWidth, int32_t lHeight, int32_t lPlaneBytesPerLine, int32_t lMaskBytesPerLine);
/* Smooths a padded histogram (pointers at bin 0) with Q14 Gaussian row
 * lSigmaIndex (sigma 0.5 x index; 0 or less copies). The guard entries of
 * plSrc are set to 0. The sum is formed in 64 bits and stored saturated. */
int32_t bgpGaussianBlur(int32_t* plSrc, int32_t* plDst, int32_t lCount, int32_t lPadding, int32_t lSigmaIndex,
                        int32_t lSmoothAll, int32_t lKeepLevel);
/* Masked, smoothed histograms of lChannels (1 or 3) planes of two plane
 * sets, either of which may be absent. */
int32_t bgpGetImageHistogram(int32_t lClear, const uint8_t* const* ppRGBPlanes, const uint8_t* const* ppLCCPlanes,
                             const uint8_t* pMask, uint8_t byMaskValue, int32_t* const* pplRGBHistogram,
                             int32_t* const* pplLCCHistogram, int32_t lChannels, int32_t lWidth, int32_t lHeight,
                             int32_t lPlaneBytesPerLine, int32_t lMaskBytesPerLine, const int32_t* plRGBSigmaIndex,
                             const int32_t* plLCCSigmaIndex, int32_t lSmoothAll, int32_t lKeepLevel);
/* Weight j (distance from the centre) of kernel row `row` (1 to 8) and the
 * row's tap count, the centre included. */
int32_t bgpGaussianWeight(int32_t row, int32_t j);
int32_t bgpGaussianTaps(int32_t row);

/* LCC: L = (R + G + B) / 3, C1 = ((R - B) >> 1) + 128, C2 = ((2G - R - B) >> 2) + 128,
 * and back, unclamped. Input and output may share storage. */
void bgpRGBToLCC(const int32_t* rgb, int32_t* lcc);
void bgpLCCToRGB(const int32_t* lcc, int32_t* rgb);
/* The public form of a working colour entry: numbers widened, RGB clamped to bytes. */
BGPColorInfo bgpColorInfoFromEntry(const BGPColorEntry& entry);

/* Peaks and valleys of a histogram; the largest colour of interest (and the
 * second largest) or the one whose valleys enclose lTarget. */
int32_t bgpGetCOIInfo(const int32_t* plHistogram, int32_t lCount, int32_t lPeakThreshold, int32_t lLowThreshold,
                      int32_t lMinArea, int32_t lJoinPercent, int32_t lFindTarget, int32_t lTarget,
                      int32_t lWantEnds, int32_t* plFirstPeak, int32_t* plLastPeak, int32_t* plFound,
                      int32_t* plPeakCount, int32_t* plJoinCount, int32_t* plValue, int32_t* plRangeL,
                      int32_t* plRangeH, int32_t* plValleySum, int32_t* plJoins, int32_t* plHasSecond,
                      int32_t* plSecondValue, int32_t* plSecondRatio);
/* The colour of interest around lTarget in a band of a 256 x 272 2-D histogram. */
int32_t bgpGetCOIInfo2D(const int32_t* plHistogram2D, int32_t lByRow, int32_t lTarget, int32_t lCentre,
                        int32_t lBand, int32_t lSigmaIndex, int32_t lMaxRange, int32_t lTolerance,
                        int32_t lPeakThreshold, int32_t lLowThreshold, int32_t lMinArea, int32_t* plFound,
                        int32_t* plRangeL, int32_t* plRangeH, int32_t* plJoins);

/* The document's luminance threshold from the peaks of a sampled histogram. */
int32_t bgpDetectDocThreshold(int32_t lExcludeDark, int32_t lDarkLimit, const uint8_t* pSrc, int32_t lBitsPerSample,
                              int32_t lSamplesPerPixel, int32_t lChannelSeq, int32_t lWidth, int32_t lHeight,
                              int32_t lBytesPerLine, int32_t lXResolution, int32_t lYResolution,
                              int32_t lSampleResolution, double dMinPeakArea, uint8_t byDefaultThreshold,
                              int32_t lPeakHigh, int32_t lPeakLow, int32_t lFootMin, int32_t lFootMin2,
                              int32_t* plFound, uint8_t* pbyThreshold);
/* A one-byte-a-pixel mask of the page at another size and resolution. */
int32_t bgpThreshold(const uint8_t* pSrc, uint8_t* pDst, int32_t lBitsPerSample, int32_t lSamplesPerPixel,
                     int32_t lChannelSeq, int32_t lSrcWidth, int32_t lSrcHeight, int32_t lSrcBytesPerLine,
                     int32_t lSrcXResolution, int32_t lSrcYResolution, int32_t lDstWidth, int32_t lDstHeight,
                     int32_t lDstBytesPerLine, int32_t lDstResolution, uint8_t byHighValue, uint8_t byLowValue,
                     uint8_t byThreshold);
/* The background threshold of a page for the crop-deskew engine and the
 * patch-code reader: 1 with *plFound and *plThreshold, 2 for a page under
 * one inch or over 65535 pixels (outputs untouched), or a failure. */
int32_t ImvaBGPAutoThreshold(const uint8_t* pSrc, int32_t lBitsPerSample, int32_t lSamplesPerPixel,
                             int32_t lChannelSeq, int32_t lWidth, int32_t lHeight, int32_t lBytesPerLine,
                             int32_t lXResolution, int32_t lYResolution, int32_t lExcludeDark, int32_t lDarkLimit,
                             int32_t* plFound, int32_t* plThreshold);

}  // namespace imva

#endif
