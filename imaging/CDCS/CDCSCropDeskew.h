/* The document inside a carrier sheet: its border points found inside the
 * sheet on the crop-deskew engine's sample image, then the crop box made
 * ready for the engine's output step. Works on the selected record set. */
#ifndef CDCS_CROP_DESKEW_H
#define CDCS_CROP_DESKEW_H

#include <cstdint>

#include "CDC/CDCRecords.h"

namespace imva {

/* Carrier-sheet values of a record set that the engine's own records do not
 * hold: sheet-side positions found at the start of the strip, their inner
 * and fallback candidates, the border-search mode and what the front of a
 * page keeps for its rear. (The measured page box is the engine's nDocPos_*,
 * the rest below the bottom border its dExtraCropCompensationPage, the
 * side's failure flag its nCropFailed, the crop adjustments its Shadow*
 * and the extensions its ExtraCrop* values.) */
struct CDCS_CROP_STATE {
    int nShadowMode;
    int nNoBgCompare[2];    /* per side: no background comparisons beside the sheet */
    int nRearSeparate;      /* the rear computes its own result despite DoCropReferFront */
    int nStartLeftX, nStartRightX;
    int nInnerLeftX, nInnerRightX;
    int nAltLeftX, nAltRightX, nAltLeftY, nAltRightY;
    double dFrontSheetTail;
    int nFrontBorderPos[8]; /* T_X, L_X, R_X, B_X, T_Y, L_Y, R_Y, B_Y */
    int nFrontRequestHeight;
    double dFrontBottomRest;
    /* the last crop's bottom-corner walk ran out of the strip's rows: the
     * sample row (0 when it did not) of the bottom line at the farther sheet
     * side it was cut toward, which a strip must reach to see that corner */
    int nCornerCutRow;
};

/* The selected record set's carrier-sheet values; never null. */
CDCS_CROP_STATE* cdcsGetCropState();
/* Clears the selected record set's carrier-sheet values. */
void cdcsResetCropState();
/* Keeps the side points the engine's detection just found as the start,
 * inner and fallback side points of the sheet crop; the start points only
 * on the first strip of a page (or when none is kept yet). */
void cdcsKeepDetectedSides(int firstStrip);

/* Border points of the document inside the sheet (sample pixels). Returns 1
 * or another positive value when the borders are set, 2 for a document too
 * small below the pattern, -6 without an edge map, -9 without memory, or an
 * engine step's result of 0 or below. */
int cdcsCSCropDeskew(double* pdSheetTail, int nIsRearSide, int bIsDuplex, int bHasIRImage, double dDetectSideRange,
                     int DoBlackBGPassCrop, int bDarkBackground, int bIsA5, int nIsMergeMode, int IsCarrierSheet,
                     int bBlackBgSheet, int nIsNotTopAlignedDoc, int CSLeftX, int CSLeftY, int CSRightX,
                     int CSRightY, int CSRearOffsetX, double CSPtnHeight);

/* Dark-border cut, size checks and extensions of the crop box, conversion to
 * image pixels and the image lines still needed below the strip. */
int cdcsSetCSParameters(int nIsRearSide, int IsCarrierSheet, int IsCSInvert, int nIsMergeMode, int nErodeMode,
                        const int pnDoCutSide[4], int nImageWidth, int nImageHeight, int* pnRequestHeight,
                        double dEnlarge);

/* Erases the sheet's own edges from the edge map around the border points
 * (X and Y arrays: top, left, right, bottom). */
void cdcsCSRemoveEdge(const uint8_t* lum, uint8_t* edges, int width, int height, int lumStride, int edgeStride,
                      int resolution, int cropLeft, int cropRight, int bottomAtSheetEnd, double angle,
                      const int X[4], const int Y[4], int refLeftX, int refLeftY, int refRightX, int refRightY,
                      int clearBackgroundEdges, int backgroundLevel, int tolerance);

/* Clears *left / *right where the strip inside that border point does not
 * look like the background, and *outLeft / *outRight (may be null) where the
 * strip outside does not. */
void cdcsCheckCSBackground(const CDC_INFO* info, int enable, int backgroundLevel, int tolerance, int* left,
                           int* right, int* outLeft, int* outRight, int gap, int stripWidth);

}  // namespace imva

#endif
