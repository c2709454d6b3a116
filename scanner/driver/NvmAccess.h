/* NVM access: the whole record or one tag, in the two record generations
 * (NVMDATA_VER100 and NVMDATA_VER200). On the device every multi-byte field
 * is big-endian; the records handed to callers hold host order. The device's
 * lengths are checked: a record longer than 512 bytes, or a header shorter
 * than its own 5 bytes, is refused. */
#ifndef OVRDRV_NVMACCESS_H
#define OVRDRV_NVMACCESS_H

#include <cstdint>

#include "CScannerManagerScannerItem.h"

namespace ovrdrv {

constexpr uint32_t kNvmReadBuffer = 512;
constexpr uint16_t kNvmQualifier = 20;

/* Reads the whole record into buffer (512 bytes), in host order; the
 * version as 100 or 200, the length as the device reported it. 0 or a
 * negative code; a transport failure sets the item's dwStatus. */
long InternalReadNVMData_Full(CScannerManagerScannerItem* item, uint8_t* buffer, uint8_t* version,
                              uint16_t* length);
/* One tag record (buffer of at least 32 bytes, value from byte 4); size out:
 * the tag's reported size. */
long InternalReadNVMData_Tag(CScannerManagerScannerItem* item, uint32_t tag, uint8_t* buffer, uint16_t* size);
bool CheckSendUserNVMData(const uint8_t* record, uint8_t deviceVersion);
long InternalWriteNVMData_Full_WithDTQ(CScannerManagerScannerItem* item, const uint8_t* record, uint8_t generation,
                                       uint16_t qualifier);
long InternalWriteNVMData_Tag(CScannerManagerScannerItem* item, uint32_t tag, uint32_t type, const uint8_t* value);

/* Turns the multi-byte fields of a record of the generation (1 or 2) to host
 * order, or back to device order. */
void NvmToHost(uint8_t* record, uint8_t generation);
void NvmToDevice(uint8_t* record, uint8_t generation);

}  // namespace ovrdrv

#endif
