/* Ends the selected set's current page without cropping: the lines go to
 * the output as they are, in the output's channel order, and the page's
 * working records are dropped. */
#include <algorithm>
#include <cstring>

#include "CDCCommon.h"
#include "CDCCropDeskewContLib.h"
#include "CDCFindBoundary.h"
#include "CDCInfoSettings.h"

namespace imva {
namespace {

// Checks the arguments first, then clears the carried top lines, writes the strip to the output
// row by row and releases the selected set's four records. The rows are either copied byte for
// byte or taken apart and put together again in another channel order, after which the infrared
// rows follow with their own strides. The records come from the set's getters, so the right set
// has to be selected before the call.
constexpr const char* kSrc = "CDCCommon.c";

}  // namespace

int cdcResetCDCPage_2D(uint8_t* const* src, uint8_t* dst, long bitsPerSample, long channels, long srcSequence,
                       long dstSequence, long width, long height, long srcBytesPerLine, long dstBytesPerLine,
                       const uint8_t* irSrc, uint8_t* irDst, long irSrcBytesPerLine, long irDstBytesPerLine) {
    IMVA_LOG(kCdcL4, kSrc, "In\n");
    // A source is optional, unlike dst: with a null src or a size below 1 nothing is copied, yet
    // the records are still dropped and the result is kCdcOk.
    const bool copy = width >= 1 && src && srcBytesPerLine >= 1 && height >= 1;
    // Either infrared output argument alone counts as a request, and then both buffers and both
    // strides must be valid.
    const bool irOut = irDst != nullptr || irDstBytesPerLine >= 1;
    int result = kCdcOk;
    // The first failing test decides the code: a null dst with 16-bit samples returns -2, not -4.
    // A refusal here leaves the carried lines and the records as they were.
    if (!dst || dstBytesPerLine < 1) {
        result = kCdcWrongParams;
    } else if (bitsPerSample != 8) {
        result = kCdcUnsupported;
    } else if (channels != 1 && channels != 3 && channels != 4) {
        result = kCdcWrongParams;
    } else if (irOut && (!irDst || irDstBytesPerLine < 1 || !irSrc || irSrcBytesPerLine < 1)) {
        result = kCdcWrongParams;
    }
    if (result != kCdcOk) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        IMVA_LOG(kCdcL4, kSrc, "MSGOut: %d\n", result);
        return result;
    }
    CDC_INPUT_INFO* in = cdcGetInputInfo();
    /* the carried top goes first: a conversion refused below leaves the
     * page's records but not the lines kept for the next page */
    cdcSetTopImageNext(in, nullptr, 0, int(srcBytesPerLine), nullptr, 0);
    if (copy) {
        if (channels == 1 || srcSequence == dstSequence) {
            // The smaller stride bounds the copy, so neither row is overrun; a longer output row
            // keeps its old bytes past n.
            const size_t n = size_t(std::min(srcBytesPerLine, dstBytesPerLine));
            for (long i = 0; i < height; ++i) memcpy(dst + i * dstBytesPerLine, src[i], n);
        } else {
            // Sequences 1 and 3 write three bytes a pixel; 2, 4 and 5 write four. Each lookup runs
            // just if the step before it succeeded, so the first error is the one returned.
            if (dstSequence < 1 || dstSequence > 5) result = kCdcUnsupported;
            const int outChannels = dstSequence == 1 || dstSequence == 3 ? 3 : 4;
            int from[4], to[4];
            if (result == kCdcOk) result = cdcGetRGBChannelSequence(int(channels), int(srcSequence), from);
            if (result == kCdcOk) result = cdcGetRGBChannelSequence(outChannels, int(dstSequence), to);
            if (result != kCdcOk) {
                IMVA_LOG(kCdcL4, kSrc, "MSGOut: %d\n", result);
                return result;
            }
#pragma omp parallel for schedule(static)
            for (long i = 0; i < height; ++i) {
                const uint8_t* s = src[i];
                uint8_t* d = dst + i * dstBytesPerLine;
                for (long x = width - 1; x >= 0; --x) {
                    const uint8_t* p = s + x * channels;
                    uint8_t* q = d + x * outChannels;
                    const uint8_t r = p[from[0]], g = p[from[1]], b = p[from[2]];
                    // A three-channel source has no fourth byte, so 0 goes to to[3] when the
                    // output has four.
                    const uint8_t fourth = channels == 4 ? p[from[3]] : 0;
                    if (outChannels == 4) q[to[3]] = fourth;
                    q[to[0]] = r, q[to[1]] = g, q[to[2]] = b;
                }
            }
        }
    }
    // Infrared rows depend on the image source too: without one they are not copied, even if irSrc
    // is valid.
    if (irOut && copy) {
        const size_t n = size_t(std::min(irSrcBytesPerLine, irDstBytesPerLine));
        for (long i = 0; i < height; ++i) memcpy(irDst + i * irDstBytesPerLine, irSrc + i * irSrcBytesPerLine, n);
    }
    cdcDeleteInputInfo(in);
    cdcDeleteCDCInfo(cdcGetCDCInfo());
    cdcDeleteDocInfo(cdcGetDocInfo());
    cdcDeleteOutputInfo(cdcGetOutputInfo());
    IMVA_LOG(kCdcL4, kSrc, "MSGOut: %d\n", result);
    return result;
}

}  // namespace imva
