/* The model object's inquiry record in the earlier build: the record alone;
 * the extended ability table is read from inside it when asked for. */
#include <cstring>

#include "ByteOrder.h"
#include "CScanner.h"
#include "dbg.h"

namespace ovrdrv {

/* The caller's buffer holds the whole 1157-byte record (the device start
 * reads into one of that size), so the length word can never take bytes
 * from beyond it. Bytes past the length keep what they held. */
bool CScanner::SetInquiryData(const uint8_t* data) {
    if (!data || data[2] != 2) {
        ovrshared::DbgPrintf(1, "Error , not support inquiry version: %d", data ? int(data[2]) : -1);
        return false;
    }
    uint32_t length = Be16(data + 3);
    if (length > kInquirySize) length = kInquirySize;
    std::memcpy(inquiry_, data, length);
    return true;
}

void CScanner::GetInquiryData(uint8_t* out) const { std::memcpy(out, inquiry_, kInquirySize); }

/* Inquiry byte 125 bit 0x80: the table lies at the offset in bytes 126-127;
 * its first two bytes, low byte first, give its length, of which at most 6
 * bytes are taken. A table reaching past the record is taken as absent. */
void CScanner::GetInquiryDataEAT(uint8_t* out) const {
    std::memset(out, 0, kInquiryExtSize);
    if (!(inquiry_[125] & 0x80)) return;
    const uint32_t offset = Be16(inquiry_ + 126);
    if (offset + 2 > kInquirySize) return;
    uint32_t n = uint32_t(inquiry_[offset]) | uint32_t(inquiry_[offset + 1]) << 8;
    if (n > 6) n = 6;
    if (offset + n > kInquirySize) return;
    std::memcpy(out, inquiry_ + offset, n);
}

}  // namespace ovrdrv
