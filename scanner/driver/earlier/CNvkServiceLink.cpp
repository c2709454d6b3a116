/* The earlier build's companion-service link: the queues opened (made when
 * missing), the five regions opened (made when missing) and set to their
 * size, the interrupt read with its pending state, and the
 * service transport's device list and open. Set-up failures are not logged
 * on their own; the open logs its entry and its end. */
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/msg.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "CNvkIO.h"
#include "NuvikDeviceFile.h"
#include "OvrDrvStatus.h"
#include "dbg.h"

namespace ovrdrv {

using ovrshared::DbgPrintf;

bool CNvkClient::InitMsgQueue() {
    const std::string path = NuvikDeviceFilePath();
    if (path.empty()) {
        DbgPrintf(1, " can't find HOME path !!");
        return false;
    }
    const key_t requestKey = ftok(path.c_str(), 'M');
    if (requestKey == key_t(-1) || (requestQueue_ = OpenServiceQueue(requestKey)) < 0) return false;
    const key_t replyKey = ftok(path.c_str(), 'N');
    return replyKey != key_t(-1) && (replyQueue_ = OpenServiceQueue(replyKey)) >= 0;
}

bool CNvkClient::InitSharedMemory() {
    const std::string folder = UserRuntimeFolder();
    if (folder.empty()) return false;
    for (int i = 0; i < kRegionCount; ++i) {
        const ServiceRegion region = ServiceRegion(i);
        Region& r = regions_[i];
        r.fd = OpenServiceRegion(region, true);
        if (r.fd < 0 || ftruncate(r.fd, off_t(ServiceRegionSize(region))) != 0) return false;
        void* address = mmap(nullptr, ServiceRegionSize(region), ServiceRegionWritable(region) ? PROT_WRITE : PROT_READ,
                             MAP_SHARED, r.fd, 0);
        if (address == MAP_FAILED) return false;
        r.address = static_cast<uint8_t*>(address);
        if (!CreateOvraLockf(&r.lock, (folder + "/" + ServiceLockName(region)).c_str())) return false;
    }
    return true;
}

/* The waiting form sends a request only while none waits at the service; a
 * reply that data is pending marks one as waiting, the data or any failure
 * clears the mark, and a time-out leaves it as it was. */
bool CNvkClient::InterruptIn(bool wait, int seconds, uint8_t* buffer, uint32_t length) {
    if (length > kServiceSmallRegion) return false;
    Region& r = regions_[kInterruptIn];
    if (!Lock(r)) return false;
    msgNvk request = {}, reply = {};
    request.mtype = kMsgInterruptIn;
    request.wordA = wait ? 1 : 0;
    request.lengthOrStatus = length;
    bool ok = false;
    if (!wait) {
        ok = Request(request, kMsgInterruptInDone, &reply);
        if (ok && reply.lengthOrStatus == kServiceDone) {
            std::memcpy(buffer, r.address, reply.delivered < length ? reply.delivered : length);
        } else if (ok && reply.lengthOrStatus == kServicePending) {
            DbgPrintf(1, "data is pending...");
        } else if (ok) {
            DbgPrintf(1, "return status = %d", int(reply.lengthOrStatus));
            ok = false;
        }
    } else {
        ok = interruptPending_ || sendMsgToQueue(request);
        const int n = ok ? getMsgFromQueue(kMsgInterruptInDone, &reply, seconds) : -1;
        if (n == 0) {
            DbgPrintf(1, " 1 sec timeout...");
        } else if (n < 0) {
            ok = false;
        } else if (reply.lengthOrStatus == kServiceDone) {
            std::memcpy(buffer, r.address, reply.delivered < length ? reply.delivered : length);
            if (reply.delivered == length) {
                interruptPending_ = 0;
            } else {
                DbgPrintf(1, "return wrong data size = %d", int(reply.delivered));
                ok = false;
            }
        } else if (reply.lengthOrStatus == kServicePending) {
            DbgPrintf(1, "data is pending...");
            interruptPending_ = 1;
        } else {
            DbgPrintf(1, "return status = %d", int(reply.lengthOrStatus));
            ok = false;
        }
        if (!ok) interruptPending_ = 0;
    }
    UnlockOvraLockf(&r.lock);
    return ok;
}

void CNvkIO::GetDeviceList(OvraDrvDeviceInformation** records, uint32_t* count) {
    DbgPrintf(1, "=>CNvkIO::GetDeviceList");
    if (records) *records = nullptr;
    if (count) *count = 0;
    NuvikDevice device;
    const bool found = ReadNuvikDeviceFile(&device);
    const std::string folder = found ? UserRuntimeFolder() : std::string();
    OvraDrvDeviceInformation* r = !folder.empty() ? new (std::nothrow) OvraDrvDeviceInformation[1]() : nullptr;
    if (r) {
        FillNuvikDeviceRecord(device, r);
        LogNuvikDeviceRecord(*r);
        NameNuvikLock(device, folder, r);
        if (count) *count = 1;
        if (records) *records = r;
        else delete[] r;
    }
    DbgPrintf(1, "<=CNvkIO::GetDeviceList");
}

bool CNvkIO::InitializeDevice(const OvraDrvDeviceInformation* info) {
    DbgPrintf(1, "=>CNvkIO::InitializeDevice");
    delete client_;
    client_ = new (std::nothrow) CNvkClient();
    const bool ok = client_ && client_->InitMsgQueue() && client_->InitSharedMemory();
    if (ok) IoObject::InitializeDevice(info);
    std::snprintf(address_, sizeof address_, "%.16s:%d", info->szServerAddress, int(info->wServerPort));
    if (!ok) {
        dwStatus = int32_t(kSystemError);
        delete client_;
        client_ = nullptr;
    }
    DbgPrintf(1, "<=CNvkIO::InitializeDevice");
    return ok;
}

}  // namespace ovrdrv
