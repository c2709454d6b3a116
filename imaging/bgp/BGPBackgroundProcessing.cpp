/* Background processing: the page's foreground is kept, its background
 * colours are found at 50 dpi and the background is flattened to them, or
 * replaced by one colour (ImvaBGPBackgroundProcessing); and the image-level
 * entry with its checks, output buffer and status codes
 * (bgpBackgroundProcess). */
#include <algorithm>
#include <cstring>

#include "BGP.h"
#include "BGPLog.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"

namespace imva {
namespace {

// Turns a page into one with flattened or replaced background by running a fixed chain of steps
// over rasters at three scales: the page itself, a work image (150 dpi unless everything is
// removed) and 50 dpi planes. bgpBackgroundProcess checks and narrows its 64-bit arguments,
// supplies an output buffer if the caller has none, fills a BGPParam and calls
// ImvaBGPBackgroundProcessing. There the work image leads to a foreground mask, both lead to the
// 50 dpi planes, and the colour list found in those drives the final write to pDst. A step that
// returns zero or less ends the chain with that value. The entry then maps the returned code to
// its own result and status pair.
constexpr const char* kSrc = "BGPBackgroundProcessingLib.c";

// Owns one block and releases it when the scope ends, so the many early returns below need no
// cleanup. Copying a Buffer would make two owners free the same block. The destructor also runs
// for a buffer that was not allocated, and then hands null to FreeMemoryInternal.
struct Buffer {
    uint8_t* p = nullptr;
    // The size is computed by callers in 64 bits and refused above UINT32_MAX, because the
    // allocator gets a 32-bit count and a silent cut would give too small a block. A request for 0
    // bytes becomes 1, so null means failure.
    bool Allocate(uint64_t bytes, bool zero) {
        if (bytes > UINT32_MAX) return false;
        p = static_cast<uint8_t*>(AllocateMemoryInternal(nullptr, uint32_t(bytes ? bytes : 1), zero ? kAllocZero : 0));
        return p != nullptr;
    }
    ~Buffer() { FreeMemoryInternal(p); }
};

}  // namespace

int32_t bgpRangeScale(int32_t lBackgroundSensitivity) {
    // Adding 0.5 before the cut to an integer rounds to nearest for the range 0 to 20. Sensitivity
    // 0 gives 28 + 86 = 114, 10 gives 14 + 86 = 100 and 20 gives 86, so a higher sensitivity means
    // a smaller scale.
    return int32_t((20 - lBackgroundSensitivity) * 1.4 + 0.5) + 86;
}

int32_t ImvaBGPBackgroundProcessing(const BGPParam* pParam, const uint8_t* pSrc, uint8_t* pDst,
                                    int32_t lBitsPerSample, int32_t lSamplesPerPixel, int32_t lChannelSeq,
                                    int32_t lWidth, int32_t lHeight, int32_t lSrcBytesPerLine,
                                    int32_t lDstBytesPerLine, int32_t lXResolution, int32_t lYResolution) {
    BGP_LOG(kBgpLogEntry, "In\n");
    auto out = [&](int32_t r) {
        BGP_LOG(kBgpLogEntry, "MSGOut: %d\n", r);
        return r;
    };
    auto wrong = [&]() {
        BGP_WRONG_PARAM();
        return out(kBgpWrongParam);
    };
    BGPColorEntry list[17];
    std::memset(list, 0, sizeof list);
    int32_t count = 0, marked = 0;
    // This test comes before the mode test, so a resolution below 1 is a wrong parameter, while 1
    // to 49 is reported as not supported.
    if (!pParam || !pSrc || !pDst || lXResolution < 1 || lYResolution < 1) return wrong();
    /* Channel order 5 places a sample at byte 3, which only a 4-sample pixel has. */
    if (lBitsPerSample != 8 || (lSamplesPerPixel != 1 && lSamplesPerPixel != 3 && lSamplesPerPixel != 4) ||
        lChannelSeq < 0 || lChannelSeq > 5 || lXResolution < 50 || lYResolution < 50 ||
        (lSamplesPerPixel == 3 && lChannelSeq == 5)) {
        BGP_LOG(kBgpLogError, "Error!! Not support mode.\n");
        return out(kBgpNotSupported);
    }
    const int32_t spp = lSamplesPerPixel;
    // The row length is taken in 64 bits so that a large width cannot wrap. Once it is known to
    // fit within both strides it also fits an int32_t, which the packed copy below relies on.
    const int64_t row = int64_t(spp) * lWidth;
    if (lWidth < 1 || lHeight < 1 || row > lSrcBytesPerLine || row > lDstBytesPerLine) return wrong();
    const BGPParam& P = *pParam;
    if (P.byForegroundSensitivity > 20 || P.byBackgroundSensitivity > 20) return wrong();
    if (P.Mode < 0 || P.Mode > 2) return wrong();
    auto byteRange = [](int32_t v) { return v >= 0 && v <= 255; };
    if ((P.Mode == 1 || P.Mode == 2) && (!byteRange(P.FillR) || !byteRange(P.FillG) || !byteRange(P.FillB)))
        return wrong();
    // Removal and padding options belong to Mode 1. In the other modes a nonzero value is refused
    // rather than ignored, so callers must clear these fields first.
    if ((P.Mode == 0 || P.Mode == 2) && (P.DoRemoveAll || P.PadWithBG)) return wrong();
    if (P.PerformanceMode < 0 || P.PerformanceMode > 2 || P.RegionSize100In2 < 50) return wrong();
    // The page is copied before any processing, so each later return, such as for a small page or
    // no colour found, leaves pDst holding at least the unchanged page.
    if (pSrc != pDst)
        for (int32_t y = 0; y < lHeight; ++y)
            std::memcpy(pDst + int64_t(y) * lDstBytesPerLine, pSrc + int64_t(y) * lSrcBytesPerLine, size_t(row));
    // The page must measure at least one inch each way, which guarantees 50 or more pixels per
    // side at 50 dpi. The upper limit of 65535 shares the same return code and log text, and keeps
    // the mask stride within int32_t.
    if (lWidth < lXResolution || lHeight < lYResolution || lWidth > 65535 || lHeight > 65535) {
        BGP_LOG(kBgpLogError, "Too small document.\n");
        return out(kBgpTooSmall);
    }
    const int32_t sensitivity = bgpDynamicSensitivity(P.byForegroundSensitivity);
    // Integer division drops the fraction: 10 gives 50 / 4 = 12 and 20 gives 25.
    // bgpSetPaddingColor gets the address of this value, so bgpColorSnap uses whatever it holds
    // after that call.
    int32_t seed = P.byBackgroundSensitivity * 5 / 4;
    auto noMemory = [&](uint64_t bytes) {
        BGP_NO_MEMORY(bytes);
        return out(kBgpNoMemory);
    };
    /* In place, the snap reads an unchanged copy of the page. */
    Buffer copy;
    const uint8_t* src = pSrc;
    int32_t srcBpl = lSrcBytesPerLine;
    // Only equal start pointers count as in place; the strides are not compared here.
    if (pSrc == pDst) {
        if (!copy.Allocate(uint64_t(row) * lHeight, false)) return noMemory(uint64_t(row) * lHeight);
        for (int32_t y = 0; y < lHeight; ++y)
            std::memcpy(copy.p + int64_t(y) * row, pSrc + int64_t(y) * lSrcBytesPerLine, size_t(row));
        // From here on src and srcBpl must be used together, as the copy is packed and its stride
        // may differ from lSrcBytesPerLine.
        src = copy.p, srcBpl = int32_t(row);
    }
    const bool removeAll = P.Mode == 1 && P.DoRemoveAll == 2;
    // Full removal works at the page's own horizontal resolution, so sw equals lWidth. Otherwise
    // 150 dpi is used: a page 2550 pixels wide at 300 dpi gives sw = 150 * 2550 / 300 = 1275.
    // Height is scaled by lYResolution, so the work image has the same resolution both ways even
    // if the page does not.
    const int32_t Rw = removeAll ? lXResolution : 150;
    // The margin around the work image is dropped for PerformanceMode 0. The
    // bgpExtractForegroundDT call on the work image depends on this, since it passes sw * c as the
    // stride, which equals workBpl only when m is 0.
    const int32_t m = P.PerformanceMode == 0 ? 0 : 8;
    const int32_t c = spp == 1 ? 1 : 3, workSeq = c == 3 ? 1 : 0;
    const int32_t sw = int32_t(int64_t(Rw) * lWidth / lXResolution), sh = int32_t(int64_t(Rw) * lHeight / lYResolution);
    const int32_t workBpl = (sw + 2 * m) * c;
    Buffer work, maskBuf;
    const uint64_t workBytes = uint64_t(workBpl) * (uint64_t(sh) + 2 * m);
    if (!work.Allocate(workBytes, true)) return noMemory(workBytes);
    // The mask has page size plus a zeroed margin of 8 pixels on each side. The pointer mask
    // addresses the first page pixel, so the block must be released through maskBuf.p and not
    // through mask.
    const int32_t mbpl = lWidth + 16;
    const uint64_t maskBytes = uint64_t(mbpl) * (uint64_t(lHeight) + 16);
    if (!maskBuf.Allocate(maskBytes, true)) return noMemory(maskBytes);
    uint8_t* workImg = work.p + int64_t(m) * workBpl + int64_t(m) * c;
    uint8_t* mask = maskBuf.p + 8 * int64_t(mbpl) + 8;
    int32_t result = bgpScaleRGB(src, workImg, 8, spp, lChannelSeq, lWidth, lHeight, srcBpl, lXResolution,
                                 lYResolution, c, workSeq, sw, sh, workBpl, Rw, P.DisableHatchRemoval ? 1 : 0);
    // Zero stops the work just as an error does, but is passed on as zero, which
    // bgpBackgroundProcess reports as result 0 and status 0.
    if (result <= 0) return out(result);
    MDBG_IMG(5, workImg, sw, sh, workBpl, c == 3 ? kImgColor : kImgGray, uint32_t(Rw), uint32_t(Rw),
             "ImvaBGP_A_pForeImage.tif");
    // All branches fill the same page-sized mask. PerformanceMode 1 applies the caller's
    // threshold, 2 first tries to find one from the page, and 0 uses bgpExtractForegroundDT
    // instead of a single threshold.
    if (P.PerformanceMode >= 1) {
        uint8_t threshold = P.byThreshold;
        if (P.PerformanceMode == 2) {
            int32_t found = 0;
            const bool cc = P.HasColorCorrection == 1;
            result = bgpDetectDocThreshold(0, 0, src, 8, spp, lChannelSeq, lWidth, lHeight, srcBpl, lXResolution,
                                           lYResolution, 100, 0.2, P.byThreshold, cc ? 256 : 224, cc ? 64 : 48,
                                           cc ? 56 : 32, 16, &found, &threshold);
            if (result <= 0) return out(result);
            // The detector was given the address of threshold, so the caller's value is put back
            // explicitly when nothing was found.
            if (!found) threshold = P.byThreshold;
        }
        BGP_LOG(kBgpLogResult, "bgpThreshold\n");
        result = bgpThreshold(src, mask, 8, spp, lChannelSeq, lWidth, lHeight, srcBpl, lXResolution, lYResolution,
                              lWidth, lHeight, mbpl, lXResolution, 255, 0, threshold);
    } else {
        BGP_LOG(kBgpLogResult, "bgpExtractForegroundDT\n");
        // The cap at 100 comes before the narrowing to a byte. The foreground sensitivity has an
        // effect only in this branch.
        const uint8_t dy = uint8_t(std::min(sensitivity, 100));
        // With hatch removal disabled the mask is made from the full page. Otherwise it is made
        // from the work image, which bgpScaleRGB produced with its last argument 0, and the callee
        // is asked for a page-sized mask.
        if (P.DisableHatchRemoval == 1)
            result = bgpExtractForegroundDT(src, mask, 8, spp, lChannelSeq, lWidth, lHeight, srcBpl, lXResolution,
                                            lYResolution, lWidth, lHeight, mbpl, lXResolution, 255, 0, dy, 127);
        else
            result = bgpExtractForegroundDT(workImg, mask, 8, c, workSeq, sw, sh, sw * c, Rw, Rw, lWidth, lHeight,
                                            mbpl, lXResolution, 255, 0, dy, 127);
    }
    if (result <= 0) return out(result);
    MDBG_IMG(5, mask, lWidth, lHeight, mbpl, kImgGray, uint32_t(lXResolution), uint32_t(lYResolution),
             "ImvaBGP_A_ForeROI.tif");
    // A page 2550 pixels wide at 300 dpi becomes 50 * 2550 / 300 = 425 pixels here. The products
    // are formed in 64 bits before the division.
    const int32_t s50w = int32_t(int64_t(50) * lWidth / lXResolution), s50h = int32_t(int64_t(50) * lHeight / lYResolution);
    const int32_t pbpl = s50w + 16;
    const uint64_t planeBytes = uint64_t(pbpl) * (uint64_t(s50h) + 16);
    Buffer lccBuf, rgbBuf, regionBuf;
    if (!lccBuf.Allocate(3 * planeBytes, true)) return noMemory(3 * planeBytes);
    if (!rgbBuf.Allocate(3 * planeBytes, true)) return noMemory(3 * planeBytes);
    if (!regionBuf.Allocate(planeBytes, true)) return noMemory(planeBytes);
    // Each plane has its own margin of 8 pixels, and three planes lie one after another in a
    // single block. The offset o skips 8 rows and 8 pixels to reach a plane's first pixel, so
    // plane k starts at k * planeBytes + o.
    const int64_t o = 8 * int64_t(pbpl) + 8;
    uint8_t* rgb[3] = {rgbBuf.p + o, rgbBuf.p + planeBytes + o, rgbBuf.p + 2 * planeBytes + o};
    uint8_t* lcc[3] = {lccBuf.p + o, lccBuf.p + planeBytes + o, lccBuf.p + 2 * planeBytes + o};
    uint8_t* region = regionBuf.p + o;
    BGP_LOG(kBgpLogResult, "bgpScaleToRGBLCC\n");
    result = bgpScaleToRGBLCC(workImg, mask, rgb, lcc, region, &marked, 8, c, workSeq, sw, sh, workBpl, Rw, Rw, lWidth,
                              lHeight, mbpl, lXResolution, s50w, s50h, pbpl, pbpl, 50, 1, 1, 2, 1, 80);
    if (result <= 0) return out(result);
    static const char* const kPlaneNames[6] = {"ImvaBGP_C_RGBImage0.tif", "ImvaBGP_C_RGBImage1.tif",
                                               "ImvaBGP_C_RGBImage2.tif", "ImvaBGP_C_LCCImage0.tif",
                                               "ImvaBGP_C_LCCImage1.tif", "ImvaBGP_C_LCCImage2.tif"};
    for (int k = 0; k < 3; ++k) {
        MDBG_IMG(7, rgb[k], s50w, s50h, pbpl, kImgGray, 50, 50, kPlaneNames[k]);
        MDBG_IMG(7, lcc[k], s50w, s50h, pbpl, kImgGray, 50, 50, kPlaneNames[3 + k]);
    }
    MDBG_IMG(7, region, s50w, s50h, pbpl, kImgGray, 50, 50, "ImvaBGP_C_BGROI.tif");
    // Converts hundredths of a square inch to pixels at 50 dpi and keeps 88 percent of that. The
    // minimum setting of 50 is half a square inch, or 1250 pixels, and gives about 1100.
    const int32_t smallest = int32_t(double(P.RegionSize100In2) * 0.88 * 50 * 50 / 100);
    const int32_t rangeScale = bgpRangeScale(P.byBackgroundSensitivity);
    static const int32_t kCap[3] = {32, 16, 16}, kMinHalf[3] = {8, 6, 6};
    BGP_LOG(kBgpLogResult, "bgpColorDetect\n");
    result = bgpColorDetect(rgb, lcc, region, c, s50w, s50h, pbpl, pbpl, 0.05, 0.01, 50, 5, smallest, rangeScale, 4,
                            6, 8, 4, 16, kCap, kMinHalf, 20, 4, 6, 2, &count, list, &marked);
    MDBG_IMG(5, region, s50w, s50h, pbpl, kImgGray, 50, 50, "ImvaBGP_C_BGROI.tif");
    // When no colour is found the function ends with the detector's own result, and pDst keeps the
    // page as it was.
    if (result <= 0 || count <= 0) return out(result);
    // The six planes are no longer needed, so their memory goes back before the last steps. The
    // pointers are set to null because the Buffer destructors would otherwise free the blocks
    // again; rgb and lcc must not be used after this.
    FreeMemoryInternal(rgbBuf.p), rgbBuf.p = nullptr;
    FreeMemoryInternal(lccBuf.p), lccBuf.p = nullptr;
    static const int32_t kInner[3] = {16, 4, 4}, kEdge[3] = {24, 4, 4}, kShares[3] = {90, 80, 0},
                         kSteps[3] = {-4, -2, 0};
    const int32_t fill[3] = {P.FillR, P.FillG, P.FillB};
    BGP_LOG(kBgpLogResult, "bgpSetPaddingColor\n");
    // Takes count, list and seed by address, so it has to run before the final step reads them. It
    // also gets region before that mask is dilated.
    result = bgpSetPaddingColor(P.Mode, P.DoRemoveAll, 1, 1, P.PadWithBG, fill, &count, list, &seed, region, s50w,
                                s50h, pbpl, kInner, 1, kShares, kSteps);
    if (result <= 0) return out(result);
    BGP_LOG(kBgpLogResult, "bgpMaskDilation\n");
    result = bgpMaskDilation(mask, lWidth, lHeight, mbpl, 0);
    if (result <= 0) return out(result);
    MDBG_IMG(5, mask, lWidth, lHeight, mbpl, kImgGray, uint32_t(lXResolution), uint32_t(lYResolution),
             "ImvaBGP_D_ForeROI.tif");
    BGP_LOG(kBgpLogResult, "bgpMaskDilation\n");
    // Colour detection and padding have already used region in its undilated form. Moving this
    // call above them would change what they see.
    result = bgpMaskDilation(region, s50w, s50h, pbpl, 0);
    if (result <= 0) return out(result);
    MDBG_IMG(5, region, s50w, s50h, pbpl, kImgGray, 50, 50, "ImvaBGP_D_BGROI_Dilate.tif");
    // Full removal needs just one colour and the mask, while the other path brings together the
    // colour list, the work image, the mask and region. Both read src and write pDst, which is why
    // an in-place call needs the separate copy.
    if (removeAll) {
        int32_t colour[3] = {P.FillR, P.FillG, P.FillB};
        // The padding colour comes from entry 1 of the list, not entry 0. The count is tested
        // again because bgpSetPaddingColor was given its address.
        if (P.PadWithBG && count > 0) std::copy(list[1].RGB, list[1].RGB + 3, colour);
        BGP_LOG(kBgpLogResult, "bgpRemoveAllRegion\n");
        result = bgpRemoveAllRegion(colour, 8, spp, lChannelSeq, src, pDst, lWidth, lHeight, srcBpl, lDstBytesPerLine,
                                    lXResolution, lYResolution, mask, lWidth, lHeight, mbpl, lXResolution);
    } else {
        BGP_LOG(kBgpLogResult, "bgpColorSnap\n");
        result = bgpColorSnap(count, list, 8, spp, lChannelSeq, src, pDst, lWidth, lHeight, srcBpl, lDstBytesPerLine,
                              lXResolution, lYResolution, workImg, c, workSeq, sw, sh, workBpl, Rw, mask, lWidth,
                              lHeight, mbpl, lXResolution, region, s50w, s50h, pbpl, 50, 0.8f, 6, 2, seed, kInner,
                              kEdge, 64, 6);
    }
    return out(result);
}

namespace {

constexpr const char* kEntrySrc = "BGPBackgroundProcessing.c";

}  // namespace

// Reports through two channels: the return value is 0 or a negative class of error, and *pStatus
// gives the detail. *pDst is both input and output: a null value asks for a buffer of lHeight *
// lBytesPerLine bytes, which the caller owns on success, while a non-null one must already have
// that size. It may equal pSrc for work in place.
int64_t bgpBackgroundProcess(const uint8_t* pSrc, uint8_t** pDst, int64_t lBitsPerPixel, int64_t lChannelSeq,
                             int64_t lWidth, int64_t lHeight, int64_t lBytesPerLine, int64_t lXResolution,
                             int64_t lYResolution, int64_t lHasColorCorrection, int64_t lMode, int64_t lDoRemoveAll,
                             int64_t lPadWithBG, int64_t lDisableHatchRemoval, int64_t lPerformanceMode,
                             uint8_t byThreshold, int64_t lRegionSize100In2, uint8_t byForegroundSensitivity,
                             uint8_t byBackgroundSensitivity, uint8_t byFillR, uint8_t byFillG, uint8_t byFillB,
                             int64_t* pStatus) {
    // Hides the constant of the same name above, so the log lines of this function carry the
    // entry's own source name.
    constexpr const char* kSrc = kEntrySrc;
    constexpr uint32_t kLevel = 0x80000002u;
#define BGP_IN(fmt, v) MDBG(kLevel, "", "", "[%s:%d] %s In: " fmt "\n", kSrc, __LINE__, __func__, v)
    MDBG(kLevel, "", "", "[%s:%d] %s In\n", kSrc, __LINE__, __func__);
    BGP_IN("pSrc=%p", (const void*)pSrc);
    BGP_IN("pDst=%p", (void*)pDst);
    BGP_IN("lBitsPerPixel=%d", int(lBitsPerPixel));
    BGP_IN("lChannelSeq=%d", int(lChannelSeq));
    BGP_IN("lWidth=%d", int(lWidth));
    BGP_IN("lHeight=%d", int(lHeight));
    BGP_IN("lBytesPerLine=%d", int(lBytesPerLine));
    BGP_IN("lXResolution=%d", int(lXResolution));
    BGP_IN("lYResolution=%d", int(lYResolution));
    BGP_IN("lHasColorCorrection=%d", int(lHasColorCorrection));
    BGP_IN("lMode=%d", int(lMode));
    BGP_IN("lDoRemoveAll=%d", int(lDoRemoveAll));
    BGP_IN("lPadWithBG=%d", int(lPadWithBG));
    BGP_IN("lDisableHatchRemoval=%d", int(lDisableHatchRemoval));
    BGP_IN("lPerformanceMode=%d", int(lPerformanceMode));
    BGP_IN("byThreshold=%d", int(byThreshold));
    BGP_IN("lRegionSize100In2=%d", int(lRegionSize100In2));
    BGP_IN("byForegroundSensitivity=%d", int(byForegroundSensitivity));
    BGP_IN("byBackgroundSensitivity=%d", int(byBackgroundSensitivity));
    BGP_IN("byFillR=%d", int(byFillR));
    BGP_IN("byFillG=%d", int(byFillG));
    BGP_IN("byFillB=%d", int(byFillB));
    BGP_IN("pStatus=%p", (void*)pStatus);
#undef BGP_IN
    int64_t result = 0, status = 0;
    bool allocated = false;
    // Every return goes through here. On a negative result a buffer allocated by this call is
    // freed and *pDst becomes null again, but a buffer supplied by the caller is left alone.
    auto finish = [&]() {
        if (result < 0 && allocated && pDst) {
            FreeMemoryBlock(*pDst);
            *pDst = nullptr;
        }
        if (result < 0 && pDst) MDBG(kLevel, "", "", "[%s:%d] %s Out: *pDst=%p\n", kSrc, __LINE__, __func__, (void*)*pDst);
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
    // With no pStatus there is nowhere to store a detail code, so the 0 given here is dropped by
    // finish and the caller sees just -4003.
    if (!pStatus) return fail(-4003, 0, false);
    if (!pSrc || !pDst) return fail(-4003, -1013, true);
    if (lBitsPerPixel != 8 && lBitsPerPixel != 24 && lBitsPerPixel != 32) return fail(-4002, -1006, true);
    // Bits are rounded up to whole bytes: 100 pixels of 24 bits need (2400 + 7) / 8 = 300 bytes
    // per line. The INT32_MAX limits matter for the int32_t casts in the later call.
    if (lWidth < 1 || lHeight < 1 || lBytesPerLine < (lBitsPerPixel * lWidth + 7) / 8 || lWidth > INT32_MAX ||
        lHeight > INT32_MAX || lBytesPerLine > INT32_MAX)
        return fail(-4003, -1007, true);
    // The region size is tested here for modes other than 0. ImvaBGPBackgroundProcessing requires
    // at least 50 in every mode, so a smaller value in mode 0 is refused there.
    if ((lMode != 0 && lRegionSize100In2 < 50) || lDoRemoveAll < 0 || lDoRemoveAll > 2 ||
        byBackgroundSensitivity > 20 || byForegroundSensitivity > 20)
        return fail(-4003, -1007, true);
    // An unknown resolution is taken as 200 dpi. Values from 1 to 49 are kept and are turned down
    // later as not supported.
    if (lXResolution <= 0) lXResolution = 200;
    if (lYResolution <= 0) lYResolution = 200;
    if (!*pDst) {
        const uint64_t bytes = uint64_t(lHeight) * uint64_t(lBytesPerLine);
        *pDst = bytes <= UINT32_MAX ? static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(bytes), 0)) : nullptr;
        if (!*pDst) {
            MDBG(kBgpLogError, "", "", "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%d\n", kSrc, __LINE__,
                 __func__, int(bytes));
            return fail(-4001, -1012, false);
        }
        // Must be set before the checks that follow, since those can still fail and finish frees
        // the new buffer only when this flag is set.
        allocated = true;
    }
    if (lChannelSeq < 0 || lChannelSeq > 5) return fail(-4002, -1006, false);
    BGPParam param;
    std::memset(&param, 0, sizeof param);
    param.Mode = int32_t(lMode);
    // Removal and padding are cleared outside mode 1, so a leftover option from the caller does
    // not make the inner function refuse the call. Padding also needs a nonzero lDoRemoveAll.
    param.DoRemoveAll = lMode == 1 ? int32_t(lDoRemoveAll) : 0;
    param.DisableHatchRemoval = lDisableHatchRemoval ? 1 : 0;
    param.PerformanceMode = int32_t(lPerformanceMode);
    param.byThreshold = byThreshold;
    param.HasColorCorrection = lHasColorCorrection ? 1 : 0;
    param.PadWithBG = lMode == 1 && lDoRemoveAll && lPadWithBG ? 1 : 0;
    param.FillR = byFillR, param.FillG = byFillG, param.FillB = byFillB;
    // Clamping keeps a huge value huge. A plain cast would turn 2^32 + 50 into 50.
    param.RegionSize100In2 = int32_t(std::clamp<int64_t>(lRegionSize100In2, INT32_MIN, INT32_MAX));
    param.byForegroundSensitivity = byForegroundSensitivity;
    param.byBackgroundSensitivity = byBackgroundSensitivity;
    if (lPerformanceMode < 0 || lPerformanceMode > 2) return fail(-4003, -1007, true);
    /* A mode other than 0 and 1 is a wrong parameter, not a lack of memory. */
    if (lMode != 0 && lMode != 1) return fail(-4003, -1007, true);
    const int32_t r = ImvaBGPBackgroundProcessing(
        &param, pSrc, *pDst, 8, int32_t(lBitsPerPixel / 8), int32_t(lChannelSeq), int32_t(lWidth), int32_t(lHeight),
        int32_t(lBytesPerLine), int32_t(lBytesPerLine), int32_t(std::min<int64_t>(lXResolution, INT32_MAX)),
        int32_t(std::min<int64_t>(lYResolution, INT32_MAX)));
    // Code 2 counts as success with status -1024, so the output buffer is kept. Zero and other
    // positive codes give 0 and 0. A code of -9 gives -4001 with status -1012, and finish then
    // frees a buffer allocated here. Negative codes without a case become -4000.
    switch (r) {
        case 2: result = 0, status = -1024; break;
        case -2: result = -4003, status = -1007; break;
        case -3: result = -4004, status = -1015; break;
        case -4: result = -4002, status = -1014; break;
        case -9: result = -4001, status = -1012; break;
        case -10: result = -4003, status = -1013; break;
        default:
            if (r < 0) {
                MDBG(kBgpLogError, "", "", "[%s:%d] %s Error!! Unknown.\n", kSrc, __LINE__, __func__);
                result = -4000, status = -1007;
            } else {
                result = 0, status = 0;
            }
    }
    return finish();
}

}  // namespace imva
