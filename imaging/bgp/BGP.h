/* The background module's base: status codes, allocation wrappers,
 * position and channel tables, padded histograms and their Q14 Gaussian
 * smoothing, the LCC colour representation, the colour-of-interest finder,
 * the document threshold, threshold masks and the automatic threshold; mask
 * morphology, colour planes, colour detection, colour snap and background
 * processing.
 *
 * Library-level routines return a module status: 1 success, 2 page smaller
 * than one inch or larger than 65535 pixels, -2 wrong parameters, -4 a mode
 * that is not supported, -9 out of memory. A routine that calls another
 * returns the callee's status when it is 0 or less. */
#ifndef IMVA_BGP_H
#define IMVA_BGP_H

#include <cstdint>
#include <vector>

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

/* The planes that take a thread team: past 2^17 pixels, such as a page's
 * paper planes at 50 dpi (some 410 x 580). Smaller ones (the dark-border
 * strips' of some 240 x 260) stay on one thread, where a team costs more
 * than their pixels. */
constexpr int64_t kBgpTeamPixels = int64_t(1) << 17;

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
/* The 2-D tables of the LCC pairs (L, C1) and, with three channels, (C1, C2)
 * over the pixels whose mask value is 255, one table after the other in
 * `block`: kTable2DSide rows (the second value) of kTable2DSide columns (the
 * first value), bin (0, 0) kHistPadding rows down and entries in, the border
 * zero. */
constexpr int32_t kTable2DSide = 256 + 2 * kHistPadding;
constexpr int32_t kTable2DWords = kTable2DSide * kTable2DSide;
void bgpGetLCCTables_2D(int32_t* block, const uint8_t* const* ppLCCPlane, int32_t lChannels, const uint8_t* pMask,
                        int32_t lWidth, int32_t lHeight, int32_t lPlaneBytesPerLine, int32_t lMaskBytesPerLine);
/* Weight j (distance from the centre) of kernel row `row` (1 to 8) and the
 * row's tap count, the centre included. */
int32_t bgpGaussianWeight(int32_t row, int32_t j);
int32_t bgpGaussianTaps(int32_t row);

/* LCC: L = (R + G + B) / 3, C1 = ((R - B) >> 1) + 128, C2 = ((2G - R - B) >> 2) + 128,
 * and back, unclamped. Input and output may share storage. */
inline void bgpRGBToLCC(const int32_t* rgb, int32_t* lcc) {
    const int32_t r = rgb[0], g = rgb[1], b = rgb[2];
    lcc[0] = (r + g + b) / 3;
    lcc[1] = ((r - b) >> 1) + 128;
    lcc[2] = ((2 * g - r - b) >> 2) + 128;
}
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

/* Mask morphology with the cross (a pixel and its four neighbours). The
 * dilation grows byValue by one pixel, in place; the fill writes byFill
 * where the source holds byValue (pDst may be pSrc); the erosion shrinks
 * byValue by one pixel a pass and turns everything else into byFill. */
int32_t bgpMaskDilation(uint8_t* pMask, int32_t lWidth, int32_t lHeight, int32_t lBytesPerLine, uint8_t byValue);
int32_t bgpMaskFillValue(const uint8_t* pSrc, uint8_t* pDst, int32_t lWidth, int32_t lHeight,
                         int32_t lSrcBytesPerLine, int32_t lDstBytesPerLine, uint8_t byValue, uint8_t byFill);
int32_t bgpPatternErosion(const uint8_t* pSrc, uint8_t* pDst, int32_t lWidth, int32_t lHeight,
                          int32_t lSrcBytesPerLine, int32_t lDstBytesPerLine, uint8_t byFill, uint8_t byValue,
                          int32_t lIterations);
/* Marks (byMarkValue) the mask pixels that cannot belong to the colours of
 * detection mode lDetectMode (3 to 8); without a mask nothing visible
 * changes. A mask larger than the page is refused. */
int32_t bgpCheckImageCOI(const uint8_t* pSrc, uint8_t* pMask, int32_t lBitsPerSample, int32_t lSamplesPerPixel,
                         int32_t lChannelSeq, int32_t lWidth, int32_t lHeight, int32_t lSrcBytesPerLine,
                         int32_t lMaskWidth, int32_t lMaskHeight, int32_t lMaskBytesPerLine, int32_t lDetectMode,
                         uint8_t byMarkValue, uint8_t byFillValue, int32_t lThreshold);

/* Marks the candidates (mask == byMaskValue) whose plane values lie in the
 * colour of interest; fewer than lMinCount restores the mark map. */
int32_t bgpMarkTargetColor(int32_t lCopyMask, const uint8_t* const* ppPlanes, const uint8_t* pMask, uint8_t* pMark,
                           uint8_t byMaskValue, const BGPCOIRange* pCOI, int32_t lRatioCheck, int32_t lRatio,
                           int32_t lRatioTolerance, uint8_t byMarkValue, int32_t lWidth, int32_t lHeight,
                           int32_t lPlaneBytesPerLine, int32_t lMaskBytesPerLine, int32_t lMarkBytesPerLine,
                           int32_t lMinCount, int32_t* plCount);
/* Pixels of byValue with a 4-neighbour in the listed values (touching) and
 * with one of any other non-zero value (border); pMask needs a 1-pixel
 * border it may overwrite. */
int32_t bgpColorMergeAreaRatio(uint8_t byValue, int32_t lCount, const int32_t* plValues, uint8_t* pMask,
                               int32_t lWidth, int32_t lHeight, int32_t lMaskBytesPerLine, int32_t* plTouching,
                               int32_t* plBorder);
int32_t bgpCheckTexture(const uint8_t* pMask, uint8_t* pOut, uint8_t byValue, uint8_t byReplace, int32_t lWidth,
                        int32_t lHeight, int32_t lMaskBytesPerLine, int32_t lOutBytesPerLine, float fRatio,
                        int32_t* plTextured, int32_t* plCount);
int32_t bgpDilateTargetColor(const uint8_t* pSrc, uint8_t* pDst, uint8_t byFrom, uint8_t byTarget, int32_t lWidth,
                             int32_t lHeight, int32_t lSrcBytesPerLine, int32_t lDstBytesPerLine, int32_t* plCount);
int32_t bgpColorMerge(int32_t lIndexA, int32_t lIndexB, const BGPColorEntry* pColorList, int32_t lChannels,
                      int32_t* plMerge, int32_t* plDistance);

/* The foreground mask of the page by the dynamic threshold: light pixels
 * byHighValue, dark ones byLowValue; -4 for unequal resolutions, a line
 * length other than width x samples or a channel order the threshold does
 * not take, -7 when the threshold fails. */
int32_t bgpExtractForegroundDT(const uint8_t* pSrc, uint8_t* pDst, int32_t lBitsPerSample, int32_t lSamplesPerPixel,
                               int32_t lChannelSeq, int32_t lSrcWidth, int32_t lSrcHeight, int32_t lSrcBytesPerLine,
                               int32_t lSrcXResolution, int32_t lSrcYResolution, int32_t lDstWidth,
                               int32_t lDstHeight, int32_t lDstBytesPerLine, int32_t lDstResolution,
                               uint8_t byHighValue, uint8_t byLowValue, uint8_t byDyThreshold, uint8_t byThreshold);
/* The dynamic threshold's sensitivity for a foreground sensitivity 0 to 20
 * (84 at 0, 46 at 5, 23 at 10, 2 at 20). */
int32_t bgpDynamicSensitivity(int32_t lForegroundSensitivity);

/* The page at another resolution: nearest pixel or the mean of 3 x 3 pixels
 * k = (source dpi / destination dpi) / 2 apart (1 to 8). */
int32_t bgpScaleRGB(const uint8_t* pSrc, uint8_t* pDst, int32_t lBitsPerSample, int32_t lSamplesPerPixel,
                    int32_t lChannelSeq, int32_t lSrcWidth, int32_t lSrcHeight, int32_t lSrcBytesPerLine,
                    int32_t lSrcXResolution, int32_t lSrcYResolution, int32_t lDstSamplesPerPixel,
                    int32_t lDstChannelSeq, int32_t lDstWidth, int32_t lDstHeight, int32_t lDstBytesPerLine,
                    int32_t lDstResolution, int32_t lNearest);
/* The R, G, B and L, C1, C2 planes and the mask at the plane resolution,
 * with the count of plane pixels whose mask is 255. */
int32_t bgpScaleToRGBLCC(const uint8_t* pSrc, const uint8_t* pMask, uint8_t* const* ppRGB, uint8_t* const* ppLCC,
                         uint8_t* pDstMask, int32_t* plMarkedCount, int32_t lBitsPerSample, int32_t lSamplesPerPixel,
                         int32_t lChannelSeq, int32_t lSrcWidth, int32_t lSrcHeight, int32_t lSrcBytesPerLine,
                         int32_t lSrcXResolution, int32_t lSrcYResolution, int32_t lMaskWidth, int32_t lMaskHeight,
                         int32_t lMaskBytesPerLine, int32_t lMaskResolution, int32_t lPlaneWidth,
                         int32_t lPlaneHeight, int32_t lPlaneBytesPerLine, int32_t lDstMaskBytesPerLine,
                         int32_t lPlaneResolution, int32_t lTakeNeighbour, int32_t lSearchRadius,
                         int32_t lFilterType, int32_t lRadius, int32_t lAmount);

/* The dominant colours of the foreground (mask value 255) of the planes:
 * each colour's pixels get its number in the mask and entry n of the list
 * (17 entries, 0 unused) describes colour n. */
int32_t bgpColorDetect(const uint8_t* const* ppRGBPlane, const uint8_t* const* ppLCCPlane, uint8_t* pMask,
                       int32_t nChannel, int32_t nWidth, int32_t nHeight, int32_t nPlaneBytesPerLine,
                       int32_t nMaskBytesPerLine, double dPeakHeightRatio, double dFloorRatio, int32_t nResolution,
                       int32_t nMinGroupRatio, int32_t nMinAmount, int32_t nRangeScale, int32_t nMaxBaseColor,
                       int32_t nMaxColor, int32_t nOverlapStart, int32_t nOverlapLimit, int32_t nRGBHalfWidthCap,
                       const int32_t* pnLCCHalfWidthCap, const int32_t* pnLCCMinHalfRange, int32_t nTolerance,
                       int32_t nRatioTolerance, int32_t nChromaLimit, int32_t nGrayLimit, int32_t* pnBGPColorCount,
                       BGPColorEntry* pColorList, int32_t* pnBGTotalAmount);

/* The background colour list prepared for snapping or removal. */
int32_t bgpSetPaddingColor(int32_t lMode, int32_t lDoRemoveAll, int32_t lRemoveDark, int32_t lAdjustBrightness,
                           int32_t lPadWithBG, const int32_t* pFillColor, int32_t* plColorCount,
                           BGPColorEntry* pColorList, int32_t* plSnapTolerance, uint8_t* pRegion,
                           int32_t lRegionWidth, int32_t lRegionHeight, int32_t lRegionBytesPerLine,
                           const int32_t* pInnerTolerance, int32_t lMaxGroups, const int32_t* pShareLimits,
                           const int32_t* pToleranceSteps);
/* Entries 1.. of the source in decreasing share, RGB made from the LCC. */
int32_t bgpSetColor(int32_t nSrcColorCount, int32_t* pnDstColorCount, int32_t nDstColorMax,
                    const BGPColorEntry* pSrcColorList, BGPColorEntry* pDstColorList);
/* Non-zero pixels of pROI take the non-zero label under them. */
int32_t bgpMarkROIColor(int32_t lColorCount, const uint8_t* pLabel, int32_t lLabelWidth, int32_t lLabelHeight,
                        int32_t lLabelBytesPerLine, int32_t lLabelResolution, uint8_t* pROI, int32_t lROIWidth,
                        int32_t lROIHeight, int32_t lROIBytesPerLine, int32_t lROIResolution);

/* The source positions under n plane positions at resolution rd of a
 * source of m positions at rs, as the scaling to planes takes them: the
 * nearest, kept inside the source. ImvaBGPColorDetection with a caller mask
 * and mode 3 reads the page at (its column positions, its row positions) of
 * its w * rd / xres by h * rd / yres planes, the columns and rows at the
 * page's own resolutions, and the mask at the same columns and at the rows
 * taken at the horizontal resolution; nothing else of either. */
std::vector<int32_t> bgpPlanePositions(int32_t n, int32_t rd, int32_t rs, int32_t m);

/* Colour detection for the crop-deskew engine: 1 with the colours in
 * decreasing share, 2 for a page under one inch or over 65535 pixels, -2,
 * -4, -9 or a called routine's failure. A caller mask (255 foreground)
 * counts only when lHasForegroundMask is set and the mask is given. */
int32_t ImvaBGPColorDetection(const BGPParam* pParam, int32_t* plColorCount, int32_t MaxColorCount,
                              BGPColorEntry* pColor, const uint8_t* pSrc, int32_t lBitsPerSample,
                              int32_t lSamplesPerPixel, int32_t lChannelSeq, int32_t lWidth, int32_t lHeight,
                              int32_t lBytesPerLine, int32_t lXResolution, int32_t lYResolution,
                              int32_t DetectResolution, int32_t lHasForegroundMask, const uint8_t* pForegroundMask,
                              int32_t lForegroundBytesPerLine, int32_t lDetectForegroundOnly, uint8_t* pMaskROI,
                              int32_t lROIBytesPerLine);
/* Colour detection for the library's modules: 0 with *pStatus 0 (or -1024
 * for a page too small), else a negative code with its status. */
int64_t bgpColorDetection(int64_t* plColorCount, int64_t MaxColorCount, BGPColorInfo* pColor, const uint8_t* pSrc,
                          int64_t lBitsPerPixel, int64_t lChannelSeq, int64_t lWidth, int64_t lHeight,
                          int64_t lBytesPerLine, int64_t lXResolution, int64_t lYResolution,
                          int64_t lHasColorCorrection, int64_t DetectResolution, int64_t lMode,
                          int64_t lDetectForegroundOnly, int64_t lPerformanceMode, uint8_t byThreshold,
                          uint8_t byForegroundSensitivity, int64_t lColorDetectRange, int64_t lErosionIterations,
                          uint8_t* pMaskROI, int64_t lROIBytesPerLine, int64_t* pStatus);

/* Background snap and removal; source and destination differ. */
int32_t bgpRemoveAllRegion(const int32_t* pFillColor, int32_t lBitsPerSample, int32_t lSamplesPerPixel,
                           int32_t lChannelSeq, const uint8_t* pSrc, uint8_t* pDst, int32_t lWidth, int32_t lHeight,
                           int32_t lSrcBytesPerLine, int32_t lDstBytesPerLine, int32_t lXResolution,
                           int32_t lYResolution, const uint8_t* pMask, int32_t lMaskWidth, int32_t lMaskHeight,
                           int32_t lMaskBytesPerLine, int32_t lMaskResolution);
int32_t bgpColorSnap(int32_t lColorCount, const BGPColorEntry* pColorList, int32_t lBitsPerSample,
                     int32_t lSamplesPerPixel, int32_t lChannelSeq, const uint8_t* pSrc, uint8_t* pDst,
                     int32_t lWidth, int32_t lHeight, int32_t lSrcBytesPerLine, int32_t lDstBytesPerLine,
                     int32_t lXResolution, int32_t lYResolution, const uint8_t* pWork, int32_t lWorkSamplesPerPixel,
                     int32_t lWorkChannelSeq, int32_t lWorkWidth, int32_t lWorkHeight, int32_t lWorkBytesPerLine,
                     int32_t lWorkResolution, const uint8_t* pMask, int32_t lMaskWidth, int32_t lMaskHeight,
                     int32_t lMaskBytesPerLine, int32_t lMaskResolution, const uint8_t* pRegion,
                     int32_t lRegionWidth, int32_t lRegionHeight, int32_t lRegionBytesPerLine,
                     int32_t lRegionResolution, float fEdgeInch, int32_t lChromaLimit, int32_t lNeutralLimit,
                     int32_t lSnapTolerance, const int32_t* pInnerTolerance, const int32_t* pEdgeTolerance,
                     int32_t lDistanceLimit, int32_t lRatioBase);

/* The colour detection's range scale of a background sensitivity 0..20, in
 * percent: a higher sensitivity gives narrower colour ranges. */
int32_t bgpRangeScale(int32_t lBackgroundSensitivity);

/* Background processing of a gray or colour page into pDst (which may be
 * pSrc): 1, 2 for a page too small or too large (pDst holds the page), or a
 * failure. */
int32_t ImvaBGPBackgroundProcessing(const BGPParam* pParam, const uint8_t* pSrc, uint8_t* pDst,
                                    int32_t lBitsPerSample, int32_t lSamplesPerPixel, int32_t lChannelSeq,
                                    int32_t lWidth, int32_t lHeight, int32_t lSrcBytesPerLine,
                                    int32_t lDstBytesPerLine, int32_t lXResolution, int32_t lYResolution);
/* The image-level entry: *pDst null allocates the output (AllocateMemory),
 * equal to pSrc processes in place; 0 with *pStatus 0 or -1024, or a
 * negative code with its status. */
int64_t bgpBackgroundProcess(const uint8_t* pSrc, uint8_t** pDst, int64_t lBitsPerPixel, int64_t lChannelSeq,
                             int64_t lWidth, int64_t lHeight, int64_t lBytesPerLine, int64_t lXResolution,
                             int64_t lYResolution, int64_t lHasColorCorrection, int64_t lMode, int64_t lDoRemoveAll,
                             int64_t lPadWithBG, int64_t lDisableHatchRemoval, int64_t lPerformanceMode,
                             uint8_t byThreshold, int64_t lRegionSize100In2, uint8_t byForegroundSensitivity,
                             uint8_t byBackgroundSensitivity, uint8_t byFillR, uint8_t byFillG, uint8_t byFillB,
                             int64_t* pStatus);

}  // namespace imva

#endif
