/* The device manager. */
#include "CScannerManager.h"

#include <cstring>
#include <new>

#include "CDeviceDescription.h"
#include "CUsbIO.h"

namespace ovrlld {

const IoObjectFactory IoObjects[] = {
    {&CUsbIO::GetDeviceList, &CUsbIO::Create},
    {nullptr, nullptr},
};

CScannerManager::CScannerManager() : CScannerManager(IoObjects) {}

CScannerManager::CScannerManager(const IoObjectFactory* transports)
    : pTransports(transports), nItemCount(0), pFirst(nullptr), pLast(nullptr), blDeviceInUse(false) {
    RefreshData();
}

CScannerManager::~CScannerManager() { DeleteAllItem(); }

void CScannerManager::RefreshData() {
    DeleteAllItem();
    const uint32_t inUseBefore = IoObject::DevicesInUseNoted();
    for (const IoObjectFactory* t = pTransports; t->pfnGetDeviceList; ++t) {
        OvraDrvDeviceInformation* records = nullptr;
        uint32_t count = 0;
        if (!t->pfnGetDeviceList(&records, &count)) continue;
        for (uint32_t i = 0; i < count; ++i) {
            for (const CDeviceDescription* row = DeviceConfigurationArray; row->dwLinkType != LINK_NONE; ++row) {
                if (!row->CheckMatch(&records[i])) continue;
                IoObject* io = t->pfnCreate(&records[i]);
                CScanner* scanner = row->pfnCreate ? row->pfnCreate() : nullptr;
                if (io && scanner) {
                    AddItem(io, scanner, &records[i]);
                } else {
                    delete io;
                    delete scanner;
                }
                break;
            }
        }
        delete[] records;
    }
    blDeviceInUse = IoObject::DevicesInUseNoted() != inUseBefore;
}

void CScannerManager::AddItem(IoObject* io, CScanner* scanner, const OvraDrvDeviceInformation* info) {
    CScannerManagerScannerItem* item = new CScannerManagerScannerItem();
    std::memcpy(&item->DeviceInfo, info, sizeof item->DeviceInfo);
    item->pIo = io;
    item->pScanner = scanner;
    if (pLast) pLast->pNext = item;
    else pFirst = item;
    pLast = item;
    ++nItemCount;
}

void CScannerManager::DeleteAllItem() {
    for (CScannerManagerScannerItem* item = pFirst; item;) {
        CScannerManagerScannerItem* next = item->pNext;
        delete item->pIo;
        delete item->pScanner;
        delete item;
        item = next;
    }
    nItemCount = 0;
    pFirst = pLast = nullptr;
}

void CScannerManager::GetScannerData(IoObject** io, CScanner** scanner, const char* name) const {
    *io = nullptr;
    *scanner = nullptr;
    if (!pFirst) return;
    if (!name || !*name) {
        GetDefaultScannerData(io, scanner);
        return;
    }
    const CDeviceDescription wanted(name);
    for (const CScannerManagerScannerItem* item = pFirst; item; item = item->pNext) {
        if (wanted.CheckMatch(&item->DeviceInfo)) {
            *io = item->pIo;
            *scanner = item->pScanner;
            return;
        }
    }
}

void CScannerManager::GetDefaultScannerData(IoObject** io, CScanner** scanner) const {
    *io = pFirst ? pFirst->pIo : nullptr;
    *scanner = pFirst ? pFirst->pScanner : nullptr;
}

void CScannerManager::GetDeviceInformationArray(DeviceInformation** array, uint32_t* count) const {
    *array = new (std::nothrow) DeviceInformation[size_t(nItemCount)];
    if (!*array) {
        *count = 0;
        return;
    }
    uint32_t i = 0;
    for (const CScannerManagerScannerItem* item = pFirst; item; item = item->pNext, ++i) {
        DeviceInformation& rec = (*array)[i];
        std::memcpy(&rec, &item->DeviceInfo.Info, sizeof rec);
        CDeviceDescription::FillDeviceName(&rec);
    }
    *count = i;
}

void CScannerManager::FillDeviceName(const IoObject* io, const CScanner* scanner, char* name) const {
    std::memset(name, 0, sizeof DeviceInformation::szDeviceName);
    for (const CScannerManagerScannerItem* item = pFirst; item; item = item->pNext) {
        if (item->pIo != io || item->pScanner != scanner) continue;
        DeviceInformation work;
        std::memcpy(&work, &item->DeviceInfo.Info, sizeof work);
        CDeviceDescription::FillDeviceName(&work);
        std::memcpy(name, work.szDeviceName, sizeof work.szDeviceName);
        name[sizeof work.szDeviceName - 1] = '\0';
        return;
    }
}

}  // namespace ovrlld
