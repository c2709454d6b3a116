/* The earlier build's driver start and stop and its device list.
 *
 * The start takes the control value itself (there is no extended start); a
 * second start while the driver runs keeps its device manager and
 * enumerates again, and keeps the memory registry and image-library glue it
 * has, so that blocks handed out before stay releasable with OvrMemFree. The
 * stop ends every job before it releases the image-library glue that the
 * jobs' JPEG threads use. The device list writes a 32-bit count; a failure
 * in it gives an empty list with 0, but a shortage of memory gives -2006. */
#include <cstdio>
#include <memory>
#include <new>

#include "CImvara.h"
#include "CLLDMemoryManager.h"
#include "DriverLog.h"
#include "ExportFrame.h"
#include "OvrDrv.h"
#include "OvrPaths.h"

namespace ovrdrv {

using ovrshared::DbgPrintf;

namespace {

/* Deletes what a driver start made: the jobs and devices first, then the
 * image-library glue, then the registry of blocks handed out. */
void TearDown() {
    if (pManager) {
        DeleteIPAddressList();
        pManager->TerminateAllJobAndDevice();
        delete pManager;
        pManager = nullptr;
    }
    if (pImvara) {
        pImvara->Terminate();
        delete pImvara;
        pImvara = nullptr;
    }
    delete pMemManager;
    pMemManager = nullptr;
}

}  // namespace

}  // namespace ovrdrv

using namespace ovrdrv;

namespace ovrdrv::unguarded {

long OvrInitializeDriver(DWORD control) {
    ovrshared::InitializeDbg(kDrvDbgProfile);
    DbgPrintf(1, "=> OvrInitializeDriver ");
    std::snprintf(CONFIG_FILE, sizeof CONFIG_FILE, "%s", ovrshared::SystemPath("/tmp/DrvLog/Debug.conf").c_str());
    CScannerManager::SetCtrlID(control);
    long result = kOk;
    try {
        if (pManager) pManager->RefreshItemList();
        else pManager = new CScannerManager(pTransportTable);
        if (!pMemManager) pMemManager = new CLLDMemoryManager();
        if (!pImvara) {
            pImvara = new ovrshared::CImvara();
            if (!pImvara->Initialize()) result = kSystemError;
        }
    } catch (const std::bad_alloc&) {
        result = kAllocateMemoryFailed;
    } catch (...) {
        result = kUnknownError;
    }
    if (result != kOk) TearDown();
    DbgPrintf(1, "<= OvrInitializeDriver ret=%d", int(result));
    return result;
}

long OvrTerminateDriver(DWORD) {
    DbgPrintf(1, "=> OvrTerminateDriver");
    TearDown();
    DbgPrintf(1, "<= OvrTerminateDriver ret=%d", 0);
    ovrshared::TerminateDbg();
    return kOk;
}

long OvrGetDeviceList(DWORD, DEVLIST** list, uint32_t* count) {
    DbgPrintf(1, "=> OvrGetDeviceList ");
    long result = kParameterCheckError;
    if (list && count) {
        *count = 0;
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
            if (r == kOk) *count = n;
            return r;
        });
        if (result != kOk && result != kAllocateMemoryFailed) result = kOk;
    }
    DbgPrintf(1, "<= OvrGetDeviceList ret=%d", int(result));
    return result;
}

}  // namespace ovrdrv::unguarded

/* The exports, each run by RunWork so that no C++ exception leaves the driver. */
extern "C" {

long OvrInitializeDriver(DWORD control) {
    return ovrdrv::RunWork(nullptr, [&] { return ovrdrv::unguarded::OvrInitializeDriver(control); });
}

long OvrTerminateDriver(DWORD arg0) {
    return ovrdrv::RunWork(nullptr, [&] { return ovrdrv::unguarded::OvrTerminateDriver(arg0); });
}

long OvrGetDeviceList(DWORD arg0, DEVLIST** list, uint32_t* count) {
    return ovrdrv::RunWork(nullptr, [&] { return ovrdrv::unguarded::OvrGetDeviceList(arg0, list, count); });
}

}  // extern "C"
