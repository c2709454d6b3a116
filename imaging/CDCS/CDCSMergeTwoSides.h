/* Entries of the carrier-sheet engine for the library's interface: the
 * type mask, the reset, the strip-wise carrier-sheet step and its readers.
 * Results are the library's pairs: a return code and a status. */
#ifndef CDCS_MERGE_TWO_SIDES_H
#define CDCS_MERGE_TWO_SIDES_H

#include <cstdint>

#include "CDC/CDCCropDeskewCont.h"

namespace imva {

/* With nSet >= 1 stores nType (0 when it is 64 or more); returns the mask. */
int m2sSetCarrierSheetType(int nSet, uint32_t nType);
/* Resets the carrier-sheet engine and switches the crop-deskew engine's
 * whole-image and switch-background modes off; the mask and the stored
 * output size stay. */
void m2sResetM2S();
/* The carrier-sheet type recognised on the current page, 0 when none. */
int m2sIsCarrierSheet();

/* The settings of one carrier-sheet step: those of the plain strip-wise
 * entry and the carrier-sheet ones. */
struct M2sCarrierSheetParams {
    CdcContParams cdc;
    int nIsDuplex, nIsA5Sheet, nIsMergeMode, nIsVerticalMerge, nDisableSideRecognize, nDoSideInvert;
    int nIsNotTopAlignedDoc, nFrontRotateAngle, nRearRotateAngle, nFrontVerticalNoFlip;
};

/* One strip of one side through the carrier-sheet engine. */
long m2sCarrierSheet_2D(const M2sCarrierSheetParams& p, uint8_t* const* pSrc, CdcContResult* out, long* plStatus);
long m2sCarrierSheet(const M2sCarrierSheetParams& p, const uint8_t* pSrc, CdcContResult* out, long* plStatus);

/* The side's image after a step without merging, into *pDst (allocated
 * with the library's public allocator when null). With nDoFixedSizeCrop,
 * *plDstWidth and *plDstHeight give the size. */
long m2sCSReadImage_2D(const CdcReadParams& p, uint8_t* const* pSrc, uint8_t* const* pSrcReq, uint8_t** pDst,
                       uint8_t** pIRDst, long* plDetectedDocType, long* plDstWidth, long* plDstHeight,
                       long* plStatus);
long m2sCSReadImage(const CdcReadParams& p, const uint8_t* pSrc, const uint8_t* pSrcReq, uint8_t** pDst,
                    uint8_t** pIRDst, long* plDetectedDocType, long* plDstWidth, long* plDstHeight, long* plStatus);
/* The merged image of both sides of a carrier sheet after the rear's step,
 * laid into the stored or the fixed output size like m2sCSReadImage_2D. */
long m2sCSReadMergedImage(uint8_t** pDst, long lDstBitsPerPixel, long lDstChannelSeq, uint8_t** pIRDst,
                          int nDoFixedSizeCrop, long* plDstWidth, long* plDstHeight, long* plStatus);

/* The inputs of one two-side merge (lengths in lResolutionUnit dots per
 * inch; the shadows in the order top, bottom, left, right). */
struct M2sMergeParams {
    uint16_t wVID, wPID;
    int nAdaptiveMode, nIsFirstScan;
    int nDoCrop, nDoCropReferFront, nDoCropWithinImage;
    int nDisableCropWithCornersT_F, nDisableCropWithCornersB_F, nDisableCropWithCornersT_R,
        nDisableCropWithCornersB_R;
    int nDoDeskew, nDoDeskewReferFront;
    int nCheckCarrierSheet, nIsA5Sheet;
    int nDoVerticalMerge, nDisableSideRecognize, nDoSideInvert;
    int nIsNotTopAlignedDoc, nDoSwitchBackground;
    int nDoSetPaddedColor, nDoFillBadPixels, nDoErodeDarkBorder, nDoDetectDocType;
    int nIsPageMode, nDoUseIREdgeOnly;
    int nEnableBGColor, nBGColorA, nBGColorB, nUserDefinedBGColor, nNonuniformBlackBG;
    int nDoUseBgLum, nDoDetectBGOnBottomOnly, nKeepShadow;
    int nFrontRotateAngle, nRearRotateAngle, nFrontVerticalNoFlip, nGetRotateAngle, nRotateAngle;
    long lShadow_F[4], lShadow_R[4];
    long lDetectSideRange_F, lDetectSideRange_R;
    long lBitsPerPixel, lSrcChannelSeq, lDstChannelSeq;
    long lWidth, lHeight, lBytesPerLine, lXResolution, lYResolution;
    long lIRSrcBytesPerLine;
    long lResolutionUnit;
    long lExtraCrop_Top, lExtraCrop_Bottom, lExtraCrop_Left, lExtraCrop_Right;
    long lExtraCropCompensationDocMax, lExtraCropCompensation;
    long lEdgeFill_Top, lEdgeFill_Bottom, lEdgeFill_Left, lEdgeFill_Right;
    uint8_t byFillR, byFillG, byFillB;
    int nDoFixedSizeCrop;
};

/* The result cells of a merge; plDstWidth and plDstHeight (which hold the
 * fixed size on entry) and plStatus are required, the others optional. */
struct M2sMergeOutputs {
    long* plBadPixelsCountA;
    long* plBadPixelsCountB;
    long* plDstWidth;
    long* plDstHeight;
    long* plDstBytesPerLine;
    long* plIRDstBytesPerLine;
    long* plStatus;
};

/* Merges the front pSrcA and the rear pSrcB (line pointers; the infrared
 * planes contiguous, lIRSrcBytesPerLine apart) into one image in *pDst,
 * allocated with the library's public allocator when null. */
long m2sMergeTwoSides_2D(const M2sMergeParams& p, uint8_t* const* pSrcA, uint8_t* const* pSrcB, uint8_t** pDst,
                         const uint8_t* pIRSrcA, const uint8_t* pIRSrcB, uint8_t** pIRDst, M2sMergeOutputs* o);
/* The same with contiguous images, lBytesPerLine apart. */
long m2sMergeTwoSides(const M2sMergeParams& p, const uint8_t* pSrcA, const uint8_t* pSrcB, uint8_t** pDst,
                      const uint8_t* pIRSrcA, const uint8_t* pIRSrcB, uint8_t** pIRDst, M2sMergeOutputs* o);

/* The output size the last carrier-sheet step stored. */
void m2sGetCSDstSize(long* width, long* height);

}  // namespace imva

#endif
