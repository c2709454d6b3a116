/* The strip core for a strip in one contiguous buffer, and the last skew
 * angle of the engine. */
#include "CDCCommon.h"
#include "CDCCropDeskewContLib.h"

namespace imva {
namespace {

// Adapts a contiguous strip to the line-array strip core: it builds one pointer per line, forwards
// the other arguments unchanged and hands back the core's result. The pointer array lives just for
// the call. The angle query is separate from that path and reads what an earlier strip left in the
// engine's shared records.
constexpr const char* kSrc = "CDCCropDeskewContLib.c";

}  // namespace

int ImvaCropDeskewCont(const CDC_CROP_SETTINGS* params, const CDC_BORDER_SETTINGS* side, const uint8_t* src,
                       long depth, long channels, long sequence, long width, long height, long bytesPerLine, long xRes,
                       long yRes, const uint8_t* ir, long irBytesPerLine, CDC_BAD_PIXEL_INFO* bad, float* angle,
                       long* requestLines, long* originX, long* originY, long* dstWidth, long* dstHeight) {
    IMVA_LOG(kCdcL3, kSrc, "In\n");
    // These three values shape the pointer array, so they are checked before it is built.
    if (height < 1 || !src || bytesPerLine < 1) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        return kCdcWrongParams;
    }
    uint8_t** lines = cdcLineArray(src, height, bytesPerLine, kSrc, __func__);
    if (!lines) return kCdcNoMemory;
    const int r = ImvaCropDeskewCont_2D(params, side, lines, depth, channels, sequence, width, height, bytesPerLine,
                                        xRes, yRes, ir, irBytesPerLine, bad, angle, requestLines, originX, originY,
                                        dstWidth, dstHeight);
    cdcFree(lines);
    IMVA_LOG(kCdcL3, kSrc, "MSGOut: %d\n", r);
    return r;
}

double ImvaGetSkewedAngle() {
    // The comparison turns a nonzero flag into index 1, whatever its value.
    const double angle = cdcGetCDCInfo()->dAngleLast[cdcGetInputInfo()->IsRearSide != 0];
    IMVA_LOG(kCdcL3, kSrc, "pCDCInfo->dAngleLast: %f\n", angle);
    return angle;
}

}  // namespace imva
