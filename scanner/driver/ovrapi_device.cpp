/* Device open and close, the I/O lock exports and the hand-back of driver
 * memory: the same in both builds. */
#include <strings.h>

#include "CImprinter.h"
#include "CLLDMemoryManager.h"
#include "CScanner.h"
#include "DeviceOpen.h"
#include "ExportFrame.h"
#include "OvrDrv.h"

using namespace ovrdrv;
using ovrshared::DbgPrintf;

namespace ovrdrv::unguarded {

// The list lock taken below is held for the whole search and open. Each early exit from the do
// block is a break, not a return, so that the single unlock and the closing log line after it
// still run.
long OvrInitializeDevice(DWORD, const char* targetId, int* handle) {
    DbgPrintf(1, "=> OvrInitializeDevice *******> Target ID = %s", targetId ? targetId : "(null)");
    if (!pManager) {
        DbgPrintf(1, "<= OvrInitializeDevice ret=%d", int(kNotFindScanner));
        return kNotFindScanner;
    }
    pManager->LockListOperate();
    long result = kOk;
    do {
        if (!handle) {
            result = kParameterCheckError;
            break;
        }
        // Only the first six characters are compared and case does not count, so "TCPIP:..." is
        // accepted as well. The address has to be added before the search, which could not take it
        // into account otherwise.
        if (targetId && strncasecmp(targetId, "tcpip:", 6) == 0) AddInIPAddressList(targetId);
        uint32_t found = 0;
        // An empty target is passed on as null, so the search treats both alike.
        const char* target = targetId && *targetId ? targetId : nullptr;
        if (!pManager->FindDeviceHandle(target, &found)) {
            /* A scanner another client holds is busy, not missing. */
            result = pManager->deviceInUse() ? kScannerBusy : kNotFindScanner;
            break;
        }
        *handle = int(found);
        DbgPrintf(1, " *******> Get Device Handle = %d", *handle);
        CScannerManagerScannerItem* item = pManager->GetTargetScannerItem(found);
        // A device that is already open is not initialized twice. It gets the reset request
        // instead, and since the outcome of that call is not looked at, the result stays kOk.
        if (item->blDeviceOpened) {
            uint8_t reset[8] = {};
            OvrGeneralOperation(0, handle, 2, 0x4014, 6, 8, reset);
            break;
        }
        // Separates the two ways to fail: after an exception the code from RunWork is kept as it
        // is, while a plain false goes on to the clean-up and status lookup below.
        bool thrown = false;
        bool opened = false;
        result = RunWork(item, [&]() -> long {
            try {
                opened = InternalInitializeScanner(item);
            } catch (...) {
                thrown = true;
                throw;
            }
            return 0;
        });
        if (thrown) break;
        if (opened) {
            item->blDeviceOpened = 1;
            result = kOk;
        } else {
            // The half-opened device is closed first, then its status is fetched. A status of 0
            // becomes kUnknownError, so a failed open cannot come back as success.
            OvrTerminateDevice(0, handle);
            GetLastStatusCode(item, nullptr, &result);
            if (result == 0) result = kUnknownError;
        }
    } while (false);
    pManager->UnlockListOperate();
    DbgPrintf(1, "<= OvrInitializeDevice ret=%d", int(result));
    return result;
}

// Without a manager there is no device left to close, so a call after the driver stop succeeds.
long OvrTerminateDevice(DWORD, int* handle) {
    if (!pManager) {
        DbgPrintf(1, "=> OvrTerminateDevice -------> HDevice = %d", handle ? *handle : -1);
        DbgPrintf(1, "<= OvrTerminateDevice ret=%d", 0);
        return kOk;
    }
    return DeviceExport("OvrTerminateDevice", handle, [](CScannerManagerScannerItem& item) -> long {
        return InternalTerminateScanner(&item) ? kOk : throw ItemFailed{};
    });
}

// The lock outlives this call, and the caller gives it back with OvrIOUnlock. A device without an
// I/O object fails here but not in OvrIOUnlock.
long OvrIOLock(DWORD, int* handle) {
    return DeviceExport("OvrIOLock", handle, [](CScannerManagerScannerItem& item) -> long {
        Check(item.pIo && item.pIo->IoLockStart());
        return kOk;
    });
}

long OvrIOUnlock(DWORD, int* handle) {
    return DeviceExport("OvrIOUnlock", handle, [](CScannerManagerScannerItem& item) -> long {
        if (item.pIo) item.pIo->IoLockEnd();
        return kOk;
    });
}

// Takes back blocks that came from the registry, such as a device list. With no registry, as after
// OvrTerminateDriver, nothing is done and the result is still kOk.
long OvrMemFree(DWORD, void* block) {
    DbgPrintf(1, "=> OvrMemFree");
    if (pMemManager) pMemManager->DeleteMem(block);
    DbgPrintf(1, "<= OvrMemFree ret=%d", 0);
    return kOk;
}

}  // namespace ovrdrv::unguarded

/* The exports, each run by RunWork so that no C++ exception leaves the driver. */
extern "C" {

long OvrInitializeDevice(DWORD arg0, const char* targetId, int* handle) {
    return ovrdrv::RunWork(nullptr, [&] { return ovrdrv::unguarded::OvrInitializeDevice(arg0, targetId, handle); });
}

long OvrTerminateDevice(DWORD arg0, int* handle) {
    return ovrdrv::RunWork(nullptr, [&] { return ovrdrv::unguarded::OvrTerminateDevice(arg0, handle); });
}

long OvrIOLock(DWORD arg0, int* handle) {
    return ovrdrv::RunWork(nullptr, [&] { return ovrdrv::unguarded::OvrIOLock(arg0, handle); });
}

long OvrIOUnlock(DWORD arg0, int* handle) {
    return ovrdrv::RunWork(nullptr, [&] { return ovrdrv::unguarded::OvrIOUnlock(arg0, handle); });
}

long OvrMemFree(DWORD arg0, void* block) {
    return ovrdrv::RunWork(nullptr, [&] { return ovrdrv::unguarded::OvrMemFree(arg0, block); });
}

}  // extern "C"
