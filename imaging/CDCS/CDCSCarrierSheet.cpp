/* The carrier-sheet engine: the crop-deskew engine locates the document (or
 * the sleeve) on the strip, the engine decides the output size and origin
 * of the side, and the reader renders it or copies the page through. */
#include "CDCSCarrierSheet.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "CDCCommon.h"
#include "CDCInfoSettings.h"
#include "CDCReadData.h"

namespace imva {
namespace {

constexpr const char* kSrc = "CDCSCarrierSheet.c";
constexpr uint32_t kL1 = 0x80000001u, kL3 = 0x80000003u, kL4 = 0x80000004u;

constexpr unsigned long Bit(int n) { return 1ul << n; }

/* The bits of the caller's flag word that the detection receives as they are. */
constexpr unsigned long kHandedOn = Bit(30) | Bit(0) | Bit(1) | Bit(2) | Bit(3) | Bit(4) | Bit(5) | Bit(6) | Bit(27) |
                                    Bit(7) | Bit(8) | Bit(14) | Bit(28) | Bit(16) | Bit(20) | Bit(21);

/* Dark-border erosion mode of a flag word; only with crop and deskew. */
int ErodeMode(unsigned long f) {
    if (!(f & Bit(12)) || !(f & Bit(0)) || !(f & Bit(1))) return 0;
    return (f & Bit(15)) ? 3 : (f & Bit(22)) ? 4 : (f & Bit(29)) ? 5 : 1;
}

/* The fill colour as the side's pad: gray for one sample per pixel. */
void FillPad(int samples, long pad[3]) {
    if (samples == 1) {
        const int g = int(0.299 * CDCSState.byFillR + 0.587 * CDCSState.byFillG + 0.114 * CDCSState.byFillB + 0.5);
        pad[0] = pad[1] = pad[2] = std::min(std::max(g, 0), 255);
    } else {
        pad[0] = CDCSState.byFillR, pad[1] = CDCSState.byFillG, pad[2] = CDCSState.byFillB;
    }
}

void ClearRecognition() {
    CDCSState.IsCarrierSheet = CDCSState.IsCSInvert = 0;
    CDCSState.CSLeftX = CDCSState.CSLeftY = CDCSState.CSRightX = CDCSState.CSRightY = 0;
    CDCSState.CSRearOffsetX = 0;
}

}  // namespace

int cdcsNormaliseAngle(long angle) {
    static const int kTurns[8] = {0, 90, 90, 180, 180, 270, 270, 0};
    const long r = ((angle + 360) % 360 + 360) % 360;
    return kTurns[r / 45];
}

int cdcsIsSheet() { return CDCSState.IsCarrierSheet; }

int cdcsResetCDCS() {
    cdcSetRearSide(1);
    const int r = ImvaResetCDC();
    CDCSState = CDCSInfo{};
    cdcsFreeCSImage(&CDCSFront);
    cdcsFreeCSImage(&CDCSRear);
    CDCSLayout = CDCSMergeLayout{};
    cdcSetRearSide(0);
    return r;
}

int ImvaCheckHasCDCSMergeIRImage() {
    IMVA_LOG(kL3, kSrc, "In\n");
    cdcSetRearSide(1);
    const int has = CDCSFront.nIsReady && CDCSRear.nIsReady && CDCSFront.pbyIRImage && CDCSRear.pbyIRImage;
    cdcSetRearSide(0);
    IMVA_LOG(kL3, kSrc, "Out: nDoHasIRImage=%d\n", has);
    return has;
}

int ImvaCarrierSheet_2D(const CSParam* pCSParam, const CDC_CROP_SETTINGS* pCDCParam,
                        const CDC_BORDER_SETTINGS* pSideParam, uint8_t* const* ppSrc, long lSrcWidth, long lSrcHeight,
                        long lSrcBytesPerLine, long lBitsPerSample, long lSamplesPerPixel, int lSrcChannelSeq,
                        long lXResolution, long lYResolution, const uint8_t* pIRImage, long lIRBytesPerLine,
                        long* plHasOutput, CDC_BAD_PIXEL_INFO* pPageInfo, float* pfSkewedAngle,
                        long* plSrcRequestLines, long* plDstOffsetX, long* plDstOffsetY, long* plDstWidth,
                        long* plDstHeight) {
    IMVA_LOG(kL3, kSrc, "In\n");
    cdcSetRearSide(1);
    if (pPageInfo && pPageInfo->nInitialised != 1) *pPageInfo = CDC_BAD_PIXEL_INFO{1, 0};
    if (pfSkewedAngle) *pfSkewedAngle = 0;
    CDCSState.nIsPassThrough = 0;
    long request = 0, outW = 0, outH = 0, offX = 0, offY = 0;
    int result = 1, rear = 0;
    bool checked = false, terminated = false, pageMode = false, passThrough = false;
    do {
        if (!pCSParam || !pCDCParam || !pSideParam || !plDstWidth || !plDstHeight) {
            IMVA_LOG(kL1, kSrc, "Error!! Wrong parameters - Bad CDCInfo or bad output.\n");
            result = kCdcWrongParams;
            break;
        }
        if (!ppSrc || lSrcWidth < 1 || lSrcHeight < 1 || lSrcBytesPerLine < 1) {
            IMVA_LOG(kL1, kSrc, "Error!! Wrong parameters - Bad srcImage.\n");
            result = kCdcWrongParams;
            break;
        }
        if ((pIRImage != nullptr) != (lIRBytesPerLine > 0)) {
            IMVA_LOG(kL1, kSrc, "Error!! Wrong parameters - Bad pIRImage.\n");
            result = kCdcWrongParams;
            break;
        }
        if (lBitsPerSample != 8 || (lSamplesPerPixel != 1 && lSamplesPerPixel != 3 && lSamplesPerPixel != 4) ||
            unsigned(lSrcChannelSeq) > 5 || lXResolution < 50 || lYResolution < 50) {
            IMVA_LOG(kL1, kSrc, "Error!! Wrong parameters.\n");
            result = kCdcUnsupported;
            break;
        }
        const unsigned long f = static_cast<unsigned long>(pCDCParam->nCDCFlags);
        if ((f & Bit(10)) && (f & Bit(7))) {
            IMVA_LOG(kL1, kSrc, "Error!! Wrong parameters - Wrong settings.\n");
            result = kCdcUnsupported;
            break;
        }
        if ((f & Bit(10)) && pCSParam->nIsDuplex == 0) {
            IMVA_LOG(kL1, kSrc, "Error!! Wrong parameters - Wrong settings.\n");
            result = kCdcWrongParams;
            break;
        }
        if (pCDCParam->lResolutionUnit < 1) {
            IMVA_LOG(kL1, kSrc, "Error!! Wrong parameters.\n");
            result = kCdcWrongParams;
            break;
        }
        /* Derived values. */
        checked = true;
        rear = pSideParam->nIsRearSide != 0;
        const bool duplex = pCSParam->nIsDuplex == 1;
        /* New page: a duplex rear inherits the front's state. */
        if (pCSParam->nIsDuplex == 0 || (duplex && !rear)) {
            if (pCDCParam->nIsFirstDoc) {
                IMVA_LOG(kL3, kSrc, "Reset CDCS function.\n");
                result = cdcsResetCDCS();
                cdcSetRearSide(1);
                if (result < 1) break;
            }
            ClearRecognition();
            cdcsFreeCSImage(&CDCSFront);
            cdcsFreeCSImage(&CDCSRear);
            CDCSLayout = CDCSMergeLayout{};
        }
        /* Modes. */
        const bool merge = (f & Bit(10)) != 0;
        pageMode = (f & Bit(4)) != 0;
        int cropWithin = !(f & Bit(1)) && (f & Bit(0)) && (f & Bit(23));
        if (cropWithin && (pCDCParam->nDetectDocType & 1)) {
            IMVA_LOG(kL1, kSrc,
                     "Warning!! Disable DoCropWithinImage mode because of Taiwan ID card recognition.\n");
            cropWithin = 0;
        }
        CDCSState.nIsMergeMode = merge;
        CDCSState.nIsNotTopAlignedDoc = (f & Bit(9)) && (f & Bit(25));
        int sheetType = static_cast<unsigned long>(pCSParam->CarrierSheetType) <= 63 ? int(pCSParam->CarrierSheetType) : 0;
        const int erode = ErodeMode(f);
        CDCSState.nSamplesPerPixel = int(lSamplesPerPixel);
        CDCSState.nChannelSeq = lSrcChannelSeq;
        CDCSState.nBitsPerSample = 8;
        CDCSState.nXResolution = int(lXResolution);
        CDCSState.nYResolution = int(lYResolution);
        if (merge) {
            /* Capturing both sides for one merged image comes with the merge
             * of two sides; until then merge mode is refused. */
            IMVA_LOG(kL1, kSrc, "Error!! Not support: the merged output of the two sides is not available.\n");
            result = kCdcUnsupported;
            break;
        }
        /* Angles. */
        CDCSState.nOrientationAngle = cdcsNormaliseAngle(pCDCParam->lOrientationAngle);
        CDCSState.nFrontRotateAngle = cdcsNormaliseAngle(pCSParam->nFrontRotateAngle);
        CDCSState.nRearRotateAngle = cdcsNormaliseAngle(pCSParam->nRearRotateAngle);
        /* Other settings. */
        const double unit = double(pCDCParam->lResolutionUnit);
        CDCSState.nFrontVerticalNoFlip = pCSParam->nFrontVerticalNoFlip != 0;
        CDCSState.dEdgeFill_Top = pCDCParam->lEdgeFill_Top / unit;
        CDCSState.dEdgeFill_Left = pCDCParam->lEdgeFill_Left / unit;
        CDCSState.dEdgeFill_Right = pCDCParam->lEdgeFill_Right / unit;
        CDCSState.dEdgeFill_Bottom = pCDCParam->lEdgeFill_Bottom / unit;
        CDCSState.nDoSetPaddedColor = int(pCDCParam->nDoSetPaddedColor);
        CDCSState.byFillR = int(pCDCParam->byFillR);
        CDCSState.byFillG = int(pCDCParam->byFillG);
        CDCSState.byFillB = int(pCDCParam->byFillB);
        CDCSState.nErodeDarkBorder = erode == 1 || erode == 5 ? erode : 0;
        CDCSState.nFixedSizeCb = CDCSState.nFixedSizeCr = 0;
        /* Model defaults. */
        int series = 0, passCrop = 0;
        double gapMin = 0, gapMax = 0;
        IMVA_LOG(kL4, kSrc, "cdcCheckSeries\n");
        cdcCheckSeries(pCDCParam->wVID, pCDCParam->wPID, &series);
        IMVA_LOG(kL4, kSrc, "cdcCheckModelCS\n");
        cdcCheckModelCS(int(pCDCParam->nDoInternalSettings), pCDCParam->wVID, pCDCParam->wPID, series, &sheetType,
                        &gapMin, &gapMax, &passCrop);
        if (!(f & (Bit(0) | Bit(1) | Bit(3)))) {
            passThrough = true;
            break;
        }
        const int rough = (sheetType & 5) == 5 ? 1 : (sheetType >> 3) & 1;
        /* Detection parameters. */
        CDC_CROP_SETTINGS cp{};
        cp.wVID = pCDCParam->wVID;
        cp.wPID = pCDCParam->wPID;
        cp.nDoInternalSettings = 1;
        cp.nAdaptiveMode = pCDCParam->nAdaptiveMode;
        cp.nIsFirstDoc = pCDCParam->nIsFirstDoc;
        cp.nLinePairsMode = pCDCParam->nLinePairsMode;
        unsigned long flags = f & kHandedOn;
        if (CDCSState.nIsNotTopAlignedDoc && (f & Bit(5))) flags |= f & Bit(26);
        if (erode == 1) flags |= Bit(12);
        if (erode == 5) flags |= Bit(12) | Bit(29);
        cp.nCDCFlags = long(flags);
        cp.lResolutionUnit = pCDCParam->lResolutionUnit;
        cp.lEOPGapLength = long(pCDCParam->lResolutionUnit * 0.0333 + 0.5);
        cp.nDoSetPaddedColor = pCDCParam->nDoSetPaddedColor;
        cp.byFillR = pCDCParam->byFillR, cp.byFillG = pCDCParam->byFillG, cp.byFillB = pCDCParam->byFillB;
        cp.lExtraCrop_Top = pCDCParam->lExtraCrop_Top, cp.lExtraCrop_Left = pCDCParam->lExtraCrop_Left;
        cp.lExtraCrop_Right = pCDCParam->lExtraCrop_Right, cp.lExtraCrop_Bottom = pCDCParam->lExtraCrop_Bottom;
        cp.lExtraCropCompensationDocMax = pCDCParam->lExtraCropCompensationDocMax;
        cp.lExtraCropCompensation = pCDCParam->lExtraCropCompensation;
        cp.DoRoughCropForCS = rough;
        cp.lEdgeFill_Top = pCDCParam->lEdgeFill_Top, cp.lEdgeFill_Left = pCDCParam->lEdgeFill_Left;
        cp.lEdgeFill_Right = pCDCParam->lEdgeFill_Right, cp.lEdgeFill_Bottom = pCDCParam->lEdgeFill_Bottom;
        cp.nDetectDocType = pCDCParam->nDetectDocType;
        cp.dDocLong = pCDCParam->dDocLong, cp.dDocShort = pCDCParam->dDocShort;
        cp.dDocBorderL = pCDCParam->dDocBorderL, cp.dDocBorderS = pCDCParam->dDocBorderS;
        /* Detection. */
        long detW = 0, detH = 0, unusedX = 0, unusedY = 0;
        IMVA_LOG(kL4, kSrc, "ImvaCropDeskewCont_2D\n");
        const int detected = ImvaCropDeskewCont_2D(&cp, pSideParam, ppSrc, 8, lSamplesPerPixel, lSrcChannelSeq,
                                                   lSrcWidth, lSrcHeight, lSrcBytesPerLine, lXResolution,
                                                   lYResolution, pIRImage, lIRBytesPerLine, pPageInfo, nullptr,
                                                   &request, &unusedX, &unusedY, &detW, &detH);
        CDC_INFO* info = cdcGetCDCInfo();
        const double angle = info->dAngleLast[rear];
        const int bottomLeft = info->nLastImageBottomLeftPos[rear], bottom = info->nLastImageBottomPos[rear];
        if (pfSkewedAngle) *pfSkewedAngle = float(angle);
        IMVA_LOG(kL4, kSrc, "cdcsGetCSParameters\n");
        cdcsGetCSParameters(rear, &CDCSState);
        result = detected;
        if (detected != 1 || detW < 1 || detH < 1) {
            info->dCropCompensation[rear] = 0;
            passThrough = true;
            break;
        }
        /* Recognition of the sheet's pattern: none is recognised on this
         * platform, whose type mask is 0 unless the settings give one. */
        if ((f & Bit(9)) && sheetType != 0)
            IMVA_LOG(kL1, kSrc,
                     "Warning!! Carrier-sheet type recognition is not available; the page is cropped as a plain "
                     "document.\n");
        /* Without a recognised sheet the detection's crop box and line
         * request are the side's: the strip-wise engine has already turned
         * its border points into source pixels, widened them by the extra
         * crop and asked for the lines below the lowest corner. */
        /* Length rules of the fixed-size card modes. */
        const double l1 = info->nBorderPos_R_X > info->nBorderPos_L_X
                              ? double(info->nBorderPos_R_X - info->nBorderPos_L_X) / CDCSState.nXResolution
                              : 0;
        const double l2 = info->nBorderPos_B_Y > info->nBorderPos_T_Y
                              ? double(info->nBorderPos_B_Y - info->nBorderPos_T_Y) / CDCSState.nYResolution
                              : 0;
        const double length = std::max(l1, l2);
        if (length >= 4.2) {
            if ((info->DetectDocType & 3) == 1) {
                IMVA_LOG(kL4, kSrc, "Disable CDCLFS_TaiwanID mode. dCroppedImageLength=%f\n", length);
                info->DetectDocType &= ~1;
            } else if ((info->DetectDocType & 3) == 3) {
                IMVA_LOG(kL4, kSrc, "Disable CDCLFS_TaiwanIDwBorder mode. dCroppedImageLength=%f\n", length);
                info->DetectDocType &= ~3;
            }
        }
        double& margin = info->dCropCompensation[rear];
        const int mode = info->DetectDocType & 3;
        if (mode == 1)
            margin = std::max(margin, 0.04);
        else if (mode == 3)
            margin = std::max(margin, 0.1);
        else
            margin = margin > 0 ? margin : 0;
        /* Output size. */
        IMVA_LOG(kL4, kSrc, "cdcGetCSOutputImageSize\n");
        result = cdcGetCSOutputImageSize(CDCSState.nIsMergeMode, int(lSrcWidth), int(lSrcHeight), cropWithin,
                                         CDCSState.nOrientationAngle, &outW, &outH);
        cdcSetCSTerminateState(rear);
        terminated = true;
        info->dAngleLast[rear] = angle;
        info->nLastImageBottomLeftPos[rear] = bottomLeft;
        info->nLastImageBottomPos[rear] = bottom;
        if (outW < 1 || outH < 1) {
            margin = 0;
            passThrough = true;
            break;
        }
        /* Output origin in the source. */
        const CDC_OUTPUT_INFO* out = cdcGetOutputInfo();
        const double a = angle * 0.01745329;
        offX = long(out->CropPosX_Beg * std::cos(a) + out->CropPosY_Beg * std::sin(a) + 0.5);
        offY = long(out->CropPosY_Beg * std::cos(a) - out->CropPosX_Beg * std::sin(a) + 0.5);
    } while (false);
    if (passThrough) {
        /* The side goes out as it came. */
        CDCSState.nIsPassThrough = 1;
        request = 0;
        ClearRecognition();
        CDCSImage& side = rear ? CDCSRear : CDCSFront;
        long pad[3];
        FillPad(int(lSamplesPerPixel), pad);
        side.nDoPadDocBGColor = 0;
        side.byIRDstImagePadVal = 255;
        for (int k = 0; k < 3; ++k) side.nDstImagePadVal[k] = int(pad[k]);
        outW = lSrcWidth, outH = lSrcHeight;
        offX = offY = 0;
    }
    if (outW < 1 || outH < 1 || (result < 1 && !passThrough)) outW = outH = offX = offY = request = 0;
    if (!terminated) cdcSetCSTerminateState(checked ? rear : 0);
    if (pageMode) request = 0;
    const bool hasOutput = outW >= 1 && outH >= 1;
    if (plHasOutput) {
        *plHasOutput = hasOutput;
        if (!hasOutput && result >= 1) {
            IMVA_LOG(kL1, kSrc, "Error!! No output image.\n");
            result = kCdcNoOutput;
        }
    }
    if (plSrcRequestLines) *plSrcRequestLines = request;
    if (plDstOffsetX) *plDstOffsetX = offX;
    if (plDstOffsetY) *plDstOffsetY = offY;
    if (plDstWidth) *plDstWidth = outW;
    if (plDstHeight) *plDstHeight = outH;
    cdcSetRearSide(0);
    IMVA_LOG(kL3, kSrc, "MSGOut: %d\n", result);
    return result;
}

int ImvaReadCDCSImage_2D(const CdcReadArgs& a) {
    IMVA_LOG(kL3, kSrc, "In\n");
    cdcSetRearSide(1);
    const CDC_INFO* info = cdcGetCDCInfo();
    int result;
    if (CDCSState.nIsMergeMode) {
        IMVA_LOG(kL1, kSrc, "Error!! Wrong calling sequence.\n");
        result = kCdcWrongProcedure;
    } else if (a.depth != 8 || (a.channels != 1 && a.channels != 3 && a.channels != 4) ||
               static_cast<unsigned long>(a.srcSequence) > 5 || static_cast<unsigned long>(a.dstSequence) > 5) {
        IMVA_LOG(kL1, kSrc, "Error!! Wrong parameters.\n");
        result = kCdcUnsupported;
    } else if (!info->IsNoOutput && (!a.dst || a.dstBytesPerLine < 1)) {
        IMVA_LOG(kL1, kSrc, "Warning!! No output image buffer.\n");
        result = kCdcOk;
    } else if (CDCSState.nIsPassThrough) {
        IMVA_LOG(kL4, kSrc, "cdcResetCDCPage_2D\n");
        result = cdcResetCDCPage_2D(a.src, a.dst, 8, a.channels, a.srcSequence, a.dstSequence, a.srcWidth,
                                    a.srcHeight, a.srcBytesPerLine, a.dstBytesPerLine, a.irSrc, a.irDst,
                                    a.irSrcBytesPerLine, a.irDstBytesPerLine);
        if (a.padDocColour) *a.padDocColour = 0;
        if (a.padValue) FillPad(int(a.channels), a.padValue);
        if (a.irPad) *a.irPad = 255;
    } else {
        long padDoc = 0, docType = 0, w = a.dstWidth ? *a.dstWidth : 0, h = a.dstHeight ? *a.dstHeight : 0,
             corners = 0;
        CdcReadArgs own = a;
        own.padDocColour = &padDoc, own.docType = &docType, own.dstWidth = &w, own.dstHeight = &h;
        own.haveCorners = &corners;
        IMVA_LOG(kL4, kSrc, "ImvaReadCDCImage_2D\n");
        result = ImvaReadCDCImage_2D(own);
        if (result >= 1) {
            if (a.padDocColour) *a.padDocColour = padDoc;
            if (a.docType) *a.docType = docType;
            if (a.dstWidth) *a.dstWidth = w;
            if (a.dstHeight) *a.dstHeight = h;
            if (a.haveCorners) *a.haveCorners = corners != 0;
        }
    }
    cdcSetRearSide(0);
    IMVA_LOG(kL3, kSrc, "MSGOut: %d\n", result);
    return result;
}

namespace {

/* Line pointers of a contiguous image; empty when there are none. */
std::vector<uint8_t*> Lines(const uint8_t* first, long count, long step) {
    std::vector<uint8_t*> lines;
    for (long i = 0; first && i < count; ++i) lines.push_back(const_cast<uint8_t*>(first) + i * step);
    return lines;
}

}  // namespace

int ImvaCarrierSheet(const CSParam* pCSParam, const CDC_CROP_SETTINGS* pCDCParam,
                     const CDC_BORDER_SETTINGS* pSideParam, const uint8_t* pSrc, long lSrcWidth, long lSrcHeight,
                     long lSrcBytesPerLine, long lBitsPerSample, long lSamplesPerPixel, int lSrcChannelSeq,
                     long lXResolution, long lYResolution, const uint8_t* pIRImage, long lIRBytesPerLine,
                     long* plHasOutput, CDC_BAD_PIXEL_INFO* pPageInfo, float* pfSkewedAngle, long* plSrcRequestLines,
                     long* plDstOffsetX, long* plDstOffsetY, long* plDstWidth, long* plDstHeight) {
    IMVA_LOG(kL3, kSrc, "In\n");
    int r;
    if (lSrcHeight < 1 || lSrcBytesPerLine < 1 || !pSrc) {
        IMVA_LOG(kL1, kSrc, "Error!! Wrong parameters.\n");
        r = kCdcWrongParams;
    } else {
        const std::vector<uint8_t*> lines = Lines(pSrc, lSrcHeight, lSrcBytesPerLine);
        r = ImvaCarrierSheet_2D(pCSParam, pCDCParam, pSideParam, lines.data(), lSrcWidth, lSrcHeight,
                                lSrcBytesPerLine, lBitsPerSample, lSamplesPerPixel, lSrcChannelSeq, lXResolution,
                                lYResolution, pIRImage, lIRBytesPerLine, plHasOutput, pPageInfo, pfSkewedAngle,
                                plSrcRequestLines, plDstOffsetX, plDstOffsetY, plDstWidth, plDstHeight);
    }
    IMVA_LOG(kL3, kSrc, "MSGOut: %d\n", r);
    return r;
}

int ImvaReadCDCSImage(const uint8_t* pSrc, const uint8_t* pSrcBottom, const CdcReadArgs& a) {
    IMVA_LOG(kL3, kSrc, "In\n");
    int r;
    if (a.srcHeight < 1 || a.srcBytesPerLine < 1 || !pSrc) {
        IMVA_LOG(kL1, kSrc, "Error!! Wrong parameters.\n");
        r = kCdcWrongParams;
    } else {
        const std::vector<uint8_t*> lines = Lines(pSrc, a.srcHeight, a.srcBytesPerLine);
        CdcReadArgs own = a;
        own.src = lines.data();
        std::vector<uint8_t*> bottom;
        if (pSrcBottom && a.srcHeightReq > 0) {
            bottom = Lines(pSrcBottom, a.srcHeightReq, a.srcBytesPerLine);
        } else {
            if (pSrcBottom || a.srcHeightReq > 0) IMVA_LOG(kL1, kSrc, "Warning!! Wrong bottom image, set null image.\n");
            own.srcHeightReq = 0;
        }
        own.srcReq = bottom.empty() ? nullptr : bottom.data();
        r = ImvaReadCDCSImage_2D(own);
    }
    IMVA_LOG(kL3, kSrc, "MSGOut: %d\n", r);
    return r;
}

}  // namespace imva
