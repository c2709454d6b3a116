/* The registry of the scanners the driver can drive: enumerates the devices
 * of every transport of a transport table once, keeps one item per device
 * that a row of the device table matches, gives each a handle (1 to 127) and
 * a device name, and answers the exports: handle to item, name to handle,
 * the device list. Its operations take no lock; OvrInitializeDevice holds
 * the list lock. Also the process-wide control id and the list of network
 * targets. */
#ifndef OVRDRV_CSCANNERMANAGER_H
#define OVRDRV_CSCANNERMANAGER_H

#include <cstdint>

#include "CScannerManagerScannerItem.h"
#include "OvrDrvTypes.h"
#include "OvraDrvThreadType.h"

namespace ovrdrv {

/* One transport of the table: it lists its devices (an array made with
 * new[]) and creates an initialised transport for one of them. */
struct IoObjectEntry {
    void (*GetDeviceList)(OvraDrvDeviceInformation** records, uint32_t* count);
    IoObject* (*Create)(const OvraDrvDeviceInformation* record);
};

/* USB, then the direct network link; ended by an entry without a listing. */
extern const IoObjectEntry IoObjects[];

struct OvraDrvDeviceHandleMapNode {
    char szDeviceName[256];
    char szSecondName[256];
    uint32_t dwHandle;
    CScannerManagerScannerItem* pItem;
    OvraDrvDeviceHandleMapNode* pNext;
};

class CLLDMemoryManager;

class CScannerManager {
public:
    static constexpr uint32_t kHandleSlots = 128;

    explicit CScannerManager(const IoObjectEntry* transports = IoObjects);
    ~CScannerManager();
    CScannerManager(const CScannerManager&) = delete;
    CScannerManager& operator=(const CScannerManager&) = delete;

    void LockListOperate();
    void UnlockListOperate();
    void RefreshItemList();

    CScannerManagerScannerItem* GetTargetScannerItem(uint32_t handle) const;
    /* Target compared without case with each device's two names; a null or
     * empty target takes the first device. */
    bool FindDeviceHandle(const char* target, uint32_t* handle) const;
    /* A new list in registry memory, or the caller's list filled in place
     * (as far as its chain reaches); 0 or -2006. */
    long GetDeviceInformationArray(CLLDMemoryManager& registry, DEVLIST** list, uint32_t* count);
    /* Frees a list built on the ordinary heap (each node's strings with
     * delete[], the node block with delete[], the header with delete); null
     * does nothing. Registry lists go back through OvrMemFree instead. */
    static void DestroyDeviceList(DEVLIST* list);
    void RemoveFromDeviceHandleMap(uint32_t handle);
    /* Stops every running job and closes every device. */
    void TerminateAllJobAndDevice();
    void FillDeviceName(const IoObject* io, const CScanner* model, char* out) const;

    int32_t itemCount() const { return itemCount_; }
    /* The last refresh met a supported device held by another client. */
    bool deviceInUse() const { return deviceInUse_; }
    CScannerManagerScannerItem* firstItem() const { return firstItem_; }

    static uint16_t GetCtrlID() { return CtrlID; }
    /* Sets the control id from the caller's control word (its low 16 bits,
     * or its high 16 bits when the low ones are 0) and writes it into the
     * INQUIRY template. */
    static void SetCtrlID(uint32_t controlWord);
    static uint16_t CtrlID;

private:
    void AddItem(IoObject* io, CScanner* model, const OvraDrvDeviceInformation* info);
    void InternalInitializeItem(CScannerManagerScannerItem* item);
    void InternalDeleteItem(CScannerManagerScannerItem* item);
    void DeleteItem(CScannerManagerScannerItem* item);
    void DeleteAllItem();
    void AddInDeviceHandleMap(const OvraDrvDeviceHandleMapNode& node);
    void DeleteDeviceHandleMap();

    const IoObjectEntry* transports_;
    ovrshared::mutex_Info listLock_;
    int32_t itemCount_ = 0;
    CScannerManagerScannerItem* firstItem_ = nullptr;
    CScannerManagerScannerItem* lastItem_ = nullptr;
    OvraDrvDeviceHandleMapNode* firstNode_ = nullptr;
    uint32_t handleSlots_[kHandleSlots] = {};
    bool deviceInUse_ = false;
};

/* The network targets the caller named ("tcpip:..."); nothing reads them. */
void AddInIPAddressList(const char* target);
void DeleteIPAddressList();
int IPAddressListCount();

/* The folder of the loaded driver library, ending in '/'; its length, 0 when
 * it cannot be found. */
uint32_t GetLLDFilePathLinux(char* path, uint32_t size);

}  // namespace ovrdrv

#endif
