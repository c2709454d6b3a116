/* The carrier-sheet engine's records and module state: the settings of one
 * call, the state of the current page, the two captured sides and the
 * merged size, and the small operations on them. */
#ifndef CDCS_INFO_SETTINGS_H
#define CDCS_INFO_SETTINGS_H

#include <cstdint>

namespace imva {

/* Carrier-sheet settings of one call. */
struct CSParam {
    long nIsDuplex;            /* 1: the calls come as front, then rear of one sheet */
    long nRearRotateAngle;     /* clockwise turn of the rear in the merged image */
    long CarrierSheetType;     /* mask of the sheet types that may be recognised (6 bits) */
    long nFrontVerticalNoFlip; /* vertical merge: keep the first-placed side unturned */
    long nFrontRotateAngle;    /* clockwise turn of the front in the merged image */
};

/* One side's captured image. The record owns pbyBuffer; pbyImage and
 * pbyIRImage point into it. */
struct CDCSImage {
    int32_t nIsReady;
    uint8_t* pbyBuffer;
    uint8_t* pbyImage;
    uint8_t* pbyIRImage;
    int32_t nWidth;
    int32_t nHeight;
    int32_t nBytesPerLine;
    int32_t nIRBytesPerLine;
    int32_t nDoPadDocBGColor;
    int32_t nDstImagePadVal[3];
    uint8_t byIRDstImagePadVal;
};

/* Settings and recognition result of the current page. */
struct CDCSInfo {
    int32_t nIsMergeMode;
    int32_t nIsNotTopAlignedDoc;
    int32_t nSamplesPerPixel;
    int32_t nChannelSeq;
    int32_t nBitsPerSample;
    int32_t nXResolution, nYResolution;
    int32_t nFrontRotateAngle;
    int32_t nRearRotateAngle;
    int32_t nOrientationAngle;
    int32_t nFrontVerticalNoFlip;
    int32_t nFrontBgDetected, nRearBgDetected;
    int32_t nFrontBgLevel, nRearBgLevel;
    int32_t nDoSetPaddedColor;
    int32_t byFillR, byFillG, byFillB;
    int32_t nIsPassThrough;
    int32_t IsCarrierSheet;
    int32_t IsCSInvert;
    int32_t CSLeftX, CSLeftY, CSRightX, CSRightY;
    int32_t CSRearOffsetX;
    double CSPtnHeight;
    int32_t nErodeDarkBorder;
    double dEdgeFill_Top, dEdgeFill_Left, dEdgeFill_Right, dEdgeFill_Bottom;
    int32_t nFixedSizeCb, nFixedSizeCr; /* the fixed-size words, cleared on every call */
};

/* Where one side lies in the merged image: its band, the part of the band
 * that shows the side (band-local, end exclusive; the rest is fill), the
 * source pixel shown first and the byte steps per band column and row. */
struct CDCSPlacement {
    int32_t nX, nY;
    int32_t nColBegin, nRowBegin, nColEnd, nRowEnd;
    int32_t nSrcCol, nSrcRow;
    int32_t nColStep, nRowStep;
    int32_t nIRColStep, nIRRowStep;
    int32_t nBandWidth, nBandHeight;
};

/* The merged image of a page: its size and the two sides' placements. */
struct CDCSMergeLayout {
    int32_t nWidth;
    int32_t nHeight;
    CDCSPlacement First;
    CDCSPlacement Second;
};

/* Module state: zero at load, cleared by the engine's reset. */
extern CDCSInfo CDCSState;
extern CDCSImage CDCSFront;
extern CDCSImage CDCSRear;
extern CDCSMergeLayout CDCSLayout;

/* Stores one side as it came: nHeight lines of nBytesPerPixel x nWidth
 * bytes from the line pointers, and the contiguous infrared plane when given. */
int cdcsSetCSImage_2D(CDCSImage* pInImage, uint8_t* const* ppLines, int32_t nBytesPerPixel, int32_t nWidth,
                      int32_t nHeight, int32_t nBytesPerLine, const uint8_t* pIRImage, int32_t nIRBytesPerLine);
/* Empties a side's record (null is ignored). */
void cdcsFreeCSImage(CDCSImage* pInImage);
/* Copies one side's measured background (flag and level) from the selected
 * record set of the crop-deskew engine. */
void cdcsGetCSParameters(int32_t nIsRearSide, CDCSInfo* pInfo);

}  // namespace imva

#endif
