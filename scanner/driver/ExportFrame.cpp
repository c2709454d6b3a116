/*
 * Holds the driver-wide pointers and the helpers by which exports resolve a handle, pick an item's
 * status and bracket device I/O. Look-ups give null while pManager is null, and a bracket that
 * cannot lock throws DeviceFailed, which RunWork turns into the export's result.
 */
#include "ExportFrame.h"

#include "CDriverSetting.h"
#include "CLLDMemoryManager.h"

namespace ovrdrv {

CScannerManager* pManager = nullptr;
CLLDMemoryManager* pMemManager = nullptr;
ovrshared::CImvara* pImvara = nullptr;
CDriverSetting* pCDriverSetting = nullptr;
char CONFIG_FILE[256] = "";
const IoObjectEntry* pTransportTable = IoObjects;

bool GetLastStatusCode(const CScannerManagerScannerItem* item, bool* message, long* code) {
    if (item->dwStatus != 0) {
        *code = item->dwStatus;
        if (message) *message = false;
    } else {
        *code = item->dwMessageStatus;
        if (message) *message = true;
    }
    return true;
}

CScannerManagerScannerItem* FindItem(const int* handle) {
    if (!pManager || !handle) return nullptr;
    return pManager->GetTargetScannerItem(uint32_t(*handle));
}

IoBracket::IoBracket(CScannerManagerScannerItem& item, bool take) {
    if (!take) return;
    if (!item.pIo || !item.pIo->IoLockStart()) throw DeviceFailed{};
    // Set only once the lock is held, so the destructor releases nothing when take is false.
    io_ = item.pIo;
}

IoBracket::~IoBracket() {
    if (io_) io_->IoLockEnd();
}

}  // namespace ovrdrv
