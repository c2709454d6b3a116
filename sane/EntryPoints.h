/* The SANE entry points' implementations, one per unit. */
#ifndef VEXO_SANE_ENTRYPOINTS_H
#define VEXO_SANE_ENTRYPOINTS_H

#include <sane/sane.h>

namespace ovrsane {

// The working side of the exported SANE calls: the entry points pass the scanner record here, not
// the front end's handle number, except to CancelScan, which only tests its argument for null and
// may run in a signal handler.
SANE_Status OpenDevice(SANE_String_Const devicename, SANE_Handle* handle);
void CloseDevice(SANE_Handle handle);
const SANE_Option_Descriptor* GetOptionDescriptor(SANE_Handle h, SANE_Int option);
SANE_Status ControlOption(SANE_Handle h, SANE_Int option, SANE_Action action, void* value, SANE_Int* info);
SANE_Status GetParameters(SANE_Handle h, SANE_Parameters* params);
SANE_Status StartScan(SANE_Handle h);
SANE_Status ReadScanData(SANE_Handle h, SANE_Byte* buf, SANE_Int maxLen, SANE_Int* len);
void CancelScan(SANE_Handle h);
const SANE_Device** HandOutDeviceList();

}  // namespace ovrsane

#endif
