/* Record deletion and reset, padding and background setters, and the scan
 * information of every strip with the carrying of lines between strips. */
#include "CDCInfoSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "CDCCommon.h"

namespace imva {
namespace {

constexpr const char* kSrc = "CDCInfoSettings.c";

/* Joins two line blocks into one new block; false when memory runs out. */
bool Join(uint8_t*& first, int firstRows, uint8_t*& second, int secondRows, int step, uint8_t** joined) {
    // Widened to 64 bits before the multiplication, so a large step times the row count does not
    // overflow an int.
    const uint64_t size = uint64_t(step) * uint64_t(firstRows + secondRows);
    auto* out = static_cast<uint8_t*>(cdcAllocateMemoryInternal(nullptr, size));
    if (!out) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! - Memory allocated. AllocatedSize=%llu\n", (unsigned long long)size);
        return false;
    }
    const int total = firstRows + secondRows;
#pragma omp parallel for
    // Each pass writes its own output row and only reads the sources, so the rows can be copied in
    // any order by several threads.
    for (int r = 0; r < total; ++r) {
        // With firstRows = 3, output row 2 is row 2 of first, and output row 4 is row 4 - 3 = 1 of
        // second.
        const uint8_t* src = r < firstRows ? first + size_t(r) * step : second + size_t(r - firstRows) * step;
        memcpy(out + size_t(r) * step, src, size_t(step));
    }
    *joined = out;
    return true;
}

}  // namespace

// Clears what belongs to a single strip. cdcSetScanInfo runs this at the start of each strip, so
// the lines waiting for the next strip (the pTop...Next blocks) must not be released here;
// cdcResetInfo does that.
void cdcDeleteInputInfo(CDC_INPUT_INFO* in) {
    cdcFree(in->pCalLLOI);
    // These pointers are only cleared, with no free of their own; the same holds for pPOIColFlags
    // and pPOIColMap below.
    in->pCalRows = in->pCalCols = nullptr;
    in->nCalRowsBefore = in->nCalRowsAfter = 0;
    cdcFree(in->pPOI);
    in->pPOIColFlags = nullptr;
    in->pPOIColMap = nullptr;
    in->nPOIWidth = 0;
    in->nScannedHeight = 0;
    in->nTopRowsAppended = 0;
    in->nExtraLinesUsed = 0;
    // The side is the one stored in the record, which cdcSetScanInfo sets only after calling this
    // function. The blocks freed here are therefore those of the strip handled before, and the
    // other side's blocks stay.
    const int s = in->IsRearSide != 0;
    cdcFree(in->pTopExImage[s]);
    cdcFree(in->pTopExIRImage[s]);
    in->nTopExImageRows[s] = 0;
    IMVA_LOG(kCdcL7, kSrc, "cdcDeleteInputInfo: Out\n");
}

// Returns the settings and results of one strip to their defaults. The values that must outlive a
// strip, such as dAngleLast, nCropFailed, the nReferFront flags and nCSTerminateState, are left
// alone and are set back in cdcResetInfo.
void cdcDeleteCDCInfo(CDC_INFO* info) {
    info->AdaptiveMode = info->nDoUseIREdgeOnly = info->DoCrop = info->nDoCropWithinImage = 0;
    info->DoDeskew = info->DoSwitchBackground = info->DoKeepShadow = info->IsNoOutput = 0;
    info->DoCropReferFront = info->DoDeskewReferFront = info->DisableDetectBadPixels = 0;
    info->DoFillBadPixels = info->DoFillCalibrationLine = info->DoErodeDarkBorder = 0;
    memset(info->nErodeEdges, 0, sizeof info->nErodeEdges);
    info->nDoSetROI = 0;
    info->fScaleX = info->fScaleY = 1.0f;
    cdcFree(info->pnSmpLineBg);
    cdcFree(info->pnSmpLineComBg);
    cdcFree(info->pSmpImageOrg);
    cdcFree(info->pSmpImageLum);
    cdcFree(info->pEdge);
    cdcFree(info->pROI);
    // Cleared together with the buffers above, so that no origin pointer outlives the edge and
    // region data.
    info->pEdgeOrigin = info->pIREdgeOrigin = info->pROIOrigin = nullptr;
    info->nWidth = info->nHeight = info->nMarginL = info->nMarginR = 0;
    info->nHeightEx = info->SmpHeightExtra = info->nScaleOriginPos = info->nResolution = 0;
    info->nSmpStep = info->nEdgeStep = info->nEdgeOriginOffset = 0;
    info->nEdgeSize = 0;
    info->nROIStep = 0;
    info->nHasTopEx = info->nTopExRows = 0;
    info->nBottomOpen = info->nBottomToEnd = 0;
    info->nBorderPos_T_X = info->nBorderPos_L_X = info->nBorderPos_R_X = info->nBorderPos_B_X = 0;
    info->nBorderPos_T_Y = info->nBorderPos_L_Y = info->nBorderPos_R_Y = info->nBorderPos_B_Y = 0;
    info->nSmpBorderPos_T_X = info->nSmpBorderPos_L_X = info->nSmpBorderPos_R_X = info->nSmpBorderPos_B_X = 0;
    info->nSmpBorderPos_T_Y = info->nSmpBorderPos_L_Y = info->nSmpBorderPos_R_Y = info->nSmpBorderPos_B_Y = 0;
    // Set to -1 and not 0, since 0 would be a valid row or column.
    info->nDocPos_Top = info->nDocPos_Left = info->nDocPos_Right = info->nDocPos_Bottom = -1;
    info->dExtraCropCompensationPage = 0;
    info->ExtraCropT = info->ExtraCropL = info->ExtraCropR = info->ExtraCropB = 0;
    info->ShadowT = info->ShadowL = info->ShadowR = info->ShadowB = 0;
    info->EdgeFillT = info->EdgeFillL = info->EdgeFillR = info->EdgeFillB = 0;
    info->dExtraCropCompensationDocMax = info->dExtraCropCompensation = 0;
    info->DetectDocType = 0;
    info->DetectDocLong = info->DetectDocShort = info->DetectDocBorderL = info->DetectDocBorderS = 0;
    info->doDetectDocCutCorners = 0;
    IMVA_LOG(kCdcL7, kSrc, "cdcDeleteCDCInfo: Out\n");
}

void cdcDeleteDocInfo(CDC_DOC_INFO* doc) {
    *doc = CDC_DOC_INFO{};
    IMVA_LOG(kCdcL7, kSrc, "cdcDeleteDocInfo: Out\n");
}

void cdcDeleteOutputInfo(CDC_OUTPUT_INFO* out) {
    out->nOutRotate = 0;
    out->OutWidth = out->OutHeight = 0;
    out->dOutAngle[0] = out->dOutAngle[1] = 0;
    out->CropPosY_Beg = out->CropPosY_End = out->CropPosX_Beg = out->CropPosX_End = 0;
    cdcFree(out->pbyOutMaskROI);
    out->nOutMaskROIStep = 0;
    IMVA_LOG(kCdcL7, kSrc, "cdcDeleteOutputInfo: Out\n");
}

// Puts one side back to the state before its first page: the four records are emptied, then the
// per-side background, carried lines and page-to-page results. The document colour has no side
// index, so resetting either side drops it for both.
void cdcResetInfo(int side, CDC_BACKGROUND_INFO* bg, CDC_INPUT_INFO* in, CDC_INFO* info, CDC_DOC_INFO* doc,
                  CDC_OUTPUT_INFO* out) {
    const int s = side != 0;
    cdcDeleteInputInfo(in);
    cdcDeleteCDCInfo(info);
    cdcDeleteDocInfo(doc);
    cdcDeleteOutputInfo(out);
    bg->nDocColorValid = 0;
    memset(bg->byDocColor, 0, sizeof bg->byDocColor);
    in->nIsFirstStrip = 1;
    in->XResolution = in->YResolution = 0;
    bg->nDoGetBackground[s] = 0;
    bg->nDoDetectSide[s] = 0;
    bg->nDoDetectHorizontal[s] = 1;
    cdcFree(bg->pBgPixelComp[s]);
    bg->nBgWidth[s] = 0;
    bg->IsLinePair[s] = 0;
    cdcFree(bg->pBgLine[s]);
    bg->pBgLineCopy[s] = nullptr;
    bg->backgroundVal[s] = 0;
    bg->backgroundLumDiff[s] = bg->backgroundLumVDiff[s] = cdcDefaultBackgroundLumDiff(0, 0, 0, 0);
    bg->backgroundWBCbStep[s] = bg->backgroundWBCrStep[s] = 0;
    bg->backgroundChrDiff[s] = 128;
    bg->nDoDetectSideDiff[s] = 0;
    bg->backgroundValL[s] = bg->backgroundValR[s] = 0;
    // The next cdcSetScanInfo for this side reads this flag as "first strip" and then clears it.
    in->nNewPage[s] = 1;
    in->nHasIRImage[s] = 0;
    // The lines saved for a following strip are dropped, so the rows of an old page cannot be put
    // on top of a new one.
    cdcFree(in->pTopExImageNext[s]);
    cdcFree(in->pTopExIRImageNext[s]);
    cdcFree(in->pTopImageNext[s]);
    cdcFree(in->pTopIRImageNext[s]);
    in->nTopExImageNextRows[s] = in->nTopImageNextRows[s] = 0;
    info->dAngleLast[s] = 0;
    info->dCropCompensation[s] = 0;
    info->nLastImageBottomLeftPos[s] = info->nLastImageBottomPos[s] = 0;
    info->nCropFailed[s] = 0;
    // These values have no side index and concern what the rear takes over from the front. Only a
    // reset of the front touches them; resetting the rear after the front leaves them as they are.
    if (s == 0) {
        info->nReferFrontValid = 1;
        info->nReferFrontSkip = 1;
        info->nAngleStored = 0;
        info->nCSTerminateState = 1;
    }
    IMVA_LOG(kCdcL7, kSrc, "cdcResetInfo: Out\n");
}

// The padding mode and colour are kept once for both sides, so the latest call wins whichever side
// it was made for.
void cdcSetPaddingInfo(CDC_BACKGROUND_INFO* bg, int padMode, uint8_t r, uint8_t g, uint8_t b) {
    bg->DoPadColor = padMode;
    bg->PaddedColorR = r;
    bg->PaddedColorG = g;
    bg->PaddedColorB = b;
}

// Stores one side's background and marks a new page for that side, so the next cdcSetScanInfo
// treats its strip as the first. The arrays passed in are copied, and the caller keeps its own.
int cdcSetBackgroundInfo(int rear, int detectSide, int detectHorizontal, int getBackground, const int* compLine,
                         int width, int isLinePair, const int* bgLine, int lineSize, CDC_BACKGROUND_INFO* bg,
                         CDC_INPUT_INFO* in, int value, int lumDiff, int lumVDiff, int cbStep, int crStep,
                         int chrDiff, int valueL, int valueR, int padMode, uint8_t r, uint8_t g, uint8_t b) {
    const int s = rear != 0;
    IMVA_LOG(kCdcL4, kSrc, "In: BackgroundVal=%d\n", value);
    int sideSame = 0;
    if (detectSide) {
        // The tolerance is 0.6 of lumDiff, rounded, but at least 28. A lumDiff of 40 gives 24 and
        // is raised to 28; 60 gives 36. With value 100 and tolerance 36, side values 130 and 120
        // count as the same, while 140 on either side makes sideSame 0.
        const int t = std::max(28, static_cast<int>(0.6 * lumDiff + 0.5));
        sideSame = std::abs(value - valueL) <= t && std::abs(value - valueR) <= t;
    }
    // A line pair without usable data is not an error: the call goes on as if no pair had been
    // given and can still return kCdcOk.
    if (isLinePair && (!bgLine || lineSize < 1)) {
        IMVA_LOG(kCdcL1, kSrc, "Warning!! - Use the wrong line pairs background info, pBgLine=%p, nLineSize=%d\n",
                 static_cast<const void*>(bgLine), lineSize);
        isLinePair = 0;
    }
    in->nNewPage[s] = 1;
    bg->nDoGetBackground[s] = getBackground;
    bg->nDoDetectSide[s] = detectSide;
    bg->nDoDetectHorizontal[s] = detectHorizontal;
    cdcFree(bg->pBgPixelComp[s]);
    if (width > 0) {
        auto* comp = static_cast<int*>(cdcAllocateMemoryInternal(nullptr, uint32_t(width) * 4u));
        if (!comp) {
            IMVA_LOG(kCdcL1, kSrc, "Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(width) * 4u);
            return kCdcNoMemory;
        }
        // Without a compensation line the buffer is filled with zeros, so its width entries are
        // defined either way.
        if (compLine)
            memcpy(comp, compLine, size_t(width) * 4);
        else
            memset(comp, 0, size_t(width) * 4);
        bg->pBgPixelComp[s] = comp;
    }
    bg->nBgWidth[s] = width;
    cdcFree(bg->pBgLine[s]);
    bg->pBgLineCopy[s] = nullptr;
    if (isLinePair) {
        // One allocation holds two copies of the line, 4 bytes per entry each. For lineSize 3 that
        // is 24 bytes: entries 0 to 2 are pBgLine, entries 3 to 5 are pBgLineCopy. The copy points
        // into the same block, so only pBgLine may be freed.
        auto* line = static_cast<int*>(cdcAllocateMemoryInternal(nullptr, uint32_t(lineSize) * 8u));
        if (!line) {
            // The old line is already gone at this point, so the flag must not go on announcing a
            // pair.
            bg->IsLinePair[s] = 0;
            IMVA_LOG(kCdcL1, kSrc, "Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(lineSize) * 8u);
            return kCdcNoMemory;
        }
        memcpy(line, bgLine, size_t(lineSize) * 4);
        memcpy(line + lineSize, bgLine, size_t(lineSize) * 4);
        bg->pBgLine[s] = line;
        bg->pBgLineCopy[s] = line + lineSize;
    }
    bg->IsLinePair[s] = isLinePair;
    bg->backgroundVal[s] = value;
    bg->backgroundLumDiff[s] = lumDiff;
    bg->backgroundLumVDiff[s] = lumVDiff;
    bg->backgroundWBCbStep[s] = cbStep;
    bg->backgroundWBCrStep[s] = crStep;
    bg->backgroundChrDiff[s] = chrDiff;
    // Holds 1 when both side values lie within the tolerance of the main value, and stays 0 when
    // detectSide is off.
    bg->nDoDetectSideDiff[s] = sideSame;
    bg->backgroundValL[s] = valueL;
    bg->backgroundValR[s] = valueR;
    cdcSetPaddingInfo(bg, padMode, r, g, b);
    bg->nDocColorValid = 0;
    memset(bg->byDocColor, 0, sizeof bg->byDocColor);
    IMVA_LOG(kCdcL4, kSrc, "Out=%d\n", 1);
    return kCdcOk;
}

// Prepares the records for one strip. The per-strip state is cleared first, then the settings are
// copied from a, and last the lines kept from the side's previous strip are moved to the top of
// this one. The background has to be set before, because the luminance and switching decisions
// below read it.
int cdcSetScanInfo(const CdcScanInfo& a, CDC_BACKGROUND_INFO* bg, CDC_INPUT_INFO* in, CDC_INFO* info) {
    const int s = a.rear != 0;
    IMVA_LOG(kCdcL4, kSrc, "In: IsRearSide=%d\n", s);
    cdcDeleteInputInfo(in);
    cdcDeleteCDCInfo(info);
    int status = kCdcOk;
    bg->nDoUseBackgroundLum = a.useLum;
    bg->nDoUseBackgroundChr = a.useChr;
    // Tests the caller's useLum, so the check further down that may turn nDoUseBackgroundLum off
    // does not affect this setting.
    bg->doGetBackgroundRegionEdge = bg->nDoGetBackground[s] && a.useLum ? a.bgRegionEdge : 0;
    if (!bg->pBgPixelComp[s]) {
        bg->pBgPixelComp[s] = static_cast<int*>(cdcAllocateMemoryInternal(nullptr, uint32_t(a.width) * 4u));
        if (!bg->pBgPixelComp[s]) {
            IMVA_LOG(kCdcL1, kSrc, "Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(a.width) * 4u);
            // This return skips the common exit below, so the failure has to be recorded here.
            info->nCropFailed[s] = 1;
            return kCdcNoMemory;
        }
        memset(bg->pBgPixelComp[s], 0, size_t(a.width) * 4);
        bg->nBgWidth[s] = a.width;
    }
    // A single background value is no use for luminance when the left or right side lies too far
    // from it. With backgroundLumDiff 20 a difference of 31 is still accepted, 32 turns luminance
    // off. Line pairs are exempt. This must come before switchOn is worked out, which reads the
    // result.
    if (bg->nDoGetBackground[s] && !bg->IsLinePair[s] &&
        (std::abs(bg->backgroundVal[s] - bg->backgroundValL[s]) > bg->backgroundLumDiff[s] + 11 ||
         std::abs(bg->backgroundVal[s] - bg->backgroundValR[s]) > bg->backgroundLumDiff[s] + 11))
        bg->nDoUseBackgroundLum = 0;
    // Page mode uses no gap; otherwise the gap is at least 0.08, so 0.05 becomes 0.08 and 0.2
    // stays.
    in->dEOPGap = a.pageMode ? 0.0 : std::max(a.eopGap, 0.08);
    in->IsPageMode = a.pageMode;
    in->IsRearSide = s;
    info->AdaptiveMode = a.adaptive != 0;
    info->nDoUseIREdgeOnly = a.irOnly != 0;
    info->DoCrop = a.crop;
    // Deskewing takes precedence: cropping within the image is off whenever deskew is requested.
    info->nDoCropWithinImage = a.deskew ? 0 : a.cropWithinImage;
    info->DoDeskew = a.deskew;
    info->DoSwitchBackground = a.switchBackground;
    info->DoKeepShadow = a.keepShadow;
    info->IsNoOutput = a.noOutput;
    info->DoCropReferFront = a.cropReferFront;
    info->DoDeskewReferFront = a.deskewReferFront;
    info->DisableDetectBadPixels = a.disableBadPixels;
    info->DoFillBadPixels = a.disableBadPixels == 1 ? 0 : a.fillBadPixels;
    info->DoFillCalibrationLine = a.fillCalibrationLine;
    info->DoErodeDarkBorder = a.darkBorder;
    // Without an edge list all four entries are set to 1.
    for (int i = 0; i < 4; ++i) info->nErodeEdges[i] = a.edges ? a.edges[i] : 1;
    /* The background is switched (and the region of interest built) with an
     * infrared plane, or on a dark background whose luminance is used. */
    const int switchOn = a.hasIR ? a.switchBackground != 0
                                 : (bg->nDoUseBackgroundLum && bg->nDoGetBackground[s] && bg->backgroundVal[s] <= 64
                                        ? a.switchBackground
                                        : 0);
    info->nDoSetROI = switchOn;
    info->ExtraCropT = a.extraT;
    info->ExtraCropL = a.extraL;
    info->ExtraCropR = a.extraR;
    info->ExtraCropB = a.extraB;
    info->dExtraCropCompensationDocMax = a.compensationDocMax;
    info->dExtraCropCompensation = a.compensation;
    // Written as a negated range so that a NaN, for which both comparisons are false, also ends up
    // here and becomes 0.5. A value of -0.7 becomes -0.5.
    if (!(a.compensation > -0.5 && a.compensation < 0.5)) {
        IMVA_LOG(kCdcL1, kSrc,
                 "Warning!! - ABS(pInfo->dExtraCropCompensation) > CDCExtraCroppingSize, set maximum default "
                 "value. abs()=%f\n",
                 0.5);
        info->dExtraCropCompensation = a.compensation < 0 ? -0.5 : 0.5;
    }
    info->ShadowT = a.shadowT;
    info->ShadowL = a.shadowL;
    info->ShadowR = a.shadowR;
    info->ShadowB = a.shadowB;
    info->EdgeFillT = a.fillT;
    info->EdgeFillL = a.fillL;
    info->EdgeFillR = a.fillR;
    info->EdgeFillB = a.fillB;
    info->DetectDocType = a.docType;
    info->DetectDocLong = a.docLong;
    info->DetectDocShort = a.docShort;
    info->DetectDocBorderL = a.borderL;
    info->DetectDocBorderS = a.borderS;
    info->doDetectDocCutCorners = a.cutCorners;
    in->nTopRowsAppended = 0;
    in->XResolution = a.xRes;
    in->YResolution = a.yRes;
    // The new-page mark is used up here: the first strip after a reset or a new background sees 1,
    // the following strips of that side see 0.
    in->nIsFirstStrip = in->nNewPage[s];
    in->nNewPage[s] = 0;
    // The first strip decides whether the page has an infrared plane. Later strips must agree,
    // because the carried infrared lines are joined and used on that basis.
    if (in->nIsFirstStrip) {
        in->nHasIRImage[s] = a.hasIR != 0;
    } else if (in->nHasIRImage[s] != (a.hasIR != 0)) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        status = kCdcWrongParams;
    }
    if (status == kCdcOk) {
        info->dCropCompensation[s] = 0;
        info->nCropFailed[s] = 0;
        // Called before the kept blocks change hands, as Join below reads them with this strip's
        // bytes per line.
        cdcTakeCarriedLayout(in, s, CdcLineLayout{a.width, a.channels, a.bytesPerLine, a.hasIR ? a.irBytesPerLine : 0});
        /* The seam saved by the previous strip becomes the current one. */
        cdcFree(in->pTopExImage[s]);
        cdcFree(in->pTopExIRImage[s]);
        // The blocks change owner without being copied. The Next pointers are cleared afterwards
        // so that each block has one owner and is freed once.
        in->pTopExImage[s] = in->pTopExImageNext[s];
        in->pTopExIRImage[s] = in->pTopExIRImageNext[s];
        in->nTopExImageRows[s] = in->nTopExImageNextRows[s];
        in->pTopExImageNext[s] = in->pTopExIRImageNext[s] = nullptr;
        in->nTopExImageNextRows[s] = 0;
        if (in->nTopImageNextRows[s] < 1 || !in->pTopImageNext[s]) {
            cdcFree(in->pTopImageNext[s]);
            cdcFree(in->pTopIRImageNext[s]);
            in->nTopImageNextRows[s] = 0;
        } else {
            // Counts only the rows from pTopImageNext, not the seam rows that may lie above them.
            in->nTopRowsAppended = in->nTopImageNextRows[s];
            if (in->nTopExImageRows[s] < 1 || !in->pTopExImage[s]) {
                cdcFree(in->pTopExImage[s]);
                cdcFree(in->pTopExIRImage[s]);
                // With no seam there is nothing to join, so the kept block itself becomes the top
                // block.
                in->pTopExImage[s] = in->pTopImageNext[s];
                in->pTopExIRImage[s] = in->pTopIRImageNext[s];
                in->nTopExImageRows[s] = in->nTopImageNextRows[s];
            } else {
                // Seam rows go first, kept rows follow. With ex = 3 and next = 5 the joined block
                // has 8 rows, of which nTopRowsAppended counts the last 5.
                const int ex = in->nTopExImageRows[s], next = in->nTopImageNextRows[s];
                uint8_t* joined = nullptr;
                uint8_t* joinedIR = nullptr;
                // Both planes are joined before any source is freed, so a failure on the infrared
                // plane leaves the old blocks complete. Without infrared, joinedIR stays null and
                // becomes the plane's pointer.
                if (!Join(in->pTopExImage[s], ex, in->pTopImageNext[s], next, a.bytesPerLine, &joined) ||
                    (in->nHasIRImage[s] &&
                     !Join(in->pTopExIRImage[s], ex, in->pTopIRImageNext[s], next, a.irBytesPerLine, &joinedIR))) {
                    /* The kept rows stay where they are; the page restarts at the side's next strip. */
                    cdcFree(joined);
                    status = kCdcNoMemory;
                } else {
                    cdcFree(in->pTopExImage[s]);
                    cdcFree(in->pTopExIRImage[s]);
                    in->pTopExImage[s] = joined;
                    in->pTopExIRImage[s] = joinedIR;
                    in->nTopExImageRows[s] = ex + next;
                    cdcFree(in->pTopImageNext[s]);
                    cdcFree(in->pTopIRImageNext[s]);
                }
            }
            if (status == kCdcOk) {
                // After a plain handover these blocks belong to pTopExImage and pTopExIRImage;
                // leaving the pointers set would let a later call free them a second time.
                in->pTopImageNext[s] = in->pTopIRImageNext[s] = nullptr;
                in->nTopImageNextRows[s] = 0;
            }
        }
    }
    // Each status below 1 that reaches this point marks the side as failed. The flag is cleared
    // again by the next strip whose infrared setting is accepted, or by cdcResetInfo.
    if (status < 1) info->nCropFailed[s] = 1;
    IMVA_LOG(kCdcL4, kSrc, "MSGOut: %d\n", status);
    return status;
}

// Works on the record returned by cdcGetCDCInfo and stores the state only if cropping or deskewing
// refers to the front. Those two flags are cleared by cdcDeleteCDCInfo and filled by
// cdcSetScanInfo, so a call made before the scan information is set changes nothing.
void cdcSetCSTerminateState(int state) {
    CDC_INFO* info = cdcGetCDCInfo();
    if (info->DoCropReferFront || info->DoDeskewReferFront) info->nCSTerminateState = state;
    IMVA_LOG(kCdcL4, kSrc, "Out\n");
}

}  // namespace imva
