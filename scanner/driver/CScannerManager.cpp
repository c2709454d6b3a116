/*
 * Finds the supported scanners on each transport, pairs each one's IoObject with a CScanner model,
 * and keeps the pairs as a linked list of items beside a second list that maps handles and names
 * to them. A refresh runs the whole path: old items and nodes go, the transports list their
 * records, and each usable record becomes an item and then a node. Items own their transport,
 * model, buffers and locks, while nodes only point at items, so both lists must change together.
 * The same items also fill the device list handed to callers.
 */
#include "CScannerManager.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "CDeviceDescription.h"
#include "CImprinter.h"
#include "CLLDMemoryManager.h"
#include "CScanner.h"
#include "IoObject.h"
#include "JPG/JPGJfif.h"
#include "OvrDrv.h"
#include "OvrDrvStatus.h"
#include "dbg.h"

namespace ovrdrv {

using namespace ovrshared;

uint16_t CScannerManager::CtrlID = 0;

void CScannerManager::SetCtrlID(uint32_t controlWord) {
    // A control word of 0x12345678 gives the id 0x5678, 0x12340000 gives 0x1234, and 0 gives 0.
    // The template receives the id high byte first, so 0x5678 goes in as 0x56, 0x78.
    CtrlID = uint16_t(controlWord & 0xFFFF) ? uint16_t(controlWord & 0xFFFF) : uint16_t(controlWord >> 16);
    IoObject::bInquiryCommand[1] = uint8_t(CtrlID >> 8);
    IoObject::bInquiryCommand[2] = uint8_t(CtrlID);
}

// Only the pointer to the table is kept, so the table must outlive the manager. If the lock cannot
// be created, the constructor throws before it lists a device.
CScannerManager::CScannerManager(const IoObjectEntry* transports) : transports_(transports) {
    if (!CreateOvraMutex(&listLock_)) throw std::bad_alloc();
    RefreshItemList();
}

CScannerManager::~CScannerManager() {
    DeleteAllItem();
    DestroyOvraMutex(&listLock_);
}

void CScannerManager::LockListOperate() { LockOvraMutex(&listLock_); }

void CScannerManager::UnlockListOperate() { UnlockOvraMutex(&listLock_); }

// Rebuilds everything from nothing, so item pointers and handles taken before the call are no
// longer valid. A record that fails one of the steps is dropped and the scan goes on with the
// next.
void CScannerManager::RefreshItemList() {
    DeleteAllItem();
    // Comparing the value before and after the scan makes deviceInUse_ speak of this refresh
    // alone, not of busy devices noted earlier.
    const uint32_t inUseBefore = IoObject::DevicesInUseNoted();
    for (const IoObjectEntry* t = transports_; t && t->GetDeviceList; ++t) {
        OvraDrvDeviceInformation* records = nullptr;
        uint32_t count = 0;
        t->GetDeviceList(&records, &count);
        for (uint32_t k = 0; k < count; ++k) {
            // The row is looked up before Create, so no transport is created for a device the
            // table does not know.
            const CDeviceDescription* row = MatchingRow(&records[k]);
            if (!row) continue;
            IoObject* io = t->Create(&records[k]);
            CScanner* model = nullptr;
            try {
                model = row->Create ? row->Create() : nullptr;
            } catch (const std::bad_alloc&) {
                model = nullptr;
            }
            // Either half may be missing, and delete on a null pointer does nothing, so one branch
            // serves both cases.
            if (!io || !model) {
                delete io;
                delete model;
                continue;
            }
            // AddItem returns nothing, so an unchanged count is the sign that it could not
            // allocate. Until it succeeds both objects belong to this loop; afterwards the item
            // owns them.
            const int32_t before = itemCount_;
            AddItem(io, model, &records[k]);
            if (itemCount_ == before) {
                delete io;
                delete model;
                continue;
            }
            // The node must come after the item, because FillDeviceName looks the pair up in the
            // item list.
            OvraDrvDeviceHandleMapNode node = {};
            node.pItem = lastItem_;
            FillDeviceName(io, model, node.szDeviceName);
            AddInDeviceHandleMap(node);
        }
        delete[] records;
    }
    deviceInUse_ = IoObject::DevicesInUseNoted() != inUseBefore;
}

void CScannerManager::AddItem(IoObject* io, CScanner* model, const OvraDrvDeviceInformation* info) {
    CScannerManagerScannerItem* item = new (std::nothrow) CScannerManagerScannerItem();
    if (!item) return;
    // This resets the whole item, so it has to run before the fields below are filled in.
    InternalInitializeItem(item);
    item->DeviceInformation = *info;
    item->dwInterfaceType = info->Info.LinkType;
    item->pIo = io;
    item->pScanner = model;
    if (lastItem_) lastItem_->pNext = item;
    else firstItem_ = item;
    lastItem_ = item;
    ++itemCount_;
}

namespace {

void CopyHuffman(uint8_t* counts, uint8_t* values, const imva::JpgHuffmanSpec& spec) {
    std::memcpy(counts, spec.bits, 16);
    // The 16 counts tell how many codes each length has, so their sum is the number of value
    // bytes. For the luminance DC table they are 0, 1, 5, six ones and zeros: 12 bytes are copied,
    // and the rest of the 256 stay zero from the item reset.
    int n = 0;
    for (uint8_t b : spec.bits) n += b;
    std::memcpy(values, spec.values, size_t(n));
}

}  // namespace

void CScannerManager::InternalInitializeItem(CScannerManagerScannerItem* item) {
    *item = CScannerManagerScannerItem();
    JpegTableBlock& t = item->JpegTables;
    std::memcpy(t.bDQT_Y, imva::jpgAnnexKLuminanceQuant, 64);
    std::memcpy(t.bDQT_C, imva::jpgAnnexKChrominanceQuant, 64);
    CopyHuffman(t.bDHT_Y_AC_L, t.bDHT_Y_AC_V, imva::jpgAnnexKACLuminance);
    CopyHuffman(t.bDHT_Y_DC_L, t.bDHT_Y_DC_V, imva::jpgAnnexKDCLuminance);
    CopyHuffman(t.bDHT_C_AC_L, t.bDHT_C_AC_V, imva::jpgAnnexKACChrominance);
    CopyHuffman(t.bDHT_C_DC_L, t.bDHT_C_DC_V, imva::jpgAnnexKDCChrominance);
    item->dwBackgroundResolution = item->dwBackgroundMode = item->dwBackgroundMethod = item->dwBackgroundLines =
        0xFFFFFFFF;
    // The BT.601 luma weights of red, green and blue; they add up to 1, so white keeps its full
    // value.
    item->fYCCComponents[0] = 0.299;
    item->fYCCComponents[1] = 0.587;
    item->fYCCComponents[2] = 0.114;
    std::memset(item->bPaddingValues, 220, 4);
    InitialInvalidOvraMutex(&item->mutexStartScan);
    InitialInvalidOvraCondition(&item->condStartScan);
    InitialInvalidOvraCriticalSection(&item->csScanningStatus);
    InitialInvalidOvraMutex(&item->mutexBackgroundVars);
    InitialInvalidOvraCondition(&item->condBackgroundComplete);
    InitialInvalidOvraMutex(&item->mutexPageCall);
    // Each object created here has its Destroy call in InternalDeleteItem; a new one needs both.
    CreateOvraMutex(&item->mutexStartScan);
    CreateOvraCondition(&item->condStartScan);
    CreateOvraCriticalSection(&item->csScanningStatus);
    CreateOvraMutex(&item->mutexBackgroundVars);
    CreateOvraCondition(&item->condBackgroundComplete);
    CreateOvraMutex(&item->mutexPageCall);
}

// Releases what the item holds except pIo and pScanner, which the callers delete right after this
// and before the item itself.
void CScannerManager::InternalDeleteItem(CScannerManagerScannerItem* item) {
    DestroyOvraMutex(&item->mutexStartScan);
    DestroyOvraCondition(&item->condStartScan);
    DestroyOvraCriticalSection(&item->csScanningStatus);
    DestroyOvraMutex(&item->mutexBackgroundVars);
    DestroyOvraCondition(&item->condBackgroundComplete);
    DestroyOvraMutex(&item->mutexPageCall);
    delete[] item->pGammaTable;
    item->pGammaTable = nullptr;
    if (item->ppUltraSonicConcernAreaParameterArray) {
        for (uint32_t i = 0; i < item->bUltraSonicSensorCount; ++i)
            delete[] item->ppUltraSonicConcernAreaParameterArray[i];
        delete[] item->ppUltraSonicConcernAreaParameterArray;
        item->ppUltraSonicConcernAreaParameterArray = nullptr;
    }
    delete[] item->pSendImageData;
    item->pSendImageData = nullptr;
    delete item->pImprinter;
    item->pImprinter = nullptr;
    DoClearBackground(item);
}

void CScannerManager::DeleteItem(CScannerManagerScannerItem* item) {
    // The pointer addresses the link that leads to the item, be it firstItem_ or a pNext, so
    // removing the head needs no case of its own. An item that is not on the list is left alone.
    CScannerManagerScannerItem** slot = &firstItem_;
    while (*slot && *slot != item) slot = &(*slot)->pNext;
    if (!*slot) return;
    *slot = item->pNext;
    InternalDeleteItem(item);
    delete item->pIo;
    delete item->pScanner;
    delete item;
    --itemCount_;
    // The links run forward only, so the new tail is found from the head. AddItem relies on
    // lastItem_ being null when the list is empty.
    lastItem_ = firstItem_;
    while (lastItem_ && lastItem_->pNext) lastItem_ = lastItem_->pNext;
}

void CScannerManager::DeleteAllItem() {
    for (CScannerManagerScannerItem* item = firstItem_; item;) {
        CScannerManagerScannerItem* next = item->pNext;
        InternalDeleteItem(item);
        delete item->pIo;
        delete item->pScanner;
        delete item;
        item = next;
    }
    firstItem_ = lastItem_ = nullptr;
    itemCount_ = 0;
    // The nodes still point at the items just deleted, so they must go too. This also frees the
    // handle numbers, and numbering starts again at 1.
    if (firstNode_) DeleteDeviceHandleMap();
}

void CScannerManager::AddInDeviceHandleMap(const OvraDrvDeviceHandleMapNode& node) {
    uint32_t handle = 0;
    // Takes the lowest free number: with 1, 2 and 3 given out and 2 removed, the next device gets
    // 2. Slot 0 is never given out, so 0 can mean that no number was free.
    for (uint32_t h = 1; h < kHandleSlots && handle == 0; ++h)
        if (!handleSlots_[h]) handle = h;
    if (handle == 0) {
        DbgPrintf(1, "AddInDeviceHandleMap: all %d device handles are in use", int(kHandleSlots - 1));
        return;
    }
    OvraDrvDeviceHandleMapNode* copy = new (std::nothrow) OvraDrvDeviceHandleMapNode(node);
    if (!copy) return;
    copy->dwHandle = handle;
    copy->pNext = nullptr;
    handleSlots_[handle] = 1;
    // Appending at the tail keeps the nodes in the order they were added, which decides the device
    // a null target gets in FindDeviceHandle.
    OvraDrvDeviceHandleMapNode** slot = &firstNode_;
    while (*slot) slot = &(*slot)->pNext;
    *slot = copy;
}

void CScannerManager::DeleteDeviceHandleMap() {
    while (firstNode_) {
        OvraDrvDeviceHandleMapNode* next = firstNode_->pNext;
        delete firstNode_;
        firstNode_ = next;
    }
    std::memset(handleSlots_, 0, sizeof handleSlots_);
}

// Deletes the item along with its node, so a pointer obtained from GetTargetScannerItem for this
// handle ends here. The number becomes free for reuse; an unknown handle changes nothing.
void CScannerManager::RemoveFromDeviceHandleMap(uint32_t handle) {
    OvraDrvDeviceHandleMapNode** slot = &firstNode_;
    while (*slot && (*slot)->dwHandle != handle) slot = &(*slot)->pNext;
    if (!*slot) return;
    OvraDrvDeviceHandleMapNode* node = *slot;
    *slot = node->pNext;
    DeleteItem(node->pItem);
    if (handle < kHandleSlots) handleSlots_[handle] = 0;
    delete node;
}

CScannerManagerScannerItem* CScannerManager::GetTargetScannerItem(uint32_t handle) const {
    for (const OvraDrvDeviceHandleMapNode* n = firstNode_; n; n = n->pNext)
        if (n->dwHandle == handle) return n->pItem;
    return nullptr;
}

bool CScannerManager::FindDeviceHandle(const char* target, uint32_t* handle) const {
    bool found = false;
    for (const OvraDrvDeviceHandleMapNode* n = firstNode_; n && !found; n = n->pNext) {
        // An empty target matches through szSecondName, which RefreshItemList leaves empty. The
        // handle is written only on a match.
        if (!target || strcasecmp(target, n->szDeviceName) == 0 || strcasecmp(target, n->szSecondName) == 0) {
            *handle = n->dwHandle;
            found = true;
        }
    }
    DbgPrintf(1, "FindDeviceHandle ret=%d", found ? 1 : 0);
    return found;
}

// The buffer must hold 256 bytes; at most 255 are copied after zeroing, so the name is terminated.
// The name is built on a copy, which leaves the item's record as it was. A pair that is not listed
// gives an empty name.
void CScannerManager::FillDeviceName(const IoObject* io, const CScanner* model, char* out) const {
    std::memset(out, 0, 256);
    for (const CScannerManagerScannerItem* item = firstItem_; item; item = item->pNext) {
        if (item->pIo != io || item->pScanner != model) continue;
        DeviceInformation info = item->DeviceInformation.Info;
        CDeviceDescription::FillDeviceName(&info);
        std::memcpy(out, info.szDeviceName, 255);
        return;
    }
}

namespace {

const char* InterfaceText(uint32_t link) {
    switch (link) {
    case LINK_USB: return "usb";
    case LINK_SCSI:
    case LINK_FIREWIRE: return "scsi";
    case LINK_TCPIP: return "tcpip";
    case LINK_VIRTUAL: return "virtual";
    case LINK_DUALUSB: return "dualusb";
    default: return "???";
    }
}

/* A field that may lack its terminator, copied into a text of size bytes. */
void CopyField(char* out, size_t size, const char* field, size_t fieldSize) {
    std::memset(out, 0, size);
    // With a size of 64 and a full 64-byte field, 63 bytes are copied and the zeroed last byte
    // ends the text.
    std::memcpy(out, field, strnlen(field, fieldSize < size - 1 ? fieldSize : size - 1));
}

}  // namespace

long CScannerManager::GetDeviceInformationArray(CLLDMemoryManager& registry, DEVLIST** list, uint32_t* count) {
    *count = 0;
    // A null list on entry selects building a new one. The caller's pointer is set only on
    // success, so after a failure it is unchanged and the count is 0.
    const bool fresh = *list == nullptr;
    DEVLIST* header = *list;
    DEVLISTNODE* nodes = nullptr;
    char* strings[5] = {};
    try {
        if (fresh) {
            header = static_cast<DEVLIST*>(NewRegistryBlock(registry, sizeof(DEVLIST)));
            std::memset(header, 0, sizeof *header);
            if (itemCount_ > 0) {
                nodes = static_cast<DEVLISTNODE*>(
                    NewRegistryBlock(registry, uint32_t(sizeof(DEVLISTNODE) * uint32_t(itemCount_))));
                std::memset(nodes, 0, sizeof(DEVLISTNODE) * size_t(itemCount_));
            }
            header->pFirstNode = nodes;
        }
        header->Version = 200;
        DEVLISTNODE* node = header->pFirstNode;
        DEVLISTNODE* previous = nullptr;
        int k = 1;
        uint32_t filled = 0;
        for (CScannerManagerScannerItem* item = firstItem_; item; item = item->pNext, ++k) {
            if (!fresh && !node) break;  // the caller's chain ends here
            DeviceInformation& info = item->DeviceInformation.Info;
            CDeviceDescription::FillDeviceName(&info);
            if (fresh) {
                // These sizes must stay in step with the limits passed to CopyField and snprintf
                // below.
                static const uint32_t kSizes[5] = {256, 64, 64, 128, 10};
                for (int s = 0; s < 5; ++s) strings[s] = static_cast<char*>(NewRegistryBlock(registry, kSizes[s]));
                node->DeviceName = strings[0];
                node->VendorName = strings[1];
                node->ModelName = strings[2];
                node->SerialNumber = strings[3];
                node->Interface = strings[4];
                // The node holds the pointers now; clearing them here keeps the handler below from
                // releasing them twice.
                for (char*& s : strings) s = nullptr;
            }
            CopyField(node->DeviceName, 256, info.szDeviceName, sizeof info.szDeviceName);
            CopyField(node->VendorName, 64, info.szVendorName, sizeof info.szVendorName);
            CopyField(node->ModelName, 64, info.szModelName, sizeof info.szModelName);
            CopyField(node->SerialNumber, 128, info.szSerialNumber, sizeof info.szSerialNumber);
            std::snprintf(node->Interface, 10, "%s", InterfaceText(info.LinkType));
            node->VID = info.Address.Usb.wVID;
            node->PID = info.Address.Usb.wPID;
            node->Address = nullptr;
            DbgPrintf(1, "******* Node %d", k);
            DbgPrintf(1, " DeviceName = %s", node->DeviceName);
            DbgPrintf(1, " VendorName = %s", node->VendorName);
            DbgPrintf(1, " ModelName = %s", node->ModelName);
            DbgPrintf(1, " SerialNumber = %s", node->SerialNumber);
            DbgPrintf(1, " Interface = %s", node->Interface);
            DbgPrintf(1, " VID = 0x%04X", unsigned(node->VID));
            DbgPrintf(1, " PID = 0x%04X", unsigned(node->PID));
            DbgPrintf(1, " Address = %s", "(null)");
            ++filled;
            previous = node;
            if (fresh) {
                // The nodes are neighbours in one block: with 3 items, the first links to the
                // second, the second to the third, and the third ends the chain.
                node->Next = item->pNext ? node + 1 : nullptr;
                node = node->Next;
            } else {
                node = node->Next;
            }
        }
        // A caller's chain with more nodes than there are devices is ended after the last node
        // filled.
        if (!fresh && previous) previous->Next = nullptr;
        *count = filled;
    } catch (const std::bad_alloc& e) {
        DbgPrintf(1, "memory allocation failed : %s", e.what());
        for (char* s : strings) registry.DeleteMem(s);
        // Only what this call allocated is released; a list the caller supplied stays. The node
        // block was zeroed, so nodes not yet reached hold null strings.
        if (fresh) {
            for (int i = 0; nodes && i < itemCount_; ++i)
                for (char* s : {nodes[i].DeviceName, nodes[i].VendorName, nodes[i].ModelName, nodes[i].SerialNumber,
                                nodes[i].Interface})
                    registry.DeleteMem(s);
            registry.DeleteMem(nodes);
            registry.DeleteMem(header);
        }
        *count = 0;
        return kAllocateMemoryFailed;
    }
    *list = header;
    DbgPrintf(1, "TotalDevice = %d", int(*count));
    return kOk;
}

void CScannerManager::DestroyDeviceList(DEVLIST* list) {
    if (!list) return;
    DEVLISTNODE* nodes = list->pFirstNode;
    // Each Next lies inside the node block, so the chain is walked to its end before that block is
    // deleted.
    for (DEVLISTNODE* n = nodes; n; n = n->Next)
        for (char* s : {n->DeviceName, n->VendorName, n->ModelName, n->SerialNumber, n->Interface}) delete[] s;
    delete[] nodes;
    delete list;
}

void CScannerManager::TerminateAllJobAndDevice() {
    for (OvraDrvDeviceHandleMapNode* n = firstNode_; n; n = n->pNext) {
        // A device whose dwScanningPage is 0 is passed over; for the others the job is stopped
        // before the device is terminated.
        if (!n->pItem || n->pItem->dwScanningPage == 0) continue;
        int handle = int(n->dwHandle);
        OvrStopJob(0, &handle);
        OvrTerminateDevice(0, &handle);
    }
}

}  // namespace ovrdrv
