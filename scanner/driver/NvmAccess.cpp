#include "NvmAccess.h"

#include <cstring>

#include "ByteOrder.h"
#include "CScanner.h"
#include "ExportFrame.h"
#include "IoObject.h"
#include "OvrDrvStatus.h"
#include "dbg.h"

namespace ovrdrv {

using ovrshared::DbgPrintf;

namespace {

constexpr uint16_t kNvmCode = 0x0069;
constexpr uint16_t kNvmWriteCode = 0x0085;

/* Offsets within the fields both generations share (from PadScanCount). */
const uint32_t kCommonDwords[] = {0, 4, 8, 12, 73, 77, 81, 124};
const uint32_t kCommonWords[] = {16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 40, 42, 70, 122};
/* Offsets in the version-2 record of its own fields. */
const uint32_t kV2Dwords[] = {133, 137, 141, 145, 149, 155, 159, 163, 168};
const uint32_t kV2Words[] = {3, 153};

enum class TagClass { Bytes, Words3, Dword, Word, Byte };

struct TagInfo {
    uint8_t readLength;
    TagClass kind;
    uint8_t size;
};

/* Tags 1 to 22. */
const TagInfo kTags[22] = {
    {20, TagClass::Bytes, 16}, {20, TagClass::Bytes, 16}, {10, TagClass::Words3, 12}, {8, TagClass::Dword, 4},
    {8, TagClass::Dword, 4},   {6, TagClass::Word, 2},    {6, TagClass::Word, 2},     {5, TagClass::Byte, 1},
    {5, TagClass::Byte, 1},    {8, TagClass::Dword, 4},   {8, TagClass::Dword, 4},    {8, TagClass::Dword, 4},
    {8, TagClass::Dword, 4},   {8, TagClass::Dword, 4},   {8, TagClass::Dword, 4},    {6, TagClass::Word, 2},
    {8, TagClass::Dword, 4},   {8, TagClass::Dword, 4},   {8, TagClass::Dword, 4},    {5, TagClass::Byte, 1},
    {8, TagClass::Dword, 4},   {5, TagClass::Byte, 1},
};

void Convert(uint8_t* record, uint8_t generation, bool toHost) {
    const uint32_t base = generation == 1 ? 4 : 5;
    auto word = [toHost](uint8_t* p) { toHost ? ToHost16(p) : ToDevice16(p); };
    auto dword = [toHost](uint8_t* p) { toHost ? ToHost32(p) : ToDevice32(p); };
    for (uint32_t at : kCommonDwords) dword(record + base + at);
    for (uint32_t at : kCommonWords) word(record + base + at);
    if (generation != 2) return;
    for (uint32_t at : kV2Dwords) dword(record + at);
    for (uint32_t at : kV2Words) word(record + at);
}

/* The record's fields in the log; texts with their field's width. */
void LogRecord(const uint8_t* r, uint8_t generation, const char* spareName, bool toPowerOffOnly) {
    const uint32_t b = generation == 1 ? 4 : 5;
    auto u16 = [r](uint32_t at) { uint16_t v; std::memcpy(&v, r + at, 2); return int(v); };
    auto s16 = [r](uint32_t at) { int16_t v; std::memcpy(&v, r + at, 2); return int(v); };
    auto u32 = [r](uint32_t at) { uint32_t v; std::memcpy(&v, r + at, 4); return int(v); };
    DbgPrintf(1, "NVMData.CtrlID = %i", int(Be16(r)));
    DbgPrintf(1, "NVMData.Version = %i", int(r[2]));
    DbgPrintf(1, "NVMData.Size = %i", generation == 1 ? int(r[3]) : u16(3));
    static const char* const kCounts[4] = {"PadScanCount", "ADFSingleModeScanCount", "ADFDuplexModeScanCount",
                                           "FlatbedScanCount"};
    for (int i = 0; i < 4; ++i) DbgPrintf(1, "NVMData.%s = %i", kCounts[i], u32(b + 4 * i));
    static const char* const kEdges[6] = {"LeadingEdgeFletbed",      "SideEdgeFletbed",
                                          "LeadingEgdeADFFrontPage", "SideEdgeADFFrontPage",
                                          "LeadingEdgeADFRearPage",  "SideEdgeADFRearPage"};
    for (int i = 0; i < 6; ++i) DbgPrintf(1, "NVMData.%s = %i", kEdges[i], s16(b + 16 + 2 * i));
    static const char* const kDates[8] = {"BornMonth",    "BornDay",      "BornYear",
                                          "FirstScanMonth", "FirstScanDay", "FirstScanYear",
                                          "VerticalMagnification", "HorizontalMagnification"};
    for (int i = 0; i < 8; ++i) DbgPrintf(1, "NVMData.%s = %i", kDates[i], u16(b + 28 + 2 * i));
    DbgPrintf(1, "NVMData.CCDType = %i", int(r[b + 44]));
    DbgPrintf(1, "NVMData.ScanSpeed = %i", int(r[b + 45]));
    DbgPrintf(1, "NVMData.SN = %.24s", reinterpret_cast<const char*>(r + b + 46));
    DbgPrintf(1, "NVMData.PowerSavingTime = %i", u16(b + 70));
    DbgPrintf(1, "NVMData.RollerCount = %i", u32(b + 73));
    DbgPrintf(1, "NVMData.MultifeedCount = %i", u32(b + 77));
    DbgPrintf(1, "NVMData.JamCount = %i", u32(b + 81));
    DbgPrintf(1, "NVMData.IdentifyInfo = %.16s", reinterpret_cast<const char*>(r + b + 86));
    DbgPrintf(1, "NVMData.FormalName = %.16s", reinterpret_cast<const char*>(r + b + 102));
    DbgPrintf(1, "NVMData.%s = %i", spareName, int(r[b + 118]));
    DbgPrintf(1, "NVMData.PreFeed = %i", int(r[b + 119]));
    DbgPrintf(1, "NVMData.PreFeedTime = %i", int(r[b + 120]));
    DbgPrintf(1, "NVMData.FunctionIndex = %i", int(r[b + 121]));
    DbgPrintf(1, "NVMData.PowerOffTime = %i", u16(b + 122));
    if (toPowerOffOnly) return;
    DbgPrintf(1, "NVMData.PowerOnTime = %i", u32(b + 124));
    if (generation != 2) return;
    static const char* const kV2[5] = {"ReverseRollerCount", "PickupRollerCount", "PadLife", "ReverseRollerLife",
                                       "PickupRollerLife"};
    for (int i = 0; i < 5; ++i) DbgPrintf(1, "NVMData.%s = %i", kV2[i], u32(133 + 4 * i));
    DbgPrintf(1, "NVMData.ERPSettingTime = %i", u16(153));
    DbgPrintf(1, "NVMData.ADFRollerLife = %i", u32(155));
    DbgPrintf(1, "NVMData.FrictionRollerCount = %i", u32(159));
    DbgPrintf(1, "NVMData.FrictionRollerLife = %i", u32(163));
    DbgPrintf(1, "NVMData.LowInkCartridgeWarning = %i", int(r[167]));
    DbgPrintf(1, "NVMData.CleanCounter = %i", u32(168));
}

/* The item's last status (-2999 when none is set): the answer of a step
 * that fails without a command of its own failing. */
long LastStatus(const CScannerManagerScannerItem* item) {
    long code = 0;
    GetLastStatusCode(item, nullptr, &code);
    return code != 0 ? code : kUnknownError;
}

/* The item's status after a transport failure. */
long TransportFailure(CScannerManagerScannerItem* item) {
    item->dwStatus = item->pIo->dwStatus ? item->pIo->dwStatus : int32_t(kSystemError);
    return item->dwStatus;
}

}  // namespace

void NvmToHost(uint8_t* record, uint8_t generation) { Convert(record, generation, true); }
void NvmToDevice(uint8_t* record, uint8_t generation) { Convert(record, generation, false); }

long InternalReadNVMData_Full(CScannerManagerScannerItem* item, uint8_t* buffer, uint8_t* version,
                              uint16_t* length) {
    DbgPrintf(1, "=> InternalReadNVMData_Full");
    long result = kOk;
    do {
        std::memset(buffer, 0, kNvmReadBuffer);
        if (!item->pIo->Read(buffer, 5, kNvmCode)) {
            result = TransportFailure(item);
            break;
        }
        const uint8_t generation = buffer[2];
        uint32_t size = 0;
        if (generation == 1) size = buffer[3];
        else if (generation == 2) size = Be16(buffer + 3);
        if (generation != 1 && generation != 2) {
            DbgPrintf(1, "FW return unknowed version.");
            result = LastStatus(item);
            break;
        }
        DbgPrintf(1, "FW NVM version = %d , size = %d", int(generation), int(size));
        if (size < 5 || size > kNvmReadBuffer) {
            DbgPrintf(1, "FW NVM size %d refused", int(size));
            result = kParameterCheckError;
            break;
        }
        std::memset(buffer, 0, kNvmReadBuffer);
        if (!item->pIo->Read(buffer, size, kNvmCode)) {
            result = TransportFailure(item);
            break;
        }
        NvmToHost(buffer, generation);
        buffer[2] = uint8_t(generation * 100);
        LogRecord(buffer, generation, generation == 1 ? "byte122" : "byte123", false);
        *version = uint8_t(generation * 100);
        *length = uint16_t(size);
    } while (false);
    DbgPrintf(1, "<= InternalReadNVMData_Full ret=%d", int(result));
    return result;
}

long InternalReadNVMData_Tag(CScannerManagerScannerItem* item, uint32_t tag, uint8_t* buffer, uint16_t* size) {
    DbgPrintf(1, "=> InternalReadNVMData_Tag");
    long result = kOk;
    do {
        if (tag < 1 || tag > 22) {
            result = kParameterCheckError;
            break;
        }
        if (item->pScanner->GetNVMVersion() == 1 && tag >= 11) {
            DbgPrintf(1, "Not support version 2 tag.");
            result = kParameterCheckError;
            break;
        }
        const TagInfo& t = kTags[tag - 1];
        std::memset(buffer, 0, 32);
        if (!item->pIo->Read(buffer, t.readLength, uint16_t(0x0100 + tag - 1))) {
            result = TransportFailure(item);
            break;
        }
        if (t.kind == TagClass::Words3) {
            for (int i = 0; i < 3; ++i) ToHost16(buffer + 4 + 2 * i);
        } else if (t.kind == TagClass::Dword) {
            ToHost32(buffer + 4);
        } else if (t.kind == TagClass::Word) {
            ToHost16(buffer + 4);
        }
        *size = t.size;
    } while (false);
    DbgPrintf(1, "<= InternalReadNVMData_Tag ret=%d", int(result));
    return result;
}

bool CheckSendUserNVMData(const uint8_t* record, uint8_t deviceVersion) {
    DbgPrintf(1, "=> CheckSendUserNVMData");
    bool ok = false;
    const uint8_t version = record[2];
    if (version != uint32_t(deviceVersion) * 100) {
        DbgPrintf(1, " Version not match!");
    } else if (version == 100 || version == 200) {
        LogRecord(record, version / 100, version == 100 ? "byte124" : "byte125", true);
        ok = true;
    } else {
        DbgPrintf(1, "Not support user version = %d", int(version));
    }
    DbgPrintf(1, "<= CheckSendUserNVMData ret=%d", ok ? 1 : 0);
    return ok;
}

long InternalWriteNVMData_Full_WithDTQ(CScannerManagerScannerItem* item, const uint8_t* record, uint8_t generation,
                                       uint16_t qualifier) {
    DbgPrintf(1, "=> WriteNVMDataInternal");
    uint8_t copy[sizeof(NVMDATA_VER200)] = {};
    std::memcpy(copy, record, generation == 1 ? sizeof(NVMDATA_VER100) : sizeof(NVMDATA_VER200));
    NvmToDevice(copy, generation);
    uint8_t block[263] = {};
    block[0] = copy[0];
    block[1] = copy[1];
    uint32_t length;
    if (generation == 1) {
        block[2] = 1;
        block[3] = 134;
        PutBe16(block + 4, qualifier);
        std::memcpy(block + 6, copy + 4, 128);
        length = 134;
    } else {
        block[2] = 2;
        PutBe16(block + 3, 263);
        PutBe16(block + 5, qualifier);
        std::memcpy(block + 7, copy + 5, 256);
        length = 263;
    }
    long result = kOk;
    if (!item->pIo->Send(block, length, kNvmWriteCode)) result = TransportFailure(item);
    DbgPrintf(1, "<= WriteNVMDataInternal ret=%d", int(result));
    return result;
}

long InternalWriteNVMData_Tag(CScannerManagerScannerItem* item, uint32_t tag, uint32_t type, const uint8_t* value) {
    if (tag < 1 || tag > 22) return kParameterCheckError;
    if (item->pScanner->GetNVMVersion() == 1 && tag >= 11) {
        DbgPrintf(1, "Not support version 2 tag.");
        return kParameterCheckError;
    }
    static const uint8_t kWidths[7] = {0, 1, 2, 4, 16, 24, 6};
    if (type < 1 || type > 6) {
        DbgPrintf(1, "Unknow Type.");
        return LastStatus(item);
    }
    const uint8_t width = kWidths[type];
    uint8_t block[72] = {};
    block[2] = 1;
    block[3] = width;
    std::memcpy(block + 4, value, width);
    switch (kTags[tag - 1].kind) {
    case TagClass::Words3:
        for (int i = 0; i < 3; ++i) ToDevice16(block + 4 + 2 * i);
        break;
    case TagClass::Dword: ToDevice32(block + 4); break;
    case TagClass::Word: ToDevice16(block + 4); break;
    default: break;
    }
    if (!item->pIo->Send(block, uint32_t(width) + 4, uint16_t(0x0100 + tag - 1))) return TransportFailure(item);
    return kOk;
}

}  // namespace ovrdrv
