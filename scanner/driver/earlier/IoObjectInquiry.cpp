/* The inquiry of the earlier build: the record in two steps, 5 bytes and
 * then the total length they report; nothing is copied beyond the reply. */
#include <cstring>

#include "ByteOrder.h"
#include "IoObject.h"
#include "OvrDrvStatus.h"
#include "dbg.h"

namespace ovrdrv {

using ovrshared::DbgDump;
using ovrshared::DbgPrintf;

bool IoObject::Inquiry(uint8_t* buffer, uint32_t length) { return Inquiry(buffer, length, 0); }

/* A buffer under 5 bytes is refused with -2005 and reported as a failure
 * (false), so that no caller takes the untouched buffer for a record. */
bool IoObject::Inquiry(uint8_t* buffer, uint32_t length, uint8_t lun) {
    DbgPrintf(1, "=>IoObject::Inquiry()");
    if (length < 5 || !buffer) {
        dwStatus = int32_t(kParameterCheckError);
        DbgPrintf(1, "<=IoObject::Inquiry() Ret=%d", 0);
        return false;
    }
    uint8_t block[kCommandBlockSize];
    std::memcpy(block, bInquiryCommand, sizeof block);
    PutBe16(block + 1, wCtrlID_);
    block[4] = lun;
    PutBe16(block + 9, 5);
    bool ok = DoIo(block, buffer, 5, 0);
    uint32_t got = 0;
    if (ok) {
        /* The second command asks for the bytes it reads: a record longer
         * than the buffer would otherwise leave its tail and its status in
         * the device's pipe. */
        const uint32_t total = Be16(buffer + 3);
        got = total < length ? total : length;
        PutBe16(block + 9, got);
        ok = DoIo(block, buffer, got, 0);
    }
    if (ok) {
        DbgPrintf(1, "Dump Inquiry  --  Version = %d", int(buffer[2]));
        DbgDump(1, buffer, got);
    }
    DbgPrintf(1, "<=IoObject::Inquiry() Ret=%d", ok ? 1 : 0);
    return ok;
}

}  // namespace ovrdrv
