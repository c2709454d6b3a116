/*
 * Holds one process-wide flag, 0 at start, as a plain int.
 */
#include "CDCSModuleFlag.h"

namespace imva {

namespace {
int g_moduleFlag = 0;
}

void cdcsSetModuleFlag() { g_moduleFlag = 1; }
void cdcsClearModuleFlag() { g_moduleFlag = 0; }
int cdcsGetModuleFlag() { return g_moduleFlag; }

}  // namespace imva
