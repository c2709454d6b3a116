/* Driver start and stop, device open and close, the I/O lock exports and the
 * hand-back of driver memory. */
#include <strings.h>
#include <sys/utsname.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include "CDriverSetting.h"
#include "CImprinter.h"
#include "CImvara.h"
#include "CLLDMemoryManager.h"
#include "CScanner.h"
#include "DeviceOpen.h"
#include "ExportFrame.h"
#include "OvrDrv.h"
#include "OvraDrvThreadType.h"
#include "OvrPaths.h"

namespace ovrdrv {

using ovrlld::DbgPrintf;

namespace {

/* The interface library's start-of-log banner. */
void DumpSystemEnvironmentToLog() {
    DbgPrintf(1, "============Debug Start============");
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    DbgPrintf(1, "Date: %d/%d/%d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
              local.tm_hour, local.tm_min, local.tm_sec);
    DbgPrintf(1, "Process ID: %x", ovrlld::GetCurrentOvraProcessId());
    struct utsname name = {};
    if (uname(&name) != 0) name = utsname();
    DbgPrintf(1, "%s: Version %s", name.sysname, name.release);
    char folder[260] = "";
    GetLLDFilePathLinux(folder, sizeof folder);
    DbgPrintf(1, "Driver LLD path (%s) version = %s.%s", folder, __DATE__, __TIME__);
}

const ovrlld::DbgProfile kDrvDbgProfile = {"OvrDrv", true, false, &DumpSystemEnvironmentToLog};

/* Deletes what a driver start made, in the order of the stop. */
void TearDown() {
    if (pImvara) {
        pImvara->Terminate();
        delete pImvara;
        pImvara = nullptr;
    }
    delete pMemManager;
    pMemManager = nullptr;
    if (pManager) {
        DeleteIPAddressList();
        pManager->TerminateAllJobAndDevice();
        delete pManager;
        pManager = nullptr;
    }
}

void StopLog() {
    ovrlld::TerminateDbg();
    delete pCDriverSetting;
    pCDriverSetting = nullptr;
}

}  // namespace

}  // namespace ovrdrv

using namespace ovrdrv;

extern "C" {

long OvrInitializeDriverEx(DWORD control) {
    const std::string folder = ovrlld::SystemPath("/tmp/DrvLog");
    const int n = std::snprintf(CONFIG_FILE, sizeof CONFIG_FILE, "%s/%s", folder.c_str(), "Debug.conf");
    if (n < 0 || n >= int(sizeof CONFIG_FILE)) return kParameterCheckError;
    /* A second start begins anew. */
    if (pManager || pImvara) {
        TearDown();
        StopLog();
    }
    ovrlld::InitializeDbg(kDrvDbgProfile);
    DbgPrintf(1, "=> OvrInitializeDriverEx ");
    CScannerManager::SetCtrlID(control);
    long result = kOk;
    try {
        pManager = new CScannerManager(pTransportTable);
        if (!pMemManager) pMemManager = new CLLDMemoryManager();
        pImvara = new ovrlld::CImvara();
        if (!pImvara->Initialize()) {
            pImvara->Terminate();
            delete pImvara;
            pImvara = nullptr;
            result = kSystemError;
        }
    } catch (const std::bad_alloc&) {
        result = kAllocateMemoryFailed;
    }
    if (result != kOk) {
        TearDown();
        StopLog();
        return result;
    }
    DbgPrintf(1, "<= OvrInitializeDriverEx ret=%d", 0);
    return kOk;
}

long OvrInitializeDriver(DWORD control) { return OvrInitializeDriverEx(control); }

long OvrTerminateDriver(DWORD) {
    DbgPrintf(1, "=> OvrTerminateDriver");
    TearDown();
    DbgPrintf(1, "<= OvrTerminateDriver ret=%d", 0);
    StopLog();
    return kOk;
}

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
        if (targetId && strncasecmp(targetId, "tcpip:", 6) == 0) AddInIPAddressList(targetId);
        uint32_t found = 0;
        const char* target = targetId && *targetId ? targetId : nullptr;
        if (!pManager->FindDeviceHandle(target, &found)) {
            result = kNotFindScanner;
            break;
        }
        *handle = int(found);
        DbgPrintf(1, " *******> Get Device Handle = %d", *handle);
        CScannerManagerScannerItem* item = pManager->GetTargetScannerItem(found);
        if (item->blDeviceOpened) {
            uint8_t reset[8] = {};
            OvrGeneralOperation(0, handle, 2, 0x4014, 6, 8, reset);
            break;
        }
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
            OvrTerminateDevice(0, handle);
            GetLastStatusCode(item, nullptr, &result);
            if (result == 0) result = kUnknownError;
        }
    } while (false);
    pManager->UnlockListOperate();
    DbgPrintf(1, "<= OvrInitializeDevice ret=%d", int(result));
    return result;
}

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

long OvrMemFree(DWORD, void* block) {
    DbgPrintf(1, "=> OvrMemFree");
    if (pMemManager) pMemManager->DeleteMem(block);
    DbgPrintf(1, "<= OvrMemFree ret=%d", 0);
    return kOk;
}

}  // extern "C"
