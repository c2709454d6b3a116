/* The inquiry of the later build: the record in two steps and the extended
 * ability table copied out of it. */
#include <cstring>

#include "ByteOrder.h"
#include "IoObject.h"
#include "OvrDrvStatus.h"
#include "dbg.h"

namespace ovrdrv {

using ovrshared::DbgDump;
using ovrshared::DbgPrintf;

bool IoObject::Inquiry(uint8_t* buffer, uint32_t length, uint8_t* ext, uint16_t extLength) {
    return Inquiry(buffer, length, ext, extLength, 0);
}

bool IoObject::Inquiry(uint8_t* buffer, uint32_t length, uint8_t* ext, uint16_t extLength, uint8_t page) {
    DbgPrintf(1, "=>IoObject::Inquiry()");
    if (length < 5 || !buffer) {
        dwStatus = int32_t(kParameterCheckError);
        DbgPrintf(1, "<=IoObject::Inquiry() Ret=%d", 0);
        return false;
    }
    uint8_t block[kCommandBlockSize];
    std::memcpy(block, bInquiryCommand, sizeof block);
    PutBe16(block + 1, wCtrlID_);
    block[4] = page;
    PutBe16(block + 9, 5);
    uint8_t head[5] = {};
    bool ok = DoIo(block, head, sizeof head, 0);
    uint32_t got = 0;
    if (ok) {
        const uint32_t total = Be16(head + 3);
        got = total < length ? total : length;
        PutBe16(block + 9, got);
        ok = DoIo(block, buffer, got, 0);
    }
    if (ok) {
        DbgPrintf(1, "Dump Inquiry  --  Version = %d", int(buffer[2]));
        DbgDump(1, buffer, got);
        if (ext && extLength > 0 && got >= 128 && (buffer[125] & 0x80)) {
            const uint32_t offset = Be16(buffer + 126);
            if (offset + 2 <= got) {
                uint16_t tableLength;
                std::memcpy(&tableLength, buffer + offset, sizeof tableLength);
                uint32_t n = extLength >= 8 ? 7 : extLength;
                if (tableLength < n) n = tableLength;
                if (n > got - offset) n = got - offset;
                std::memcpy(ext, buffer + offset, n);
                DbgPrintf(1, "Dump Inquiry extend ability table");
                DbgDump(1, ext, n);
            }
        }
    }
    DbgPrintf(1, "<=IoObject::Inquiry() Ret=%d", ok ? 1 : 0);
    return ok;
}

}  // namespace ovrdrv
