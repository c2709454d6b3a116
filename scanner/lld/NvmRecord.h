/* The scanner's 128-byte NVM record: byte order, read and write with their
 * qualifiers, single values, edge adjustments, the memory test, a fresh
 * record for a new unit and the serial number check. Every operation returns
 * 1 or 0 and fills the status pair on failure; each claims the device around
 * its commands except ReadNVMDataInternal, which runs inside the caller's. */
#ifndef OVRLLD_NVMRECORD_H
#define OVRLLD_NVMRECORD_H

#include <cstdint>

#include "OvrLLDTypes.h"

namespace ovrlld {

class IoObject;
class CScanner;
struct Ovr_InquiryData;

/* Swaps the numbers of a record between device and host order. */
void SwapNvmRecord(NVMDATA& record);

/* The selected device the operations work on. */
struct NvmDevice {
    IoObject* io = nullptr;
    CScanner* scanner = nullptr;
    const Ovr_InquiryData* inquiry = nullptr;  // the kept inquiry record
    bool endorserPresent = false;
    const uint8_t* endorserInquiry = nullptr;  // 96 bytes when the endorser is present
};

class CNvmRecord {
public:
    explicit CNvmRecord(const NvmDevice& device) : dev_(device) {}

    uint32_t ReadNVMDataInternal(NVMDATA* record);
    uint32_t ReadNVMData(NVMDATA* record);
    uint32_t WriteNVMDataWithQualifier(const NVMDATA* record, uint16_t qualifier);
    uint32_t WriteNVMData(const NVMDATA* record);
    /* Tags 0-17; a tag of 18 or more does nothing and succeeds. The buffer
     * must fit the record from the tag's offset. */
    uint32_t SetNVRAMValue(const void* buffer, uint32_t size, uint16_t tag);
    /* Scan method 0 flatbed, 1 ADF front, 5 ADF rear. */
    uint32_t SendEdgeData(const EDGEDATA* edge, uint8_t scanMethod);
    uint32_t TestNVM();
    uint32_t InitializeNVM(const NVMINITDATA* init);
    /* 1 when the device's serial number equals the record's. */
    uint32_t CheckNVMData(const NVMINITDATA* init);

private:
    void Read(NVMDATA& record);
    void Write(const NVMDATA& record, uint16_t qualifier);
    uint16_t DefaultQualifier() const;
    bool Feature(uint32_t id) const;
    bool EndorserOption(uint8_t mask) const;
    void EndorserWrite(uint32_t offset, uint32_t length, const void* data, uint16_t qualifier);

    NvmDevice dev_;
};

}  // namespace ovrlld

#endif
