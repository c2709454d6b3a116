#include "NvmRecord.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <ctime>

#include "BrandRecord.h"
#include "CScanner.h"
#include "InquiryData.h"
#include "NvmIo.h"
#include "dbg.h"

namespace ovrlld {

using namespace ovrshared;

namespace {

constexpr uint32_t kLogLevel = 1;
constexpr uint32_t kFieldLogLevel = 2;

constexpr uint32_t kNvmSize = sizeof(NVMDATA);
constexpr uint8_t kDataTypeNvmRead = 0x69;
constexpr uint8_t kDataTypeNvmWrite = 0x85;
constexpr uint32_t kInitDataMax = sizeof(NVMINITDATA);
constexpr uint32_t kSNLength = sizeof(NVMDATA::SN);

constexpr uint32_t kNvm32[] = {0, 4, 8, 12, 73, 77, 81};
constexpr uint32_t kNvm16[] = {16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 40, 42, 70, 122};

/* Result of the memory test and of a serial number mismatch. */
[[noreturn]] void ThrowUnknownError() { ThrowStatus(123, 2999); }

struct NumberField {
    const char* name;
    size_t offset;
    uint8_t width;  // 1, 2 (signed when `isSigned`) or 4
    bool isSigned;
};

#define NVM_FIELD(name, isSigned) {#name, offsetof(NVMDATA, name), sizeof(NVMDATA::name), isSigned}
const NumberField kLoggedNumbers[] = {
    NVM_FIELD(PadScanCount, false),        NVM_FIELD(ADFSingleModeScanCount, false),
    NVM_FIELD(ADFDuplexModeScanCount, false), NVM_FIELD(FlatbedScanCount, false),
    NVM_FIELD(LeadingEdgeFlatbed, true),   NVM_FIELD(SideEdgeFlatbed, true),
    NVM_FIELD(LeadingEdgeADFFrontPage, true), NVM_FIELD(SideEdgeADFFrontPage, true),
    NVM_FIELD(LeadingEdgeADFRearPage, true), NVM_FIELD(SideEdgeADFRearPage, true),
    NVM_FIELD(BornMonth, false),           NVM_FIELD(BornDay, false),
    NVM_FIELD(BornYear, false),            NVM_FIELD(FirstScanMonth, false),
    NVM_FIELD(FirstScanDay, false),        NVM_FIELD(FirstScanYear, false),
    NVM_FIELD(VerticalMagnification, false), NVM_FIELD(HorizontalMagnification, false),
    NVM_FIELD(CCDType, false),             NVM_FIELD(ScanSpeed, false),
    NVM_FIELD(PowerSavingTime, false),     NVM_FIELD(AutoFeed, false),
    NVM_FIELD(RollerCount, false),         NVM_FIELD(MultifeedCount, false),
    NVM_FIELD(JamCount, false),            NVM_FIELD(ReserveForFirmware, false),
    NVM_FIELD(FunctionCode, false),        NVM_FIELD(PreFeed, false),
    NVM_FIELD(PreFeedTime, false),         NVM_FIELD(ButtonNumber, false),
    NVM_FIELD(PowerOffTime, false),
};
#undef NVM_FIELD

int FieldValue(const NVMDATA& record, const NumberField& field) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&record) + field.offset;
    if (field.width == 1) return *p;
    if (field.width == 2) {
        uint16_t v;
        std::memcpy(&v, p, sizeof v);
        return field.isSigned ? int(int16_t(v)) : int(v);
    }
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return int(v);
}

/* One line per field, "<prefix><field> = <value>". */
void LogNvm(const char* prefix, const NVMDATA& record) {
    for (const NumberField& field : kLoggedNumbers)
        DbgPrintf(kFieldLogLevel, "%s%s = %i", prefix, field.name, FieldValue(record, field));
    char text[kSNLength + 1] = {};
    std::memcpy(text, record.SN, kSNLength);
    DbgPrintf(kFieldLogLevel, "%sSN = %s", prefix, text);
    char name[sizeof record.FormalName + 1] = {};
    std::memcpy(name, record.FormalName, sizeof record.FormalName);
    DbgPrintf(kFieldLogLevel, "%sFormalName = %s", prefix, name);
}

/* The caller's initialisation record, no more than it says it holds. */
NVMINITDATA CopyInitData(const NVMINITDATA* init) {
    NVMINITDATA copy{};
    if (!init) RejectParameter();
    std::memcpy(&copy, init, std::min(init->Size, kInitDataMax));
    return copy;
}

/* Runs an operation between its entry and exit log lines. */
template <class Body>
uint32_t Logged(const char* name, IoObject* io, Body&& body) {
    DbgPrintf(kLogLevel, "=> %s", name);
    const uint32_t ret = RunExport(io, body);
    DbgPrintf(kLogLevel, "<= %s ret=%d", name, int(ret));
    return ret;
}

/* What SetNVRAMValue does with one tag. */
enum class TagKind : uint8_t {
    ZeroRecord,     // write an all-zero record
    WholeRecord,    // the buffer is the record
    Copy,           // read, copy the buffer to `offset`, write
    Endorser32,     // endorser number of 4 bytes
    EndorserText,   // endorser serial number, 24 bytes
    EndorserDate,   // endorser date: three 16-bit values
    Endorser16,     // endorser number of 2 bytes
};

struct TagAction {
    TagKind kind;
    uint32_t offset;      // main record offset, or endorser offset
    uint16_t qualifier;   // main record write qualifier, or endorser qualifier
};

constexpr TagAction kTags[] = {
    {TagKind::ZeroRecord, 0, 0x14},
    {TagKind::Copy, offsetof(NVMDATA, FormalName), 0x13},
    {TagKind::Copy, offsetof(NVMDATA, IdentifyInfo), 0x13},
    {TagKind::WholeRecord, 0, 0x11},
    {TagKind::WholeRecord, 0, 0x12},
    {TagKind::WholeRecord, 0, 0x13},
    {TagKind::WholeRecord, 0, 0x14},
    {TagKind::Copy, offsetof(NVMDATA, FirstScanMonth), 0x12},
    {TagKind::Copy, offsetof(NVMDATA, PadScanCount), 0x12},
    {TagKind::Copy, offsetof(NVMDATA, RollerCount), 0x12},
    {TagKind::Copy, offsetof(NVMDATA, PowerSavingTime), 0x12},
    {TagKind::Endorser32, kEndorserRollerCount, 0x12},
    {TagKind::EndorserText, kEndorserSN, 0x14},
    {TagKind::EndorserDate, kEndorserDateValue, 0x14},
    {TagKind::Copy, offsetof(NVMDATA, PreFeed), 0x13},
    {TagKind::Copy, offsetof(NVMDATA, PreFeedTime), 0x13},
    {TagKind::Copy, offsetof(NVMDATA, PowerOffTime), 0x12},  // or the endorser's, below
    {TagKind::Endorser16, kEndorserPowerOffTime, 0x12},
};

constexpr uint16_t kEndorserCounterQualifier = 0x12;

uint16_t GetHost16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

void SwapNvmRecord(NVMDATA& record) {
    uint8_t* p = reinterpret_cast<uint8_t*>(&record);
    for (uint32_t offset : kNvm32) DeviceToHostDWORDPtr(p + offset);
    for (uint32_t offset : kNvm16) DeviceToHostWORDPtr(p + offset);
}

bool CNvmRecord::Feature(uint32_t id) const { return dev_.scanner && dev_.scanner->GetFeature(id); }

bool CNvmRecord::EndorserOption(uint8_t mask) const {
    return dev_.endorserPresent && dev_.endorserInquiry && (dev_.endorserInquiry[kEndorserOptions] & mask);
}

uint16_t CNvmRecord::DefaultQualifier() const {
    if (Feature(8)) return 2;
    if (Feature(19)) return 0;
    return 20;
}

void CNvmRecord::Read(NVMDATA& record) {
    NVMDATA wire{};
    if (!dev_.io || !dev_.io->Read(reinterpret_cast<uint8_t*>(&wire), kNvmSize, kDataTypeNvmRead, 0)) throw false;
    SwapNvmRecord(wire);
    LogNvm("NVMData.", wire);
    record = wire;
}

void CNvmRecord::Write(const NVMDATA& record, uint16_t qualifier) {
    LogNvm("NewNVMData.", record);
    NVMDATA wire = record;
    SwapNvmRecord(wire);
    if (!dev_.io->Send(reinterpret_cast<const uint8_t*>(&wire), kNvmSize, kDataTypeNvmWrite, qualifier)) throw false;
}

void CNvmRecord::EndorserWrite(uint32_t offset, uint32_t length, const void* data, uint16_t qualifier) {
    if (!CEndorserRecord(dev_.io).WriteEndorserNVRAMInternal(offset, length, data, qualifier))
        throw StatusPairFilled{};
}

uint32_t CNvmRecord::ReadNVMDataInternal(NVMDATA* record) {
    return Logged("ReadNVMDataInternal", dev_.io, [&] {
        if (!record) RejectParameter();
        Read(*record);
    });
}

uint32_t CNvmRecord::ReadNVMData(NVMDATA* record) {
    return Logged("ReadNVMData", dev_.io, [&] {
        if (!record) RejectParameter();
        std::memset(record, 0, sizeof *record);
        NVMDATA nvm;
        IoClaim claim(dev_.io);
        Read(nvm);
        if (EndorserOption(kEndorserKeepsPowerOff)) {
            uint8_t endorser[kEndorserRecordSize];
            if (!CEndorserRecord(dev_.io).ReadEndorserNVMData(endorser)) throw StatusPairFilled{};
            nvm.PowerOffTime = GetHost16(endorser + kEndorserPowerOffTime);
        }
        *record = nvm;
    });
}

uint32_t CNvmRecord::WriteNVMDataWithQualifier(const NVMDATA* record, uint16_t qualifier) {
    return Logged("WriteNVMDataInternal", dev_.io, [&] {
        if (!record) RejectParameter();
        IoClaim claim(dev_.io);
        Write(*record, qualifier);
    });
}

uint32_t CNvmRecord::WriteNVMData(const NVMDATA* record) {
    return Logged("WriteNVMData", dev_.io, [&] {
        if (!WriteNVMDataWithQualifier(record, Feature(8) ? 2 : 0)) throw StatusPairFilled{};
    });
}

uint32_t CNvmRecord::SetNVRAMValue(const void* buffer, uint32_t size, uint16_t tag) {
    DbgPrintf(kLogLevel, "=> SetNVRAMValue ");
    DbgPrintf(kLogLevel, " pBuffer=0x%x BufferSize=%d wTag=%04X", unsigned(uintptr_t(buffer)), int(size), tag);
    const uint32_t ret = RunExport(dev_.io, [&] {
        if (tag >= sizeof kTags / sizeof kTags[0]) throw true;
        const TagAction& action = kTags[tag];
        const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
        if (size && !bytes) RejectParameter();
        const uint16_t qualifier = Feature(8) ? 2 : Feature(19) ? 0 : action.qualifier;

        const bool endorserPowerOff = tag == 16 && EndorserOption(kEndorserTakesPowerOffTag);
        switch (endorserPowerOff ? TagKind::Endorser16 : action.kind) {
        case TagKind::ZeroRecord: {
            IoClaim claim(dev_.io);
            Write(NVMDATA{}, qualifier);
            break;
        }
        case TagKind::WholeRecord: {
            NVMDATA record{};
            std::memcpy(&record, bytes, std::min(size, kNvmSize));
            IoClaim claim(dev_.io);
            Write(record, qualifier);
            break;
        }
        case TagKind::Copy: {
            if (size > kNvmSize - action.offset) RejectParameter();
            NVMDATA record;
            IoClaim claim(dev_.io);
            Read(record);
            std::memcpy(reinterpret_cast<uint8_t*>(&record) + action.offset, bytes, size);
            Write(record, qualifier);
            break;
        }
        case TagKind::Endorser32: {
            if (size != 4) throw true;
            uint32_t value;
            std::memcpy(&value, bytes, sizeof value);
            uint8_t wire[4];
            PutBE32(wire, value);
            EndorserWrite(action.offset, sizeof wire, wire, action.qualifier);
            break;
        }
        case TagKind::EndorserText:
            if (size != kSNLength) throw true;
            EndorserWrite(action.offset, kSNLength, bytes, action.qualifier);
            break;
        case TagKind::EndorserDate: {
            if (size < 6) RejectParameter();
            uint8_t wire[6];
            for (int i = 0; i < 3; ++i) PutBE16(wire + 2 * i, GetHost16(bytes + 2 * i));
            EndorserWrite(action.offset, sizeof wire, wire, action.qualifier);
            break;
        }
        case TagKind::Endorser16: {
            /* Tag 17 ignores other sizes; the endorser form of tag 16 needs its two bytes. */
            if (tag == 17 && size != 2) throw true;
            if (size < 2) RejectParameter();
            uint8_t wire[2];
            PutBE16(wire, GetHost16(bytes));
            EndorserWrite(kEndorserPowerOffTime, sizeof wire, wire, kEndorserCounterQualifier);
            break;
        }
        }
    });
    DbgPrintf(kLogLevel, "<= SetNVRAMValue ret=%d", int(ret));
    return ret;
}

uint32_t CNvmRecord::SendEdgeData(const EDGEDATA* edge, uint8_t scanMethod) {
    return Logged("SendEdgeData", dev_.io, [&] {
        if (!edge) RejectParameter();
        DbgPrintf(kLogLevel, "SendEdgeData : ScanMethod = %i", scanMethod);
        DbgPrintf(kLogLevel, "SendEdgeData : EdgeData.ADFFlatbedLeading = %i", edge->ADFFlatbedLeading);
        DbgPrintf(kLogLevel, "SendEdgeData : EdgeData.ADFFlatbedSide = %i", edge->ADFFlatbedSide);
        DbgPrintf(kLogLevel, "SendEdgeData : EdgeData.ADFLeading = %i", edge->ADFLeading);
        DbgPrintf(kLogLevel, "SendEdgeData : EdgeData.ADFReverseLeading = %i", edge->ADFReverseLeading);
        DbgPrintf(kLogLevel, "SendEdgeData : EdgeData.ADFSide = %i", edge->ADFSide);
        DbgPrintf(kLogLevel, "SendEdgeData : EdgeData.ADFReverseSide = %i", edge->ADFReverseSide);
        IoClaim claim(dev_.io);
        NVMDATA record;
        Read(record);
        /* The record is read first; a scan method without edge values then
         * fails before anything is written. */
        if (scanMethod == 0) {
            record.LeadingEdgeFlatbed = edge->ADFFlatbedLeading;
            record.SideEdgeFlatbed = edge->ADFFlatbedSide;
        } else if (scanMethod == 1) {
            record.LeadingEdgeADFFrontPage = edge->ADFLeading;
            record.SideEdgeADFFrontPage = edge->ADFSide;
        } else if (scanMethod == 5) {
            record.LeadingEdgeADFRearPage = edge->ADFReverseLeading;
            record.SideEdgeADFRearPage = edge->ADFReverseSide;
        } else {
            RejectParameter();
        }
        Write(record, DefaultQualifier());
        /* Models that take new edge values only after a unit test. */
        if (Feature(18) && !dev_.io->TestUnit(1)) throw false;
    });
}

uint32_t CNvmRecord::TestNVM() {
    return Logged("TestNVM", dev_.io, [&] {
        const uint16_t qualifier = DefaultQualifier();
        IoClaim claim(dev_.io);
        NVMDATA saved;
        Read(saved);

        NVMDATA probe = saved;
        uint16_t* dates[] = {&probe.BornMonth, &probe.BornDay, &probe.BornYear,
                             &probe.FirstScanMonth, &probe.FirstScanDay, &probe.FirstScanYear};
        for (uint16_t i = 0; i < 6; ++i) *dates[i] = uint16_t(i + 1);
        bool passed = false, failed = false;
        uint32_t failShort = 0, failLong = 0;
        try {
            Write(probe, qualifier);
            NVMDATA back;
            Read(back);
            passed = back.BornMonth == 1 && back.BornDay == 2 && back.BornYear == 3 && back.FirstScanMonth == 4 &&
                     back.FirstScanDay == 5 && back.FirstScanYear == 6;
        } catch (bool) {
            failed = true;
            failShort = dev_.io->GetStatus();
            failLong = dev_.io->dwErrorCode;
        }
        /* The saved record goes back whatever the test found; a failed
         * restore fails the call, since the device then holds the probe. */
        Write(saved, qualifier);
        if (failed) ThrowStatus(failShort, failLong);
        if (!passed) ThrowUnknownError();
    });
}

uint32_t CNvmRecord::InitializeNVM(const NVMINITDATA* init) {
    return Logged("InitializeNVM", dev_.io, [&] {
        const NVMINITDATA unit = CopyInitData(init);
        const Ovr_InquiryData noInquiry{};
        const Ovr_InquiryData& inquiry = dev_.inquiry ? *dev_.inquiry : noInquiry;
        IoClaim claim(dev_.io);
        NVMDATA current;
        Read(current);

        NVMDATA fresh{};
        fresh.LeadingEdgeFlatbed = current.LeadingEdgeFlatbed;
        fresh.SideEdgeFlatbed = current.SideEdgeFlatbed;
        fresh.LeadingEdgeADFFrontPage = current.LeadingEdgeADFFrontPage;
        fresh.SideEdgeADFFrontPage = current.SideEdgeADFFrontPage;
        fresh.LeadingEdgeADFRearPage = current.LeadingEdgeADFRearPage;
        fresh.SideEdgeADFRearPage = current.SideEdgeADFRearPage;
        const std::time_t now = std::time(nullptr);
        std::tm today{};
        localtime_r(&now, &today);
        fresh.BornMonth = uint16_t(today.tm_mon + 1);
        fresh.BornDay = uint16_t(today.tm_mday);
        fresh.BornYear = uint16_t(today.tm_year + 1900);
        std::memcpy(fresh.SN, unit.SN, kSNLength);
        fresh.CCDType = unit.CCDType;
        fresh.FunctionCode = unit.FunctionCode;
        if (Feature(63)) {
            fresh.PowerSavingTime = 14;
            fresh.PowerOffTime = 120;
        } else {
            fresh.PowerSavingTime = 15;
            fresh.PowerOffTime = (inquiry.bFlags148[1] & 0x04) ? 240 : 0;
        }
        Write(fresh, DefaultQualifier());

        if (dev_.endorserPresent &&
            !CEndorserRecord(dev_.io).InitializeFresh(unit.SN, fresh, EndorserOption(kEndorserKeepsPowerOff)))
            throw StatusPairFilled{};
        if (Feature(56)) {
            CBrandRecord brand(dev_.io, dev_.scanner);
            uint8_t record[kBrandRecordSize];
            brand.BuildFresh(record, fresh, inquiry);
            if (!brand.WriteQuellNVMData(record)) throw StatusPairFilled{};
        }
    });
}

uint32_t CNvmRecord::CheckNVMData(const NVMINITDATA* init) {
    return Logged("CheckNVMData", dev_.io, [&] {
        const NVMINITDATA unit = CopyInitData(init);
        IoClaim claim(dev_.io);
        NVMDATA record;
        Read(record);
        if (std::strncmp(unit.SN, record.SN, kSNLength) != 0) ThrowUnknownError();
    });
}

}  // namespace ovrlld
