/* The carrier-sheet engine: one side of a page at a time, in the
 * crop-deskew engine's second record set. Without a recognised sheet the
 * document is cropped and deskewed as on the plain strip-wise path. */
#ifndef CDCS_CARRIER_SHEET_H
#define CDCS_CARRIER_SHEET_H

#include <cstdint>

#include "CDC/CDCCropDeskewContLib.h"
#include "CDC/CDCRecords.h"
#include "CDCSInfoSettings.h"

namespace imva {

/* One side (one strip, or the whole page in page mode). Results: 1, other
 * positive values handed through, or a negative failure; *plDstWidth and
 * *plDstHeight are required, the other outputs optional. The infrared
 * plane is contiguous (lIRBytesPerLine apart). */
int ImvaCarrierSheet_2D(const CSParam* pCSParam, const CDC_CROP_SETTINGS* pCDCParam,
                        const CDC_BORDER_SETTINGS* pSideParam, uint8_t* const* ppSrc, long lSrcWidth, long lSrcHeight,
                        long lSrcBytesPerLine, long lBitsPerSample, long lSamplesPerPixel, int lSrcChannelSeq,
                        long lXResolution, long lYResolution, const uint8_t* pIRImage, long lIRBytesPerLine,
                        long* plHasOutput, CDC_BAD_PIXEL_INFO* pPageInfo, float* pfSkewedAngle,
                        long* plSrcRequestLines, long* plDstOffsetX, long* plDstOffsetY, long* plDstWidth,
                        long* plDstHeight);

/* The same with a contiguous image of lSrcHeight lines, lSrcBytesPerLine apart. */
int ImvaCarrierSheet(const CSParam* pCSParam, const CDC_CROP_SETTINGS* pCDCParam,
                     const CDC_BORDER_SETTINGS* pSideParam, const uint8_t* pSrc, long lSrcWidth, long lSrcHeight,
                     long lSrcBytesPerLine, long lBitsPerSample, long lSamplesPerPixel, int lSrcChannelSeq,
                     long lXResolution, long lYResolution, const uint8_t* pIRImage, long lIRBytesPerLine,
                     long* plHasOutput, CDC_BAD_PIXEL_INFO* pPageInfo, float* pfSkewedAngle, long* plSrcRequestLines,
                     long* plDstOffsetX, long* plDstOffsetY, long* plDstWidth, long* plDstHeight);

/* Writes the output of the last run (without merge mode): the page copied
 * through after a pass-through, else the cropped and deskewed document. */
int ImvaReadCDCSImage_2D(const CdcReadArgs& a);
/* The same with a contiguous source and bottom lines (a.src and a.srcReq
 * are not read), both lSrcBytesPerLine apart. */
int ImvaReadCDCSImage(const uint8_t* pSrc, const uint8_t* pSrcBottom, const CdcReadArgs& a);

/* Draws the merged image of both captured sides (merge mode) into
 * pDstImage, empties the sides and reports the first side's pad values and
 * the merged size. */
int ImvaReadCDCSMergeImage(uint8_t* pDstImage, long* plDstImagePadVal, long lDstChannelSeq, long lDstBytesPerLine,
                           uint8_t* pIRDstImage, uint8_t* pbyIRDstImagePadVal, long lIRDstBytesPerLine,
                           long* plDoPadDocBGColor, long* plDstWidth, long* plDstHeight);

/* 1 when both captured sides hold an image with an infrared plane. */
int ImvaCheckHasCDCSMergeIRImage();

/* Resets the engine: the second record set, the page state, both captured
 * sides and the merged size; the type mask of the callers stays. */
int cdcsResetCDCS();

/* The carrier-sheet type recognised on the current page, 0 when none. */
int cdcsIsSheet();

/* An angle in degrees brought to 0, 90, 180 or 270. */
int cdcsNormaliseAngle(long angle);

/* A block of tens of megabytes, written once (a side's capture, a merged
 * sheet): where the system backs memory with large pages on request, it
 * takes a few hundred page faults instead of thousands. A hint on the
 * block's whole large pages only; no byte changes. */
void cdcsPreferLargePages(uint8_t* block, uint64_t size);

}  // namespace imva

#endif
