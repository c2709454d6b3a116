/* The strip-wise core: one call per strip of a page (or one for a whole
 * page), front and rear strips interleaved, each side building on its own
 * copies in the records. */
#include "CDCCropDeskewContLib.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CDCCommon.h"
#include "CDCCropDeskew.h"
#include "CDCFindBoundary.h"
#include "CDCGetBackground.h"
#include "CDCInfoSettings.h"
#include "CDCOpenBorders.h"
#include "CDCPageStart.h"
#include "CDCReadData.h"

namespace imva {
namespace {

constexpr const char* kSrc = "CDCCropDeskewContLib.c";

int QuarterTurn(long angle) {
    long r = angle % 360;
    if (r < 0) r += 360;
    static const int kTurns[8] = {0, 90, 90, 180, 180, 270, 270, 0};
    return kTurns[r / 45];
}

}  // namespace

int ImvaCropDeskewCont_2D(const CDC_CROP_SETTINGS* params, const CDC_BORDER_SETTINGS* side, uint8_t* const* src,
                          long depth, long channels, long sequence, long width, long height, long bytesPerLine,
                          long xRes, long yRes, const uint8_t* ir, long irBytesPerLine, CDC_BAD_PIXEL_INFO* bad,
                          float* angle, long* requestLines, long* originX, long* originY, long* dstWidth,
                          long* dstHeight) {
    IMVA_LOG(kCdcL3, kSrc, "In\n");
    CDC_BACKGROUND_INFO* bg = cdcGetBgInfo();
    CDC_INPUT_INFO* in = cdcGetInputInfo();
    CDC_INFO* info = cdcGetCDCInfo();
    CDC_DOC_INFO* doc = cdcGetDocInfo();
    CDC_OUTPUT_INFO* out = cdcGetOutputInfo();
    if (bad && bad->nInitialised != 1) {
        *bad = CDC_BAD_PIXEL_INFO{};
        bad->nInitialised = 1;
    }
    if (angle) *angle = 0;
    cdcDeleteInputInfo(in);
    cdcDeleteCDCInfo(info);
    cdcDeleteDocInfo(doc);
    cdcDeleteOutputInfo(out);
    int result = kCdcOk;
    int s = -1;
    int request = 0, outW = 0, outH = 0;
    long oX = 0, oY = 0;
    bool sideKnown = false;
    do {
        if (!params || !side || !src || !dstWidth || !dstHeight || width < 1 || height < 1 || bytesPerLine < 1) {
            IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
            result = kCdcWrongParams;
            break;
        }
        if ((ir != nullptr) != (irBytesPerLine >= 1)) {
            IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters - Bad pIRImage.\n");
            result = kCdcWrongParams;
            break;
        }
        if (depth != 8 || sequence < 0 || sequence > 5 || (channels != 1 && channels != 3 && channels != 4) ||
            xRes < 50 || yRes < 50) {
            IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
            result = kCdcUnsupported;
            break;
        }
        const int turn = QuarterTurn(params->lOrientationAngle);
        const double unit = double(params->lResolutionUnit);
        double sideRange = side->lDetectSideRange / std::max(unit, 1.0);
        if (sideRange < 0.06) sideRange = 0.06;
        const int shadowFlags[4] = {side->lShadow_Top == 0, side->lShadow_Left == 0, side->lShadow_Right == 0,
                                    side->lShadow_Bottom == 0};
        int series = 0;
        IMVA_LOG(kCdcL4, kSrc, "cdcCheckSeries\n");
        cdcCheckSeries(params->wVID, params->wPID, &series);
        if (params->lResolutionUnit < 1) {
            IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
            result = kCdcWrongParams;
            break;
        }
        const unsigned long flags = static_cast<unsigned long>(params->nCDCFlags);
        const bool hasIR = ir && irBytesPerLine > 0;
        int irOnly = (flags & kCdcIREdgeOnly) != 0;
        if (irOnly && !hasIR) {
            IMVA_LOG(kCdcL1, kSrc, "Warning!! No IR image. Disable edge detection with IR image only.\n");
            irOnly = 0;
        }
        CdcModelSwitches sw{};
        sw.crop = (flags & kCdcCrop) != 0;
        sw.deskew = (flags & kCdcDeskew) != 0;
        int cropWithin = !sw.deskew && (flags & kCdcCrop) && (flags & kCdcCropWithinImage);
        if (params->nDetectDocType & 1) {
            if (cropWithin)
                IMVA_LOG(kCdcL1, kSrc,
                         "Warning!! Disable DoCropWithinImage mode because of Taiwan ID card recognition.\n");
            cropWithin = 0;
        }
        sw.keepShadow = (flags & kCdcKeepShadow) != 0;
        sw.switchBackground = (flags & kCdcSwitchBackground) != 0;
        sw.pageMode = (flags & kCdcPageMode) != 0;
        sw.detectScanArea = sw.pageMode;
        sw.useLum = (flags & kCdcUseBgLum) != 0;
        sw.useChr = (flags & kCdcUseBgChr) != 0;
        sw.cornerTop = !(flags & kCdcNoCornersTop);
        sw.cornerBottom = !(flags & kCdcNoCornersBottom);
        sw.fillBadPixels = (flags & kCdcFillBadPixels) != 0;
        sw.disableBadPixels = !sw.fillBadPixels;
        int darkBorder = 0;
        if (flags & kCdcDarkBorder)
            darkBorder = (flags & kCdcDarkBorder3) ? 3 : (flags & kCdcDarkBorder4) ? 4 : (flags & kCdcDarkBorder5) ? 5 : 1;
        if (!sw.crop || !sw.deskew) darkBorder = 0;
        const double gap = params->lEOPGapLength > 0 ? params->lEOPGapLength / unit : 0.04;
        sw.extraT = params->lExtraCrop_Top / unit;
        sw.extraB = params->lExtraCrop_Bottom / unit;
        sw.extraL = params->lExtraCrop_Left / unit;
        sw.extraR = params->lExtraCrop_Right / unit;
        const double compDocMax = params->lExtraCropCompensationDocMax / unit;
        const double comp = params->lExtraCropCompensation / unit;
        sw.shadowT = side->lShadow_Top / unit;
        sw.shadowB = side->lShadow_Bottom / unit;
        sw.shadowL = side->lShadow_Left / unit;
        sw.shadowR = side->lShadow_Right / unit;
        auto fill = [&](long v) { return std::min(std::max(v / unit, 0.02), 0.5); };
        const double fillT = fill(params->lEdgeFill_Top), fillB = fill(params->lEdgeFill_Bottom);
        const double fillL = fill(params->lEdgeFill_Left), fillR = fill(params->lEdgeFill_Right);
        sw.sideRange = sideRange;
        s = side->nIsRearSide == 1 ? 1 : 0;
        sideKnown = true;
        int top = 0, bottom = int(height);
        bool areaFound = false;
        if (sw.detectScanArea) {
            int found = 0;
            IMVA_LOG(kCdcL4, kSrc, "cdcDetectScanAreaVertical for top\n");
            if (cdcDetectScanAreaVertical(src, 8, int(channels), int(sequence), int(width), int(height), 1, 0,
                                          int(2 * yRes), &found) == kCdcOk) {
                top = found;
                areaFound = true;
                IMVA_LOG(kCdcL4, kSrc, "nDetectScanAreaHeightT=%d\n", top);
            } else {
                IMVA_LOG(kCdcL4, kSrc, "Detect the top of height of scan area failed. Use the original height.\n");
            }
            IMVA_LOG(kCdcL4, kSrc, "cdcDetectScanAreaVertical for bottom\n");
            if (cdcDetectScanAreaVertical(src, 8, int(channels), int(sequence), int(width), int(height), 0, 0,
                                          int(2 * yRes), &found) == kCdcOk) {
                bottom = found;
                areaFound = true;
                IMVA_LOG(kCdcL4, kSrc, "nDetectScanAreaHeightB=%d\n", bottom);
            } else {
                IMVA_LOG(kCdcL4, kSrc,
                         "Detect the bottom of height of scan area failed. Use the original height.\n");
            }
            if (bottom <= top) top = 0, bottom = int(height);
        }
        int enable = 0, userDefined = 0, nonuniform = 0;
        const int v = cdcDefaultBackgroundColor(0, 8, 0, 0, 0, 0, &enable, &userDefined, &nonuniform);
        /* A strip of another width than the side's background starts a page:
         * the background buffers hold one value per column of their page. */
        const bool otherWidth = bg->pBgPixelComp[s] && bg->nBgWidth[s] != width;
        if (in->nNewPage[s] || params->nIsFirstDoc || info->nCropFailed[s] || otherWidth) {
            CdcPageStart ps{s, top, bottom, src, int(channels), int(sequence), int(width), int(bytesPerLine),
                            int(xRes), int(yRes), (flags & kCdcBgOnBottomOnly) != 0, sw.useLum, sw.useChr,
                            int(params->nDoInternalSettings), series, params->wVID, params->wPID, params->DoRoughCrop,
                            params->DoRoughCropForCS, int(params->nDoSetPaddedColor),
                            {int(params->byFillR), int(params->byFillG), int(params->byFillB)}, sideRange, v, enable,
                            userDefined, nonuniform};
            ps.linePairsMode = (params->nLinePairsMode & 1) != 0;
            result = cdcPageStart(ps, bg, in, info, doc, out);
            /* A line-pair measurement ends the call, its outputs unwritten. */
            if (ps.linePairsMode) {
                IMVA_LOG(kCdcL3, kSrc, "MSGOut: %d\n", result);
                return result;
            }
            if (result < 1) break;
            sw.useLum = ps.useLum;
            sw.useChr = ps.useChr;
        }
        IMVA_LOG(kCdcL4, kSrc, "cdcCheckModel\n");
        cdcCheckModel(int(params->nDoInternalSettings), params->wVID, params->wPID, series, s, bg, int(xRes),
                      int(yRes), int(params->DoRoughCropForCS), &sw);
        cdcSetPageBackground(bg->nDoGetBackground[s], bg->nDoGetBackground[s] ? bg->backgroundVal[s] : 0);
        cdcSetFixedSize(bg->backgroundWBCbStep[s], bg->backgroundWBCrStep[s]);
        CdcScanInfo si{};
        si.rear = s;
        si.adaptive = params->nAdaptiveMode != 0;
        si.irOnly = irOnly;
        si.crop = sw.crop;
        si.cropWithinImage = cropWithin;
        si.deskew = sw.deskew;
        si.switchBackground = sw.switchBackground;
        si.keepShadow = sw.keepShadow;
        si.pageMode = sw.pageMode;
        si.hasIR = hasIR;
        si.useLum = sw.useLum;
        si.useChr = sw.useChr;
        si.bgRegionEdge = (flags & kCdcBgRegionEdge) != 0;
        si.cutCorners = (flags & kCdcDetectCutCorners) != 0;
        si.noOutput = (flags & kCdcNoOutputImage) != 0;
        si.cropReferFront = (flags & kCdcCropReferFront) != 0;
        si.deskewReferFront = (flags & kCdcDeskewReferFront) != 0;
        si.disableBadPixels = sw.disableBadPixels;
        si.fillBadPixels = sw.fillBadPixels;
        si.fillCalibrationLine = (flags & kCdcFillCalibrationLine) != 0;
        si.darkBorder = darkBorder;
        si.edges = shadowFlags;
        si.width = int(width);
        si.bytesPerLine = int(bytesPerLine);
        si.xRes = int(xRes);
        si.yRes = int(yRes);
        si.irBytesPerLine = hasIR ? int(irBytesPerLine) : 0;
        si.eopGap = gap;
        si.extraT = sw.extraT, si.extraB = sw.extraB, si.extraL = sw.extraL, si.extraR = sw.extraR;
        si.compensationDocMax = compDocMax;
        si.compensation = comp;
        si.shadowT = sw.shadowT, si.shadowB = sw.shadowB, si.shadowL = sw.shadowL, si.shadowR = sw.shadowR;
        si.fillT = fillT, si.fillB = fillB, si.fillL = fillL, si.fillR = fillR;
        si.docType = int(params->nDetectDocType);
        si.docLong = params->dDocLong, si.docShort = params->dDocShort;
        si.borderL = params->dDocBorderL, si.borderS = params->dDocBorderS;
        IMVA_LOG(kCdcL4, kSrc, "cdcSetScanInfo\n");
        result = cdcSetScanInfo(si, bg, in, info);
        in->nScannedHeight = int(height);
        int pre = result;
        if (result == kCdcOk) {
            if (sw.pageMode && sw.detectScanArea && areaFound) {
                in->nScannedHeight = bottom - top;
                IMVA_LOG(kCdcL4, kSrc, "pCDCIn->nScannedHeight=%d\n", in->nScannedHeight);
            }
            IMVA_LOG(kCdcL4, kSrc, "cdcSetTopExImageNext\n");
            pre = cdcSetTopExImageNext(in, src + top, int(width), bottom - top, int(bytesPerLine),
                                       hasIR ? ir + size_t(top) * irBytesPerLine : nullptr,
                                       hasIR ? int(irBytesPerLine) : 0);
            if (pre == kCdcOk) {
                int adaptive = 0;
                uint8_t region = 0;
                cdcGetBadPixelsSettings(s, &adaptive, &region);
                const CdcStrip strip{src, int(channels), int(sequence), int(width), 0, 0, top, bottom, int(height),
                                     int(bytesPerLine), hasIR ? ir : nullptr, hasIR ? int(irBytesPerLine) : 0};
                IMVA_LOG(kCdcL4, kSrc, "cdcPreprocessing\n");
                pre = cdcPreprocessing(bad, bg, in, info, nonuniform, adaptive, region, strip, sideRange);
            }
        }
        result = pre;
        /* A strip refused before its sample grid was built has no grid to
         * crop on, even when the rear would follow its front. */
        const bool referBoth = info->DoCropReferFront && info->DoDeskewReferFront && info->nResolution > 0;
        if (pre == kCdcOk || ((pre == kCdcTooSmall || pre == kCdcNoEdge) && referBoth)) {
            const CdcPageFlags pf{bg->nDoGetBackground[s], bg->backgroundVal[s], sw.cornerTop, sw.cornerBottom,
                                  in->nIsFirstStrip, in->IsRearSide, in->IsPageMode, in->nHasIRImage[s],
                                  bg->nDoDetectHorizontal[s], bg->nDoDetectSide[s],
                                  bg->nDoDetectSide[s] ? bg->nDoDetectSideDiff[s] : 0, shadowFlags,
                                  cdcGetRecordSet()};
            IMVA_LOG(kCdcL4, kSrc, "cdcCropDeskew\n");
            result = cdcCropDeskew(pf, info, &request, int(width), top, bottom, in->dEOPGap);
            if (result >= 1 && info->nBottomOpen) request = std::max(request, cdcOpenBottomRequest(bottom, int(yRes)));
            if (in->IsPageMode) request = 0;
        } else if (pre >= 1) {
            info->nCropFailed[s] = 1;
        }
        if (result >= 1 && (pre == kCdcOk || referBoth)) {
            /* The carrier-sheet record set keeps its box on the analysis
             * grid; the output size is measured on it in image pixels. */
            const bool sheetSet = cdcGetRecordSet() != 0;
            int* const box[8] = {&info->nBorderPos_T_X, &info->nBorderPos_L_X, &info->nBorderPos_R_X,
                                 &info->nBorderPos_B_X, &info->nBorderPos_T_Y, &info->nBorderPos_L_Y,
                                 &info->nBorderPos_R_Y, &info->nBorderPos_B_Y};
            int grid[8];
            for (int i = 0; i < 8; ++i) grid[i] = *box[i];
            if (sheetSet) {
                for (int i = 0; i < 4; ++i) *box[i] = static_cast<int>(grid[i] * info->fScaleX + 0.5);
                for (int i = 4; i < 8; ++i)
                    *box[i] = static_cast<int>((grid[i] - info->nTopExRows) * info->fScaleY + 0.5);
            }
            const double l1 = info->nBorderPos_R_X - info->nBorderPos_L_X > 0
                                  ? double(info->nBorderPos_R_X - info->nBorderPos_L_X) / in->XResolution
                                  : 0;
            const double l2 = info->nBorderPos_B_Y - info->nBorderPos_T_Y > 0
                                  ? double(info->nBorderPos_B_Y - info->nBorderPos_T_Y) / in->YResolution
                                  : 0;
            const double cropped = std::max(l1, l2);
            if (!sheetSet && cropped >= 4.2) {
                if ((info->DetectDocType & 3) == 1) {
                    info->DetectDocType &= ~1;
                    IMVA_LOG(kCdcL3, kSrc, "Disable CDCLFS_TaiwanID mode. dCroppedImageLength=%f\n", cropped);
                } else if ((info->DetectDocType & 3) == 3) {
                    info->DetectDocType &= ~3;
                    IMVA_LOG(kCdcL3, kSrc, "Disable CDCLFS_TaiwanIDwBorder mode. dCroppedImageLength=%f\n", cropped);
                }
            }
            const int type = info->DetectDocType & 3;
            double& pending = info->dCropCompensation[s];
            if (!sheetSet) pending = std::max(pending, type == 1 ? 0.04 : type == 3 ? 0.1 : 0.0);
            IMVA_LOG(kCdcL4, kSrc, "cdcGetOutputImageSize\n");
            const int r = cdcGetOutputImageSize(in->IsRearSide, in, info, doc, out, turn, int(width), int(height),
                                                &outW, &outH);
            if (r <= 0) {
                outW = outH = 0;
                cdcDeleteInputInfo(in);
                cdcDeleteCDCInfo(info);
            } else {
                if (!in->IsRearSide && info->DoCropReferFront) {
                    out->nFrontUpright = out->nOutRotate % 180 == 0;
                    out->nFrontWidth = out->OutWidth;
                    out->nFrontHeight = out->OutHeight;
                } else if (in->IsRearSide && info->DoCropReferFront && info->nReferFrontValid == 0) {
                    const bool upright = out->nOutRotate % 180 == 0;
                    const int fw = upright == (out->nFrontUpright != 0) ? out->nFrontWidth : out->nFrontHeight;
                    const int fh = upright == (out->nFrontUpright != 0) ? out->nFrontHeight : out->nFrontWidth;
                    out->CropPosX_End += fw - out->OutWidth;
                    out->CropPosY_End += fh - out->OutHeight;
                    out->OutWidth = outW = fw;
                    out->OutHeight = outH = fh;
                }
                const double a = info->dAngleLast[s];
                const double sn = std::sin(-a * kDegToRad), c = std::cos(a * kDegToRad);
                oX = static_cast<long>(c * out->CropPosX_Beg - sn * out->CropPosY_Beg + 0.5);
                oY = static_cast<long>(sn * out->CropPosX_Beg + c * out->CropPosY_Beg + 0.5);
            }
            if (sheetSet)
                for (int i = 0; i < 8; ++i) *box[i] = grid[i];
            if (r < 1 && result == kCdcOk) result = r <= 0 ? kCdcNoOutput : result;
        } else {
            if (result < 1) {
                cdcDeleteInputInfo(in);
                cdcDeleteCDCInfo(info);
            }
            request = 0;
            oX = oY = 0;
        }
    } while (false);
    if (info->DoCropReferFront || info->DoDeskewReferFront) info->nReferFrontValid = in->IsRearSide;
    if (outW < 1 || outH < 1) {
        if (sideKnown) info->nCropFailed[s] = 1;
        outW = int(width);
        outH = int(height);
        request = 0;
        oX = oY = 0;
        if (result == kCdcOk) {
            IMVA_LOG(kCdcL1, kSrc, "Error!! No output image.\n");
            result = kCdcNoOutput;
        }
    }
    if (angle && sideKnown) *angle = static_cast<float>(info->dAngleLast[in->IsRearSide != 0]);
    if (requestLines) *requestLines = request;
    if (originX) *originX = oX;
    if (originY) *originY = oY;
    if (dstWidth) *dstWidth = outW;
    if (dstHeight) *dstHeight = outH;
    IMVA_LOG(kCdcL3, kSrc, "MSGOut: %d\n", result);
    return result;
}

}  // namespace imva
