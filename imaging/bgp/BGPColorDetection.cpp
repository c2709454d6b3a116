/* Colour detection end to end: the foreground mask of the page, cleaned and
 * checked, the page reduced to colour planes at the detection resolution,
 * the detection core, and the colours handed back in order of size, for the
 * crop-deskew engine (ImvaBGPColorDetection) and the library's modules
 * (bgpColorDetection). */
#include <algorithm>
#include <cstring>

#include "BGP.h"
#include "BGPLog.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"

namespace imva {
namespace {

constexpr const char* kSrc = "BGPBackgroundProcessingLib.c";

/* A bordered plane buffer: `planes` planes of (w + 16) x (h + 16) bytes,
 * each plane's origin 8 lines down and 8 bytes in. The border is zeroed, and
 * the inside too unless every inside byte is written before it is read. */
struct Planes {
    uint8_t* block = nullptr;
    int64_t stride = 0, size = 0;
    // Sets *bytes before anything can fail, so the caller can report the size. A width of 100 and
    // a height of 50 give a stride of 116 and 116 * 66 = 7656 bytes per plane. With insideWritten
    // the caller promises to write the whole inside before reading it, and only the border is
    // cleared.
    bool Allocate(int32_t w, int32_t h, int planes, uint64_t* bytes, bool insideWritten = false) {
        stride = int64_t(w) + 16;
        size = stride * (int64_t(h) + 16);
        *bytes = uint64_t(size) * planes;
        if (*bytes > UINT32_MAX) return false;
        block = static_cast<uint8_t*>(
            AllocateMemoryInternal(nullptr, uint32_t(*bytes), insideWritten ? 0 : kAllocZero));
        if (!block || !insideWritten) return block != nullptr;
        /* A line's right border and the next line's left border lie side by side. */
        for (int plane = 0; plane < planes; ++plane) {
            // The first call clears the eight top lines and the first line's left border, and the
            // last call the eight bottom lines. The 16 bytes cleared after each line cover its
            // right border and the left border of the next.
            uint8_t* p = block + plane * size;
            std::memset(p, 0, size_t(8 * stride + 8));
            for (int64_t y = 0; y < h; ++y) std::memset(p + (8 + y) * stride + 8 + w, 0, 16);
            std::memset(p + (8 + int64_t(h)) * stride, 0, size_t(8 * stride));
        }
        return true;
    }
    // Pixel (0, 0) of a plane; steps of up to 8 lines or bytes outside the image still land in the
    // plane's border.
    uint8_t* Origin(int plane) const { return block + plane * size + 8 * stride + 8; }
    // The early returns of ImvaBGPColorDetection rely on this to give the buffers back. A Planes
    // must not be copied, as both objects would free the same block.
    ~Planes() { FreeMemoryInternal(block); }
};

void Dump(uint16_t level, const uint8_t* image, int32_t w, int32_t h, int32_t bpl, int32_t res, const char* name) {
    MDBG_IMG(level, image, w, h, bpl, kImgGray, uint32_t(res), uint32_t(res), name);
}

}  // namespace

// Maps the setting to a falling scale in three straight pieces, steepest at the low end: 0 gives
// 84, 5 gives 46, 10 gives 23 and 20 gives 2. The pieces meet at 5 and 10, so the result does not
// jump there. The cap of 100 matters for negative settings alone.
int32_t bgpDynamicSensitivity(int32_t s) {
    double v;
    if (s >= 10) v = (20 - s) * 2.1 + 2;
    else if (s >= 5) v = (10 - s) * 4.5 + 23;
    else v = (5 - s) * 7.5 + 46;
    return std::min(int32_t(v + 0.5), 100);
}

// The foreground mask is built or taken over at full size, eroded and checked for colours, then
// page and mask are reduced to DetectResolution for bgpColorDetect. bgpSetColor hands the colours
// over, and bgpMarkROIColor carries the labels back to the caller's full-size mask. Each step
// reads the mask left by the one before, so their order matters; the first result of 0 or less
// ends the run.
int32_t ImvaBGPColorDetection(const BGPParam* pParam, int32_t* plColorCount, int32_t MaxColorCount,
                              BGPColorEntry* pColor, const uint8_t* pSrc, int32_t lBitsPerSample,
                              int32_t lSamplesPerPixel, int32_t lChannelSeq, int32_t lWidth, int32_t lHeight,
                              int32_t lBytesPerLine, int32_t lXResolution, int32_t lYResolution,
                              int32_t DetectResolution, int32_t lHasForegroundMask, const uint8_t* pForegroundMask,
                              int32_t lForegroundBytesPerLine, int32_t lDetectForegroundOnly, uint8_t* pMaskROI,
                              int32_t lROIBytesPerLine) {
    BGP_LOG(kBgpLogEntry, "In\n");
    auto out = [&](int32_t r) {
        BGP_LOG(kBgpLogEntry, "MSGOut: %d\n", r);
        return r;
    };
    auto wrong = [&]() {
        BGP_WRONG_PARAM();
        return out(kBgpWrongParam);
    };
    // The list is cleared over the caller's full count before the checks, so entries do not keep
    // old values when a check fails. The number of colours searched for is limited to 16.
    const int32_t maxCount = std::clamp(MaxColorCount, 0, 16);
    if (pColor && MaxColorCount > 0) std::memset(pColor, 0, sizeof(BGPColorEntry) * size_t(MaxColorCount));
    // bgpColorDetect numbers its colours from 1, hence 17 entries for 16 colours.
    BGPColorEntry list[17];
    std::memset(list, 0, sizeof list);
    if (!pParam || !plColorCount || !pColor || maxCount == 0 || !pSrc || lXResolution < 1 || lYResolution < 1 ||
        DetectResolution < 50)
        return wrong();
    /* Channel order 5 places a sample at byte 3, which only a 4-sample pixel has. */
    if (lBitsPerSample != 8 || (lSamplesPerPixel != 1 && lSamplesPerPixel != 3 && lSamplesPerPixel != 4) ||
        lChannelSeq < 0 || lChannelSeq > 5 || lXResolution < 50 || lYResolution < 50 ||
        (lSamplesPerPixel == 3 && lChannelSeq == 5)) {
        BGP_LOG(kBgpLogError, "Error!! Not support mode.\n");
        return out(kBgpNotSupported);
    }
    if (lWidth < 1 || lHeight < 1 || int64_t(lBytesPerLine) < int64_t(lSamplesPerPixel) * lWidth) return wrong();
    const bool callerMask = lHasForegroundMask && pForegroundMask;
    // Pointer and line length have to agree: a mask with lines that are too short is refused, and
    // so is a usable line length without a mask.
    if (lHasForegroundMask && ((pForegroundMask && lForegroundBytesPerLine < lWidth) ||
                               (!pForegroundMask && lForegroundBytesPerLine >= lWidth)))
        return wrong();
    const BGPParam& P = *pParam;
    // The sensitivity is checked only when the foreground is to be extracted from the page here;
    // with the caller's mask or the whole page it plays no part.
    if (!callerMask && lDetectForegroundOnly && P.byForegroundSensitivity > 20) return wrong();
    if (lDetectForegroundOnly &&
        ((pMaskROI && lROIBytesPerLine < lWidth) || (!pMaskROI && lROIBytesPerLine >= lWidth)))
        return wrong();
    if (P.Mode < 3 || P.Mode > 8) return wrong();
    // Mode 3 checks no colours, so its ColorDetectRange is not looked at.
    if (P.Mode >= 4 && (P.ColorDetectRange < 0 || P.ColorDetectRange > 255)) return wrong();
    if (P.PerformanceMode < 0 || P.PerformanceMode > 2 || P.RegionSize100In2 < 0) return wrong();
    if (lWidth < lXResolution || lHeight < lYResolution || lWidth > 65535 || lHeight > 65535) {
        BGP_LOG(kBgpLogError, "Too small document.\n");
        return out(kBgpTooSmall);
    }
    const int32_t sensitivity = bgpDynamicSensitivity(P.byForegroundSensitivity);
    /* The caller's mask is read where it lies when nothing below changes it:
     * mode 3 checks no colours, and no erosion passes are asked for. */
    const bool inPlace = callerMask && P.Mode == 3 && P.ErosionIterations <= 0;
    Planes maskBuf;
    uint64_t bytes = 0;
    /* Each way of making the mask below writes every byte inside it. */
    if (!inPlace && !maskBuf.Allocate(lWidth, lHeight, 1, &bytes, true)) {
        BGP_NO_MEMORY(bytes);
        return out(kBgpNoMemory);
    }
    // In place there is no buffer to write to and mask is null. Steps that read the mask in any
    // mode go through readMask instead.
    uint8_t* mask = inPlace ? nullptr : maskBuf.Origin(0);
    const uint8_t* readMask = inPlace ? pForegroundMask : mask;
    const int32_t mbpl = inPlace ? lForegroundBytesPerLine : int32_t(maskBuf.stride);
    /* A mask's rows from one buffer to another, a page's shared among the team. */
    auto copyRows = [&](uint8_t* to, int64_t toStep, const uint8_t* from, int64_t fromStep) {
#pragma omp parallel for schedule(static) if (int64_t(lWidth) * lHeight > (int64_t(1) << 18))
        // Pages of up to 262144 pixels, such as 512 x 512, are copied by one thread. Rows do not
        // overlap, so they can be copied in any order.
        for (int32_t y = 0; y < lHeight; ++y) std::memcpy(to + y * toStep, from + y * fromStep, size_t(lWidth));
    };
    auto copyOut = [&]() {
        if (pMaskROI) copyRows(pMaskROI, lROIBytesPerLine, readMask, mbpl);
    };
    int32_t result = kBgpOk;
    if (callerMask) {
        if (!inPlace) copyRows(mask, mbpl, pForegroundMask, lForegroundBytesPerLine);
        // The caller's copy is taken here, before erosion and colour check, so pMaskROI holds the
        // plain foreground and not the reduced mask used for detection. The copy after
        // thresholding or extraction below does the same.
        if (lDetectForegroundOnly) copyOut();
    } else if (lDetectForegroundOnly) {
        // Mode 1 uses the given threshold as it is. Mode 2 looks for one in the page and falls
        // back to the given one when none is found. Mode 0 extracts the foreground with the
        // sensitivity instead.
        if (P.PerformanceMode >= 1) {
            uint8_t threshold = P.byThreshold;
            if (P.PerformanceMode == 2) {
                int32_t found = 0;
                const bool cc = P.HasColorCorrection == 1;
                // Mode 8 turns on the exclusion of dark areas, with ColorDetectRange as its limit.
                result = bgpDetectDocThreshold(P.Mode == 8, P.ColorDetectRange, pSrc, 8, lSamplesPerPixel,
                                               lChannelSeq, lWidth, lHeight, lBytesPerLine, lXResolution,
                                               lYResolution, 100, 0.2, P.byThreshold, cc ? 256 : 224, cc ? 64 : 48,
                                               cc ? 56 : 32, 16, &found, &threshold);
                if (result > 0 && !found) threshold = P.byThreshold;
            }
            if (result > 0) {
                BGP_LOG(kBgpLogResult, "bgpThreshold\n");
                result = bgpThreshold(pSrc, mask, 8, lSamplesPerPixel, lChannelSeq, lWidth, lHeight, lBytesPerLine,
                                      lXResolution, lYResolution, lWidth, lHeight, mbpl, lXResolution, 0, 255,
                                      threshold);
            }
        } else {
            BGP_LOG(kBgpLogResult, "bgpExtractForegroundDT\n");
            result = bgpExtractForegroundDT(pSrc, mask, 8, lSamplesPerPixel, lChannelSeq, lWidth, lHeight,
                                            lBytesPerLine, lXResolution, lYResolution, lWidth, lHeight, mbpl,
                                            lXResolution, 0, 255, uint8_t(sensitivity), 127);
        }
        if (result > 0) copyOut();
    } else {
        // Without foreground detection the whole page counts as foreground, which is the value 255
        // throughout the mask.
        for (int32_t y = 0; y < lHeight; ++y) std::memset(mask + int64_t(y) * mbpl, 255, size_t(lWidth));
    }
    if (result <= 0) return out(result);
    Dump(5, readMask, lWidth, lHeight, mbpl, lXResolution, "ImvaBGP_A_ForeROI.tif");
    BGP_LOG(kBgpLogResult, "bgpPatternErosion\n");
    /* With no passes the erosion leaves a mask in place as it is. */
    if (!inPlace)
        result = bgpPatternErosion(mask, mask, lWidth, lHeight, mbpl, mbpl, 0, 255,
                                   P.ErosionIterations > 0 ? int32_t(P.ErosionIterations) : 0);
    if (result <= 0) return out(result);
    Dump(5, readMask, lWidth, lHeight, mbpl, lXResolution, "ImvaBGP_B_EroseForeROI.tif");
    BGP_LOG(kBgpLogResult, "bgpCheckImageCOI\n");
    /* Mode 3 only checks the parameters here and leaves the mask unread. */
    result = bgpCheckImageCOI(pSrc, mask, 8, lSamplesPerPixel, lChannelSeq, lWidth, lHeight, lBytesPerLine, lWidth,
                              lHeight, mbpl, P.Mode, 0, 255, P.ColorDetectRange);
    if (result <= 0) return out(result);
    Dump(5, readMask, lWidth, lHeight, mbpl, lXResolution, "ImvaBGP_B_ForeROI_AfterCheckCOI.tif");

    const int32_t DR = DetectResolution;
    // The product is formed in 64 bits before the division. A page 2550 pixels wide at 300 becomes
    // 2550 * 100 / 300 = 850 at a detection resolution of 100.
    const int32_t sw = int32_t(int64_t(lWidth) * DR / lXResolution), sh = int32_t(int64_t(lHeight) * DR / lYResolution);
    Planes lccBuf, rgbBuf, smaskBuf;
    /* The planes and their mask are written whole by the scaling. */
    if (!lccBuf.Allocate(sw, sh, 3, &bytes, true) || !rgbBuf.Allocate(sw, sh, 3, &bytes, true) ||
        !smaskBuf.Allocate(sw, sh, 1, &bytes, true)) {
        // The chain of allocations stops at the first failure, so bytes holds the size of the one
        // that failed.
        BGP_NO_MEMORY(bytes);
        return out(kBgpNoMemory);
    }
    uint8_t* rgb[3] = {rgbBuf.Origin(0), rgbBuf.Origin(1), rgbBuf.Origin(2)};
    uint8_t* lcc[3] = {lccBuf.Origin(0), lccBuf.Origin(1), lccBuf.Origin(2)};
    uint8_t* smask = smaskBuf.Origin(0);
    // One line length serves the RGB planes, the LCC planes and the small mask, because all three
    // buffers were allocated with the same width.
    const int32_t pbpl = int32_t(rgbBuf.stride);
    int32_t foreground = 0;
    BGP_LOG(kBgpLogResult, "bgpScaleToRGBLCC\n");
    result = bgpScaleToRGBLCC(pSrc, readMask, rgb, lcc, smask, &foreground, 8, lSamplesPerPixel, lChannelSeq, lWidth,
                              lHeight, lBytesPerLine, lXResolution, lYResolution, lWidth, lHeight, mbpl, lXResolution,
                              sw, sh, pbpl, pbpl, DR, 0, 1, 2, 1, 80);
    if (result <= 0) return out(result);
    static const char* const kPlaneNames[6] = {"ImvaBGP_C_RGBImage0.tif", "ImvaBGP_C_RGBImage1.tif",
                                               "ImvaBGP_C_RGBImage2.tif", "ImvaBGP_C_LCCImage0.tif",
                                               "ImvaBGP_C_LCCImage1.tif", "ImvaBGP_C_LCCImage2.tif"};
    for (int c = 0; c < 3; ++c) {
        Dump(7, rgb[c], sw, sh, pbpl, DR, kPlaneNames[c]);
        Dump(7, lcc[c], sw, sh, pbpl, DR, kPlaneNames[3 + c]);
    }
    Dump(7, smask, sw, sh, pbpl, DR, "ImvaBGP_C_BGROI.tif");
    // The region size is given in hundredths of a square inch: 5 at a detection resolution of 100
    // gives 100 * 5 * 100 / 100 = 500 pixels.
    const int32_t region = int32_t(int64_t(DR) * P.RegionSize100In2 * DR / 100);
    const float area = float(int64_t(sw) * sh);
    // The minimum shrinks with the share of foreground, so 500 pixels become 250 when half the
    // page is foreground. It has to be at least 1, because bgpColorDetect takes a smaller amount
    // as a request for no colours.
    const int32_t minAmount = std::max(int32_t(float(region) * (float(foreground) / area) + 0.5f), 1);
    static const int32_t kCap[3] = {32, 16, 16}, kMinHalf[3] = {8, 6, 6};
    // amount goes in as the foreground count of the reduced mask, the base of the size
    // percentages, and comes back as what no colour took.
    int32_t found = 0, amount = foreground;
    BGP_LOG(kBgpLogResult, "bgpColorDetect\n");
    // A page with one sample per pixel is searched in one channel, one with 3 or 4 samples in
    // three. After this call smask holds colour numbers in place of 255 for the pixels that were
    // assigned.
    result = bgpColorDetect(rgb, lcc, smask, lSamplesPerPixel == 1 ? 1 : 3, sw, sh, pbpl, pbpl, 0.0025, 0.0005, DR,
                            1, minAmount, 100, maxCount, maxCount, 8, 4, 16, kCap, kMinHalf, 20, 4, 6, 2, &found,
                            list, &amount);
    if (result <= 0) return out(result);
    Dump(5, smask, sw, sh, pbpl, DR, "ImvaBGP_D_BGROI.tif");
    BGP_LOG(kBgpLogResult, "bgpSetColor\n");
    result = bgpSetColor(found, plColorCount, maxCount, list, pColor);
    if (result <= 0) return out(result);
    if (lDetectForegroundOnly && pMaskROI) {
        BGP_LOG(kBgpLogResult, "bgpMarkROIColor\n");
        // Uses the count that bgpSetColor has just written, so it has to come after it.
        result = bgpMarkROIColor(*plColorCount, smask, sw, sh, pbpl, DR, pMaskROI, lWidth, lHeight, lROIBytesPerLine,
                                 lXResolution);
        Dump(5, pMaskROI, lWidth, lHeight, lROIBytesPerLine, lXResolution, "ImvaBGP_E_MaskROI.tif");
    }
    return out(result);
}

namespace {

constexpr const char* kEntrySrc = "BGPColorDetection.c";

}  // namespace

// The wide-integer entry point. It checks and narrows its arguments, packs the settings into a
// BGPParam, runs ImvaBGPColorDetection without a caller's mask and translates its answer into a
// result and a status code, with the colours converted to BGPColorInfo.
int64_t bgpColorDetection(int64_t* plColorCount, int64_t MaxColorCount, BGPColorInfo* pColor, const uint8_t* pSrc,
                          int64_t lBitsPerPixel, int64_t lChannelSeq, int64_t lWidth, int64_t lHeight,
                          int64_t lBytesPerLine, int64_t lXResolution, int64_t lYResolution,
                          int64_t lHasColorCorrection, int64_t DetectResolution, int64_t lMode,
                          int64_t lDetectForegroundOnly, int64_t lPerformanceMode, uint8_t byThreshold,
                          uint8_t byForegroundSensitivity, int64_t lColorDetectRange, int64_t lErosionIterations,
                          uint8_t* pMaskROI, int64_t lROIBytesPerLine, int64_t* pStatus) {
    // Hides the file-level kSrc, so messages written in this function carry the other source name.
    constexpr const char* kSrc = kEntrySrc;
    constexpr uint32_t kLevel = 0x80000002u, kItem = 0x80000003u;
    MDBG(kLevel, "", "", "[%s:%d] %s In\n", kSrc, __LINE__, __func__);
#define BGP_IN(fmt, v) MDBG(kLevel, "", "", "[%s:%d] %s In: " fmt "\n", kSrc, __LINE__, __func__, v)
    BGP_IN("plColorCount=%p", (void*)plColorCount);
    BGP_IN("MaxColorCount=%d", int(MaxColorCount));
    BGP_IN("pColor=%p", (void*)pColor);
    BGP_IN("pSrc=%p", (const void*)pSrc);
    BGP_IN("lBitsPerPixel=%d", int(lBitsPerPixel));
    BGP_IN("lChannelSeq=%d", int(lChannelSeq));
    BGP_IN("lWidth=%d", int(lWidth));
    BGP_IN("lHeight=%d", int(lHeight));
    BGP_IN("lBytesPerLine=%d", int(lBytesPerLine));
    BGP_IN("lXResolution=%d", int(lXResolution));
    BGP_IN("lYResolution=%d", int(lYResolution));
    BGP_IN("lHasColorCorrection=%d", int(lHasColorCorrection));
    BGP_IN("DetectResolution=%d", int(DetectResolution));
    BGP_IN("lMode=%d", int(lMode));
    BGP_IN("lDetectForegroundOnly=%d", int(lDetectForegroundOnly));
    BGP_IN("lPerformanceMode=%d", int(lPerformanceMode));
    BGP_IN("byThreshold=%d", int(byThreshold));
    BGP_IN("byForegroundSensitivity=%d", int(byForegroundSensitivity));
    BGP_IN("lColorDetectRange=%d", int(lColorDetectRange));
    BGP_IN("lErosionIterations=%d", int(lErosionIterations));
    BGP_IN("pMaskROI=%p", (void*)pMaskROI);
    BGP_IN("lROIBytesPerLine=%p", (void*)(intptr_t)lROIBytesPerLine);
    BGP_IN("pStatus=%p", (void*)pStatus);
#undef BGP_IN
    int64_t count = 0, result = 0, status = 0;
    // Writes the outputs on the way out, whatever the outcome. count is still 0 on a failed check,
    // so the caller reads no colours then.
    auto finish = [&]() {
        if (plColorCount) *plColorCount = count;
        if (pStatus) {
            *pStatus = status;
            MDBG(kLevel, "", "", "[%s:%d] %s Out: *pStatus=%d\n", kSrc, __LINE__, __func__, int(status));
        }
        MDBG(kLevel, "", "", "[%s:%d] %s MSGOut: %d\n", kSrc, __LINE__, __func__, int(result));
        return result;
    };
    auto fail = [&](int64_t r, int64_t st, bool log) {
        if (log) MDBG(kBgpLogError, "", "", "[%s:%d] %s Error!! Wrong parameters.\n", kSrc, __LINE__, __func__);
        result = r, status = st;
        return finish();
    };
    // A request for no colours succeeds with a count of 0, even when the other arguments would be
    // refused.
    if (MaxColorCount <= 0) return finish();
    if (!pStatus) return fail(-4003, 0, false);
    if (!plColorCount || !pColor || !pSrc) return fail(-4003, -1013, true);
    if (lBitsPerPixel != 8 && lBitsPerPixel != 24 && lBitsPerPixel != 32) return fail(-4002, -1006, true);
    // The shortest line is rounded up to whole bytes: 101 pixels of 24 bits need 303. The
    // INT32_MAX limits make sure that the casts of these sizes further down lose nothing.
    if (lWidth < 1 || lHeight < 1 || lBytesPerLine < (lBitsPerPixel * lWidth + 7) / 8 || lErosionIterations < 0 ||
        lWidth > INT32_MAX || lHeight > INT32_MAX || lBytesPerLine > INT32_MAX)
        return fail(-4003, -1007, true);
    if (lMode < 0 || lMode > 5 || byForegroundSensitivity > 20) return fail(-4003, -1007, true);
    if (lDetectForegroundOnly && ((pMaskROI && lROIBytesPerLine < lWidth) || (!pMaskROI && lROIBytesPerLine >= lWidth)))
        return fail(-4003, -1007, true);
    if (lChannelSeq < 0 || lChannelSeq > 5) return fail(-4002, -1006, false);
    if (lPerformanceMode < 0 || lPerformanceMode > 2) return fail(-4003, -1007, true);
    // A missing resolution becomes 200 here, since the function called below refuses values under
    // 1.
    if (lXResolution <= 0) lXResolution = 200;
    if (lYResolution <= 0) lYResolution = 200;
    BGPParam param;
    // RegionSize100In2 is not set afterwards and stays 0, so the smallest colour amount worked out
    // from it falls to its floor of one pixel.
    std::memset(&param, 0, sizeof param);
    param.PerformanceMode = int32_t(lPerformanceMode);
    param.byThreshold = byThreshold;
    param.HasColorCorrection = lHasColorCorrection ? 1 : 0;
    param.byForegroundSensitivity = byForegroundSensitivity;
    // Values that do not fit are clamped rather than cut, so a huge number cannot wrap into the
    // valid range of 0 to 255.
    param.ColorDetectRange = int32_t(std::clamp<int64_t>(lColorDetectRange, INT32_MIN, INT32_MAX));
    param.ErosionIterations = int32_t(std::min<int64_t>(lErosionIterations, INT32_MAX));
    // The modes 0 to 5 accepted above become the 3 to 8 that ImvaBGPColorDetection expects.
    param.Mode = int32_t(lMode) + 3;
    const int32_t asked = int32_t(std::min<int64_t>(MaxColorCount, 16));
    BGPColorEntry entries[16];
    std::memset(entries, 0, sizeof entries);
    int32_t found = 0;
    const int32_t r = ImvaBGPColorDetection(
        &param, &found, asked, entries, pSrc, 8, int32_t(lBitsPerPixel / 8), int32_t(lChannelSeq), int32_t(lWidth),
        int32_t(lHeight), int32_t(lBytesPerLine), int32_t(std::min<int64_t>(lXResolution, INT32_MAX)),
        int32_t(std::min<int64_t>(lYResolution, INT32_MAX)), int32_t(std::clamp<int64_t>(DetectResolution, -1, INT32_MAX)),
        0, nullptr, 0, lDetectForegroundOnly ? 1 : 0, pMaskROI, int32_t(std::min<int64_t>(lROIBytesPerLine, INT32_MAX)));
    // The codes that switch this off leave pColor untouched and report a count of 0. Code 2 counts
    // as success but with a status of its own and an empty list.
    bool convert = true;
    switch (r) {
        case 1: case 0: result = 0, status = 0; break;
        case 2: result = 0, status = -1024; break;
        case -2: result = -4003, status = -1007, convert = false; break;
        case -3: result = -4004, status = -1015, convert = false; break;
        case -4: result = -4002, status = -1014, convert = false; break;
        case -9: result = -4001, status = -1012, convert = false; break;
        case -10: result = -4003, status = -1013, convert = false; break;
        default:
            if (r < 0) {
                MDBG(kBgpLogError, "", "", "[%s:%d] %s Error!! Unknown.\n", kSrc, __LINE__, __func__);
                result = -4000, status = -1007;
            } else {
                result = 0, status = 0;
            }
    }
    if (convert) {
        count = r == 2 ? 0 : std::clamp(found, 0, asked);
        // Clears the whole array the caller announced, also the part beyond the 16 colours that
        // can be filled.
        std::memset(pColor, 0, sizeof(BGPColorInfo) * size_t(MaxColorCount));
        for (int64_t i = 0; i < count; ++i) {
            pColor[i] = bgpColorInfoFromEntry(entries[i]);
            const BGPColorInfo& c = pColor[i];
            MDBG(kItem, "", "", "[%s:%d] %s \tColor Count: ID=%d\n", kSrc, __LINE__, __func__, int(i));
            MDBG(kItem, "", "", "[%s:%d] %s \t\tlIndex=%d, lColorIndex=%d, lFeatureType=%d\n", kSrc, __LINE__,
                 __func__, int(c.lIndex), int(c.lColorIndex), int(c.lFeatureType));
            MDBG(kItem, "", "", "[%s:%d] %s \t\tlRegionSizeRatio=%d, lC1C2Ratio=%d\n", kSrc, __LINE__, __func__,
                 int(c.lRegionSizeRatio), int(c.lC1C2Ratio));
            MDBG(kItem, "", "", "[%s:%d] %s \t\tRGB=(%d, %d, %d)\n", kSrc, __LINE__, __func__, c.RGB[0], c.RGB[1],
                 c.RGB[2]);
            MDBG(kItem, "", "", "[%s:%d] %s \t\tLCC=(%d, %d, %d)\n", kSrc, __LINE__, __func__, int(c.LCC[0]),
                 int(c.LCC[1]), int(c.LCC[2]));
            MDBG(kItem, "", "", "[%s:%d] %s \t\tlLCCRangeL=(%d, %d, %d)\n", kSrc, __LINE__, __func__,
                 int(c.lLCCRangeL[0]), int(c.lLCCRangeL[1]), int(c.lLCCRangeL[2]));
            MDBG(kItem, "", "", "[%s:%d] %s \t\tlLCCRangeH=(%d, %d, %d)\n", kSrc, __LINE__, __func__,
                 int(c.lLCCRangeH[0]), int(c.lLCCRangeH[1]), int(c.lLCCRangeH[2]));
        }
    } else {
        count = 0;
    }
    return finish();
}

}  // namespace imva
