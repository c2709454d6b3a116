/* The library-level automatic threshold of the crop-deskew engine and the
 * patch-code reader. */
#include "BGP.h"
#include "BGPLog.h"

namespace imva {
namespace {

constexpr const char* kSrc = "BGPBackgroundProcessingLib.c";

}  // namespace

// The checks run in a fixed order and the first that fails picks the answer: a resolution of 0
// gives kBgpWrongParam, while 1 to 49 gives kBgpNotSupported. The two outputs are written only
// when the detector returns kBgpOk, so a caller has to look at the result before reading them.
int32_t ImvaBGPAutoThreshold(const uint8_t* pSrc, int32_t lBitsPerSample, int32_t lSamplesPerPixel,
                             int32_t lChannelSeq, int32_t lWidth, int32_t lHeight, int32_t lBytesPerLine,
                             int32_t lXResolution, int32_t lYResolution, int32_t lExcludeDark, int32_t lDarkLimit,
                             int32_t* plFound, int32_t* plThreshold) {
    BGP_LOG(kBgpLogEntry, "In\n");
    int32_t result;
    if (!plFound || !plThreshold || !pSrc || lXResolution < 1 || lYResolution < 1) {
        BGP_WRONG_PARAM();
        result = kBgpWrongParam;
    } else if (lBitsPerSample != 8 || (lSamplesPerPixel != 1 && lSamplesPerPixel != 3 && lSamplesPerPixel != 4) ||
               lChannelSeq > 5 || lXResolution < 50 || lYResolution < 50) {
        BGP_LOG(kBgpLogError, "Error!! Not support mode.\n");
        result = kBgpNotSupported;
    } else if (lWidth < 1 || lHeight < 1 || int64_t(lBytesPerLine) < int64_t(lSamplesPerPixel) * lWidth ||
               (lExcludeDark && (lDarkLimit < 0 || lDarkLimit > 255))) {
        BGP_WRONG_PARAM();
        result = kBgpWrongParam;
    } else if (lWidth < lXResolution || lHeight < lYResolution || lWidth > 65535 || lHeight > 65535) {
        // Each side has to be at least as many pixels long as its resolution, which is one inch:
        // at 200 a width of 199 ends here. A side above 65535 pixels gets the same answer and
        // message.
        BGP_LOG(kBgpLogError, "Too small document.\n");
        result = kBgpTooSmall;
    } else {
        int32_t found = 0;
        uint8_t threshold = 127;
        // The detector delivers its threshold as a byte, so it works on locals that are copied
        // out, the byte widened to int32_t, after it has succeeded.
        result = bgpDetectDocThreshold(lExcludeDark ? 1 : 0, lDarkLimit, pSrc, 8, lSamplesPerPixel, lChannelSeq, lWidth,
                                       lHeight, lBytesPerLine, lXResolution, lYResolution, 100, 0.2, 127, 256, 0, 0, 0,
                                       &found, &threshold);
        if (result == kBgpOk) {
            *plFound = found ? 1 : 0;
            BGP_LOG(kBgpLogResult, "Do get threshold: %d\n", *plFound);
            *plThreshold = threshold;
            BGP_LOG(kBgpLogResult, "Threshold: %d\n", *plThreshold);
        }
    }
    BGP_LOG(kBgpLogEntry, "MSGOut: %d\n", result);
    return result;
}

}  // namespace imva
