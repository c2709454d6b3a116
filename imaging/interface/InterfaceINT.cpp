/* Cores of the crop-deskew exports. The crop-deskew engine is not part of
 * the library yet: every core answers "not supported". */
#include "InterfaceINT.h"

#include "ImvaDebug.h"

namespace imva {
namespace {

constexpr const char* kSrc = "Interface_INT.c";
constexpr uint32_t kLogCore = 0x80000001u;

long NotSupported(const char* function, long* pStatus) {
    MDBG(kLogCore, "", "", "[%s:%d] %s Error!!Not supported: the crop-deskew engine is not available.\n", kSrc,
         __LINE__, function);
    if (pStatus) *pStatus = -1014;
    return -4002;
}

}  // namespace

long INT_DeskewCrop(const uint8_t*, uint8_t**, NIDATA*, LDOCUMENTINFO*, long* pStatus) {
    return NotSupported(__func__, pStatus);
}

long INT_DeskewCropCont(const uint8_t*, uint8_t**, NIDATA*, LDOCUMENTINFO*, long* pStatus, long* plRequestLines) {
    if (plRequestLines) *plRequestLines = 0;
    return NotSupported(__func__, pStatus);
}

long INT_GetDeskewCropContImage(const uint8_t*, uint8_t**, NIDATA*, const uint8_t*, long* pStatus, long) {
    return NotSupported(__func__, pStatus);
}

long INT_EdgeCleanup(const uint8_t*, uint8_t**, NIDATA*, void*, long* pStatus) {
    return NotSupported(__func__, pStatus);
}

}  // namespace imva
