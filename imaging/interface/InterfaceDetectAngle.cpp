/* The detect-only exports: where the documents of a page lie and how far
 * each is skewed, as position records and without any image. */
#include "core/ImvaDebug.h"
#include "core/ImvaFrame.h"
#include "InterfaceMultiDoc.h"

namespace imva {
namespace {

constexpr const char* kSrc = "Interface.c";
constexpr uint32_t kLog = 0x80000001u;

long Fail(long* status, long code, long result) {
    if (status) *status = code;
    return result;
}

}  // namespace

long DeskewCropOnlyDetectAngle(bool banded, const uint8_t* pSrc, const MULTIBANDIMAGE* bands, long bandCount,
                               DETECTANGLEINFO** pDes, NIDATA* pNi, long* plMaxPagesBufferIn, long* pStatus) {
    if (!plMaxPagesBufferIn || *plMaxPagesBufferIn < 1) return Fail(pStatus, -1018, -4007);
    if (banded) IMVA_LOG(kLog, kSrc, "DeskewCropOnlyDetectAngle_MB In\n");
    else IMVA_LOG(kLog, kSrc, "DeskewCropOnlyDetectAngle In\n");
    if ((!banded && !pSrc) || !pDes || !*pDes) return Fail(pStatus, -1018, -4007);
    if (!pNi || !pStatus) return Fail(pStatus, -1018, -4007);
    if ((pNi->InImage.ScanMode & 0x7F) < 2) return Fail(pStatus, -1006, -4003);
    if (banded && (bandCount < 1 || !bands)) return Fail(pStatus, -1018, -4007);
    /* Each path checks the page's lines before its engine reads them. */
    if (pNi->InImage.ScanType == 0)
        return DetectAngleFlatbed(pSrc, banded ? bands : nullptr, bandCount, pDes, pNi, plMaxPagesBufferIn, pStatus);
    return DetectAngleSheet(banded, pSrc, bands, bandCount, pDes, pNi, pStatus);
}

}  // namespace imva
