/* What every export shares: the driver-wide objects, the look-up of a
 * device handle, the I/O bracket, and how a failure inside an export becomes
 * its negative result. A step that fails throws; the export's frame catches
 * it once and turns it into the code:
 *   DeviceFailed  a device command failed: the transport's status becomes the
 *                 item's dwStatus, the result the item's status;
 *   ItemFailed    the item's status is set already: the result is it;
 *   CodeFailure   the step's own code (-2005 for a bad argument ...);
 *   bad_alloc     -2006.
 * A step that failed never gives 0: without a status the result is -2999. */
#ifndef OVRDRV_EXPORTFRAME_H
#define OVRDRV_EXPORTFRAME_H

#include <cstdint>
#include <new>

#include "CScannerManager.h"
#include "CScannerManagerScannerItem.h"
#include "IoObject.h"
#include "OvrDrvStatus.h"
#include "dbg.h"

namespace ovrshared {
class CImvara;
}

namespace ovrdrv {

class CLLDMemoryManager;
class CDriverSetting;

/* The driver-wide objects, between the driver start and stop. */
extern CScannerManager* pManager;
extern CLLDMemoryManager* pMemManager;
extern ovrshared::CImvara* pImvara;
extern CDriverSetting* pCDriverSetting;
extern char CONFIG_FILE[256];
/* The transport table the driver start enumerates: IoObjects; the tests
 * put a table with the companion-service transport here. */
extern const IoObjectEntry* pTransportTable;

struct DeviceFailed {};
struct ItemFailed {};
struct CodeFailure {
    long code;
};

/* Throws DeviceFailed when a device step failed. */
inline void Check(bool ok) {
    if (!ok) throw DeviceFailed{};
}
[[noreturn]] inline void Fail(long code) { throw CodeFailure{code}; }

/* The item's last status: dwStatus, else dwMessageStatus (then a message). */
bool GetLastStatusCode(const CScannerManagerScannerItem* item, bool* message, long* code);

/* The ability record of an item from its inquiry data: a new record in
 * registry memory (*record null) or the caller's record refilled; its
 * strings are always new registry blocks. 0 or -2006. */
long Inquiry2ToScannerDeviceAbility200(CScannerManagerScannerItem* item, DEVICEABILITY_VER200** record);

/* The item of a handle pointer; null when there is none or no driver runs. */
CScannerManagerScannerItem* FindItem(const int* handle);

/* The transport's I/O bracket for the scope: IoLockStart now (DeviceFailed
 * when the device does not answer), IoLockEnd at the end. */
class IoBracket {
public:
    IoBracket(CScannerManagerScannerItem& item, bool take = true);
    ~IoBracket();
    IoBracket(const IoBracket&) = delete;
    IoBracket& operator=(const IoBracket&) = delete;

private:
    IoObject* io_ = nullptr;
};

/* Runs an export's work under the frame's failure rules; the work returns
 * the export's result (0 on success). Every export's body runs in it (the
 * extern "C" block at the end of each export file), so that no C++
 * exception leaves the driver. */
template <class Work>
long RunWork(CScannerManagerScannerItem* item, Work&& work) noexcept {
    auto itemStatus = [item]() -> long {
        long code = 0;
        if (item) GetLastStatusCode(item, nullptr, &code);
        return code != 0 ? code : kUnknownError;
    };
    try {
        return work();
    } catch (const DeviceFailed&) {
        if (item && item->pIo) item->dwStatus = item->pIo->dwStatus ? item->pIo->dwStatus : int32_t(kSystemError);
        return itemStatus();
    } catch (const ItemFailed&) {
        return itemStatus();
    } catch (const CodeFailure& f) {
        return f.code;
    } catch (const std::bad_alloc& e) {
        try {
            ovrshared::DbgPrintf(1, "memory allocation failed : %s", e.what());
        } catch (...) {
            /* The line is lost; the code still goes back. */
        }
        return kAllocateMemoryFailed;
    } catch (...) {
        return kUnknownError;
    }
}

/* The common shape of a device export: "=> NAME -------> HDevice = %d",
 * the handle look-up (-2019), the work, "<= NAME ret=%d". */
template <class Work>
long DeviceExport(const char* name, int* handle, Work&& work) noexcept {
    ovrshared::DbgPrintf(1, "=> %s -------> HDevice = %d", name, handle ? *handle : -1);
    CScannerManagerScannerItem* item = FindItem(handle);
    const long result = item ? RunWork(item, [&] { return work(*item); }) : kNotFindScanner;
    ovrshared::DbgPrintf(1, "<= %s ret=%d", name, int(result));
    return result;
}

}  // namespace ovrdrv

#endif
