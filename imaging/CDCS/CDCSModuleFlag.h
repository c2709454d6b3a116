/* The carrier-sheet module's flag word: set and cleared here, read by
 * nothing in the engine. */
#ifndef CDCS_MODULE_FLAG_H
#define CDCS_MODULE_FLAG_H

namespace imva {

void cdcsSetModuleFlag();
void cdcsClearModuleFlag();
int cdcsGetModuleFlag();

}  // namespace imva

#endif
