/* The China ID-card export: whether the page is such a card. */
#include "idcard/IDCard.h"
#include "core/ImvaDebug.h"
#include "core/ImvaFrame.h"
#include "ImvaraRecognition.h"

namespace {
/* Export bodies that log under their export's name (__func__). */
namespace unguarded {

long DetectChinaIDCard(const uint8_t* pSrc, uint8_t** /*pDes*/, NIDATA* pNi, void* /*reserved*/, long* pStatus) {
    /* Without the record there is no size or mode to read. */
    if (!pNi) return -4003;
    const auto& in = pNi->InImage;
    imva::MDBG_IMG(1, pSrc, int32_t(in.Pixel), int32_t(in.Line), int32_t(in.BytesPerLine), in.ScanMode, in.XRes,
                   in.YRes, "DetectChinaIDCard_in.tif");
    /* The detection reads packed rows of a gray or colour page (it turns
     * other kinds away itself, reading nothing). */
    const int32_t bits = in.ScanMode == 2 ? 8 : in.ScanMode == 4 ? 24 : 0;
    if (const long refused = imva::ImvaCheckRecord("Interface.c", "DetectChinaIDCard", pNi, pStatus, bits))
        return refused;
    return imva::DetectChinaIDCardMain(pSrc, int32_t(in.Pixel), int32_t(in.Line), in.XRes, pStatus, pNi);
}

}  // namespace unguarded
}  // namespace

extern "C" long DetectChinaIDCard(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* reserved, long* pStatus) {
    return imva::ImvaGuardExport("DetectChinaIDCard", pStatus,
                                 [&] { return unguarded::DetectChinaIDCard(pSrc, pDes, pNi, reserved, pStatus); });
}
