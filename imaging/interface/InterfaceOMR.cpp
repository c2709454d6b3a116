/* The OMR-correction export: argument checks, the page handed to the
 * correction with the template path, and the output mode of the result. */
#include "core/ImvaDebug.h"
#include "core/ImvaFrame.h"
#include "ImvaraCorrection.h"
#include "omr/OMRCorrect.h"

namespace {

constexpr const char* kSrc = "Interface.c";
#define OMR_EXPORT_LOG(fmt, ...) ::imva::MDBG(0x80000001u, "", "", fmt, kSrc, __LINE__, "OMRCorrection", ##__VA_ARGS__)

long Out(long result) {
    OMR_EXPORT_LOG("[%s:%d] %s Out=%d\n", int(result));
    return result;
}

/* Export bodies that log under their export's name (__func__). */
namespace unguarded {

long OMRCorrection(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, const char* templatePath, long* pStatus) {
    OMR_EXPORT_LOG("[%s:%d] %s In\n");
    if (pStatus == nullptr || pNi == nullptr || pDes == nullptr) {
        if (pStatus) *pStatus = -1013;
        return Out(-4003);
    }
    if (pSrc == nullptr) {
        *pStatus = -1018;
        return Out(-4007);
    }
    auto& in = pNi->InImage;
    if ((in.ScanMode & 0x7F) <= 1) {
        *pStatus = -1006;
        return Out(-4003);
    }
    *pStatus = 0;
    if ((in.ScanMode & 0x1E) == 0) {
        *pStatus = -1008;
        return Out(-4003);
    }
    /* The correction takes as many bytes of a pixel as whole pixels fit its
     * lines (at least one): a line shorter than the pixels is answered as
     * the correction answers it. */
    if (const long refused = imva::ImvaCheckRecord(kSrc, "OMRCorrection", pNi, pStatus, 8, {-4003, -4002}))
        return Out(refused);
    uint32_t width = pNi->OutImage.ImageWidth, height = pNi->OutImage.ImageHeight;
    const long result = imva::OMRCorrectMain(pSrc, in.XRes, 0, int32_t(in.Pixel), int32_t(in.Line),
                                             int32_t(in.BytesPerLine), pDes, &width, &height, templatePath, pStatus);
    pNi->OutImage.ImageWidth = width;
    pNi->OutImage.ImageHeight = height;
    pNi->OutImage.OutMode = in.BitsPerPixel <= 8 ? 2 : 4;
    return Out(result);
}

}  // namespace unguarded
}  // namespace

extern "C" long OMRCorrection(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, const char* templatePath,
                              long* pStatus) {
    return imva::ImvaGuardExport("OMRCorrection", pStatus,
                                 [&] { return unguarded::OMRCorrection(pSrc, pDes, pNi, templatePath, pStatus); });
}
