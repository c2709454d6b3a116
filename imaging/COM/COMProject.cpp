/*
 * Releases a block handed out by the module and traces the call, doing nothing else when given
 * null.
 */
#include "COMProject.h"

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"

namespace imva {

static const char* const kSrc = "COMProject";

void ImvaCOMFreeMemory(void* block) {
    IMVA_LOG(0x80000003u, kSrc, "In\n");
    IMVA_LOG(0x80000003u, kSrc, "In: ptr=%p\n", block);
    if (block) FreeMemoryInternal(block);
    IMVA_LOG(0x80000003u, kSrc, "MSGOut\n");
}

}  // namespace imva
