/* The geometry-only path: the strip core on the whole image as one strip,
 * then the output core without an output image (or into a scratch image
 * when cut corners are asked for), so that the page is finished exactly as
 * on the image path; the engine is reset afterwards. */
#include <cstring>
#include <vector>

#include "CDCCommon.h"
#include "CDCCropDeskewCont.h"
#include "CDCCropDeskewContLib.h"
#include "CDCEntryStatus.h"
#include "CDCSheetEngine.h"

namespace imva {
namespace {

// Checks the request, runs the geometry step and then the reading step on the whole image, and
// translates the outcome into a result and a separate status. The contiguous entry builds line
// pointers and calls the line-array entry, which validates, logs and calls the core. The core
// works on engine state shared with other callers: it sets background defaults before the geometry
// step and puts fixed defaults back before resetting the engine. The reading step relies on the
// geometry decided just before it, so the two must stay in this order.
constexpr const char* kSrc = "CDCCropDeskewCont.c";
constexpr const char* kCoreSrc = "CDCCropDeskewContLib.c";
constexpr const char* kCore = "ImvaCropDeskewInfo_2D";

// Failures after the side is chosen are carried in r instead of returned, so that they still reach
// the restoring calls and the reset at the end. Only the wrong-procedure case leaves early, before
// any engine setting has been changed.
int InfoCore(const CdcInfoParams& p, uint8_t* const* src, CDC_BAD_PIXEL_INFO* bad, CdcInfoResult* out) {
    IMVA_LOG_AS(kCdcL3, kCoreSrc, kCore, "In\n");
    int side;
    // Takes the first side whose keep state is zero, trying 0 before 1. When both are nonzero
    // there is no side to work on, and the state of both is left as it stands.
    if (!cdcGetKeepState(0))
        side = 0;
    else if (!cdcGetKeepState(1))
        side = 1;
    else {
        IMVA_LOG_AS(kCdcL1, kCoreSrc, kCore, "Error!! Wrong calling procedure.\n");
        *out = CdcInfoResult{};
        return kCdcWrongProcedure;
    }
    if (bad->nInitialised != 1) *bad = CDC_BAD_PIXEL_INFO{1, 0};
    int r = kCdcOk;
    if (!src || p.lDepth != 8 || (p.nChannels != 1 && p.nChannels != 3 && p.nChannels != 4) || p.lSrcWidth < 1 ||
        p.lSrcHeight < 1 || p.lSrcBytesPerLine < 1 || p.lSrcResolutionX < 1 || p.lSrcResolutionY < 1) {
        IMVA_LOG_AS(kCdcL1, kCoreSrc, kCore, "Error!! Wrong parameters.\n");
        r = kCdcWrongParams;
    } else if ((p.pIRImage != nullptr) != (p.lIRBytesPerLine > 0)) {
        // The infrared pointer and its line length must be given together or not at all.
        IMVA_LOG_AS(kCdcL1, kCoreSrc, kCore, "Error!! Wrong parameters - Bad pIRImage.\n");
        r = kCdcWrongParams;
    }
    if (r == kCdcOk) {
        unsigned long flags = kCdcCrop | kCdcDeskew | kCdcPageMode | kCdcUseBgChr;
        // The luminance flag needs a background colour of at most 64: with the colour enabled, 64
        // sets it and 65 does not.
        if (p.lEnableBGColor && p.lBGColor <= 64) flags |= kCdcUseBgLum;
        // Exactly one of these two flags is set, because looking for cut corners needs a rendered
        // page while the plain geometry query does not.
        flags |= p.lDoDetectCutCorners ? kCdcDetectCutCorners : kCdcNoOutputImage;
        if (p.lDoFillBadPixels) flags |= kCdcFillBadPixels;
        if (p.pIRImage && p.lIRBytesPerLine > 0) flags |= kCdcIREdgeOnly;
        if (p.lDoDetectBGOnBottomOnly) flags |= kCdcBgOnBottomOnly;
        if (p.lCarrierSheet) flags |= kCdcCarrierSheet;
        /* a page in a carrier sheet goes to the carrier-sheet engine */
        const CdcSheetEngine& engine = cdcSheetEngine();
        const int sheetTypes = engine.sheetTypes ? engine.sheetTypes() : 0;
        CDC_CROP_SETTINGS cs{};
        cs.nDoInternalSettings = 1;
        cs.nIsFirstDoc = 1;
        cs.nCDCFlags = static_cast<long>(flags);
        cs.lResolutionUnit = 300;
        CDC_BORDER_SETTINGS bs{side, 0, 0, 0, 0, 0};
        IMVA_LOG_AS(kCdcL4, kCoreSrc, kCore, "ImvaCDCSetDefaultBackgroundColor\n");
        // The defaults must be in place before the geometry step below; they are engine-wide,
        // which is why the end of this function sets them again.
        ImvaCDCSetDefaultBackgroundColor(8, int(p.lEnableBGColor), int(p.lBGColor), int(p.lUserDefinedBGColor),
                                         int(p.lNonuniformBlackBG));
        IMVA_LOG_AS(kCdcL4, kCoreSrc, kCore, "ImvaCDCSetDefaultBackgroundLumDiff\n");
        ImvaCDCSetDefaultBackgroundLumDiff(8, int(p.lEnableBGLumDiff), int(p.lBGLumDiff));
        long W = 0, H = 0;
        // A carrier sheet without a geometry function is refused here, before the pointer is
        // called; width and height then stay 0.
        if (p.lCarrierSheet && !engine.geometry) {
            IMVA_LOG_AS(kCdcL1, kCoreSrc, kCore, "Error!! Wrong parameters - No carrier-sheet engine.\n");
            r = kCdcWrongParams;
        } else if (p.lCarrierSheet) {
            IMVA_LOG_AS(kCdcL4, kCoreSrc, kCore, "ImvaCarrierSheet_2D\n");
            r = engine.geometry(sheetTypes, &cs, &bs, src, p.lSrcWidth, p.lSrcHeight, p.lSrcBytesPerLine, p.nChannels,
                                int(p.lChannelSeq), p.lSrcResolutionX, p.lSrcResolutionY, p.pIRImage,
                                p.lIRBytesPerLine, bad, &out->angle, &out->originX, &out->originY, &W, &H);
        } else {
            IMVA_LOG_AS(kCdcL4, kCoreSrc, kCore, "ImvaCropDeskewCont_2D\n");
            // The null argument is requestLines: the whole image is passed at once, so no further
            // lines can be asked for.
            r = ImvaCropDeskewCont_2D(&cs, &bs, src, 8, p.nChannels, p.lChannelSeq, p.lSrcWidth, p.lSrcHeight,
                                      p.lSrcBytesPerLine, p.lSrcResolutionX, p.lSrcResolutionY, p.pIRImage,
                                      p.lIRBytesPerLine, bad, &out->angle, nullptr, &out->originX, &out->originY,
                                      &W, &H);
        }
        out->width = W, out->height = H;
        /* the page rendered into a scratch image only to look at its corners */
        uint8_t* scratch = nullptr;
        long D = 0;
        // An empty page gets no scratch image; the reading step below then runs with a null
        // destination and a line length of 0.
        if (r == kCdcOk && p.lDoDetectCutCorners && W > 0 && H > 0) {
            // The factors are widened before multiplying so that a large page does not overflow a
            // 32-bit long. A page of 2550 by 3300 with 3 channels takes 25,245,000 bytes.
            const uint64_t size = uint64_t(p.nChannels) * uint64_t(W) * uint64_t(H);
            scratch = static_cast<uint8_t*>(cdcAllocateMemoryInternal(nullptr, size));
            if (scratch) {
                // Scratch lines are packed without padding, so 2550 pixels of 3 channels make 7650
                // bytes a line.
                D = p.nChannels * W;
            } else {
                IMVA_LOG_AS(kCdcL1, kCoreSrc, kCore, "Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(size));
                r = kCdcNoMemory;
            }
        }
        if (r == kCdcOk) {
            // The reading step gets the page size through fw and fh and may change it; both are 0
            // when there is no scratch image.
            long padDoc = 0, fw = scratch ? W : 0, fh = scratch ? H : 0;
            // The initialiser is positional and must follow the member order of CdcReadArgs.
            // Source and destination use the same channel sequence, no following lines are
            // supplied, and the last member keeps its null default, which asks for the whole page.
            const CdcReadArgs a{src, nullptr, scratch, nullptr, 8, p.nChannels,
                                p.lChannelSeq, p.lChannelSeq, p.lSrcWidth, p.lSrcHeight, 0, p.lSrcBytesPerLine, D,
                                p.pIRImage, nullptr, nullptr, nullptr, p.lIRBytesPerLine, 0, &padDoc, &out->docType,
                                &fw, &fh, &out->haveCorners};
            if (p.lCarrierSheet) {
                IMVA_LOG_AS(kCdcL4, kCoreSrc, kCore, "ImvaReadCDCSImage_2D\n");
                r = engine.read(a);
            } else {
                IMVA_LOG_AS(kCdcL4, kCoreSrc, kCore, "ImvaReadCDCImage_2D\n");
                r = ImvaReadCDCImage_2D(a);
            }
            // The rendered size replaces the geometry size only after a successful rendering;
            // without a scratch image fw and fh began at 0, so the geometry size is kept.
            if (r == kCdcOk && scratch) out->width = fw, out->height = fh;
        }
        cdcFree(scratch);
    }
    // Reached on success and failure alike, so the colour and difference chosen for this request
    // do not carry over to the next page.
    IMVA_LOG_AS(kCdcL4, kCoreSrc, kCore, "ImvaCDCSetDefaultBackgroundColor\n");
    ImvaCDCSetDefaultBackgroundColor(8, 0, 255, 0, 0);
    IMVA_LOG_AS(kCdcL4, kCoreSrc, kCore, "ImvaCDCSetDefaultBackgroundLumDiff\n");
    ImvaCDCSetDefaultBackgroundLumDiff(8, 0, 18);
    ImvaResetCDC();
    IMVA_LOG_AS(kCdcL3, kCoreSrc, kCore, "MSGOut: %d\n", r);
    return r;
}

}  // namespace

// The return value and *plStatus are two different codes for the same outcome. The checks run in a
// fixed order and the first one that fails decides both.
long cdcCropDeskewInfo_2D(const CdcInfoParams& p, uint8_t* const* src, CdcInfoResult* out, long* plStatus) {
    constexpr const char* kFn = "cdcCropDeskewInfo_2D";
    IMVA_LOG_AS(kCdcL2, kSrc, kFn, "In\n");
    auto in = [&](const char* name, long v) { cdcLogEntryValue(kSrc, kFn, "In", name, v); };
    auto inPtr = [&](const char* name, const void* v) { cdcLogEntryPointer(kSrc, kFn, "In", name, v); };
    in("lCarrierSheet", p.lCarrierSheet);
    in("lEnableBGColor", p.lEnableBGColor);
    in("lBGColor", p.lBGColor);
    in("lEnableBGLumDiff", p.lEnableBGLumDiff);
    in("lBGLumDiff", p.lBGLumDiff);
    in("lUserDefinedBGColor", p.lUserDefinedBGColor);
    in("lNonuniformBlackBG", p.lNonuniformBlackBG);
    in("lDoDetectBGOnBottomOnly", p.lDoDetectBGOnBottomOnly);
    in("lDoDetectCutCorners", p.lDoDetectCutCorners);
    in("lDoFillBadPixels", p.lDoFillBadPixels);
    inPtr("pSrcImage", src);
    in("lDepth", p.lDepth);
    in("nChannels", p.nChannels);
    in("lChannelSeq", p.lChannelSeq);
    in("lSrcWidth", p.lSrcWidth);
    in("lSrcHeight", p.lSrcHeight);
    in("lSrcBytesPerLine", p.lSrcBytesPerLine);
    in("lSrcResolutionX", p.lSrcResolutionX);
    in("lSrcResolutionY", p.lSrcResolutionY);
    inPtr("pIRImage", p.pIRImage);
    in("lIRBytesPerLine", p.lIRBytesPerLine);
    // The arguments are logged before they are checked, so each output address is formed only when
    // out is not null.
    inPtr("plBadPixelsCount", out ? &out->badPixels : nullptr);
    inPtr("plDetectedDocType", out ? &out->docType : nullptr);
    inPtr("pfSkewedAngle", out ? &out->angle : nullptr);
    inPtr("plOriginX", out ? &out->originX : nullptr);
    inPtr("plOriginY", out ? &out->originY : nullptr);
    inPtr("plDstWidth", out ? &out->width : nullptr);
    inPtr("plDstHeight", out ? &out->height : nullptr);
    inPtr("plHaveCorners", out ? &out->haveCorners : nullptr);
    inPtr("plStatus", plStatus);
    // With nowhere to put the status the call ends here, leaving *out untouched.
    if (!plStatus) return -4003;
    // Results are gathered here and copied to the caller at the end, so a rejected request hands
    // back a fresh result and not values from an earlier call.
    CdcInfoResult local;
    CDC_BAD_PIXEL_INFO bad{1, 0};
    CdcStatusPair pair{0, 0};
    if (!src || !out) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        pair = {-1013, -4003};
    } else if (p.lDepth != 8 || (p.nChannels != 1 && p.nChannels != 3 && p.nChannels != 4) || p.lChannelSeq > 5 ||
               p.lChannelSeq < 0) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        pair = {-1008, -4002};
    } else if (p.lSrcHeight < 1 || p.lSrcWidth < 1 || p.lSrcResolutionX < 1 || p.lSrcResolutionY < 1 ||
               p.lSrcBytesPerLine < p.nChannels * p.lSrcWidth) {
        // A line has to hold all samples of its pixels: 2550 pixels of 3 channels need at least
        // 7650 bytes.
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        pair = {-1007, -4003};
    } else if ((p.lIRBytesPerLine > 0) != (p.pIRImage != nullptr)) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters - Bad pIRImage.\n");
        pair = {-1007, -4003};
    } else if (static_cast<unsigned long>(p.lEnableBGColor) > 1 || (p.lEnableBGColor == 1 && (p.lBGColor < 0 || p.lBGColor > 255)) ||
               static_cast<unsigned long>(p.lEnableBGLumDiff) > 1 ||
               (p.lEnableBGLumDiff == 1 && (p.lBGLumDiff < 0 || p.lBGLumDiff > 255))) {
        // The cast to unsigned turns a negative switch into a huge number, so one comparison
        // admits just 0 and 1. The colour and difference values are range-checked only when their
        // switch is 1.
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        pair = {-1007, -4003};
    } else if (p.lChannelSeq == 0 && p.nChannels > 1) {
        // Channel sequence 0 is accepted for single-channel images only.
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        pair = {-1008, -4002};
    } else {
        const int r = InfoCore(p, src, &bad, &local);
        // The wrong-procedure result gets its own pair here; the other core results go through the
        // shared translation.
        pair = r == kCdcWrongProcedure ? CdcStatusPair{-1007, -4000} : cdcStripStatus(r);
        local.badPixels = long(bad.nBadPixelsCount);
    }
    if (out) {
        // When corners were not asked for, the caller's own value is put back into the local
        // result, because the copy below overwrites the whole structure.
        if (!p.lDoDetectCutCorners) local.haveCorners = out->haveCorners;
        *out = local;
    }
    *plStatus = pair.status;
    auto outLine = [&](const char* name, long v) { cdcLogEntryValue(kSrc, kFn, "Out", name, v); };
    outLine("*lBadPixelsCount", local.badPixels);
    outLine("*lDetectedDocType", local.docType);
    IMVA_LOG_AS(kCdcL2, kSrc, kFn, "Out: *pfSkewedAngle=%f\n", double(local.angle));
    outLine("*plOriginX", local.originX);
    outLine("*plOriginY", local.originY);
    outLine("*plDstWidth", local.width);
    outLine("*plDstHeight", local.height);
    if (p.lDoDetectCutCorners) outLine("*plHaveCorners", local.haveCorners);
    outLine("*plStatus", pair.status);
    IMVA_LOG_AS(kCdcL2, kSrc, kFn, "MSGOut: %ld\n", pair.result);
    return pair.result;
}

long cdcCropDeskewInfo(const CdcInfoParams& p, const uint8_t* src, CdcInfoResult* out, long* plStatus) {
    IMVA_LOG(kCdcL2, kSrc, "In\n");
    long status = 0, result;
    // The height is tested before it is cast to an unsigned size, where a negative value would
    // become an enormous allocation. A request refused here leaves *out unwritten, unlike one
    // refused by the line-array entry.
    if (p.lSrcHeight < 1 || !src || p.lSrcBytesPerLine < 1) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        status = -1013;
        result = -4003;
    } else {
        std::vector<uint8_t*> lines(static_cast<size_t>(p.lSrcHeight));
        // The cast only fits the pointer type of the line array; line i starts i times
        // lSrcBytesPerLine bytes after the first.
        for (long i = 0; i < p.lSrcHeight; ++i) lines[size_t(i)] = const_cast<uint8_t*>(src) + i * p.lSrcBytesPerLine;
        // The local status is passed on, so a caller that gives no plStatus still gets the page
        // processed, whereas the line-array entry refuses a null one.
        result = cdcCropDeskewInfo_2D(p, lines.data(), out, &status);
    }
    if (plStatus) *plStatus = status;
    IMVA_LOG(kCdcL2, kSrc, "Out: *plStatus=%ld\n", status);
    IMVA_LOG(kCdcL2, kSrc, "MSGOut: %ld\n", result);
    return result;
}

}  // namespace imva
