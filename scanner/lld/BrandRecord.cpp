#include "BrandRecord.h"

#include <cstring>

#include "CScanner.h"
#include "InquiryData.h"
#include "NvmIo.h"
#include "dbg.h"

namespace ovrlld {

using namespace ovrshared;

namespace {

constexpr uint32_t kLogLevel = 1;

constexpr uint8_t kDataTypeNvmRead = 0x69;
constexpr uint8_t kDataTypeNvmWrite = 0x85;
constexpr uint16_t kBrandQualifier = 0xF0;

constexpr uint32_t kBrand32Long[] = {0, 4, 8, 40, 44, 48, 60, 64, 68, 72, 168};
constexpr uint32_t kBrand16Long[] = {52, 54, 56, 58, 80, 82, 84, 96, 98, 100, 102, 128, 160, 162, 164, 166};
constexpr uint32_t kBrand32Short[] = {0, 4, 8, 40, 44, 48, 64, 68, 72};
constexpr uint32_t kBrand16Short[] = {52, 54, 56, 80, 82, 84};

/* Brand record fields the driver fills. */
enum : uint32_t {
    kBrandBornMonth = 12,
    kBrandBornDay = 13,
    kBrandBornYear = 14,
    kBrandSN = 25,
    kBrandSNLength = 14,
    kBrandVendorId = 96,
    kBrandProductId = 98,
    kBrandIdSum = 100,
    kBrandNameLength = 102,
    kBrandName = 104,
    kBrandModelNameLength = 128,
    kBrandModelName = 130,
};
constexpr char kQuellmark[] = "Quellmark";

constexpr uint32_t kEndorser32[] = {kEndorserRollerCount, kEndorserInkjetCount, kEndorserInkCapacity};
constexpr uint32_t kEndorser16[] = {kEndorserPowerOffTime, 42, 44, 46, 48, 50, 52, 104, 106, 108};
constexpr uint8_t kReadEndorserBlock[kCommandBlockSize] = {0x28, 0, 0x69, 0, 0, 0, 0, 0, 0x80, 0};
constexpr uint16_t kEndorserCounterQualifier = 0x12;
constexpr uint16_t kEndorserTextQualifier = 0x14;
constexpr uint32_t kFreshInkCapacity = 72000000;
constexpr uint16_t kFreshPowerOffTime = 240;

template <size_t N32, size_t N16>
void SwapAt(uint8_t* record, const uint32_t (&at32)[N32], const uint32_t (&at16)[N16]) {
    for (uint32_t offset : at32) DeviceToHostDWORDPtr(record + offset);
    for (uint32_t offset : at16) DeviceToHostWORDPtr(record + offset);
}

void PutHost16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, sizeof v); }
uint16_t GetHost16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
uint32_t GetHost32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

void SwapBrandRecord(uint8_t* record, uint32_t size) {
    if (size == kBrandRecordSize)
        SwapAt(record, kBrand32Long, kBrand16Long);
    else if (size == kBrandRecordSizeShort)
        SwapAt(record, kBrand32Short, kBrand16Short);
}

uint32_t CBrandRecord::Size() const {
    if (!scanner_ || !scanner_->GetFeature(56)) return 0;
    if (scanner_->GetFeature(65)) return kBrandRecordSize;
    if (scanner_->GetFeature(64)) return kBrandRecordSizeShort;
    return 0;
}

uint32_t CBrandRecord::WriteQuellNVMData(const uint8_t* record) {
    DbgPrintf(kLogLevel, "=> WriteQuellNVMData");
    const uint32_t ret = RunExport(io_, [&] {
        const uint32_t size = Size();
        if (size == 0) throw true;
        if (!record) RejectParameter();
        uint8_t wire[kBrandRecordSize];
        std::memcpy(wire, record, size);
        SwapBrandRecord(wire, size);
        IoClaim claim(io_);
        if (!io_->Send(wire, size, kDataTypeNvmWrite, kBrandQualifier)) throw false;
    });
    DbgPrintf(kLogLevel, "<= WriteQuellNVMData ret=%d", ret);
    return ret;
}

uint32_t CBrandRecord::ReadQuellNVMData(uint8_t* record) {
    DbgPrintf(kLogLevel, "=> ReadQuellNVMData");
    const uint32_t ret = RunExport(io_, [&] {
        const uint32_t size = Size();
        if (size == 0) throw true;
        if (!record) RejectParameter();
        uint8_t wire[kBrandRecordSize] = {};
        {
            IoClaim claim(io_);
            if (!io_->Read(wire, size, kDataTypeNvmRead, kBrandQualifier, 0)) throw false;
        }
        SwapBrandRecord(wire, size);
        std::memcpy(record, wire, size);
    });
    DbgPrintf(kLogLevel, "<= ReadQuellNVMData ret=%d", ret);
    return ret;
}

void CBrandRecord::BuildFresh(uint8_t* record, const NVMDATA& nvm, const Ovr_InquiryData& inquiry) const {
    const uint32_t size = Size();
    if (size == 0) return;
    std::memset(record, 0, size);
    record[kBrandBornMonth] = uint8_t(nvm.BornMonth);
    record[kBrandBornDay] = uint8_t(nvm.BornDay);
    record[kBrandBornYear] = uint8_t(nvm.BornYear % 100);
    std::memcpy(record + kBrandSN, nvm.SN, kBrandSNLength);
    if (io_ && io_->DeviceInfo.Info.LinkType == LINK_USB) {
        const uint16_t vid = io_->DeviceInfo.Info.Address.Usb.wVID;
        const uint16_t pid = io_->DeviceInfo.Info.Address.Usb.wPID;
        PutHost16(record + kBrandVendorId, vid);
        PutHost16(record + kBrandProductId, pid);
        PutHost16(record + kBrandIdSum, uint16_t(vid + pid));
    }
    PutHost16(record + kBrandNameLength, uint16_t(sizeof kQuellmark - 1));
    std::memcpy(record + kBrandName, kQuellmark, sizeof kQuellmark - 1);
    size_t modelLength = sizeof inquiry.szProduct;
    while (modelLength > 0 && inquiry.szProduct[modelLength - 1] == ' ') --modelLength;
    PutHost16(record + kBrandModelNameLength, uint16_t(modelLength));
    std::memcpy(record + kBrandModelName, inquiry.szProduct, modelLength);
    uint8_t sum = 0;
    for (uint32_t i = 0; i + 1 < size; ++i) sum = uint8_t(sum + record[i]);
    record[size - 1] = sum;
}

uint32_t CEndorserRecord::WriteEndorserNVRAMInternal(uint32_t offset, uint32_t length, const void* data,
                                                     uint16_t qualifier) {
    DbgPrintf(kLogLevel, "=> WriteEndorserNVRAMInternal");
    const uint32_t ret = RunExport(io_, [&] {
        if (length > kEndorserWriteMax || offset > kEndorserRecordSize || length > kEndorserRecordSize - offset ||
            (length && !data))
            RejectParameter();
        const uint8_t block[kCommandBlockSize] = {
            0x2A, 0, 0xD1, 0, uint8_t(qualifier >> 8), uint8_t(qualifier), 0, 0, uint8_t(length + 8), 0};
        uint8_t out[8 + kEndorserWriteMax];
        PutBE32(out, offset);
        PutBE32(out + 4, length);
        if (length) std::memcpy(out + 8, data, length);
        IoClaim claim(io_);
        if (!io_->EndoserDoIo(block, out, 0, length + 8)) throw false;
    });
    DbgPrintf(kLogLevel, "<= WriteEndorserNVRAMInternal ret=%d", ret);
    return ret;
}

uint32_t CEndorserRecord::ReadEndorserNVMData(uint8_t* record) {
    DbgPrintf(kLogLevel, "=> ReadEndorserNVMData");
    const uint32_t ret = RunExport(io_, [&] {
        if (!record) RejectParameter();
        std::memset(record, 0, kEndorserRecordSize);
        uint8_t r[kEndorserRecordSize] = {};
        IoClaim claim(io_);
        if (!io_->EndoserDoIo(kReadEndorserBlock, r, kEndorserRecordSize, 0)) throw false;
        SwapAt(r, kEndorser32, kEndorser16);
        char sn[25] = {};
        std::memcpy(sn, r + kEndorserSN, 24);
        DbgPrintf(kLogLevel, " Roller Count = %d", int(GetHost32(r + kEndorserRollerCount)));
        DbgPrintf(kLogLevel, " Inkjet Count = %d", int(GetHost32(r + kEndorserInkjetCount)));
        DbgPrintf(kLogLevel, " Ink Cartidge capacity = %d", int(GetHost32(r + kEndorserInkCapacity)));
        DbgPrintf(kLogLevel, " Power Off Time (minute) = %d", GetHost16(r + kEndorserPowerOffTime));
        DbgPrintf(kLogLevel, " 1st month = %d", GetHost16(r + kEndorserFirstUseDate));
        DbgPrintf(kLogLevel, " 1st day = %d", GetHost16(r + kEndorserFirstUseDate + 2));
        DbgPrintf(kLogLevel, " 1st year = %d", GetHost16(r + kEndorserFirstUseDate + 4));
        DbgPrintf(kLogLevel, " SN = %s", sn);
        DbgPrintf(kLogLevel, " Born month = %d", GetHost16(r + kEndorserBornDate));
        DbgPrintf(kLogLevel, " Born day = %d", GetHost16(r + kEndorserBornDate + 2));
        DbgPrintf(kLogLevel, " Born year = %d", GetHost16(r + kEndorserBornDate + 4));
        std::memcpy(record, r, kEndorserRecordSize);
    });
    DbgPrintf(kLogLevel, "<= ReadEndorserNVMData ret=%d", ret);
    return ret;
}

uint32_t CEndorserRecord::InitializeFresh(const char* serialNumber24, const NVMDATA& nvm, bool keepsPowerOff) {
    struct Write {
        uint32_t offset;
        uint32_t length;
        uint32_t value;  // big-endian number of `length` bytes, unless text
        uint16_t qualifier;
        bool text;
    };
    const Write writes[] = {
        {kEndorserRollerCount, 4, 0, kEndorserCounterQualifier, false},
        {kEndorserInkjetCount, 4, 0, kEndorserCounterQualifier, false},
        {kEndorserInkCapacity, 4, kFreshInkCapacity, kEndorserCounterQualifier, false},
        {kEndorserFirstUseDate, 2, 0, kEndorserTextQualifier, false},
        {kEndorserFirstUseDate + 2, 2, 0, kEndorserTextQualifier, false},
        {kEndorserFirstUseDate + 4, 2, 0, kEndorserTextQualifier, false},
        {kEndorserSN, 24, 0, kEndorserTextQualifier, true},
        {kEndorserBornDate, 2, nvm.BornMonth, kEndorserTextQualifier, false},
        {kEndorserBornDate + 2, 2, nvm.BornDay, kEndorserTextQualifier, false},
        {kEndorserBornDate + 4, 2, nvm.BornYear, kEndorserTextQualifier, false},
        {kEndorserPowerOffTime, 2, keepsPowerOff ? kFreshPowerOffTime : 0u, kEndorserCounterQualifier, false},
    };
    for (const Write& w : writes) {
        uint8_t bytes[4];
        if (w.length == 4) PutBE32(bytes, w.value);
        else PutBE16(bytes, w.value);
        const void* data = w.text ? static_cast<const void*>(serialNumber24) : bytes;
        if (!WriteEndorserNVRAMInternal(w.offset, w.length, data, w.qualifier)) return 0;
    }
    return 1;
}

}  // namespace ovrlld
