/* The automatic colour detection export: a colour page is copied to the
 * output, any other page comes back converted by the detector. */
#include <cstring>

#include "color/Color.h"
#include "core/ImvaDebug.h"
#include "core/ImvaFrame.h"
#include "Imvara.h"

namespace {

/* The lines the detector reads: those of a 24-bit page; it takes no other. */
int32_t ColourDepth(const NIDATA* ni) { return ni->InImage.BitsPerPixel == 24 ? 24 : 0; }

/* Pointers and kind; the depth is refused after the threshold line. */
constexpr imva::ExportEntry kEntry{"AutoColorDetection", false, nullptr, false, false, false, nullptr,
                                   {-1007, -4003}, 0xFF, 4, -1004, 0, ColourDepth};

/* Export bodies that log under their export's name (__func__). */
namespace unguarded {

long AutoColorDetection(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* /*extra*/, long* pStatus) {
    IMVA_LOG(0x80000001, "Interface.c", "In\n");
    long status = 0;
    long result = imva::ImvaEnterExport(kEntry, pSrc, pDes, pNi, &status);
    if (result == 0) {
        IMVA_LOG(0x80000001, "Interface.c", "ACThreshold=%d\n", pNi->OutImage.ACThreshold);
        if (pNi->InImage.BitsPerPixel != 24) {
            status = -1008, result = -4003;
        } else {
            result = imva::AutoColor(pSrc, pDes, pNi, pNi->OutImage.ACThreshold, &status);
            if (result < 0) result = -4005;
            if (status == -1002 && pDes && *pDes)
                std::memcpy(*pDes, pSrc, size_t(pNi->InImage.Line) * pNi->InImage.BytesPerLine);
        }
    }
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
