/* The automatic colour detection export: a colour page is copied to the
 * output, any other page comes back converted by the detector. */
#include <cstring>

#include "Color.h"
#include "ImvaDebug.h"
#include "ImvaFrame.h"
#include "Imvara.h"

namespace {
/* Export bodies that log under their export's name (__func__). */
namespace unguarded {

long AutoColorDetection(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* /*extra*/, long* pStatus) {
    static const char* const fn = "AutoColorDetection";
    IMVA_LOG(0x80000001, "Interface.c", "In\n");
    long status = 0, result = 0;
    if (!pSrc) {
        status = -1018, result = -4007;
    } else if (!pNi) {
        status = -1007, result = -4003;
    } else if (pNi->InImage.ScanMode < 4) {
        status = -1004, result = -4003;
    } else {
        IMVA_LOG(0x80000001, "Interface.c", "ACThreshold=%d\n", pNi->OutImage.ACThreshold);
        const auto& in = pNi->InImage;
        if (in.BitsPerPixel != 24) {
            status = -1008, result = -4003;
        } else if (uint64_t(in.BytesPerLine) < 3ull * in.Pixel) {
            /* Rows shorter than their pixels would be read past their end. */
            status = -1007, result = -4003;
        } else {
            result = imva::AutoColor(pSrc, pDes, pNi, pNi->OutImage.ACThreshold, &status);
            if (result < 0) result = -4005;
            if (status == -1002 && pDes && *pDes)
                std::memcpy(*pDes, pSrc, size_t(in.Line) * in.BytesPerLine);
        }
    }
    (void)fn;
    if (pStatus) *pStatus = status;
    IMVA_LOG(0x80000001, "Interface.c", "Out=%d, Status=%d\n", int(result), int(status));
    return result;
}

}  // namespace unguarded
}  // namespace

extern "C" long AutoColorDetection(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* extra, long* pStatus) {
    return imva::ImvaGuardExport("AutoColorDetection", pStatus,
                                 [&] { return unguarded::AutoColorDetection(pSrc, pDes, pNi, extra, pStatus); });
}
