/* The NVM exports: read and write the whole record or one tag, the
 * write-and-read-back self-test and the initialisation of a fresh record.
 * They rewrite counters, the serial number and dates: maintenance calls. */
#include <cstring>
#include <ctime>
#include <vector>

#include "BuildGeneration.h"
#include "CImprinter.h"
#include "CLLDMemoryManager.h"
#include "CScanner.h"
#include "ByteOrder.h"
#include "ExportFrame.h"
#include "NvmAccess.h"
#include "OvrDrv.h"

namespace ovrdrv {

using ovrshared::DbgPrintf;

namespace {

constexpr uint32_t kDateOffset = 28;  // BornMonth within the shared fields
constexpr uint32_t kImprinterNvmCode = 0x020B;

uint32_t Base(uint8_t generation) { return generation == 1 ? 4 : 5; }

void PutWord(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
uint16_t GetWord(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

/* Reads the whole record; throws with its status on failure. */
void ReadFull(CScannerManagerScannerItem& item, uint8_t* buffer, uint8_t* version, uint16_t* length) {
    const long r = InternalReadNVMData_Full(&item, buffer, version, length);
    if (r != kOk) Fail(r);
}

long WriteFull(CScannerManagerScannerItem& item, const uint8_t* record) {
    return InternalWriteNVMData_Full_WithDTQ(&item, record, item.pScanner->GetNVMVersion(), kNvmQualifier);
}

}  // namespace

}  // namespace ovrdrv

using namespace ovrdrv;

namespace ovrdrv::unguarded {

long OvrReadNVMData(DWORD, int* handle, void** record, long tag, long*) {
    return DeviceExport("OvrReadNVMData", handle, [&](CScannerManagerScannerItem& item) -> long {
        IoBracket bracket(item);
        DbgPrintf(1, " Tag=%d", int(tag));
        if (tag < 0 || tag >= kNvmTagLimit) {
            DbgPrintf(1, "Unknow Tag.");
            Fail(kParameterCheckError);
        }
        if (!record) Fail(kParameterCheckError);
        const uint8_t* inquiry = item.pScanner->inquiry();
        if (tag == 0 && !(inquiry[89] & 0x10)) {
            DbgPrintf(1, " Not support read whole NVRAM.");
            Fail(kParameterCheckError);
        }
        if (tag != 0 && !(inquiry[89] & 0x08)) {
            DbgPrintf(1, " Not support read specific tag NVRAM.");
            Fail(kParameterCheckError);
        }
        uint8_t buffer[kNvmReadBuffer] = {};
        const uint8_t* result = buffer;
        uint16_t size = 0;
        if (tag == 0) {
            uint8_t version = 0;
            ReadFull(item, buffer, &version, &size);
        } else {
            const long r = InternalReadNVMData_Tag(&item, uint32_t(tag), buffer, &size);
            if (r != kOk) Fail(r);
            result = buffer + 4;
        }
        /* A whole record is handed out at its full record size, so that
         * the caller can pass it back to OvrWriteNVMData as it is. */
        uint32_t block = size;
        if (tag == 0) {
            const uint32_t full = uint32_t(item.pScanner->GetNVMVersion() == 1 ? sizeof(NVMDATA_VER100)
                                                                                : sizeof(NVMDATA_VER200));
            if (block < full) block = full;
        }
        if (!*record) {
            *record = NewRegistryBlock(*pMemManager, block);
            std::memset(*record, 0, block);
        }
        std::memcpy(*record, result, size);
        return kOk;
    });
}

long OvrWriteNVMData(DWORD, int* handle, long tag, long type, void* data, long writeToDevice) {
    return DeviceExport("OvrWriteNVMData", handle, [&](CScannerManagerScannerItem& item) -> long {
        IoBracket bracket(item);
        DbgPrintf(1, " Tag=%ld Type=%d WriteToDevice=%d", tag, int(type), int(writeToDevice));
        if (tag < 0 || tag >= kNvmTagLimit) {
            DbgPrintf(1, "Unknow Tag.");
            Fail(kParameterCheckError);
        }
        if (!data) Fail(kParameterCheckError);
        const uint8_t* inquiry = item.pScanner->inquiry();
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        if (tag == 0) {
            if (!(inquiry[89] & 0x04)) {
                DbgPrintf(1, " Not support write whole NVRAM.");
                Fail(kParameterCheckError);
            }
            if (!CheckSendUserNVMData(bytes, item.pScanner->GetNVMVersion())) Fail(kParameterCheckError);
            const long r = WriteFull(item, bytes);
            if (r != kOk) Fail(r);
            return kOk;
        }
        if (!(inquiry[89] & 0x02)) {
            DbgPrintf(1, " Not support write specific tag NVRAM.");
            Fail(kParameterCheckError);
        }
        const long r = InternalWriteNVMData_Tag(&item, uint32_t(tag), uint32_t(type), bytes);
        if (r != kOk) Fail(r);
        return kOk;
    });
}

long OvrTestNVM(DWORD, int* handle) {
    return DeviceExport("TestNVM", handle, [&](CScannerManagerScannerItem& item) -> long {
        IoBracket bracket(item);
        const uint8_t generation = item.pScanner->GetNVMVersion();
        uint8_t a[kNvmReadBuffer], b[kNvmReadBuffer], c[kNvmReadBuffer];
        uint8_t version = 0;
        uint16_t length = 0;
        ReadFull(item, a, &version, &length);
        const uint8_t g = generation ? generation : uint8_t(version / 100);
        std::memcpy(b, a, sizeof b);
        const time_t now = time(nullptr);
        struct tm t;
        localtime_r(&now, &t);
        const uint16_t dates[6] = {uint16_t(t.tm_mday), uint16_t(t.tm_mon + 1), uint16_t(t.tm_year + 1900),
                                   uint16_t(t.tm_mday), uint16_t(t.tm_mon + 1), uint16_t(t.tm_year + 1900)};
        for (int i = 0; i < 6; ++i) PutWord(b + Base(g) + kDateOffset + 2 * i, dates[i]);
        long result = InternalWriteNVMData_Full_WithDTQ(&item, b, g, kNvmQualifier);
        if (result == kOk) result = InternalReadNVMData_Full(&item, c, &version, &length);
        if (result == kOk && std::memcmp(b + Base(g) + kDateOffset, c + Base(g) + kDateOffset, 12) != 0)
            result = kUnknownError;
        InternalWriteNVMData_Full_WithDTQ(&item, a, g, kNvmQualifier);
        if (result != kOk) Fail(result);
        return kOk;
    });
}

long OvrInitializeNVM(DWORD, int* handle, NVMINITDATA_VER200* init) {
    ovrshared::DbgPrintf(1, "=> InitializeNVM");
    CScannerManagerScannerItem* found = FindItem(handle);
    const long result = !found ? kNotFindScanner : RunWork(found, [&]() -> long {
        CScannerManagerScannerItem& item = *found;
        IoBracket bracket(item);
        char serial[24] = {};
        uint8_t ccd = 0, function = 0;
        if (init && init->Version == 200) {
            std::memcpy(serial, init->SN, sizeof serial);
            ccd = init->CCDType;
            function = init->FunctionIndex;
        }
        uint8_t current[kNvmReadBuffer];
        uint8_t version = 0;
        uint16_t length = 0;
        ReadFull(item, current, &version, &length);
        const time_t now = time(nullptr);
        struct tm t;
        localtime_r(&now, &t);
        const uint8_t g = item.pScanner->GetNVMVersion();
        if (g == 1 || g == 2) {
            uint8_t fresh[sizeof(NVMDATA_VER200)] = {};
            fresh[2] = uint8_t(g * 100);
            const uint32_t base = Base(g);
            std::memcpy(fresh + base + 16, current + base + 16, 12);
            PutWord(fresh + base + 28, uint16_t(t.tm_mon + 1));
            PutWord(fresh + base + 30, uint16_t(t.tm_mday));
            PutWord(fresh + base + 32, uint16_t(t.tm_year + 1900));
            fresh[base + 44] = ccd;
            std::memcpy(fresh + base + 46, serial, sizeof serial);
            PutWord(fresh + base + 70, 15);
            fresh[base + 121] = function;
            PutWord(fresh + base + 122, uint16_t(item.pScanner->inquiry()[89] & 0x40 ? 240 : 0));
            const long r = WriteFull(item, fresh);
            if (r != kOk) Fail(r);
        }
        CImprinter* imprinter = item.pImprinter;
        if (imprinter && imprinter->present()) {
            uint8_t info[kImprinterRecordSize];
            Check(imprinter->GetImprinterInfo(info));
            const uint32_t size = uint32_t(GetWord(info + 23)) + 7;
            /* The fields the stamp writes end at byte 118. */
            if (size < 119) Fail(kParameterCheckError);
            std::vector<uint8_t> block(size);
            Check(item.pIo->Read(block.data(), size, kImprinterNvmCode));
            std::memset(block.data() + 17, 0, 8);
            PutBe32(block.data() + 25, 112500000);
            std::memset(block.data() + 55, 0, 6);
            std::memcpy(block.data() + 89, serial, sizeof serial);
            PutBe16(block.data() + 113, uint32_t(t.tm_mon + 1));
            PutBe16(block.data() + 115, uint32_t(t.tm_mday));
            PutBe16(block.data() + 117, uint32_t(t.tm_year + 1900));
            Check(item.pIo->Send(block.data(), size, kImprinterNvmCode));
        }
        return kOk;
    });
    ovrshared::DbgPrintf(1, "<= InitializeNVM ret=%d", int(result));
    return result;
}

}  // namespace ovrdrv::unguarded

/* The exports, each run by RunWork so that no C++ exception leaves the driver. */
extern "C" {

long OvrReadNVMData(DWORD arg0, int* handle, void** record, long tag, long* arg4) {
    return ovrdrv::RunWork(nullptr, [&] { return ovrdrv::unguarded::OvrReadNVMData(arg0, handle, record, tag, arg4); });
}

long OvrWriteNVMData(DWORD arg0, int* handle, long tag, long type, void* data, long writeToDevice) {
    return ovrdrv::RunWork(
        nullptr, [&] { return ovrdrv::unguarded::OvrWriteNVMData(arg0, handle, tag, type, data, writeToDevice); });
}

long OvrTestNVM(DWORD arg0, int* handle) {
    return ovrdrv::RunWork(nullptr, [&] { return ovrdrv::unguarded::OvrTestNVM(arg0, handle); });
}

long OvrInitializeNVM(DWORD arg0, int* handle, NVMINITDATA_VER200* init) {
    return ovrdrv::RunWork(nullptr, [&] { return ovrdrv::unguarded::OvrInitializeNVM(arg0, handle, init); });
}

}  // extern "C"
