/* Edge cleaning of a cropped page: the entry checks the caller's image and
 * copies or converts it into the destination, the core limits the four edge
 * widths and erodes the dark borders of all four sides in place. */
#include <algorithm>

#include "CDCCommon.h"
#include "CDCDocProcess.h"
#include "CDCPageEntry.h"
#include "CDCPageFix.h"

namespace imva {
namespace {

// Cleans the dark borders of a page in two layers. cdcEdgeClean logs its arguments, checks the
// page and the optional infrared image, gets the destination through cdcBringPageImage and hands
// it to ImvaEdgeClean, which clamps the four widths and has cdcErodeDarkBorder repaint the pixels
// in place. A status pair travels through the entry: each later step runs only while the result is
// still 0, so the first failure is the one the caller receives.
constexpr const char* kEntry = "CDCCropDeskewCont.c";
constexpr const char* kCore = "CDCCropDeskewContLib.c";

}  // namespace

int ImvaEdgeClean(int adaptive, int strong, uint8_t* image, int bitsPerChannel, int bytesPerPixel, int sequence,
                  int width, int height, long stride, int resX, int resY, const uint8_t* ir, long irStride, double top,
                  double left, double right, double bottom) {
    IMVA_LOG(kCdcL5, kCore, "In\n");
    // The widths reach the erosion as inches. A width of 0 becomes 0.02 and one of 0.9 becomes
    // 0.5, so a side cannot be switched off through its width.
    auto limit = [](double v) { return std::clamp(v, 0.02, 0.5); };
    top = limit(top), left = limit(left), right = limit(right), bottom = limit(bottom);
    int r = kCdcOk;
    if (!image || width < 1 || height < 1 || stride < 1) {
        IMVA_LOG(kCdcL1, kCore, "Error!! Wrong parameters.\n");
        r = kCdcWrongParams;
    } else if ((!ir && irStride >= 1) || (ir && irStride < 1)) {
        IMVA_LOG(kCdcL1, kCore, "Error!! Wrong parameters - Bad pIRImage.\n");
        r = kCdcWrongParams;
    } else if (bitsPerChannel != 8 || sequence > 5 || (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4) ||
               resX < 50 || resY < 50) {
        IMVA_LOG(kCdcL1, kCore, "Error!! Wrong parameters.\n");
        r = kCdcUnsupported;
    } else {
        const int sides[4] = {1, 1, 1, 1};
        const int colour[4] = {0, 0, 0, 0};
        // No fill colour, background level or fixed threshold is supplied, hence the zeros. The
        // infrared flag and stride both follow from whether ir is null.
        r = cdcErodeDarkBorder(adaptive ? 1 : 0, strong ? 1 : 0, sides, 0, 0, colour, image, 8, bytesPerPixel, sequence,
                               width, height, stride, resX, resY, ir ? 1 : 0, ir, ir ? irStride : 0, 0, 0, 0, 0, top,
                               left, right, bottom);
    }
    IMVA_LOG(kCdcL5, kCore, "MSGOut: %d\n", r);
    return r;
}

long cdcEdgeClean(long adaptive, long strong, const uint8_t* src, uint8_t** dst, long srcBitsPerPixel, long srcSeq,
                  long dstSeq, long width, long height, long srcBytesPerLine, long doSetDstBytesPerLine,
                  long setDstBytesPerLine, long resX, long resY, const uint8_t* ir, long irBytesPerLine, double top,
                  double bottom, double left, double right, long* status) {
    IMVA_LOG(kCdcL2, kEntry, "In: lAdaptiveMode=%d\n", int(adaptive));
    IMVA_LOG(kCdcL2, kEntry, "In: lDoStrongDetect=%d\n", int(strong));
    IMVA_LOG(kCdcL2, kEntry, "In: pSrc=%p\n", static_cast<const void*>(src));
    CDC_LOG_PAGE_ARGUMENTS(dst, srcBitsPerPixel, srcSeq, dstSeq, width, height, srcBytesPerLine, doSetDstBytesPerLine,
                           setDstBytesPerLine, resX, resY);
    IMVA_LOG(kCdcL2, kEntry, "In: pIRImage=%p\n", static_cast<const void*>(ir));
    IMVA_LOG(kCdcL2, kEntry, "In: lIRBytesPerLine=%d\n", int(irBytesPerLine));
    IMVA_LOG(kCdcL2, kEntry, "In: dEdgeFill_Top=%f\n", top);
    IMVA_LOG(kCdcL2, kEntry, "In: dEdgeFill_Bottom=%f\n", bottom);
    IMVA_LOG(kCdcL2, kEntry, "In: dEdgeFill_Left=%f\n", left);
    IMVA_LOG(kCdcL2, kEntry, "In: dEdgeFill_Right=%f\n", right);
    IMVA_LOG(kCdcL2, kEntry, "In: plStatus=%p\n", static_cast<void*>(status));
    // Every later outcome is written through status, so without it the function returns before it
    // looks at the page.
    if (!status) return -4003;
    const CdcPageIn in{src, nullptr, dst, srcBitsPerPixel, srcSeq, dstSeq, width, height, srcBytesPerLine,
                       doSetDstBytesPerLine, setDstBytesPerLine, resX, resY};
    CdcStatusPair pair = cdcCheckPageImage(in);
    // The infrared image is optional, but pointer and stride must agree: a null pointer with a
    // stride of 1 or more, or a pointer with a stride below 1, is refused before a destination is
    // made.
    if (pair.result == 0 && (ir == nullptr) != (irBytesPerLine < 1)) {
        IMVA_LOG(kCdcL1, kEntry, "Error!! Wrong parameters - Bad pIRImage.\n");
        pair = {-1007, -4003};
    }
    CdcPageDst d;
    if (pair.result == 0) pair = cdcBringPageImage(in, &d);
    if (pair.result == 0) {
        // The core takes the widths as top, left, right, bottom, while this function receives top,
        // bottom, left, right. The pixels are already in the destination's order, hence dstSeq and
        // d.stride.
        const int core = ImvaEdgeClean(adaptive != 0, int(strong), d.image, 8, d.bytesPerPixel, int(dstSeq), int(width),
                                       int(height), d.stride, int(resX), int(resY), ir, irBytesPerLine, top, left,
                                       right, bottom);
        pair = cdcPageStatus(core);
        // The destination exists before the core runs, so a failure there has to give it up again
        // with the same in and d.
        if (pair.result != 0) cdcDropPageImage(in, &d);
    }
    *status = pair.status;
    IMVA_LOG(kCdcL2, kEntry, "Out: *plStatus=%d\n", int(pair.status));
    IMVA_LOG(kCdcL2, kEntry, "MSGOut: %d\n", int(pair.result));
    return pair.result;
}

}  // namespace imva
