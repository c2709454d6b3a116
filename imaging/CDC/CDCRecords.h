/* The crop-deskew engine's state records. One header for every part of the
 * engine: per-side values are arrays indexed by the side (0 front, 1 rear). */
#ifndef CDC_RECORDS_H
#define CDC_RECORDS_H

#include <cstdint>

namespace imva {

/* What the engine knows of the scanner background of each side. */
struct CDC_BACKGROUND_INFO {
    int nDoGetBackground[2];
    int nDoDetectSide[2];
    int nDoDetectHorizontal[2];
    int* pBgPixelComp[2];    /* one value per column */
    int nBgWidth[2];         /* columns of the side's background buffers */
    int IsLinePair[2];
    int* pBgLine[2];         /* two lines of one value per column */
    int* pBgLineCopy[2];     /* the second of those lines */
    int backgroundVal[2];
    int backgroundLumDiff[2];
    int backgroundLumVDiff[2];
    int backgroundWBCbStep[2];
    int backgroundWBCrStep[2];
    int backgroundChrDiff[2];
    int nDoDetectSideDiff[2]; /* both side levels lie close to the background level */
    int backgroundValL[2];
    int backgroundValR[2];
    int DoPadColor;
    int nDoUseBackgroundLum;
    int nDoUseBackgroundChr;
    int doGetBackgroundRegionEdge;
    uint8_t PaddedColorR, PaddedColorG, PaddedColorB;
    int nDocColorValid;
    uint8_t byDocColor[3];
};

/* How the lines a side carries are laid out: they are read with this, so a
 * call that lays its lines out otherwise starts without them. */
struct CdcLineLayout {
    int width, channels, bytesPerLine, irBytesPerLine;
};

/* Per-strip bookkeeping and the lines carried between strips and pages. */
struct CDC_INPUT_INFO {
    double dEOPGap;
    int IsPageMode;
    int IsRearSide;
    int nIsFirstStrip;
    int nNewPage[2];
    int nHasIRImage[2];
    uint8_t* pTopImageNext[2];     /* lines kept below the page: the top of the next one */
    uint8_t* pTopIRImageNext[2];
    uint8_t* pTopExImage[2];       /* lines that precede the current strip */
    uint8_t* pTopExImageNext[2];   /* seam saved for the next strip */
    uint8_t* pTopExIRImage[2];
    uint8_t* pTopExIRImageNext[2];
    int nScannedHeight;
    int nTopRowsAppended;          /* kept lines that precede the page's first strip */
    int nTopImageNextRows[2];
    int nTopExImageRows[2];
    int nTopExImageNextRows[2];
    CdcLineLayout carried[2];      /* of pTopImageNext and pTopExImageNext */
    int nExtraLinesUsed;
    int XResolution, YResolution;
    uint8_t* pCalLLOI;             /* calibration-line work block */
    uint8_t* pCalRows;             /* per-line marks, indexed from -extra */
    uint8_t* pCalCols;             /* per-column levels */
    int nCalRowsBefore, nCalRowsAfter; /* lines of pCalRows before and from line 0 */
    uint8_t* pPOI;                 /* bad-column block */
    uint8_t* pPOIColFlags;         /* 255 usable, 0 bad or pad; index 0 = column 0 */
    uint16_t* pPOIColMap;          /* replacement column per column */
    int nPOIWidth;
};

/* The working record of the current page. */
struct CDC_INFO {
    /* settings of the strip */
    int AdaptiveMode;
    int nDoUseIREdgeOnly;
    int DoCrop;
    int nDoCropWithinImage;
    int DoDeskew;
    int DoSwitchBackground;
    int DoKeepShadow;
    int IsNoOutput;
    int DoCropReferFront;
    int DoDeskewReferFront;
    int DisableDetectBadPixels;
    int DoFillBadPixels;
    int DoFillCalibrationLine;
    int DoErodeDarkBorder;
    int nErodeEdges[4];            /* top, left, right, bottom */
    int nDoSetROI;
    /* sample grid */
    float fScaleX, fScaleY;
    int* pnSmpLineBg;
    int* pnSmpLineComBg;
    uint8_t* pSmpImageOrg;
    uint8_t* pSmpImageLum;
    uint8_t* pEdge;
    uint8_t* pEdgeOrigin;
    uint8_t* pIREdgeOrigin;
    int nWidth, nHeight;
    int nMarginL, nMarginR;
    int nHeightEx, SmpHeightExtra;
    int nScaleOriginPos;
    int nResolution;
    int nSmpStep;
    int nEdgeStep;
    int nEdgeOriginOffset;
    uint32_t nEdgeSize;
    uint8_t* pROI;
    uint8_t* pROIOrigin;
    int nROIStep;
    int nHasTopEx, nTopExRows;
    /* the document of the last sequence reaches the end of the lines fed: its
     * bottom edge may lie below them */
    int nBottomOpen;
    /* its bottom border went out to the grid's last row (band included) */
    int nBottomToEnd;
    /* per-page state carried over */
    int nRequestHeightLastSaved;
    int nReferFrontValid;
    int nReferFrontSkip;
    int nAngleStored;
    double dAngleLast[2];
    int nLastImageBottomLeftPos[2];
    int nLastImageBottomPos[2];
    /* border points: analysis grid during the sequence, source pixels after it
     * (the carrier-sheet record set keeps them on the analysis grid) */
    int nBorderPos_T_X, nBorderPos_L_X, nBorderPos_R_X, nBorderPos_B_X;
    int nBorderPos_T_Y, nBorderPos_L_Y, nBorderPos_R_Y, nBorderPos_B_Y;
    /* the border points as the searches found them, in sample pixels on the
     * sample image (rows counted from its first row, extension included),
     * before shadows, inward steps and the extra crop widen them: the
     * carrier-sheet recognisers read the sheet's pattern from these */
    int nSmpBorderPos_T_X, nSmpBorderPos_L_X, nSmpBorderPos_R_X, nSmpBorderPos_B_X;
    int nSmpBorderPos_T_Y, nSmpBorderPos_L_Y, nSmpBorderPos_R_Y, nSmpBorderPos_B_Y;
    /* work copies of the side borders, carrier-sheet record set only, in
     * sample pixels: 0 as the side searches found them, 1 after the top
     * search, 2 after the bottom search */
    int nBorderPosRef_L_X0, nBorderPosRef_R_X0;
    int nBorderPosRef_L_X1, nBorderPosRef_R_X1, nBorderPosRef_L_Y1, nBorderPosRef_R_Y1;
    int nBorderPosRef_L_X2, nBorderPosRef_R_X2, nBorderPosRef_L_Y2, nBorderPosRef_R_Y2;
    int nBorderPosLast_T_X, nBorderPosLast_L_X, nBorderPosLast_R_X, nBorderPosLast_B_X;
    int nBorderPosLast_T_Y, nBorderPosLast_L_Y, nBorderPosLast_R_Y, nBorderPosLast_B_Y;
    int nDocPos_Top, nDocPos_Left, nDocPos_Right, nDocPos_Bottom;
    double dExtraCropCompensationPage;  /* gap left below the document (inches) */
    double dExtraCropCompensationLast;
    double ExtraCropT, ExtraCropL, ExtraCropR, ExtraCropB;
    double ShadowT, ShadowL, ShadowR, ShadowB;
    double EdgeFillT, EdgeFillL, EdgeFillR, EdgeFillB;
    double dExtraCropCompensationDocMax;
    double dExtraCropCompensation;
    int DetectDocType;
    double dCropCompensation[2];        /* pending output margin of the side (inches) */
    double DetectDocLong, DetectDocShort, DetectDocBorderL, DetectDocBorderS;
    int doDetectDocCutCorners;
    int nCropFailed[2];
    /* the page side the carrier-sheet engine finished last (0 front, 1 rear),
     * kept while the rear refers to the front */
    int nCSTerminateState;
};

/* The deskewed document as the output size step found it. */
struct CDC_DOC_INFO {
    int nDocWidth;
    int nDocHeight;
    double dDocAngle;
    int nDocPosX;
    int nDocPosY;
};

/* Output geometry of the page. */
struct CDC_OUTPUT_INFO {
    int nOutRotate;
    int nFrontUpright;
    int OutWidth;
    int nFrontWidth;
    int OutHeight;
    int nFrontHeight;
    double dOutAngle[2];
    int CropPosY_Beg, CropPosY_End, CropPosX_Beg, CropPosX_End;
    uint8_t* pbyOutMaskROI;
    int nOutMaskROIStep;
    int nFrontSizeValid;
    int nFrontOutWidth, nFrontOutHeight;
    /* the front's output on the carrier-sheet path, for a rear that takes it */
    int nCSFrontUpright;
    int nCSFrontWidth, nCSFrontHeight;
};

/* Settings handed from the entry functions to the strip core. */
struct CDC_CROP_SETTINGS {
    uint16_t wVID;
    uint16_t wPID;
    long nDoInternalSettings;
    long nAdaptiveMode;
    long nIsFirstDoc;
    long nLinePairsMode;
    long nCDCFlags;
    long lResolutionUnit;
    long lEOPGapLength;
    long nDoSetPaddedColor;
    long byFillR, byFillG, byFillB;
    long lReserved;
    long nGetRotateAngle; /* the orientation angle was detected or asked for */
    long lOrientationAngle;
    long lExtraCrop_Top, lExtraCrop_Left, lExtraCrop_Right, lExtraCrop_Bottom;
    long lExtraCropCompensationDocMax, lExtraCropCompensation;
    long DoRoughCrop, DoRoughCropForCS;
    long lEdgeFill_Top, lEdgeFill_Left, lEdgeFill_Right, lEdgeFill_Bottom;
    long nDetectDocType;
    double dDocLong, dDocShort, dDocBorderL, dDocBorderS;
};

/* Flag-word bits of CDC_CROP_SETTINGS. */
enum : unsigned long {
    kCdcCrop = 1ul << 0,
    kCdcDeskew = 1ul << 1,
    kCdcKeepShadow = 1ul << 2,
    kCdcSwitchBackground = 1ul << 3,
    kCdcPageMode = 1ul << 4,
    kCdcUseBgLum = 1ul << 5,
    kCdcUseBgChr = 1ul << 6,
    kCdcNoOutputImage = 1ul << 7,
    kCdcDeskewReferFront = 1ul << 8,
    kCdcCarrierSheet = 1ul << 9,
    kCdcDarkBorder = 1ul << 12,
    kCdcFillBadPixels = 1ul << 14,
    kCdcDarkBorder3 = 1ul << 15,
    kCdcCropReferFront = 1ul << 16,
    kCdcNoCornersTop = 1ul << 20,
    kCdcNoCornersBottom = 1ul << 21,
    kCdcDarkBorder4 = 1ul << 22,
    kCdcCropWithinImage = 1ul << 23,
    kCdcBgRegionEdge = 1ul << 26,
    kCdcDetectCutCorners = 1ul << 27,
    kCdcFillCalibrationLine = 1ul << 28,
    kCdcDarkBorder5 = 1ul << 29,
    kCdcIREdgeOnly = 1ul << 30,
    kCdcBgOnBottomOnly = 1ul << 31,
};

struct CDC_BORDER_SETTINGS {
    long nIsRearSide;
    long lShadow_Top, lShadow_Left, lShadow_Right, lShadow_Bottom;
    long lDetectSideRange;
};

struct CDC_BAD_PIXEL_INFO {
    int64_t nInitialised;
    int64_t nBadPixelsCount;
};

/* Edge-map bits. */
constexpr uint8_t kEdge = 0x80;
constexpr uint8_t kStrongEdge = 0x40;
constexpr uint8_t kForeground = 0x20;
constexpr uint8_t kColour = 0x10;

/* Engine results. */
constexpr int kCdcOk = 1;
constexpr int kCdcTooSmall = 2;
constexpr int kCdcNoEdge = 102;
constexpr int kCdcNoBackground = 103;
constexpr int kCdcNoShadow = 105;
constexpr int kCdcWrongParams = -2;
constexpr int kCdcUnsupported = -4;
constexpr int kCdcWrongProcedure = -6;
constexpr int kCdcEmptyOutput = -7;
constexpr int kCdcNoMemory = -9;
constexpr int kCdcMissingArrays = -10;
constexpr int kCdcNoOutput = -102;

}  // namespace imva

#endif
