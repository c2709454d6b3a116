/* Image sending: the caller describes an image and hands its bytes over;
 * the next read-back job sends them to the device. */
#include <cstring>
#include <new>

#include "ByteOrder.h"
#include "ExportFrame.h"
#include "OvrDrv.h"

namespace ovrdrv {

using ovrshared::DbgDump;
using ovrshared::DbgPrintf;

namespace {

// Turns the caller's mode, and for modes 2 and 4 also the depth, into a one-bit type code: mode 2
// with 8 bits gives 16, mode 4 with 24 bits gives 128. Modes 0 and 3 share code 1. A depth not
// listed gives 0, which OvrSendImageInfo writes into the block as it is.
uint32_t DeviceImageType(int32_t mode, uint8_t bits) {
    switch (mode) {
    case 0:
    case 3: return 1;
    case 1: return 2;
    case 2: return bits == 4 ? 8 : bits == 8 ? 16 : bits == 16 ? 32 : 0;
    case 4: return bits == 8 ? 64 : bits == 24 ? 128 : bits == 32 ? 256 : bits == 48 ? 512 : 0;
    case 5: return 4;
    default: return 0;
    }
}

}  // namespace

}  // namespace ovrdrv

using namespace ovrdrv;

namespace ovrdrv::unguarded {

long OvrSendImageInfo(DWORD, int* handle, SENDIMAGEINFORMATION_VER200* info) {
    return DeviceExport("OvrSendImageInfoHWProcess", handle, [&](CScannerManagerScannerItem& item) -> long {
        if (!info) Fail(kParameterCheckError);
        DbgPrintf(1, "======= User Send Image Info version = %i =======", int(info->Version));
        DbgDump(1, info, info->Size < sizeof *info ? info->Size : sizeof *info);
        if (info->Version != 200) {
            DbgPrintf(1, "Not support version = %d", int(info->Version));
            Fail(kParameterCheckError);
        }
        const SENDIMAGEINFORMATION_VER200 u = *info;
        DbgPrintf(1, "======= Union version = %i =======", int(u.Version));
        DbgPrintf(1, "AP.ImageInfo.Size         = %i", int(u.Size));
        DbgPrintf(1, "AP.ImageInfo.ImageMode    = %i", int(u.ImageMode));
        DbgPrintf(1, "AP.ImageInfo.ImageWidth   = %i", int(u.ImageWidth));
        DbgPrintf(1, "AP.ImageInfo.ImageHeight  = %i", int(u.ImageHeight));
        DbgPrintf(1, "AP.ImageInfo.BitsPerPixel = %i", int(u.BitsPerPixel));
        // The unsigned cast lets one comparison refuse both ends: -1 becomes 0xFFFFFFFF and fails
        // just as 6 does.
        if (uint32_t(u.ImageMode) >= 6) {
            DbgPrintf(1, " APParam.ImageMode %d is not support.", int(u.ImageMode));
            Fail(kParameterCheckError);
        }
        // The last initialiser equals the array's length, so the two must change together. Bytes 4
        // to 19 are filled below and 20 to 35 stay 0.
        uint8_t block[36] = {0, 0, 100, 36};
        PutBe32(block + 4, DeviceImageType(u.ImageMode, u.BitsPerPixel));
        PutBe32(block + 8, u.ImageWidth);
        PutBe32(block + 12, u.ImageHeight);
        // Image size in bytes, with the row worked out first: 24 bits at a width of 100 make 300
        // bytes a row, and a height of 50 makes 15000.
        PutBe32(block + 16, uint32_t(uint32_t(u.BitsPerPixel) * u.ImageWidth / 8) * u.ImageHeight);
        // Written only after all checks have passed, so a refused record leaves the previous block
        // in place.
        std::memcpy(item.bSendImageInfo, block, sizeof block);
        return kOk;
    });
}

// Drops the bytes collected so far, so it belongs before the first OvrSendImageData of a new
// image; without it the new bytes would be added to the old ones. Pointer and size are reset
// together, because the next append copies from the pointer by that size and then frees it.
long OvrStartSend(DWORD, int* handle) {
    return DeviceExport("OvrStartSend", handle, [&](CScannerManagerScannerItem& item) -> long {
        delete[] item.pSendImageData;
        item.pSendImageData = nullptr;
        item.dwSendImageDataSize = 0;
        return kOk;
    });
}

// Appends to the item's buffer, so an image may arrive in several calls, in order. Each call
// copies everything collected before, which makes many small pieces costly.
long OvrSendImageData(DWORD, int* handle, uint8_t* data, unsigned long size) {
    ovrshared::DbgPrintf(1, "=> OvrSendImageData -------> HDevice = %d", handle ? *handle : -1);
    ovrshared::DbgPrintf(1, "  size = %d", int(size));
    CScannerManagerScannerItem* found = FindItem(handle);
    const long result = !found ? kNotFindScanner : RunWork(found, [&]() -> long {
        CScannerManagerScannerItem& item = *found;
        // Comes before the pointer check, so a null pointer with size 0 is accepted and changes
        // nothing.
        if (size == 0) return kOk;
        /* The total is counted in 32 bits: more is refused, not wrapped. */
        if (!data || size > 0xFFFFFFFFul - item.dwSendImageDataSize) Fail(kParameterCheckError);
        const uint32_t total = item.dwSendImageDataSize + uint32_t(size);
        // The new buffer is complete before the old one is freed. If the allocation throws, the
        // item still holds its former bytes and matching size.
        uint8_t* grown = new uint8_t[total];
        if (item.pSendImageData) std::memcpy(grown, item.pSendImageData, item.dwSendImageDataSize);
        std::memcpy(grown + item.dwSendImageDataSize, data, size);
        delete[] item.pSendImageData;
        item.pSendImageData = grown;
        item.dwSendImageDataSize = total;
        return kOk;
    });
    ovrshared::DbgPrintf(1, "<= OvrSendImageData ret=%d", int(result));
    return result;
}

// Changes nothing in the item: the collected bytes and the information block stay for the job that
// sends them, until the next OvrStartSend drops the bytes.
long OvrStopSend(DWORD, int* handle) {
    return DeviceExport("OvrStopSend", handle, [](CScannerManagerScannerItem&) -> long { return kOk; });
}

}  // namespace ovrdrv::unguarded

/* The exports, each run by RunWork so that no C++ exception leaves the driver. */
extern "C" {

long OvrSendImageInfo(DWORD arg0, int* handle, SENDIMAGEINFORMATION_VER200* info) {
    return ovrdrv::RunWork(nullptr, [&] { return ovrdrv::unguarded::OvrSendImageInfo(arg0, handle, info); });
}

long OvrStartSend(DWORD arg0, int* handle) {
    return ovrdrv::RunWork(nullptr, [&] { return ovrdrv::unguarded::OvrStartSend(arg0, handle); });
}

long OvrSendImageData(DWORD arg0, int* handle, uint8_t* data, unsigned long size) {
    return ovrdrv::RunWork(nullptr, [&] { return ovrdrv::unguarded::OvrSendImageData(arg0, handle, data, size); });
}

long OvrStopSend(DWORD arg0, int* handle) {
    return ovrdrv::RunWork(nullptr, [&] { return ovrdrv::unguarded::OvrStopSend(arg0, handle); });
}

}  // extern "C"
