/* Cores of the library's exports whose modules are not built yet: they
 * answer "not supported". */
#include "InterfaceINT.h"

#include "ImvaDebug.h"

namespace imva {
namespace {

constexpr const char* kSrc = "Interface_INT.c";
constexpr uint32_t kLogCore = 0x80000001u;

long NotSupported(const char* function, long* pStatus) {
    MDBG(kLogCore, "", "", "[%s:%d] %s Error!!Not supported: the edge cleanup is not available.\n", kSrc,
         __LINE__, function);
    if (pStatus) *pStatus = -1014;
    return -4002;
}

}  // namespace

long INT_EdgeCleanup(const uint8_t*, uint8_t**, NIDATA*, void*, long* pStatus) {
    return NotSupported(__func__, pStatus);
}

}  // namespace imva
