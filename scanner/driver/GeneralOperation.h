/* Tagged device data: the reads and writes of OvrGeneralOperation, each
 * gated by a capability bit of the inquiry data, and the locked
 * single-command operations they use. Lengths the device reports (long
 * lists, table records, nested lists) are checked against what it sent. */
#ifndef OVRDRV_GENERALOPERATION_H
#define OVRDRV_GENERALOPERATION_H

#include <cstdint>

#include "CScannerManagerScannerItem.h"

namespace ovrdrv {

/* Bytes of one element of a data type (2 to 15); 0 for any other. */
uint32_t ElementSize(uint32_t dataType);

/* True on success; false with the item's dwStatus set. Tags they do not
 * know give true without a command. */
bool GeneralRead(CScannerManagerScannerItem* item, uint32_t tag, uint32_t dataType, uint32_t count, uint8_t* data);
bool GeneralSend(CScannerManagerScannerItem* item, uint32_t tag, uint32_t dataType, uint32_t count,
                 const uint8_t* data);

/* One READ or SEND under the I/O bracket. */
bool ReadIOCommand(CScannerManagerScannerItem* item, uint8_t* buffer, uint32_t length, uint16_t code);
bool SendIOCommand(CScannerManagerScannerItem* item, const uint8_t* buffer, uint32_t length, uint16_t code);

/* The fix-ups of a 260-byte table record and of a nested list of 32-bit
 * pairs, to host order (toHost) or to device order; false when the list's
 * counts run past its size. */
void FixTableRecord(uint8_t* record, bool toHost);
bool FixNestedList(uint8_t* list, uint32_t size, bool toHost);

}  // namespace ovrdrv

#endif
