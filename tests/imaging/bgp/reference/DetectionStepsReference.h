/* The colour detection's page steps as first written, pixel by pixel, kept
 * to check the library's faster versions against: the planes and mask at the
 * detection resolution (without the blur), the colour-of-interest check of
 * the foreground mask, and the colour numbers painted into a full-size mask. */
#pragma once

#include <cstdint>

namespace detection_reference {

/* Planes R, G, B, L, C1, C2 and their mask of lPlaneWidth x lPlaneHeight at
 * lPlaneResolution from the page and its mask; the count of mask bytes 255. */
void ScaleToRGBLCC(const uint8_t* pSrc, const uint8_t* pMask, uint8_t* const* ppRGB, uint8_t* const* ppLCC,
                   uint8_t* pDstMask, int32_t* plMarkedCount, int32_t lSamplesPerPixel, int32_t lChannelSeq,
                   int32_t lSrcWidth, int32_t lSrcHeight, int32_t lSrcBytesPerLine, int32_t lSrcXResolution,
                   int32_t lSrcYResolution, int32_t lMaskWidth, int32_t lMaskHeight, int32_t lMaskBytesPerLine,
                   int32_t lMaskResolution, int32_t lPlaneWidth, int32_t lPlaneHeight, int32_t lPlaneBytesPerLine,
                   int32_t lDstMaskBytesPerLine, int32_t lPlaneResolution, int32_t lTakeNeighbour,
                   int32_t lSearchRadius);

/* The pixels of detection mode 4 to 8 marked in the mask (lMaskWidth x lMaskHeight). */
void CheckImageCOI(const uint8_t* pSrc, uint8_t* pMask, int32_t lSamplesPerPixel, int32_t lChannelSeq,
                   int32_t lSrcBytesPerLine, int32_t lMaskWidth, int32_t lMaskHeight, int32_t lMaskBytesPerLine,
                   int32_t lDetectMode, uint8_t byMarkValue, int32_t lThreshold);

/* The label map's colour numbers painted into the set pixels of the ROI mask. */
void MarkROIColor(const uint8_t* pLabel, int32_t lLabelWidth, int32_t lLabelHeight, int32_t lLabelBytesPerLine,
                  int32_t lLabelResolution, uint8_t* pROI, int32_t lROIWidth, int32_t lROIHeight,
                  int32_t lROIBytesPerLine, int32_t lROIResolution);

}  // namespace detection_reference
