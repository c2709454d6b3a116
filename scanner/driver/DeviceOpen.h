/* The open and close work of a device: inquiry, host clock, NVM record,
 * gamma tables and imprinter at the open; imprinter and ultrasonic areas at
 * the close. */
#ifndef OVRDRV_DEVICEOPEN_H
#define OVRDRV_DEVICEOPEN_H

#include "CScannerManagerScannerItem.h"

namespace ovrdrv {

/* True on success; false with the item's dwStatus set. The earlier build
 * throws ItemFailed instead (dwStatus set) when the I/O lock cannot be
 * taken or the scanner refuses the date stamp. */
bool InternalInitializeScanner(CScannerManagerScannerItem* item);
bool InternalTerminateScanner(CScannerManagerScannerItem* item);

/* The 32-byte host clock record (SEND 0xA8). */
void BuildHostClock(uint8_t* record);

}  // namespace ovrdrv

#endif
