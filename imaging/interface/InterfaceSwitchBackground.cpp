/* The background switch export: a whole page with the scanner's background
 * switched to the fill colour. Sheet-fed pages go through the strip-wise
 * crop-deskew as one strip in the engine's background-switch mode; flatbed
 * pages go through the multi-document engine, whose first document comes
 * back. */
#include "CDC/CDCCommon.h"
#include "core/ImvaDebug.h"
#include "core/ImvaFrame.h"
#include "Imvara.h"
#include "InterfaceCropInputs.h"
#include "InterfaceINT.h"
#include "InterfaceMultiDoc.h"

namespace {

constexpr const char* kSrc = "Interface.c";
constexpr uint32_t kLog = 0x80000001u;

/* Export bodies that log under their export's name (__func__). */
namespace unguarded {

long SwitchBackground(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, LDOCUMENTINFO* pDocInfo, long* pStatus) {
    static const char* const fn = "SwitchBackground";
    imva::MDBG(kLog, "", "", "[%s:%d] %s In\n", kSrc, __LINE__, fn);
    long status = 0, msg = 0;
    do {
        if (!pSrc) {
            status = -1018, msg = -4007;
            break;
        }
        if (!pNi) {
            status = -1013, msg = -4003;
            break;
        }
        const auto& in = pNi->InImage;
        imva::MDBG_IMG(1, pSrc, int32_t(in.Pixel), int32_t(in.Line), int32_t(in.BytesPerLine), in.ScanMode, in.XRes,
                       in.YRes, "SwitchBackground_in.tif");
        if ((in.ScanMode & 0x7F) < 2) {
            status = -1006, msg = -4003;
            break;
        }
        /* Each path checks the page's lines before its engine reads them. */
        if (in.ScanType == 0) {
            msg = imva::SwitchBackgroundFlatbed(pSrc, pDes, pNi, &status);
            break;
        }
        if ((msg = imva::ImvaProbeInput(pSrc, pNi, 0, &status)) < 0) break;
        imva::cdcSetWholeImageMode(1);
        imva::cdcSetSwitchBackgroundMode(1);
        long lines = 0;
        msg = imva::INT_DeskewCropCont(pSrc, pDes, pNi, pDocInfo, &status, &lines);
        if (msg < 0) break;
        imva::cdcSetWholeImageMode(1);
        imva::cdcSetSwitchBackgroundMode(1);
        msg = imva::INT_GetDeskewCropContImage(pSrc, pDes, pNi, nullptr, &status, 0);
    } while (false);
    if (pStatus) *pStatus = status;
    imva::MDBG(kLog, "", "", "[%s:%d] %s Out: Msg=%d, Status=%d\n", kSrc, __LINE__, fn, int(msg), int(status));
    return msg;
}

}  // namespace unguarded
}  // namespace

long SwitchBackground(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, LDOCUMENTINFO* pDocInfo, long* pStatus) {
    return imva::ImvaGuardExport("SwitchBackground", pStatus,
                                 [&] { return unguarded::SwitchBackground(pSrc, pDes, pNi, pDocInfo, pStatus); });
}
