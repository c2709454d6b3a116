/* The colour-registration export: argument checks and the page handed to
 * the fringe filter. */
#include "colreg/ColorRegistration.h"
#include "core/ImvaDebug.h"
#include "core/ImvaFrame.h"
#include "ImvaraCorrection.h"

namespace {

constexpr const char* kSrc = "Interface.c";
#define CR_EXPORT_LOG(fmt, ...) \
    ::imva::MDBG(0x80000001u, "", "", fmt, kSrc, __LINE__, "ColorRegistration", ##__VA_ARGS__)

/* Export bodies that log under their export's name (__func__). */
namespace unguarded {

long ColorRegistration(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* pExtra, long* pStatus) {
    CR_EXPORT_LOG("[%s:%d] %s in\n");
    if (pStatus == nullptr || pDes == nullptr) return -4003;
    if (pSrc == nullptr) {
        *pStatus = -1018;
        CR_EXPORT_LOG("[%s:%d] %s out - SS_ILLEGALINPUTBUFFER\n");
        return -4007;
    }
    if (pNi == nullptr) {
        *pStatus = -1007;
        CR_EXPORT_LOG("[%s:%d] %s out - SS_ILLEGALDATA\n");
        return -4003;
    }
    /* Only 3-byte colour pixels: a gray page with a flag bit or 4-byte
     * pixels would be read past their end. */
    const auto& in = pNi->InImage;
    if (in.ScanMode < 4 || (in.ScanMode & 0x7F) != 4) {
        *pStatus = -1004;
        CR_EXPORT_LOG("[%s:%d] %s out - SS_COLORONLY\n");
        return -4003;
    }
    if (in.BitsPerPixel != 24) {
        *pStatus = -1008;
        CR_EXPORT_LOG("[%s:%d] %s out - SS_ILLEGALDATA\n");
        return -4003;
    }
    if (const long refused = imva::ImvaCheckRecord(kSrc, "ColorRegistration", pNi, pStatus)) return refused;
    *pStatus = 0;
    const long result = imva::ColorRegistrationMain(pSrc, pDes, pNi, pExtra, pStatus);
    CR_EXPORT_LOG("[%s:%d] %s out\n");
    return result;
}

}  // namespace unguarded
}  // namespace

extern "C" long ColorRegistration(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* pExtra, long* pStatus) {
    return imva::ImvaGuardExport("ColorRegistration", pStatus,
                                 [&] { return unguarded::ColorRegistration(pSrc, pDes, pNi, pExtra, pStatus); });
}
