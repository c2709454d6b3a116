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

// Turns one strip into an output size, skew angle, origin and count of further lines wanted.
// ImvaCropDeskewCont_2D fills a StripCall, runs Geometry and then Outputs, while the pixel
// analysis is left to the cdc functions. Geometry runs its steps in a fixed order, each leaving
// its findings in StripCall members for the next. What must last from strip to strip lives in the
// records fetched through the cdcGet functions, mostly indexed by side, 0 front and 1 rear.
// Whichever step gives up, outW and outH stay 0, and Outputs then reports the whole strip, except
// after a line-pair measurement.
constexpr const char* kSrc = "CDCCropDeskewContLib.c";
constexpr const char* kFn = "ImvaCropDeskewCont_2D";

// Rounds any angle to the nearest quarter turn by picking one of eight 45 degree sectors. 44 falls
// in sector 0 and gives 0, 45 in sector 1 gives 90, 315 in sector 7 gives 0 again. -90 is first
// lifted to 270, sector 6, giving 270; without that lift a negative remainder would index before
// the table.
int QuarterTurn(long angle) {
    long r = angle % 360;
    if (r < 0) r += 360;
    static const int kTurns[8] = {0, 90, 90, 180, 180, 270, 270, 0};
    return kTurns[r / 45];
}

/* One strip: its arguments, the engine's records, the decoded settings and
 * what each step hands on to the next, one member function a step. */
struct StripCall {
    // The members from here to bad are filled by position from the brace list in
    // ImvaCropDeskewCont_2D, so their order must match that list. Members after bad take their
    // default initialisers.
    const CDC_CROP_SETTINGS* params;
    const CDC_BORDER_SETTINGS* side;
    uint8_t* const* src;
    long depth, channels, sequence, width, height, bytesPerLine, xRes, yRes;
    const uint8_t* ir;
    long irBytesPerLine;
    CDC_BAD_PIXEL_INFO* bad;
    CDC_BACKGROUND_INFO* bg = cdcGetBgInfo();
    CDC_INPUT_INFO* in = cdcGetInputInfo();
    CDC_INFO* info = cdcGetCDCInfo();
    CDC_DOC_INFO* doc = cdcGetDocInfo();
    CDC_OUTPUT_INFO* out = cdcGetOutputInfo();

    int result = kCdcOk;
    // Stays -1 until DecodeSettings has accepted the settings; it indexes the per-side arrays, so
    // nothing may use it before sideKnown is true.
    int s = -1;
    int request = 0, outW = 0, outH = 0;
    long oX = 0, oY = 0;
    bool sideKnown = false;
    /* a line-pair measurement ends the call, its outputs unwritten */
    bool ended = false;
    /* the decoded settings */
    int turn = 0;
    double unit = 1, sideRange = 0;
    int shadowFlags[4] = {0, 0, 0, 0};
    int series = 0;
    unsigned long flags = 0;
    bool hasIR = false;
    int irOnly = 0, cropWithin = 0, darkBorder = 0;
    CdcModelSwitches sw{};
    double gap = 0, compDocMax = 0, comp = 0, fillT = 0, fillB = 0, fillL = 0, fillR = 0;
    /* the scanned area of a page, and the default background */
    int top = 0, bottom = 0;
    bool areaFound = false;
    int enable = 0, userDefined = 0, nonuniform = 0, v = 0;
    // Status of the steps up to preprocessing, kept apart from result because cdcCropDeskew
    // overwrites result while OutputSize still needs to know how preprocessing ended.
    int pre = kCdcOk;
    bool referBoth = false;

    // Only the two size pointers are required among the outputs; angle, line request and origin
    // may be null. Missing pointers or sizes below 1 give kCdcWrongParams, a pixel format or
    // resolution outside the accepted set gives kCdcUnsupported.
    bool CheckArguments(long* dstWidth, long* dstHeight) {
        if (!params || !side || !src || !dstWidth || !dstHeight || width < 1 || height < 1 || bytesPerLine < 1) {
            IMVA_LOG_AS(kCdcL1, kSrc, kFn, "Error!! Wrong parameters.\n");
            result = kCdcWrongParams;
            return false;
        }
        // The IR image and its line length must come together: an image with length 0 is refused,
        // and so is a length of 1 or more without an image.
        if ((ir != nullptr) != (irBytesPerLine >= 1)) {
            IMVA_LOG_AS(kCdcL1, kSrc, kFn, "Error!! Wrong parameters - Bad pIRImage.\n");
            result = kCdcWrongParams;
            return false;
        }
        if (depth != 8 || sequence < 0 || sequence > 5 || (channels != 1 && channels != 3 && channels != 4) ||
            xRes < 50 || yRes < 50) {
            IMVA_LOG_AS(kCdcL1, kSrc, kFn, "Error!! Wrong parameters.\n");
            result = kCdcUnsupported;
            return false;
        }
        return true;
    }

    /* The flag word's switches. */
    void ReadSwitches() {
        flags = static_cast<unsigned long>(params->nCDCFlags);
        hasIR = ir && irBytesPerLine > 0;
        irOnly = (flags & kCdcIREdgeOnly) != 0;
        // Edge detection on IR alone has nothing to work on without an IR image, so the switch is
        // dropped with a warning and the strip goes on.
        if (irOnly && !hasIR) {
            IMVA_LOG_AS(kCdcL1, kSrc, kFn, "Warning!! No IR image. Disable edge detection with IR image only.\n");
            irOnly = 0;
        }
        sw.crop = (flags & kCdcCrop) != 0;
        sw.deskew = (flags & kCdcDeskew) != 0;
        // Cropping within the image holds only with crop on and deskew off; bit 0 of
        // nDetectDocType then cancels it as well.
        cropWithin = !sw.deskew && (flags & kCdcCrop) && (flags & kCdcCropWithinImage);
        if (params->nDetectDocType & 1) {
            if (cropWithin)
                IMVA_LOG_AS(kCdcL1, kSrc, kFn,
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
        // The plain dark-border flag is the gate: the numbered flags count only when it is set. If
        // several are set, 3 wins over 4 and 4 over 5; with none of them the value is 1.
        if (flags & kCdcDarkBorder)
            darkBorder = (flags & kCdcDarkBorder3)   ? 3
                         : (flags & kCdcDarkBorder4) ? 4
                         : (flags & kCdcDarkBorder5) ? 5
                                                     : 1;
        // Dark-border handling needs both crop and deskew, so switching either off clears whatever
        // value was picked above.
        if (!sw.crop || !sw.deskew) darkBorder = 0;
    }

    /* The settings in inches, the side and the model series; false on a
     * resolution unit below 1. */
    bool DecodeSettings() {
        turn = QuarterTurn(params->lOrientationAngle);
        unit = double(params->lResolutionUnit);
        // This division comes before lResolutionUnit is checked, hence the floor of 1 on the
        // divisor. The range is then held to at least 0.06 inch: 12 pixels at 300 per inch give
        // 0.04, which becomes 0.06.
        sideRange = side->lDetectSideRange / std::max(unit, 1.0);
        if (sideRange < 0.06) sideRange = 0.06;
        // A flag is 1 where the side has no shadow margin. The order is top, left, right, bottom,
        // unlike the top, bottom, left, right order used for the lengths below.
        shadowFlags[0] = side->lShadow_Top == 0, shadowFlags[1] = side->lShadow_Left == 0;
        shadowFlags[2] = side->lShadow_Right == 0, shadowFlags[3] = side->lShadow_Bottom == 0;
        IMVA_LOG_AS(kCdcL4, kSrc, kFn, "cdcCheckSeries\n");
        cdcCheckSeries(params->wVID, params->wPID, &series);
        // Must stay ahead of the divisions by unit below. Returning here leaves sideKnown false,
        // so Outputs will not index a record with s still at -1.
        if (params->lResolutionUnit < 1) {
            IMVA_LOG_AS(kCdcL1, kSrc, kFn, "Error!! Wrong parameters.\n");
            result = kCdcWrongParams;
            return false;
        }
        ReadSwitches();
        // A gap of zero or less means unset and becomes 0.04 inch; 30 at 300 per inch gives 0.1.
        gap = params->lEOPGapLength > 0 ? params->lEOPGapLength / unit : 0.04;
        sw.extraT = params->lExtraCrop_Top / unit;
        sw.extraB = params->lExtraCrop_Bottom / unit;
        sw.extraL = params->lExtraCrop_Left / unit;
        sw.extraR = params->lExtraCrop_Right / unit;
        compDocMax = params->lExtraCropCompensationDocMax / unit;
        comp = params->lExtraCropCompensation / unit;
        sw.shadowT = side->lShadow_Top / unit;
        sw.shadowB = side->lShadow_Bottom / unit;
        sw.shadowL = side->lShadow_Left / unit;
        sw.shadowR = side->lShadow_Right / unit;
        // Edge fill is held between 0.02 and 0.5 inch: at 300 per inch, 3 pixels give 0.01 and
        // become 0.02, while 240 give 0.8 and become 0.5. The extra crop and shadow lengths above
        // are not limited this way.
        auto fill = [&](long val) { return std::min(std::max(val / unit, 0.02), 0.5); };
        fillT = fill(params->lEdgeFill_Top), fillB = fill(params->lEdgeFill_Bottom);
        fillL = fill(params->lEdgeFill_Left), fillR = fill(params->lEdgeFill_Right);
        sw.sideRange = sideRange;
        // Only the exact value 1 selects the rear; any other value counts as the front.
        s = side->nIsRearSide == 1 ? 1 : 0;
        sideKnown = true;
        return true;
    }

    /* In page mode, the rows of the strip that hold the scanned area. */
    void DetectScanArea() {
        // The area runs from top up to but not including bottom and starts as the whole strip, so
        // a search that fails leaves its own end untouched while the other may still move.
        top = 0, bottom = int(height);
        if (!sw.detectScanArea) return;
        int found = 0;
        IMVA_LOG_AS(kCdcL4, kSrc, kFn, "cdcDetectScanAreaVertical for top\n");
        if (cdcDetectScanAreaVertical(src, 8, int(channels), int(sequence), int(width), int(height), 1, 0,
                                      int(2 * yRes), &found) == kCdcOk) {
            top = found;
            areaFound = true;
            IMVA_LOG_AS(kCdcL4, kSrc, kFn, "nDetectScanAreaHeightT=%d\n", top);
        } else {
            IMVA_LOG_AS(kCdcL4, kSrc, kFn, "Detect the top of height of scan area failed. Use the original height.\n");
        }
        IMVA_LOG_AS(kCdcL4, kSrc, kFn, "cdcDetectScanAreaVertical for bottom\n");
        if (cdcDetectScanAreaVertical(src, 8, int(channels), int(sequence), int(width), int(height), 0, 0,
                                      int(2 * yRes), &found) == kCdcOk) {
            bottom = found;
            areaFound = true;
            IMVA_LOG_AS(kCdcL4, kSrc, kFn, "nDetectScanAreaHeightB=%d\n", bottom);
        } else {
            IMVA_LOG_AS(kCdcL4, kSrc, kFn,
                        "Detect the bottom of height of scan area failed. Use the original height.\n");
        }
        // Ends that meet or cross leave no rows, so the whole strip is used instead. areaFound
        // stays set, which does no harm to the count in Preprocess because bottom - top is then
        // the full height.
        if (bottom <= top) top = 0, bottom = int(height);
    }

    /* A new page of the side: the scanner background measured and the
     * side's carried state reset. A strip of another width than the side's
     * background starts a page: the background buffers hold one value per
     * column of their page. False when the call ends here. */
    bool StartPage() {
        // Runs for every strip, ahead of the early return, because Preprocess needs nonuniform
        // even when no page starts.
        v = cdcDefaultBackgroundColor(0, 8, 0, 0, 0, 0, &enable, &userDefined, &nonuniform);
        const bool otherWidth = bg->pBgPixelComp[s] && bg->nBgWidth[s] != width;
        // A strip continues its page only if none of these holds. nCropFailed is set by CropDeskew
        // or Outputs when a strip gave no usable geometry, so the side's next strip measures the
        // background afresh.
        if (!(in->nNewPage[s] || params->nIsFirstDoc || info->nCropFailed[s] || otherWidth)) return true;
        CdcPageStart ps{s, top, bottom, src, int(channels), int(sequence), int(width), int(bytesPerLine),
                        int(xRes), int(yRes), (flags & kCdcBgOnBottomOnly) != 0, sw.useLum, sw.useChr,
                        int(params->nDoInternalSettings), series, params->wVID, params->wPID, params->DoRoughCrop,
                        params->DoRoughCropForCS, int(params->nDoSetPaddedColor),
                        {int(params->byFillR), int(params->byFillG), int(params->byFillB)}, sideRange, v, enable,
                        userDefined, nonuniform};
        // Bit 0 asks for a line-pair measurement: the page start does the work, its status becomes
        // the call's result, and ended keeps Outputs from running.
        ps.linePairsMode = (params->nLinePairsMode & 1) != 0;
        result = cdcPageStart(ps, bg, in, info, doc, out);
        if (ps.linePairsMode) {
            ended = true;
            return false;
        }
        if (result < 1) return false;
        // The page start works on its own copy of these two switches, so they are read back for
        // SetScanInfo to record.
        sw.useLum = ps.useLum;
        sw.useChr = ps.useChr;
        return true;
    }

    /* The model's defaults and the strip's settings in the records. */
    void SetScanInfo() {
        IMVA_LOG_AS(kCdcL4, kSrc, kFn, "cdcCheckModel\n");
        // Receives sw by address and so can alter the switches and lengths in it; it has to run
        // before they are copied into si. The edge fills, gap and compensation values lie outside
        // sw and are not passed to it.
        cdcCheckModel(int(params->nDoInternalSettings), params->wVID, params->wPID, series, s, bg, int(xRes),
                      int(yRes), int(params->DoRoughCropForCS), &sw);
        // The measured background is used only when the side has one; otherwise 0 goes along with
        // the cleared flag. StartPage must therefore have run first.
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
        si.channels = int(channels);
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
        IMVA_LOG_AS(kCdcL4, kSrc, kFn, "cdcSetScanInfo\n");
        result = cdcSetScanInfo(si, bg, in, info);
        // The full strip height for now; Preprocess narrows it when a scanned area was found.
        in->nScannedHeight = int(height);
    }

    /* The lines kept for the next strip, then the first strip of a page
     * made into the sample grid, its edge maps and the initial box. */
    void Preprocess() {
        // Carries a failure of SetScanInfo forward, so that CropDeskew sees it even though nothing
        // is preprocessed.
        pre = result;
        if (result != kCdcOk) return;
        if (sw.pageMode && sw.detectScanArea && areaFound) {
            in->nScannedHeight = bottom - top;
            IMVA_LOG_AS(kCdcL4, kSrc, kFn, "pCDCIn->nScannedHeight=%d\n", in->nScannedHeight);
        }
        IMVA_LOG_AS(kCdcL4, kSrc, kFn, "cdcSetTopExImageNext\n");
        // Only the scanned rows are kept, so colour and IR must start at the same row: with top 40
        // and 2048 bytes per IR line, the IR pointer moves on by 81920 bytes.
        pre = cdcSetTopExImageNext(in, src + top, int(width), bottom - top, int(bytesPerLine),
                                   hasIR ? ir + size_t(top) * irBytesPerLine : nullptr,
                                   hasIR ? int(irBytesPerLine) : 0);
        if (pre != kCdcOk) return;
        int adaptive = 0;
        uint8_t region = 0;
        cdcGetBadPixelsSettings(s, &adaptive, &region);
        // Unlike the call above, the strip gets the unshifted line pointers and IR start, with top
        // and bottom passed as limits inside them. Shifting them here too would apply top twice.
        const CdcStrip strip{src, int(channels), int(sequence), int(width), 0, 0, top, bottom, int(height),
                             int(bytesPerLine), hasIR ? ir : nullptr, hasIR ? int(irBytesPerLine) : 0};
        IMVA_LOG_AS(kCdcL4, kSrc, kFn, "cdcPreprocessing\n");
        pre = cdcPreprocessing(bad, bg, in, info, nonuniform, adaptive, region, strip, sideRange);
    }

    /* The whole-page crop-deskew once the search reports a document (or
     * the rear takes the front's geometry). A strip refused before its
     * sample grid was built has no grid to crop on, even when the rear
     * would follow its front. */
    void CropDeskew() {
        result = pre;
        // True when the rear is to take both crop and angle from the front; a resolution above 0
        // shows that a sample grid exists.
        referBoth = info->DoCropReferFront && info->DoDeskewReferFront && info->nResolution > 0;
        // A strip found too small or without an edge is still cropped when the front's geometry
        // can stand in; other refusals are not.
        if (pre == kCdcOk || ((pre == kCdcTooSmall || pre == kCdcNoEdge) && referBoth)) {
            const CdcPageFlags pf{bg->nDoGetBackground[s], bg->backgroundVal[s], sw.cornerTop, sw.cornerBottom,
                                  in->nIsFirstStrip, in->IsRearSide, in->IsPageMode, in->nHasIRImage[s],
                                  bg->nDoDetectHorizontal[s], bg->nDoDetectSide[s],
                                  bg->nDoDetectSide[s] ? bg->nDoDetectSideDiff[s] : 0, shadowFlags,
                                  cdcGetRecordSet()};
            IMVA_LOG_AS(kCdcL4, kSrc, kFn, "cdcCropDeskew\n");
            result = cdcCropDeskew(pf, info, &request, int(width), top, bottom, in->dEOPGap);
            // With the bottom edge still open, the request for more lines is raised to at least
            // what the open bottom needs, never lowered.
            if (result >= 1 && info->nBottomOpen)
                request = std::max(request, cdcOpenBottomRequest(bottom, int(yRes)));
            // In page mode the image is the whole page, so no further lines are asked for.
            if (in->IsPageMode) request = 0;
        } else if (pre >= 1) {
            // A refusal with a positive status marks the side, which makes StartPage begin a page
            // again on its next strip.
            info->nCropFailed[s] = 1;
        }
    }

    /* Length rules of the fixed-size card modes, on the box in image
     * pixels. */
    void ApplyCardLengthRules(bool sheetSet) {
        // Width and height of the box in inches, with 0 for an empty or reversed box. The longer
        // one is tested: 1350 pixels at 300 dpi are 4.5 inches, over the 4.2 limit, so the card
        // mode is switched off.
        const double l1 = info->nBorderPos_R_X - info->nBorderPos_L_X > 0
                              ? double(info->nBorderPos_R_X - info->nBorderPos_L_X) / in->XResolution
                              : 0;
        const double l2 = info->nBorderPos_B_Y - info->nBorderPos_T_Y > 0
                              ? double(info->nBorderPos_B_Y - info->nBorderPos_T_Y) / in->YResolution
                              : 0;
        const double cropped = std::max(l1, l2);
        if (!sheetSet && cropped >= 4.2) {
            // Bits 0 and 1 are read together: 1 loses bit 0, 3 loses both, and 2 alone is left as
            // it is.
            if ((info->DetectDocType & 3) == 1) {
                info->DetectDocType &= ~1;
                IMVA_LOG_AS(kCdcL3, kSrc, kFn, "Disable CDCLFS_TaiwanID mode. dCroppedImageLength=%f\n", cropped);
            } else if ((info->DetectDocType & 3) == 3) {
                info->DetectDocType &= ~3;
                IMVA_LOG_AS(kCdcL3, kSrc, kFn, "Disable CDCLFS_TaiwanIDwBorder mode. dCroppedImageLength=%f\n",
                            cropped);
            }
        }
        // Read after the bits may have been cleared, so an overlong document gets no card
        // compensation. The maximum only raises a pending value: type 3 lifts 0.04 to 0.1, type 1
        // leaves 0.1 alone. With sheetSet the method changes nothing.
        const int type = info->DetectDocType & 3;
        double& pending = info->dCropCompensation[s];
        if (!sheetSet) pending = std::max(pending, type == 1 ? 0.04 : type == 3 ? 0.1 : 0.0);
    }

    /* A rear that takes the front's crop takes its size too; the origin of
     * the box in the source. */
    void SizeAndOrigin() {
        // The front stores its size and whether it stands upright, for the rear to take over
        // later; the front must therefore be processed first.
        if (!in->IsRearSide && info->DoCropReferFront) {
            out->nFrontUpright = out->nOutRotate % 180 == 0;
            out->nFrontWidth = out->OutWidth;
            out->nFrontHeight = out->OutHeight;
        } else if (in->IsRearSide && info->DoCropReferFront && info->nReferFrontValid == 0) {
            // If both sides are turned alike the front's size is taken as it is, otherwise width
            // and height swap: a front of 1700 by 2200 at 0 degrees gives a rear turned by 90 a
            // size of 2200 by 1700. The box ends move by the difference, so the box and the size
            // still agree.
            const bool upright = out->nOutRotate % 180 == 0;
            const int fw = upright == (out->nFrontUpright != 0) ? out->nFrontWidth : out->nFrontHeight;
            const int fh = upright == (out->nFrontUpright != 0) ? out->nFrontHeight : out->nFrontWidth;
            out->CropPosX_End += fw - out->OutWidth;
            out->CropPosY_End += fh - out->OutHeight;
            out->OutWidth = outW = fw;
            out->OutHeight = outH = fh;
        }
        // Rotates the start of the crop box by minus the page angle to find it in the source. With
        // 1 degree and a start of 100, 200, the sums are about 103.5 and 198.2, and adding 0.5
        // before the cut gives 103 and 198.
        const double a = info->dAngleLast[s];
        const double sn = std::sin(-a * kDegToRad), c = std::cos(a * kDegToRad);
        oX = static_cast<long>(c * out->CropPosX_Beg - sn * out->CropPosY_Beg + 0.5);
        oY = static_cast<long>(sn * out->CropPosX_Beg + c * out->CropPosY_Beg + 0.5);
    }

    /* The found geometry turned into the output size of the page. The
     * carrier-sheet record set keeps its box on the analysis grid; the
     * output size is measured on it in image pixels. */
    void OutputSize() {
        // Geometry counts only with a positive status and either a clean preprocessing or the
        // front's geometry to follow. Otherwise the line request and origin are cleared; the two
        // records are dropped only on a status below 1.
        if (!(result >= 1 && (pre == kCdcOk || referBoth))) {
            if (result < 1) {
                cdcDeleteInputInfo(in);
                cdcDeleteCDCInfo(info);
            }
            request = 0;
            oX = oY = 0;
            return;
        }
        const bool sheetSet = cdcGetRecordSet() != 0;
        // Four X positions first, then four Y, since the two halves are scaled differently below.
        // Pointers are kept so that the grid values can be written back after measuring.
        int* const box[8] = {&info->nBorderPos_T_X, &info->nBorderPos_L_X, &info->nBorderPos_R_X,
                             &info->nBorderPos_B_X, &info->nBorderPos_T_Y, &info->nBorderPos_L_Y,
                             &info->nBorderPos_R_Y, &info->nBorderPos_B_Y};
        int grid[8];
        for (int i = 0; i < 8; ++i) grid[i] = *box[i];
        if (sheetSet) {
            for (int i = 0; i < 4; ++i) *box[i] = static_cast<int>(grid[i] * info->fScaleX + 0.5);
            // Rows carried in above the strip are taken off before scaling: grid row 110 with 10
            // such rows and a scale of 3 gives image row 300.
            for (int i = 4; i < 8; ++i) *box[i] = static_cast<int>((grid[i] - info->nTopExRows) * info->fScaleY + 0.5);
        }
        // Comes before the size is computed because it changes the document type and the pending
        // compensation in info, which the size function receives.
        ApplyCardLengthRules(sheetSet);
        IMVA_LOG_AS(kCdcL4, kSrc, kFn, "cdcGetOutputImageSize\n");
        const int r = cdcGetOutputImageSize(in->IsRearSide, in, info, doc, out, turn, int(width), int(height), &outW,
                                            &outH);
        if (r <= 0) {
            outW = outH = 0;
            cdcDeleteInputInfo(in);
            cdcDeleteCDCInfo(info);
        } else {
            SizeAndOrigin();
        }
        if (sheetSet)
            for (int i = 0; i < 8; ++i) *box[i] = grid[i];
        // A strip that was fine until its size failed becomes kCdcNoOutput; any other status is
        // kept, as it tells the earlier cause.
        if (r < 1 && result == kCdcOk) result = r <= 0 ? kCdcNoOutput : result;
    }

    /* The strip's geometry; a refused strip ends it. */
    void Geometry(long* dstWidth, long* dstHeight) {
        // The order matters: the scanned rows feed the page start, its background feeds the
        // records, and the records feed preprocessing and the crop. A return from here still leads
        // to Outputs unless ended is set.
        if (!CheckArguments(dstWidth, dstHeight) || !DecodeSettings()) return;
        DetectScanArea();
        if (!StartPage()) return;
        SetScanInfo();
        Preprocess();
        CropDeskew();
        OutputSize();
    }

    /* The outputs: the whole strip when no output size was found. */
    void Outputs(float* angle, long* requestLines, long* originX, long* originY, long* dstWidth, long* dstHeight) {
        // Becomes 0 after a front and 1 after a rear, so SizeAndOrigin lets a rear take the
        // front's size on the first rear strip after a front and not on the following ones.
        if (info->DoCropReferFront || info->DoDeskewReferFront) info->nReferFrontValid = in->IsRearSide;
        if (outW < 1 || outH < 1) {
            // sideKnown is false when the arguments or settings were refused; s is then -1 and
            // must not be used as an index.
            if (sideKnown) info->nCropFailed[s] = 1;
            outW = int(width);
            outH = int(height);
            request = 0;
            oX = oY = 0;
            // An earlier error or refusal keeps its own status; only a result that still says
            // success is changed.
            if (result == kCdcOk) {
                IMVA_LOG_AS(kCdcL1, kSrc, kFn, "Error!! No output image.\n");
                result = kCdcNoOutput;
            }
        }
        if (angle) *angle = static_cast<float>(info->dAngleLast[in->IsRearSide != 0]);
        if (requestLines) *requestLines = request;
        if (originX) *originX = oX;
        if (originY) *originY = oY;
        if (dstWidth) *dstWidth = outW;
        if (dstHeight) *dstHeight = outH;
    }
};

}  // namespace

// Processes one strip and returns its status; a status other than kCdcOk still comes with a size,
// that of the strip itself. The exception is a line-pair measurement, where no output but the
// zeroed angle is written.
int ImvaCropDeskewCont_2D(const CDC_CROP_SETTINGS* params, const CDC_BORDER_SETTINGS* side, uint8_t* const* src,
                          long depth, long channels, long sequence, long width, long height, long bytesPerLine,
                          long xRes, long yRes, const uint8_t* ir, long irBytesPerLine, CDC_BAD_PIXEL_INFO* bad,
                          float* angle, long* requestLines, long* originX, long* originY, long* dstWidth,
                          long* dstHeight) {
    IMVA_LOG(kCdcL3, kSrc, "In\n");
    StripCall c{params, side, src, depth, channels, sequence, width, height, bytesPerLine, xRes, yRes, ir,
                irBytesPerLine, bad};
    // Set to defaults once, when the caller's record is first seen; later calls leave it alone so
    // that it can gather across strips. A null pointer is accepted here.
    if (bad && bad->nInitialised != 1) {
        *bad = CDC_BAD_PIXEL_INFO{};
        bad->nInitialised = 1;
    }
    if (angle) *angle = 0;
    // These four run before every strip, not only at a page start. StartPage reads nNewPage and
    // nCropFailed afterwards, so those flags have to outlive them; the background record is not
    // among the four.
    cdcDeleteInputInfo(c.in);
    cdcDeleteCDCInfo(c.info);
    cdcDeleteDocInfo(c.doc);
    cdcDeleteOutputInfo(c.out);
    c.Geometry(dstWidth, dstHeight);
    if (!c.ended) c.Outputs(angle, requestLines, originX, originY, dstWidth, dstHeight);
    IMVA_LOG(kCdcL3, kSrc, "MSGOut: %d\n", c.result);
    return c.result;
}

}  // namespace imva
