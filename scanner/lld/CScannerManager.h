/* The device manager: one item per attached device that the device table
 * supports, each with its bound transport and its model object. */
#ifndef OVRLLD_CSCANNERMANAGER_H
#define OVRLLD_CSCANNERMANAGER_H

#include <cstdint>

#include "CScanner.h"
#include "IoObject.h"

namespace ovrlld {

/* One transport kind: its device list (an array the caller delete[]s) and
 * the factory that binds a transport to one listed device. */
struct IoObjectFactory {
    bool (*pfnGetDeviceList)(OvraDrvDeviceInformation** array, uint32_t* count);
    IoObject* (*pfnCreate)(const OvraDrvDeviceInformation* info);
};

/* Ends with a null device-list function. */
extern const IoObjectFactory IoObjects[];

struct CScannerManagerScannerItem {
    IoObject* pIo;
    CScanner* pScanner;
    CScannerManagerScannerItem* pNext;
    OvraDrvDeviceInformation DeviceInfo;
};

class CScannerManager {
public:
    CScannerManager();
    /* Lists through the given transport table instead of IoObjects. */
    explicit CScannerManager(const IoObjectFactory* transports);
    ~CScannerManager();
    CScannerManager(const CScannerManager&) = delete;
    CScannerManager& operator=(const CScannerManager&) = delete;

    void RefreshData();
    void AddItem(IoObject* io, CScanner* scanner, const OvraDrvDeviceInformation* info);
    void DeleteAllItem();
    int32_t GetDeviceCount() const { return nItemCount; }
    /* The last refresh met a supported device held by another program. */
    bool DeviceInUse() const { return blDeviceInUse; }
    /* The item the text name describes; a null or empty name gives the first.
     * Both outputs null when there is none. */
    void GetScannerData(IoObject** io, CScanner** scanner, const char* name) const;
    void GetDefaultScannerData(IoObject** io, CScanner** scanner) const;
    /* One record per item with szDeviceName filled (delete[] by the caller);
     * null and 0 when allocation fails. */
    void GetDeviceInformationArray(DeviceInformation** array, uint32_t* count) const;
    /* The text name of the item that holds exactly this pair; empty when none. */
    void FillDeviceName(const IoObject* io, const CScanner* scanner, char* name) const;

private:
    const IoObjectFactory* pTransports;
    int32_t nItemCount;
    CScannerManagerScannerItem* pFirst;
    CScannerManagerScannerItem* pLast;
    bool blDeviceInUse;
};

}  // namespace ovrlld

#endif
