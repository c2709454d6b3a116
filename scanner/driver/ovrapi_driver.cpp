/* The later build's driver start and stop and its device list (a 64-bit
 * count). */
#include <cstdio>
#include <memory>
#include <new>

#include "CDriverSetting.h"
#include "CImvara.h"
#include "CLLDMemoryManager.h"
#include "DriverLog.h"
#include "ExportFrame.h"
#include "OvrDrv.h"
#include "OvrPaths.h"

namespace ovrdrv {

using ovrshared::DbgPrintf;

namespace {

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
    ovrshared::TerminateDbg();
    delete pCDriverSetting;
    pCDriverSetting = nullptr;
}

}  // namespace

}  // namespace ovrdrv

using namespace ovrdrv;

namespace ovrdrv::unguarded {

long OvrInitializeDriverEx(DWORD control) {
    const std::string folder = ovrshared::SystemPath("/tmp/DrvLog");
    const int n = std::snprintf(CONFIG_FILE, sizeof CONFIG_FILE, "%s/%s", folder.c_str(), "Debug.conf");
    if (n < 0 || n >= int(sizeof CONFIG_FILE)) return kParameterCheckError;
    /* A second start begins anew. */
    if (pManager || pImvara) {
        TearDown();
        StopLog();
    }
    ovrshared::InitializeDbg(kDrvDbgProfile);
    DbgPrintf(1, "=> OvrInitializeDriverEx ");
    CScannerManager::SetCtrlID(control);
    long result = kOk;
    try {
        pManager = new CScannerManager(pTransportTable);
        if (!pMemManager) pMemManager = new CLLDMemoryManager();
        pImvara = new ovrshared::CImvara();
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

long OvrGetDeviceList(DWORD, DEVLIST** list, long* count) {
    if (count) *count = 0;
    DbgPrintf(1, "=> OvrGetDeviceList ");
    long result = kParameterCheckError;
    if (list && count) {
        result = RunWork(nullptr, [&]() -> long {
            CScannerManager* manager = pManager;
            std::unique_ptr<CScannerManager> temporary;  // gone on every path, a failure's too
            if (!manager) {
                temporary.reset(new CScannerManager(pTransportTable));
                manager = temporary.get();
            }
            /* Before the driver start the list is made in the registry that
             * the start then takes over, so OvrMemFree gives it back. */
            if (!pMemManager) pMemManager = new CLLDMemoryManager();
            uint32_t n = 0;
            const long r = manager->GetDeviceInformationArray(*pMemManager, list, &n);
            if (r == kOk) *count = long(n);
            return r;
        });
    }
    DbgPrintf(1, "<= OvrGetDeviceList ret=%d", int(result));
    return result;
}

}  // namespace ovrdrv::unguarded

/* The exports, each run by RunWork so that no C++ exception leaves the driver. */
extern "C" {

long OvrInitializeDriverEx(DWORD control) {
    return ovrdrv::RunWork(nullptr, [&] { return ovrdrv::unguarded::OvrInitializeDriverEx(control); });
}

long OvrInitializeDriver(DWORD control) {
    return ovrdrv::RunWork(nullptr, [&] { return ovrdrv::unguarded::OvrInitializeDriver(control); });
}

long OvrTerminateDriver(DWORD arg0) {
    return ovrdrv::RunWork(nullptr, [&] { return ovrdrv::unguarded::OvrTerminateDriver(arg0); });
}

long OvrGetDeviceList(DWORD arg0, DEVLIST** list, long* count) {
    return ovrdrv::RunWork(nullptr, [&] { return ovrdrv::unguarded::OvrGetDeviceList(arg0, list, count); });
}

}  // extern "C"
