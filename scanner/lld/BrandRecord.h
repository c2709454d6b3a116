/* The two records beside the main NVM record: the brand record of the
 * Quellmark models (160 or 176 bytes with a checksum byte) and the endorser
 * record (128 bytes) that travels through the transport's endorser channel.
 * Operations return 1 or 0 and fill the status pair on failure. */
#ifndef OVRLLD_BRANDRECORD_H
#define OVRLLD_BRANDRECORD_H

#include <cstdint>

#include "OvrLLDTypes.h"

namespace ovrlld {

class IoObject;
class CScanner;
struct Ovr_InquiryData;

constexpr uint32_t kBrandRecordSize = 176;
constexpr uint32_t kBrandRecordSizeShort = 160;
constexpr uint32_t kEndorserRecordSize = 128;
constexpr uint32_t kEndorserWriteMax = 56;

/* Endorser record offsets. */
enum : uint32_t {
    kEndorserRollerCount = 10,
    kEndorserInkjetCount = 14,
    kEndorserInkCapacity = 18,
    kEndorserPowerOffTime = 22,
    kEndorserFirstUseDate = 42,  // month, day, year
    kEndorserDateValue = 48,     // three 16-bit values
    kEndorserSN = 80,
    kEndorserBornDate = 104,     // month, day, year
};

/* Endorser inquiry byte 42: [4] the endorser keeps the power-off time,
 * [5] the power-off tag of SetNVRAMValue goes to the endorser. */
constexpr uint32_t kEndorserOptions = 42;
constexpr uint8_t kEndorserKeepsPowerOff = 0x10;
constexpr uint8_t kEndorserTakesPowerOffTag = 0x20;

/* Swaps the numbers of a brand record of `size` (176 or 160) bytes between
 * device and host order. */
void SwapBrandRecord(uint8_t* record, uint32_t size);

class CBrandRecord {
public:
    CBrandRecord(IoObject* io, CScanner* scanner) : io_(io), scanner_(scanner) {}

    /* 176 or 160 bytes by the model's layout; 0 without a usable record. */
    uint32_t Size() const;
    /* `record` holds Size() bytes in host order. Without a record: 1, nothing sent. */
    uint32_t WriteQuellNVMData(const uint8_t* record);
    uint32_t ReadQuellNVMData(uint8_t* record);
    /* A new unit's record (Size() bytes) from its new main record and inquiry. */
    void BuildFresh(uint8_t* record, const NVMDATA& nvm, const Ovr_InquiryData& inquiry) const;

private:
    IoObject* io_;
    CScanner* scanner_;
};

class CEndorserRecord {
public:
    explicit CEndorserRecord(IoObject* io) : io_(io) {}

    /* Writes `length` bytes (at most 56, inside the record) at `offset`. */
    uint32_t WriteEndorserNVRAMInternal(uint32_t offset, uint32_t length, const void* data, uint16_t qualifier);
    /* Reads the 128-byte record into `record`, numbers in host order. */
    uint32_t ReadEndorserNVMData(uint8_t* record);
    /* The eleven writes of a new unit's record. */
    uint32_t InitializeFresh(const char* serialNumber24, const NVMDATA& nvm, bool keepsPowerOff);

private:
    IoObject* io_;
};

}  // namespace ovrlld

#endif
