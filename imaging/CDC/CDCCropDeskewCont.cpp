/* The strip entry: argument checks, the settings records of the strip core
 * and the status pair of its result. */
#include "CDCCropDeskewCont.h"

#include <cstring>
#include <vector>

#include "CDCCommon.h"
#include "CDCCropDeskewContLib.h"
#include "CDCEntryStatus.h"

namespace imva {
namespace {

// Log lines carry this name. It ends in .c, so a search for this file's own name will not find
// them.
constexpr const char* kSrc = "CDCCropDeskewCont.c";

// The cast turns negative values into large unsigned ones, so one comparison rejects both -1 and 2
// and lets only 0 and 1 through.
bool NotFlag(int v) { return static_cast<unsigned>(v) > 1u; }

}  // namespace

// Runs in three stages: check the arguments, translate them into the two settings records and one
// flag word, then call the strip core and map its code to a status pair. The checks leave the
// one-pass do block with break, so a rejected call still reaches the common tail that publishes
// the result, logs it and clears the one-call modes. The return value and *plStatus carry two
// different codes for the same outcome.
long cdcCropDeskewCont_2D(const CdcContParams& p, uint8_t* const* src, CdcContResult* out, long* plStatus) {
    constexpr const char* kFn = "cdcCropDeskewCont_2D";
    IMVA_LOG_AS(kCdcL2, kSrc, kFn, "In\n");
    auto in = [&](const char* name, long v) { cdcLogEntryValue(kSrc, kFn, "In", name, v); };
    auto inPtr = [&](const char* name, const void* v) { cdcLogEntryPointer(kSrc, kFn, "In", name, v); };
    IMVA_LOG_AS(kCdcL2, kSrc, kFn, "In: wVID=0x%4x\n", p.wVID);
    IMVA_LOG_AS(kCdcL2, kSrc, kFn, "In: wPID=0x%4x\n", p.wPID);
    inPtr("pSrc", src);
    in("nIsRearSide", p.nIsRearSide);
    in("nDoInternalSettings", p.nDoInternalSettings);
    in("nAdaptiveMode", p.nAdaptiveMode);
    in("nIsFirstDoc", p.nIsFirstDoc);
    in("nDoCropping", p.nDoCropping);
    in("nDoCropReferFront", p.nDoCropReferFront);
    in("nDoCropWithinImage", p.nDoCropWithinImage);
    in("nDisableCropWithCornersT", p.nDisableCropWithCornersT);
    in("nDisableCropWithCornersB", p.nDisableCropWithCornersB);
    in("nDoDeskewing", p.nDoDeskewing);
    in("nDoDeskewReferFront", p.nDoDeskewReferFront);
    in("nDoKeepShadow", p.nDoKeepShadow);
    in("nDoSwitchBackground", p.nDoSwitchBackground);
    in("nDoSetPaddedColor", p.nDoSetPaddedColor);
    in("nDoFillBadPixels", p.nDoFillBadPixels);
    in("nDoErodeDarkBorder", p.nDoErodeDarkBorder);
    in("nDetectDocType", p.nDetectDocType);
    in("nIsPageMode", p.nIsPageMode);
    in("nDoUseIREdgeOnly", p.nDoUseIREdgeOnly);
    in("nEnableBGColor", p.nEnableBGColor);
    in("nBGColor", p.nBGColor);
    in("nUserDefinedBGColor", p.nUserDefinedBGColor);
    in("nNonuniformBlackBG", p.nNonuniformBlackBG);
    in("nDoUseBackgroundLum", p.nDoUseBackgroundLum);
    in("nDoUseBackgroundChr", p.nDoUseBackgroundChr);
    in("nDoDetectBGOnBottomOnly", p.nDoDetectBGOnBottomOnly);
    in("lSrcBitsPerPixel", p.lSrcBitsPerPixel);
    in("lSrcChannelSeq", p.lSrcChannelSeq);
    in("lSrcWidth", p.lSrcWidth);
    in("lSrcHeight", p.lSrcHeight);
    in("lSrcBytesPerLine", p.lSrcBytesPerLine);
    in("lXResolution", p.lXResolution);
    in("lYResolution", p.lYResolution);
    inPtr("pIRImage", p.pIRImage);
    in("lIRBytesPerLine", p.lIRBytesPerLine);
    in("lEOPGap", p.lEOPGap);
    in("lResolutionUnit", p.lResolutionUnit);
    in("lExtraCrop_Top", p.lExtraCrop_Top);
    in("lExtraCrop_Bottom", p.lExtraCrop_Bottom);
    in("lExtraCrop_Left", p.lExtraCrop_Left);
    in("lExtraCrop_Right", p.lExtraCrop_Right);
    in("lExtraCropCompensationDocMax", p.lExtraCropCompensationDocMax);
    in("lExtraCropCompensation", p.lExtraCropCompensation);
    in("lShadow_Top", p.lShadow_Top);
    in("lShadow_Bottom", p.lShadow_Bottom);
    in("lShadow_Left", p.lShadow_Left);
    in("lShadow_Right", p.lShadow_Right);
    in("lEdgeFill_Top", p.lEdgeFill_Top);
    in("lEdgeFill_Bottom", p.lEdgeFill_Bottom);
    in("lEdgeFill_Left", p.lEdgeFill_Left);
    in("lEdgeFill_Right", p.lEdgeFill_Right);
    in("lDetectSideRange", p.lDetectSideRange);
    in("lOrientationAngle", p.lOrientationAngle);
    in("byFillR", p.byFillR);
    in("byFillG", p.byFillG);
    in("byFillB", p.byFillB);
    // The argument log runs before the null check on out, so each member address is taken only
    // when out is set.
    inPtr("plBadPixelsCount", out ? &out->badPixels : nullptr);
    inPtr("pfSkewedAngle", out ? &out->angle : nullptr);
    inPtr("plSrcRequestLines", out ? &out->requestLines : nullptr);
    inPtr("plDstWidth", out ? &out->dstWidth : nullptr);
    inPtr("plDstHeight", out ? &out->dstHeight : nullptr);
    inPtr("plStatus", plStatus);
    in("nSwitchBgMode", cdcGetSwitchBackgroundMode());
    in("nCDCPageMode", cdcGetWholeImageMode());
    in("nDoUseIREdgeOnly", p.nDoUseIREdgeOnly);
    // Results collect here and reach the caller in one assignment at the tail, whichever way the
    // block is left.
    CdcContResult local;
    // Clears the published size first, so the size of an earlier strip is not still visible if
    // this call stops early.
    cdcSetOutputSize(0, 0);
    if (!plStatus) return -4003;
    CdcStatusPair pair{0, 0};
    int core = kCdcOk;
    // Separates a failure of the core from a rejected argument. Only the former resets the side's
    // state at the tail.
    bool ran = false;
    do {
        if (!src || !out) {
            IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
            pair = {-1013, -4003};
            break;
        }
        // These switches must be exactly 0 or 1, and the padded colour mode may also be 2. The
        // other switches are not checked here because they are only tested for non-zero further
        // down.
        if (NotFlag(p.nIsRearSide) || NotFlag(p.nDoCropping) || NotFlag(p.nDoDeskewing) || NotFlag(p.nDoKeepShadow) ||
            NotFlag(p.nDoSwitchBackground) || NotFlag(p.nDoFillBadPixels) || NotFlag(p.nIsFirstDoc) ||
            static_cast<unsigned>(p.nDoSetPaddedColor) > 2u) {
            IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
            pair = {-1007, -4003};
            break;
        }
        // Only whole-byte pixels pass, so the later division by 8 gives exactly 1, 3 or 4
        // channels.
        if (p.lSrcBitsPerPixel != 8 && p.lSrcBitsPerPixel != 24 && p.lSrcBitsPerPixel != 32) {
            IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
            pair = {-1006, -4002};
            break;
        }
        // The stride must hold a full row rounded up to whole bytes. For 24 bits and a width of
        // 100 that is (2400 + 7) / 8 = 300, so 299 is refused and any larger, padded stride is
        // accepted.
        if (p.lSrcWidth < 1 || p.lSrcHeight < 1 || p.lXResolution < 1 || p.lYResolution < 1 ||
            p.lSrcBytesPerLine < (p.lSrcBitsPerPixel * p.lSrcWidth + 7) / 8) {
            IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
            pair = {-1007, -4003};
            break;
        }
        // The infrared image and its stride must come together: a pointer without a positive
        // stride, or a stride without a pointer, is refused.
        if ((p.pIRImage != nullptr) != (p.lIRBytesPerLine >= 1)) {
            IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters - Bad pIRImage.\n");
            pair = {-1007, -4003};
            break;
        }
        // The calibration-line bit is set for every strip; all the others depend on the parameters
        // or the global modes.
        unsigned long flags = kCdcFillCalibrationLine;
        if (p.nDoUseIREdgeOnly) flags |= kCdcIREdgeOnly;
        if (p.nDoCropping) flags |= kCdcCrop;
        if (p.nDoDeskewing) flags |= kCdcDeskew;
        // Cropping within the image applies only when deskewing is off; with both requested, the
        // deskew bit wins and this one stays clear.
        if (p.nDoCropping && p.nDoCropWithinImage && !p.nDoDeskewing) flags |= kCdcCropWithinImage;
        if (p.nDoKeepShadow) flags |= kCdcKeepShadow;
        // The feature can be requested by the parameter or by the global mode, and either is
        // enough. Page mode below works the same way.
        if (p.nDoSwitchBackground || cdcGetSwitchBackgroundMode()) flags |= kCdcSwitchBackground;
        if (p.nIsPageMode || cdcGetWholeImageMode()) flags |= kCdcPageMode;
        if (p.nDoUseBackgroundLum) flags |= kCdcUseBgLum;
        if (p.nDoUseBackgroundChr) flags |= kCdcUseBgChr;
        if (p.nDoDetectBGOnBottomOnly) flags |= kCdcBgOnBottomOnly;
        if (p.nDoFillBadPixels) flags |= kCdcFillBadPixels;
        // Values 3, 4 and 5 add a variant bit to the basic dark-border bit. Any other value, 2
        // included, leaves the erosion off without an error.
        switch (p.nDoErodeDarkBorder) {
            case 1: flags |= kCdcDarkBorder; break;
            case 3: flags |= kCdcDarkBorder | kCdcDarkBorder3; break;
            case 4: flags |= kCdcDarkBorder | kCdcDarkBorder4; break;
            case 5: flags |= kCdcDarkBorder | kCdcDarkBorder5; break;
            default: break;
        }
        if (p.nDoCropReferFront) flags |= kCdcCropReferFront;
        if (p.nDisableCropWithCornersT) flags |= kCdcNoCornersTop;
        if (p.nDisableCropWithCornersB) flags |= kCdcNoCornersBottom;
        if (p.nDoDeskewReferFront) flags |= kCdcDeskewReferFront;
        if (p.lSrcChannelSeq > 5 || p.lSrcChannelSeq < 0) {
            pair = {-1006, -4002};
            break;
        }
        /* An edge fill reaching into a border that the extra crop and the
         * shadow already widen is reduced by 0.02 inch. */
        const long u = static_cast<long>(0.02 * p.lResolutionUnit);
        // Top and bottom need a wider border than left and right before the fill is reduced. With
        // a resolution unit of 1000, u is 20, this limit is 60 and the side limit is 40.
        const long limitTB = static_cast<long>(0.06 * p.lResolutionUnit);
        const long limitLR = static_cast<long>(0.04 * p.lResolutionUnit);
        // Negative extra crop and shadow values count as widening. With unit 1000, a top fill of
        // 50, extra -40 and shadow -30 sum to -70, which passes -60, so the fill becomes 30. A
        // fill of 30 would drop to 10 and is held at 20, and fills of 20 or less are never
        // touched. The separate test for a sum below zero matters when a tiny unit truncates the
        // limit to 0, since a zero sum would otherwise qualify.
        auto adjust = [&](long fill, long extra, long shadow, long limit, const char* name) {
            if (fill > u && extra + shadow < 0 && extra + shadow <= -limit) {
                fill = fill - u > u ? fill - u : u;
                IMVA_LOG(kCdcL2, kSrc, "In: Adjust EdgeFill range: %s=%ld\n", name, fill);
            }
            return fill;
        };
        // Value initialisation zeroes the record, so a field not assigned below reaches the core
        // as 0.
        CDC_CROP_SETTINGS cs{};
        cs.lEdgeFill_Top = adjust(p.lEdgeFill_Top, p.lExtraCrop_Top, p.lShadow_Top, limitTB, "lEdgeFill_Top");
        cs.lEdgeFill_Left = adjust(p.lEdgeFill_Left, p.lExtraCrop_Left, p.lShadow_Left, limitLR, "lEdgeFill_Left");
        cs.lEdgeFill_Right =
            adjust(p.lEdgeFill_Right, p.lExtraCrop_Right, p.lShadow_Right, limitLR, "lEdgeFill_Right");
        cs.lEdgeFill_Bottom =
            adjust(p.lEdgeFill_Bottom, p.lExtraCrop_Bottom, p.lShadow_Bottom, limitTB, "lEdgeFill_Bottom");
        cs.wVID = p.wVID;
        cs.wPID = p.wPID;
        // This switch and the adaptive one skip the 0-or-1 check above, so they are normalised
        // here.
        cs.nDoInternalSettings = p.nDoInternalSettings != 0;
        cs.nAdaptiveMode = p.nAdaptiveMode != 0;
        cs.nIsFirstDoc = p.nIsFirstDoc;
        cs.nCDCFlags = static_cast<long>(flags);
        cs.lResolutionUnit = p.lResolutionUnit;
        // Derived from the resolution unit and rounded to the nearest whole number: a unit of 1000
        // gives 33.3, stored as 33.
        cs.lEOPGapLength = static_cast<long>(p.lResolutionUnit * 0.0333 + 0.5);
        cs.nDoSetPaddedColor = p.nDoSetPaddedColor;
        cs.byFillR = p.byFillR, cs.byFillG = p.byFillG, cs.byFillB = p.byFillB;
        cs.lOrientationAngle = p.lOrientationAngle;
        cs.lExtraCrop_Top = p.lExtraCrop_Top, cs.lExtraCrop_Left = p.lExtraCrop_Left;
        cs.lExtraCrop_Right = p.lExtraCrop_Right, cs.lExtraCrop_Bottom = p.lExtraCrop_Bottom;
        cs.lExtraCropCompensationDocMax = p.lExtraCropCompensationDocMax;
        cs.lExtraCropCompensation = p.lExtraCropCompensation;
        // Only the low two bits count, and of those only 1 and 3 are kept. An input of 5 becomes
        // 1, while 2 and 4 both become 0.
        const int type = p.nDetectDocType & 3;
        cs.nDetectDocType = type == 1 || type == 3 ? type : 0;
        // Filled by position, in the order top, left, right, bottom. The order must stay in step
        // with the struct's fields, because a swap of two longs would compile silently.
        CDC_BORDER_SETTINGS bs{p.nIsRearSide, p.lShadow_Top, p.lShadow_Left, p.lShadow_Right, p.lShadow_Bottom,
                               p.lDetectSideRange};
        // Has to come before the core call so that this strip runs with its own background
        // settings.
        ImvaCDCSetDefaultBackgroundColor(8, p.nEnableBGColor, p.nBGColor, p.nUserDefinedBGColor, p.nNonuniformBlackBG);
        CDC_BAD_PIXEL_INFO bad{1, 0};
        long width = 0, height = 0;
        core = ImvaCropDeskewCont_2D(&cs, &bs, src, 8, p.lSrcBitsPerPixel / 8, p.lSrcChannelSeq, p.lSrcWidth,
                                     p.lSrcHeight, p.lSrcBytesPerLine, p.lXResolution, p.lYResolution, p.pIRImage,
                                     p.lIRBytesPerLine, &bad, &local.angle, &local.requestLines, nullptr, nullptr,
                                     &width, &height);
        ran = true;
        // Copied whatever the core returned, so a failing strip also reports the values it had
        // reached.
        local.badPixels = long(bad.nBadPixelsCount);
        local.dstWidth = width;
        local.dstHeight = height;
        pair = cdcStripStatus(core);
    } while (false);
    cdcSetOutputSize(local.dstWidth, local.dstHeight);
    // A rejected call overwrites the caller's record too, with a default-constructed result, so
    // old values do not survive there.
    if (out) *out = local;
    cdcLogEntryValue(kSrc, kFn, "Out", "*plBadPixelsCount", local.badPixels);
    IMVA_LOG(kCdcL2, kSrc, "Out: *pfSkewedAngle=%f\n", double(local.angle));
    IMVA_LOG(kCdcL2, kSrc, "Out: *plSrcRequestLines=%ld\n", local.requestLines);
    IMVA_LOG(kCdcL2, kSrc, "Out: *plDstWidth=%ld\n", local.dstWidth);
    IMVA_LOG(kCdcL2, kSrc, "Out: *plDstHeight=%ld\n", local.dstHeight);
    // After a core failure the state of this side is dropped, so the next strip does not build on
    // it. A rejected argument never touched the core and keeps that state. The side index is
    // already known to be 0 or 1 here.
    if (ran && core < 0) {
        IMVA_LOG(kCdcL1, kSrc, "Reset CDC function.\n");
        cdcResetSide(p.nIsRearSide);
    }
    *plStatus = pair.status;
    IMVA_LOG(kCdcL2, kSrc, "Out: *plStatus=%ld\n", pair.status);
    // Both global modes last for one call. They are cleared only now because the flag word above
    // reads them, so a caller must set them again before each strip that needs them.
    cdcSetWholeImageMode(0);
    cdcSetSwitchBackgroundMode(0);
    IMVA_LOG(kCdcL2, kSrc, "MSGOut: %ld\n", pair.result);
    return pair.result;
}

// Adapter for an image held in one contiguous buffer: it builds a table of row pointers and hands
// over to the 2D entry. A null plStatus is accepted here, because the 2D entry, which refuses one,
// receives the local status instead.
long cdcCropDeskewCont(const CdcContParams& p, const uint8_t* src, CdcContResult* out, long* plStatus) {
    IMVA_LOG(kCdcL2, kSrc, "In\n");
    long status = 0, result;
    // Checks only what the row table depends on: the height sizes it, and the pointer and stride
    // fill it. The remaining arguments are left to the 2D entry.
    if (p.lSrcHeight < 1 || !src || p.lSrcBytesPerLine < 1) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        status = -1013;
        result = -4003;
    } else {
        // The table lives only until the 2D call returns, while the pixels stay in the caller's
        // buffer and are not copied.
        std::vector<uint8_t*> lines;
        try {
            lines.resize(size_t(p.lSrcHeight));
        } catch (const std::bad_alloc&) {
            IMVA_LOG(kCdcL1, kSrc, "Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(p.lSrcHeight * 8));
            if (plStatus) *plStatus = -1012;
            return -4001;
        }
        // Row i starts i strides into the buffer, so with a stride of 300 row 2 begins at byte
        // 600. The cast is there because the 2D entry takes non-const row pointers.
        for (long i = 0; i < p.lSrcHeight; ++i) lines[size_t(i)] = const_cast<uint8_t*>(src) + i * p.lSrcBytesPerLine;
        result = cdcCropDeskewCont_2D(p, lines.data(), out, &status);
    }
    if (plStatus) *plStatus = status;
    IMVA_LOG(kCdcL2, kSrc, "Out: *plStatus=%ld\n", status);
    IMVA_LOG(kCdcL2, kSrc, "MSGOut: %ld\n", result);
    return result;
}

}  // namespace imva
