/* The merge module's type mask and reset, and the strip-wise carrier-sheet
 * step: the caller's options packed into the engine's records, one run of
 * the carrier-sheet engine on the strip. */
#include "CDCSMergeTwoSides.h"

#include <algorithm>

#include "CDC/CDCCommon.h"
#include "CDCSCarrierSheet.h"
#include "CDCSMergeState.h"
#include "core/ImvaLifecycle.h"

namespace imva {

// m2sCarrierSheet_2D writes this pair: 0 before its checks, then the engine's size when the step
// succeeds. m2sGetCSDstSize reads it, so the size stays available to a caller that passed no
// result record.
long lCSDstWidth = 0;
long lCSDstHeight = 0;

namespace {

constexpr const char* kSrc = "CDCSMergeTwoSides.c";
// Log levels: failed checks, values going in and out, the call into the engine, and the reset.
constexpr uint32_t kErr = 0x80000001u, kTrace = 0x80000002u, kCall = 0x80000003u, kReset = 0x80000006u;

// Stays within 0 to 63, because m2sSetCarrierSheetType is the one place that writes it and it
// turns larger values into 0.
uint32_t g_carrierSheetType = 0;

// The unsigned operand matters for bit 31: a signed 1 shifted that far would not fit where the
// type has 32 bits.
constexpr unsigned long Bit(int n) { return 1ul << n; }

/* A wide negative extra crop already removes what the edge fill would
 * cover: the fill shrinks by 0.02 inch (not below that). */
void AdjustEdgeFill(long unit, long extra, double reach, long* fill, const char* name, const char* fn) {
    // The cast cuts the fraction off. At 300 dots per inch t is 6, and a reach of 0.06 inch is 18
    // dots: an extra crop of -18 turns a fill of 20 into 14 and a fill of 10 into 6, while a crop
    // of -17 changes nothing.
    const long t = long(unit * 0.02);
    // A fill already at or below t is left alone; without that test the max below would raise a
    // fill of 5 to 6.
    if (extra < 0 && *fill > t && extra <= -long(unit * reach)) {
        *fill = std::max(t, *fill - t);
        // Logged just when the fill changes, since LogArguments has already written the caller's
        // own value.
        IMVA_LOG_AS(kTrace, kSrc, fn, "In: Adjust EdgeFill range: %s=%ld\n", name, *fill);
    }
}

// Packs the options into the one flag word the engine takes. Bits 9 and 28 are set whatever the
// caller asks, and each other bit follows from the options or from the two global modes. Several
// options work only together with others, so a new bit should be checked against those conditions
// as well.
unsigned long CarrierSheetFlags(const M2sCarrierSheetParams& p) {
    const CdcContParams& c = p.cdc;
    const int erode = c.nDoErodeDarkBorder;
    const bool merge = p.nIsMergeMode != 0;
    unsigned long f = Bit(9) | Bit(28);
    if (c.nDoCropping) f |= Bit(0);
    if (c.nDoDeskewing) f |= Bit(1);
    if (c.nDoKeepShadow) f |= Bit(2);
    // Here and in the next line the global mode can switch the option on but not off.
    // m2sCarrierSheet_2D clears both modes when it ends, so they have to be read before that.
    if (c.nDoSwitchBackground || cdcGetSwitchBackgroundMode()) f |= Bit(3);
    if (c.nIsPageMode || cdcGetWholeImageMode()) f |= Bit(4);
    // A document that is not top aligned turns this bit on by itself, in addition to bits 25 and
    // 26 further down.
    if (c.nDoUseBackgroundLum || p.nIsNotTopAlignedDoc) f |= Bit(5);
    if (c.nDoUseBackgroundChr) f |= Bit(6);
    if (c.nDoDeskewReferFront) f |= Bit(8);
    if (merge) f |= Bit(10) | Bit(17);
    if (merge && p.nIsVerticalMerge) f |= Bit(11);
    // Erode modes 1, 3, 4 and 5 share bit 12, and the last three add a bit of their own: 3 adds
    // bit 15, 4 adds bit 22 and 5 adds bit 29. Mode 2 sets none of them.
    if (erode == 1 || erode == 3 || erode == 4 || erode == 5) f |= Bit(12);
    if (p.nIsA5Sheet) f |= Bit(13);
    if (c.nDoFillBadPixels) f |= Bit(14);
    if (erode == 3) f |= Bit(15);
    if (c.nDoCropReferFront) f |= Bit(16);
    if (merge && p.nDisableSideRecognize) f |= Bit(18);
    // The side inversion counts only when merging with side recognition disabled; in other cases
    // the caller's nDoSideInvert is dropped without a message.
    if (merge && p.nDisableSideRecognize && p.nDoSideInvert) f |= Bit(19);
    if (c.nDisableCropWithCornersT) f |= Bit(20);
    if (c.nDisableCropWithCornersB) f |= Bit(21);
    if (erode == 4) f |= Bit(22);
    // Cropping within the image is passed on only for a crop without deskewing; asking for
    // deskewing as well leaves this bit clear.
    if (c.nDoCropping && c.nDoCropWithinImage && !c.nDoDeskewing) f |= Bit(23);
    if (p.nIsNotTopAlignedDoc) f |= Bit(25) | Bit(26);
    if (erode == 5) f |= Bit(29);
    if (c.nDoUseIREdgeOnly) f |= Bit(30);
    if (c.nDoDetectBGOnBottomOnly) f |= Bit(31);
    return f;
}

/* One line per argument of the step, in its argument order, then the
 * crop-deskew engine's two modes. */
void LogArguments(const M2sCarrierSheetParams& p, uint8_t* const* pSrc, CdcContResult* out, long* plStatus) {
    // A fixed name, because __func__ would give the name of this helper, or of a lambda, instead
    // of the step the lines belong to.
    const char* const fn = "m2sCarrierSheet_2D";
    const CdcContParams& c = p.cdc;
    // The cast to int matches %d, as long can be wider than int.
    auto value = [fn](const char* name, long v) { IMVA_LOG_AS(kTrace, kSrc, fn, "In: %s=%d\n", name, int(v)); };
    auto pointer = [fn](const char* name, const void* v) {
        IMVA_LOG_AS(kTrace, kSrc, fn, "In: %s=%p\n", name, v);
    };
    IMVA_LOG_AS(kTrace, kSrc, fn, "In: wVID=0x%4x\n", c.wVID);
    IMVA_LOG_AS(kTrace, kSrc, fn, "In: wPID=0x%4x\n", c.wPID);
    pointer("pSrc", pSrc);
    // The values are in two tables because the infrared pointer, which needs another format, is
    // logged between them.
    const struct {
        const char* name;
        long v;
    } first[] = {{"nIsDuplex", p.nIsDuplex},
                 {"nIsRearSide", c.nIsRearSide},
                 {"nDoInternalSettings", c.nDoInternalSettings},
                 {"nAdaptiveMode", c.nAdaptiveMode},
                 {"nIsFirstDoc", c.nIsFirstDoc},
                 {"nDoCropping", c.nDoCropping},
                 {"nDoCropReferFront", c.nDoCropReferFront},
                 {"nDoCropWithinImage", c.nDoCropWithinImage},
                 {"nDisableCropWithCornersT", c.nDisableCropWithCornersT},
                 {"nDisableCropWithCornersB", c.nDisableCropWithCornersB},
                 {"nDoDeskewing", c.nDoDeskewing},
                 {"nDoDeskewReferFront", c.nDoDeskewReferFront},
                 {"nDoKeepShadow", c.nDoKeepShadow},
                 {"nDoSwitchBackground", c.nDoSwitchBackground},
                 {"nDoSetPaddedColor", c.nDoSetPaddedColor},
                 {"nDoFillBadPixels", c.nDoFillBadPixels},
                 {"nDoErodeDarkBorder", c.nDoErodeDarkBorder},
                 {"nDoDetectDocType", c.nDetectDocType},
                 {"nIsPageMode", c.nIsPageMode},
                 {"nDoUseIREdgeOnly", c.nDoUseIREdgeOnly},
                 {"nEnableBGColor", c.nEnableBGColor},
                 {"nBGColor", c.nBGColor},
                 {"nUserDefinedBGColor", c.nUserDefinedBGColor},
                 {"nNonuniformBlackBG", c.nNonuniformBlackBG},
                 {"nDoUseBackgroundLum", c.nDoUseBackgroundLum},
                 {"nDoUseBackgroundChr", c.nDoUseBackgroundChr},
                 {"nDoDetectBGOnBottomOnly", c.nDoDetectBGOnBottomOnly},
                 {"nIsA5Sheet", p.nIsA5Sheet},
                 {"nIsMergeMode", p.nIsMergeMode},
                 {"nIsVerticalMerge", p.nIsVerticalMerge},
                 {"nDisableSideRecognize", p.nDisableSideRecognize},
                 {"nDoSideInvert", p.nDoSideInvert},
                 {"nIsNotTopAlignedDoc", p.nIsNotTopAlignedDoc},
                 {"nFrontRotateAngle", p.nFrontRotateAngle},
                 {"nRearRotateAngle", p.nRearRotateAngle},
                 {"nFrontVerticalNoFlip", p.nFrontVerticalNoFlip},
                 {"lSrcBitsPerPixel", c.lSrcBitsPerPixel},
                 {"lSrcChannelSeq", c.lSrcChannelSeq},
                 {"lSrcWidth", c.lSrcWidth},
                 {"lSrcHeight", c.lSrcHeight},
                 {"lSrcBytesPerLine", c.lSrcBytesPerLine},
                 {"lXResolution", c.lXResolution},
                 {"lYResolution", c.lYResolution}};
    for (const auto& a : first) value(a.name, a.v);
    pointer("pIRImage", c.pIRImage);
    const struct {
        const char* name;
        long v;
    } second[] = {{"lIRBytesPerLine", c.lIRBytesPerLine},
                  {"lResolutionUnit", c.lResolutionUnit},
                  {"lExtraCrop_Top", c.lExtraCrop_Top},
                  {"lExtraCrop_Bottom", c.lExtraCrop_Bottom},
                  {"lExtraCrop_Left", c.lExtraCrop_Left},
                  {"lExtraCrop_Right", c.lExtraCrop_Right},
                  {"lExtraCropCompensationDocMax", c.lExtraCropCompensationDocMax},
                  {"lExtraCropCompensation", c.lExtraCropCompensation},
                  {"lShadow_Top", c.lShadow_Top},
                  {"lShadow_Bottom", c.lShadow_Bottom},
                  {"lShadow_Left", c.lShadow_Left},
                  {"lShadow_Right", c.lShadow_Right},
                  {"lEdgeFill_Top", c.lEdgeFill_Top},
                  {"lEdgeFill_Bottom", c.lEdgeFill_Bottom},
                  {"lEdgeFill_Left", c.lEdgeFill_Left},
                  {"lEdgeFill_Right", c.lEdgeFill_Right},
                  {"lDetectSideRange", c.lDetectSideRange},
                  {"lOrientationAngle", c.lOrientationAngle},
                  {"byFillR", c.byFillR},
                  {"byFillG", c.byFillG},
                  {"byFillB", c.byFillB}};
    for (const auto& a : second) value(a.name, a.v);
    // With a null out each result pointer is logged as null, so no member address is formed from a
    // null record.
    pointer("plBadPixelsCount", out ? &out->badPixels : nullptr);
    pointer("pfSkewedAngle", out ? &out->angle : nullptr);
    pointer("plSrcRequestLines", out ? &out->requestLines : nullptr);
    pointer("plDstWidth", out ? &out->dstWidth : nullptr);
    pointer("plDstHeight", out ? &out->dstHeight : nullptr);
    pointer("plStatus", plStatus);
    // These show the modes as the step will use them; they are cleared before it returns.
    value("nSwitchBgMode", cdcGetSwitchBackgroundMode());
    value("nCDCPageMode", cdcGetWholeImageMode());
}

}  // namespace

// Translates the engine's step code into the library's pair, the -10xx value being the status and
// the -40xx value the return code. Zero and negative codes without a case of their own share the
// default pair.
CdcStatusPair m2sResultPair(int step) {
    // Has to come before the next test, which would otherwise report 2 and 102 as plain success
    // with status 0.
    if (step == 2 || step == 102) return {-1024, 0};
    if (step >= 1) return {0, 0};
    switch (step) {
        case -3: return {-1015, -4004};
        case -4: return {-1006, -4002};
        case -9: return {-1012, -4001};
        case -10: return {-1013, -4003};
        default: return {-1007, -4003};
    }
}

// Setter and getter in one: with nSet below 1 nType is ignored and the stored mask comes back,
// which is how m2sCarrierSheet_2D reads it. A type of 63 is stored as it is, 64 is stored as 0.
int m2sSetCarrierSheetType(int nSet, uint32_t nType) {
    if (nSet >= 1) g_carrierSheetType = nType < 64 ? nType : 0;
    IMVA_LOG(kTrace, kSrc, ": CarrierSheetType=%d\n", int(g_carrierSheetType));
    return int(g_carrierSheetType);
}

// Also registered in the lifecycle table at the end of the file, so the library's reset can run it
// without a direct call.
void m2sResetM2S() {
    IMVA_LOG(kReset, kSrc, "In\n");
    cdcsResetCDCS();
    cdcResetFixedSize();
    cdcSetSwitchBackgroundMode(0);
    cdcSetWholeImageMode(0);
    IMVA_LOG(kReset, kSrc, "Out\n");
}

int m2sIsCarrierSheet() {
    const int sheet = cdcsIsSheet();
    IMVA_LOG(kTrace, kSrc, ": IsSheet=%d\n", sheet);
    return sheet;
}

void m2sGetCSDstSize(long* width, long* height) {
    // Either pointer may be null when only one length is wanted. Reading does not clear the size.
    if (width) *width = lCSDstWidth;
    if (height) *height = lCSDstHeight;
}

// Fills the engine's records, checks the input, runs the engine once and reports. The checks
// choose a status pair instead of returning early, so a failed check passes through the same tail
// as a finished step: the results are written, the stored size is updated and the modes are
// cleared.
long m2sCarrierSheet_2D(const M2sCarrierSheetParams& p, uint8_t* const* pSrc, CdcContResult* out, long* plStatus) {
    const CdcContParams& c = p.cdc;
    IMVA_LOG(kTrace, kSrc, "In\n");
    LogArguments(p, pSrc, out, plStatus);
    CDC_BAD_PIXEL_INFO page{1, 0};
    // The empty braces zero the whole record, so fields not assigned below reach the engine as 0.
    // The same holds for cp.
    CSParam cs{};
    cs.nIsDuplex = p.nIsDuplex != 0;
    cs.nRearRotateAngle = p.nRearRotateAngle;
    cs.CarrierSheetType = m2sSetCarrierSheetType(0, 0);
    cs.nFrontVerticalNoFlip = p.nFrontVerticalNoFlip != 0;
    cs.nFrontRotateAngle = p.nFrontRotateAngle;
    // Working copies, as the caller's parameters are constant and the fills may shrink.
    long fillT = c.lEdgeFill_Top, fillL = c.lEdgeFill_Left, fillR = c.lEdgeFill_Right, fillB = c.lEdgeFill_Bottom;
    // Top and bottom need an extra crop of 0.06 inch before the fill shrinks, left and right only
    // 0.04 inch: 18 against 12 dots at 300 dots per inch.
    AdjustEdgeFill(c.lResolutionUnit, c.lExtraCrop_Top, 0.06, &fillT, "lEdgeFill_Top", __func__);
    AdjustEdgeFill(c.lResolutionUnit, c.lExtraCrop_Left, 0.04, &fillL, "lEdgeFill_Left", __func__);
    AdjustEdgeFill(c.lResolutionUnit, c.lExtraCrop_Right, 0.04, &fillR, "lEdgeFill_Right", __func__);
    AdjustEdgeFill(c.lResolutionUnit, c.lExtraCrop_Bottom, 0.06, &fillB, "lEdgeFill_Bottom", __func__);
    CDC_CROP_SETTINGS cp{};
    cp.wVID = c.wVID;
    cp.wPID = c.wPID;
    cp.nDoInternalSettings = c.nDoInternalSettings != 0;
    cp.nAdaptiveMode = c.nAdaptiveMode != 0;
    cp.nIsFirstDoc = c.nIsFirstDoc != 0;
    cp.nCDCFlags = long(CarrierSheetFlags(p));
    cp.lResolutionUnit = c.lResolutionUnit;
    cp.nDoSetPaddedColor = c.nDoSetPaddedColor;
    cp.byFillR = c.byFillR, cp.byFillG = c.byFillG, cp.byFillB = c.byFillB;
    cp.lOrientationAngle = c.lOrientationAngle;
    cp.lExtraCrop_Top = c.lExtraCrop_Top, cp.lExtraCrop_Left = c.lExtraCrop_Left;
    cp.lExtraCrop_Right = c.lExtraCrop_Right, cp.lExtraCrop_Bottom = c.lExtraCrop_Bottom;
    cp.lExtraCropCompensationDocMax = c.lExtraCropCompensationDocMax;
    cp.lExtraCropCompensation = c.lExtraCropCompensation;
    cp.lEdgeFill_Top = fillT, cp.lEdgeFill_Left = fillL, cp.lEdgeFill_Right = fillR, cp.lEdgeFill_Bottom = fillB;
    // Only the two lowest bits count: 5 gives 1, 7 gives 3, and 2 or 6 gives 0.
    cp.nDetectDocType = (c.nDetectDocType & 3) == 1 ? 1 : (c.nDetectDocType & 3) == 3 ? 3 : 0;
    lCSDstWidth = lCSDstHeight = 0;
    float angle = 0;
    long request = 0, width = 0, height = 0;
    CdcStatusPair pair{0, 0};
    const long bits = c.lSrcBitsPerPixel;
    // As an unsigned number a negative sequence becomes very large, so this one comparison accepts
    // exactly 0 to 5.
    if (static_cast<unsigned long>(c.lSrcChannelSeq) > 5) {
        pair = {-1006, -4002};
    } else if (!plStatus || !pSrc) {
        IMVA_LOG(kErr, kSrc, "Error!! Wrong parameters - Null pointers.\n");
        pair = {-1007, -4003};
    } else if (bits != 8 && bits != 24 && bits != 32) {
        IMVA_LOG(kErr, kSrc, "Error!! Wrong parameters.\n");
        pair = {-1006, -4002};
    } else if (c.lSrcWidth < 1 || c.lSrcHeight < 1 || c.lSrcBytesPerLine < (bits * c.lSrcWidth + 7) / 8 ||
               c.lXResolution < 1 || c.lYResolution < 1) {
        // Lengths and resolutions must be at least 1, and a source line must hold its pixels: 100
        // pixels of 24 bits need (2400 + 7) / 8 = 300 bytes.
        IMVA_LOG(kErr, kSrc, "Error!! Wrong parameters.\n");
        pair = {-1007, -4003};
    } else if ((c.pIRImage != nullptr) != (c.lIRBytesPerLine >= 1)) {
        // The infrared plane and its line length come together or not at all; one without the
        // other is refused.
        IMVA_LOG(kErr, kSrc, "Error!! Wrong parameters - Bad pIRImage.\n");
        pair = {-1007, -4003};
    } else {
        const CDC_BORDER_SETTINGS side{c.nIsRearSide != 0, c.lShadow_Top, c.lShadow_Left, c.lShadow_Right,
                                       c.lShadow_Bottom, c.lDetectSideRange};
        // The background colour settings travel through this call and not through the records, so
        // it has to be made before the engine runs.
        ImvaCDCSetDefaultBackgroundColor(8, c.nEnableBGColor, c.nBGColor, c.nUserDefinedBGColor,
                                         c.nNonuniformBlackBG);
        IMVA_LOG(kCall, kSrc, "ImvaCarrierSheet_2D\n");
        long hasOutput = 0;
        const int r = ImvaCarrierSheet_2D(&cs, &cp, &side, pSrc, c.lSrcWidth, c.lSrcHeight, c.lSrcBytesPerLine, 8,
                                          bits / 8, int(c.lSrcChannelSeq), c.lXResolution, c.lYResolution,
                                          c.pIRImage, c.lIRBytesPerLine, &hasOutput, &page, &angle, &request,
                                          nullptr, nullptr, &width, &height);
        pair = m2sResultPair(r);
        // Lines and size count only for a positive step code, so whatever the engine left in them
        // is dropped. The angle and the bad pixel count are still reported as they stand.
        if (r <= 0) request = width = height = 0;
    }
    const long bad = long(page.nBadPixelsCount);
    lCSDstWidth = width;
    lCSDstHeight = height;
    if (out) {
        out->badPixels = bad;
        IMVA_LOG(kTrace, kSrc, "Out: *plBadPixelsCount=%d\n", int(bad));
        out->angle = angle;
        IMVA_LOG(kTrace, kSrc, "Out: *pfSkewedAngle=%f\n", double(angle));
        out->requestLines = request;
        IMVA_LOG(kTrace, kSrc, "Out: *plSrcRequestLines=%d\n", int(request));
        out->dstWidth = lCSDstWidth;
        IMVA_LOG(kTrace, kSrc, "Out: *plDstWidth=%d\n", int(lCSDstWidth));
        out->dstHeight = lCSDstHeight;
        IMVA_LOG(kTrace, kSrc, "Out: *plDstHeight=%d\n", int(lCSDstHeight));
    }
    // Tested again because a null plStatus is one of the failures that lead here.
    if (plStatus) {
        *plStatus = pair.status;
        IMVA_LOG(kTrace, kSrc, "Out: *plStatus=%d\n", int(pair.status));
    }
    // The two modes last for one run of this function, failed checks included; a caller that wants
    // them for the next strip has to set them again.
    cdcSetSwitchBackgroundMode(0);
    cdcSetWholeImageMode(0);
    IMVA_LOG(kTrace, kSrc, "MSGOut: %d\n", int(pair.result));
    return pair.result;
}

// Builds an array of line pointers into the contiguous image, hands it to m2sCarrierSheet_2D and
// frees it again.
long m2sCarrierSheet(const M2sCarrierSheetParams& p, const uint8_t* pSrc, CdcContResult* out, long* plStatus) {
    IMVA_LOG(kTrace, kSrc, "In\n");
    const CdcContParams& c = p.cdc;
    // The step gets this local status, so plStatus may be null here although m2sCarrierSheet_2D
    // refuses a null one.
    long status = 0, result;
    if (c.lSrcHeight < 1 || c.lSrcBytesPerLine < 1 || !pSrc) {
        IMVA_LOG(kErr, kSrc, "Error!! Wrong parameters.\n");
        status = -1013;
        result = -4003;
    } else if (uint8_t** lines = cdcLineArray(pSrc, c.lSrcHeight, c.lSrcBytesPerLine, kSrc, __func__)) {
        result = m2sCarrierSheet_2D(p, lines, out, &status);
        cdcFree(lines);
    } else {
        // No line array could be had: the same pair that m2sResultPair gives for step code -9.
        status = -1012;
        result = -4001;
    }
    if (plStatus) {
        *plStatus = status;
        IMVA_LOG(kTrace, kSrc, "Out: *plStatus=%d\n", int(status));
    }
    IMVA_LOG(kTrace, kSrc, "MSGOut: %d\n", int(result));
    return result;
}

namespace {
/* The module reset clears the two-side merge. */
const LifecycleSteps kLifecycle{{LifecycleStep::MergeTwoSides, &m2sResetM2S}};
}  // namespace

}  // namespace imva
