/* The write tags of the general operation, and the locked single commands. */
#include <cstring>
#include <vector>

#include "BuildGeneration.h"
#include "ByteOrder.h"
#include "CScanner.h"
#include "DeviceOpen.h"
#include "ExportFrame.h"
#include "GeneralOperation.h"
#include "IoObject.h"
#include "OvrDrv.h"
#include "OvrDrvStatus.h"

namespace ovrdrv {

using ovrshared::DbgPrintf;

namespace {

constexpr uint32_t kMaxPacket = 1u << 20;

/* Packet forms: short (byte 3 the length), long (bytes 3-6), table (bytes 3-4). */
std::vector<uint8_t> ShortForm(uint32_t n) {
    std::vector<uint8_t> p(n, 0);
    p[2] = 1;
    p[3] = uint8_t(n);
    return p;
}
std::vector<uint8_t> LongForm(uint32_t n) {
    std::vector<uint8_t> p(n, 0);
    p[2] = 1;
    PutBe32(p.data() + 3, n);
    return p;
}
std::vector<uint8_t> TableForm(uint32_t n) {
    std::vector<uint8_t> p(n, 0);
    p[2] = n == 512 ? 2 : 1;
    PutBe16(p.data() + 3, n);
    return p;
}

}  // namespace

bool ReadIOCommand(CScannerManagerScannerItem* item, uint8_t* buffer, uint32_t length, uint16_t code) {
    IoObject* io = item->pIo;
    if (!io->IoLockStart()) {
        item->dwStatus = io->dwStatus;
        return false;
    }
    const bool ok = io->Read(buffer, length, code);
    if (!ok) item->dwStatus = io->dwStatus ? io->dwStatus : int32_t(kSystemError);
    io->IoLockEnd();
    return ok;
}

bool SendIOCommand(CScannerManagerScannerItem* item, const uint8_t* buffer, uint32_t length, uint16_t code) {
    IoObject* io = item->pIo;
    if (!io->IoLockStart()) {
        item->dwStatus = io->dwStatus;
        return false;
    }
    const bool ok = io->Send(buffer, length, code);
    if (!ok) item->dwStatus = io->dwStatus ? io->dwStatus : int32_t(kSystemError);
    io->IoLockEnd();
    return ok;
}

bool GeneralSend(CScannerManagerScannerItem* item, uint32_t tag, uint32_t dataType, uint32_t count,
                 const uint8_t* data) {
    if (kGeneralOperationOwnLines)
        DbgPrintf(1, "GeneralSend:Tag %d,DataType %d, Count%d", int(tag), int(dataType), int(count));
    if (tag < 0x400B || tag > kLastGeneralSendTag) return true;
    uint8_t q[kInquirySize];
    uint8_t ext[8] = {};
    item->pScanner->GetInquiryData(q);
    if (q[125] & 0x80) item->pScanner->GetInquiryDataEAT(ext);
    const uint64_t wanted = uint64_t(ElementSize(dataType)) * count;
    const uint32_t size = wanted > kMaxPacket ? kMaxPacket + 1 : uint32_t(wanted);
    auto bit = [&q](uint32_t byte, int n) { return ((q[byte] >> n) & 1) != 0; };
    const bool extLink = (ext[6] >> 4) & 1, extSense = (ext[6] >> 5) & 1;
    auto denied = [item]() {
        item->dwStatus = int32_t(kParameterCheckError);
        return false;
    };
    auto send = [item](const std::vector<uint8_t>& p, uint16_t code) {
        return SendIOCommand(item, p.data(), uint32_t(p.size()), code);
    };
    if (!data && size) return denied();
    auto copy4 = [&](uint16_t code) {
        std::vector<uint8_t> p = ShortForm(8);
        std::memcpy(p.data() + 4, data, 4);
        return send(p, code);
    };
    switch (tag) {
    case 0x400B: {
        if (!bit(96, 4) || size != 16) return denied();
        std::vector<uint8_t> p = ShortForm(20);
        std::memcpy(p.data() + 4, data, 16);
        ToDevice32(p.data() + 4);
        return send(p, 0xE0);
    }
    case 0x400C: {
        if (!bit(96, 4) || size != 2) return denied();
        std::vector<uint8_t> p = ShortForm(6);
        std::memcpy(p.data() + 4, data, 2);
        ToDevice16(p.data() + 4);
        return send(p, 0xE1);
    }
    case 0x400D: {
        if (!bit(96, 4) || size != 260) return denied();
        std::vector<uint8_t> p = TableForm(265);
        std::memcpy(p.data() + 5, data, 260);
        uint16_t value;
        std::memcpy(&value, data, 2);
        if (!kLongTableForm || value < 4001 || value > 4100) {
            FixTableRecord(p.data() + 5, false);
            return send(p, 0xE2);
        }
        std::vector<uint8_t> big = TableForm(512);
        std::memcpy(big.data() + 5, p.data() + 5, 260);
        FixTableRecord(big.data() + 5, false);
        PutBe16(big.data() + 281, 1);
        return send(big, 0xE2);
    }
    case 0x400E: {
        if (!bit(97, 7) || size < 2 || size < 8u * data[1] + 2) return denied();
        const uint32_t n = data[1];
        std::vector<uint8_t> p = LongForm(8 * n + 9);
        if (!kPairsInDeviceOrder) PutBe32(p.data() + 3, 0);
        p[7] = data[0];
        p[8] = uint8_t(n);
        std::memcpy(p.data() + 9, data + 2, 8 * n);
        if (kPairsInDeviceOrder)
            for (uint32_t i = 0; i < 2 * n; ++i) ToDevice32(p.data() + 9 + 4 * i);
        return send(p, 0x8C);
    }
    case 0x400F: {
        if (!bit(96, 6) || size != 9) return denied();
        std::vector<uint8_t> p(12, 0);
        p[2] = 1;
        std::memcpy(p.data() + 3, data, 9);
        return send(p, 0x9C);
    }
    case 0x4010: {
        if (!bit(96, 5) || size != 1) return denied();
        std::vector<uint8_t> p = {0, 0, 1, data[0]};
        return send(p, 0x9D);
    }
    case 0x4011: {
        if (!bit(97, 3) || count > kMaxPacket || size < count || count < 2) return denied();
        std::vector<uint8_t> p = LongForm(count + 7);
        std::memcpy(p.data() + 7, data, count);
        std::swap(p[7], p[8]);
        return send(p, 0xF0);
    }
    case 0x4012: {
        if (!bit(97, 0) || size < count || count + 4 > 255) return denied();
        std::vector<uint8_t> p = ShortForm(count + 4);
        std::memcpy(p.data() + 4, data, count);
        return send(p, 0x8E);
    }
    case 0x4013: {
        if (!bit(120, 3) || size < 2) return denied();
        std::vector<uint8_t> p = ShortForm(6);
        p[4] = data[1];
        p[5] = data[0];
        return send(p, 0xD5);
    }
    case 0x4014: {
        if (size < 8) return denied();
        std::vector<uint8_t> p = ShortForm(12);
        std::memcpy(p.data() + 4, data, 8);
        if (data[0] == 0) {
            int handle = 0;
            for (uint32_t h = 1; pManager && h < CScannerManager::kHandleSlots; ++h)
                if (pManager->GetTargetScannerItem(h) == item) handle = int(h);
            const long stopped = OvrStopJob(0, &handle);
            if (stopped != kOk) {
                item->dwStatus = int32_t(stopped);
                return false;
            }
            if (!InternalTerminateScanner(item) || !InternalInitializeScanner(item)) return false;
            return send(p, 0xFF);
        }
        if (data[0] == 1) {
            if (!bit(120, 0)) {
                DbgPrintf(1, "not support this function");
                return denied();
            }
            return send(p, 0xFF);
        }
        return true;
    }
    case 0x4015: {
        if (!bit(97, 2) || size < 2) return denied();
        std::vector<uint8_t> p = LongForm(9);
        p[7] = data[0];
        p[8] = data[1];
        return send(p, 0x20F);
    }
    case 0x4016:
        if (!extSense || size < 4) return denied();
        return copy4(0x9E);
    case 0x4017: {
        if (!bit(96, 4) || size != 507) return denied();
        std::vector<uint8_t> p = TableForm(512);
        std::memcpy(p.data() + 5, data, 507);
        FixTableRecord(p.data() + 5, false);
        ToDevice16(p.data() + 281);
        return send(p, 0xE2);
    }
    case 0x4018:
    case 0x4019:
        if (!extLink || size < 4) return denied();
        return copy4(tag == 0x4018 ? 0x8D : 0x8F);
    case 0x401A: {
        if (!extLink || size > kMaxPacket || size < 1) return denied();
        std::vector<uint8_t> p = LongForm(size + 7);
        std::memcpy(p.data() + 7, data, size);
        if (!FixNestedList(p.data() + 7, size, false)) return denied();
        return send(p, 0x90);
    }
    default: return true;
    }
}

}  // namespace ovrdrv

using namespace ovrdrv;

namespace ovrdrv::unguarded {

long OvrGeneralOperation(DWORD, int* handle, uint8_t operation, DWORD tag, DWORD dataType, DWORD count, void* data) {
    return DeviceExport("OvrGeneralOperation", handle, [&](CScannerManagerScannerItem& item) -> long {
        const char* name = operation == 1 ? "Read" : operation == 2 ? "Write" : "Unknow";
        if (kGeneralOperationOwnLines)
            DbgPrintf(1, "  Operation=%s, Tag=%d, DataType=%x , Data Count=%d", name, int(tag), unsigned(dataType),
                      int(count));
        else
            DbgPrintf(1, "  Operation=%s, Tag=%d(0x%x), DataType=0x%x , Data Count=%d", name, int(tag), unsigned(tag),
                      unsigned(dataType), int(count));
        bool ok;
        if (operation == 1) ok = GeneralRead(&item, tag, dataType, count, static_cast<uint8_t*>(data));
        else if (operation == 2) ok = GeneralSend(&item, tag, dataType, count, static_cast<const uint8_t*>(data));
        else ok = false;  // an unknown operation: the item's last status
        if (!ok) throw ItemFailed{};
        return kOk;
    });
}

}  // namespace ovrdrv::unguarded

/* The exports, each run by RunWork so that no C++ exception leaves the driver. */
extern "C" {

long OvrGeneralOperation(DWORD arg0, int* handle, uint8_t operation, DWORD tag, DWORD dataType, DWORD count,
                         void* data) {
    return ovrdrv::RunWork(nullptr, [&] {
        return ovrdrv::unguarded::OvrGeneralOperation(arg0, handle, operation, tag, dataType, count, data);
    });
}

}  // extern "C"
