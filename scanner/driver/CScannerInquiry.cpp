/* The model object's inquiry record in the later build: the record and the
 * 7-byte extended ability table its inquiry copied beside it. */
#include <cstring>

#include "ByteOrder.h"
#include "CScanner.h"
#include "dbg.h"

namespace ovrdrv {

bool CScanner::SetInquiryData(const uint8_t* data, const uint8_t* ext) {
    if (!data || data[2] != 2) {
        ovrshared::DbgPrintf(1, "Error , not support inquiry version: %d", data ? int(data[2]) : -1);
        return false;
    }
    uint32_t length = Be16(data + 3);
    if (length > kInquirySize) length = kInquirySize;
    std::memset(inquiry_, 0, sizeof inquiry_);
    std::memcpy(inquiry_, data, length);
    std::memset(ext_, 0, sizeof ext_);
    if (ext) std::memcpy(ext_, ext, kInquiryExtSize);
    return true;
}

void CScanner::GetInquiryData(uint8_t* out) const { std::memcpy(out, inquiry_, kInquirySize); }

void CScanner::GetInquiryDataEAT(uint8_t* out) const { std::memcpy(out, ext_, kInquiryExtSize); }

}  // namespace ovrdrv
