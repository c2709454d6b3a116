/* Entry functions of the strip-wise crop-deskew engine, as the library's
 * interface calls them: one strip in, one finished page out. Results are the
 * library's status pairs: a status through plStatus and a return code. */
#ifndef CDC_CROP_DESKEW_CONT_H
#define CDC_CROP_DESKEW_CONT_H

#include <cstdint>

namespace imva {

/* The settings of one strip call, as plain values (lengths in pixels at
 * lResolutionUnit dpi). */
struct CdcContParams {
    uint16_t wVID, wPID;
    int nIsRearSide, nDoInternalSettings, nAdaptiveMode, nIsFirstDoc;
    int nDoCropping, nDoCropReferFront, nDoCropWithinImage, nDisableCropWithCornersT, nDisableCropWithCornersB;
    int nDoDeskewing, nDoDeskewReferFront, nDoKeepShadow, nDoSwitchBackground, nDoSetPaddedColor;
    int nDoFillBadPixels, nDoErodeDarkBorder, nDetectDocType, nIsPageMode, nDoUseIREdgeOnly;
    int nEnableBGColor, nBGColor, nUserDefinedBGColor, nNonuniformBlackBG;
    int nDoUseBackgroundLum, nDoUseBackgroundChr, nDoDetectBGOnBottomOnly;
    long lSrcBitsPerPixel, lSrcChannelSeq, lSrcWidth, lSrcHeight, lSrcBytesPerLine, lXResolution, lYResolution;
    const uint8_t* pIRImage;
    long lIRBytesPerLine, lEOPGap, lResolutionUnit;
    long lExtraCrop_Top, lExtraCrop_Bottom, lExtraCrop_Left, lExtraCrop_Right;
    long lExtraCropCompensationDocMax, lExtraCropCompensation;
    long lShadow_Top, lShadow_Bottom, lShadow_Left, lShadow_Right;
    long lEdgeFill_Top, lEdgeFill_Bottom, lEdgeFill_Left, lEdgeFill_Right;
    long lDetectSideRange, lOrientationAngle;
    uint8_t byFillR, byFillG, byFillB;
};

struct CdcContResult {
    long badPixels = 0;
    float angle = 0;
    long requestLines = 0, dstWidth = 0, dstHeight = 0;
};

/* The strip as line pointers, or as one buffer of lSrcBytesPerLine lines. */
long cdcCropDeskewCont_2D(const CdcContParams& p, uint8_t* const* src, CdcContResult* out, long* plStatus);
long cdcCropDeskewCont(const CdcContParams& p, const uint8_t* src, CdcContResult* out, long* plStatus);

struct CdcReadParams {
    long lSrcBitsPerPixel, lSrcChannelSeq, lDstChannelSeq, lSrcWidth, lSrcHeight, lSrcHeightReq, lSrcBytesPerLine;
    long lXResolution, lYResolution;
    const uint8_t* pIRSrc;
    const uint8_t* pIRSrcReq;
    long lIRSrcBytesPerLine;
    int nDoFixedSizeCrop;
};

/* The finished page into *pDst (allocated with the library's public
 * allocator when null; the caller frees it with FreeMemory). With
 * nDoFixedSizeCrop, *plDstWidth and *plDstHeight give the size. */
long cdcReadImage_2D(const CdcReadParams& p, uint8_t* const* src, uint8_t* const* srcReq, uint8_t** pDst,
                     uint8_t** pIRDst, long* plDetectedDocType, long* plDstWidth, long* plDstHeight, long* plStatus);
long cdcReadImage(const CdcReadParams& p, const uint8_t* src, const uint8_t* srcReq, uint8_t** pDst,
                  uint8_t** pIRDst, long* plDetectedDocType, long* plDstWidth, long* plDstHeight, long* plStatus);

/* The geometry-only path: the whole analysis of one image, no image out. */
struct CdcInfoParams {
    long lCarrierSheet, lEnableBGColor, lBGColor, lEnableBGLumDiff, lBGLumDiff, lUserDefinedBGColor;
    long lNonuniformBlackBG, lDoDetectBGOnBottomOnly, lDoDetectCutCorners, lDoFillBadPixels;
    long lDepth, nChannels, lChannelSeq, lSrcWidth, lSrcHeight, lSrcBytesPerLine, lSrcResolutionX, lSrcResolutionY;
    const uint8_t* pIRImage;
    long lIRBytesPerLine;
};

struct CdcInfoResult {
    long badPixels = 0, docType = 0;
    float angle = 0; /* as the strip core gives it: positive, the top edge rises to the right */
    long originX = 0, originY = 0, width = 0, height = 0, haveCorners = 0;
};

long cdcCropDeskewInfo_2D(const CdcInfoParams& p, uint8_t* const* src, CdcInfoResult* out, long* plStatus);
long cdcCropDeskewInfo(const CdcInfoParams& p, const uint8_t* src, CdcInfoResult* out, long* plStatus);

}  // namespace imva

#endif
