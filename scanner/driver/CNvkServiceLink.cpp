/* The later build's companion-service link: the queues and the service's
 * regions opened (the service must have made the regions), the interrupt
 * read, and the service transport's device list and open. */
#include <errno.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/msg.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "CDeviceDescription.h"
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
    const key_t replyKey = ftok(path.c_str(), 'N');
    if (requestKey == key_t(-1) || replyKey == key_t(-1) || (requestQueue_ = OpenServiceQueue(requestKey)) < 0 ||
        (replyQueue_ = OpenServiceQueue(replyKey)) < 0) {
        DbgPrintf(1, "InitMsgQueue: %s", std::strerror(errno));
        return false;
    }
    return true;
}

bool CNvkClient::InitSharedMemory() {
    const std::string folder = UserRuntimeFolder();
    if (folder.empty()) return false;
    for (int i = 0; i < kRegionCount; ++i) {
        const ServiceRegion region = ServiceRegion(i);
        Region& r = regions_[i];
        r.fd = OpenServiceRegion(region, false);
        if (r.fd < 0) return false;
        void* address = mmap(nullptr, ServiceRegionSize(region), ServiceRegionWritable(region) ? PROT_WRITE : PROT_READ,
                             MAP_SHARED, r.fd, 0);
        if (address == MAP_FAILED) return false;
        r.address = static_cast<uint8_t*>(address);
        if (!CreateOvraLockf(&r.lock, (folder + "/" + ServiceLockName(region)).c_str())) return false;
    }
    return true;
}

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
        if (ok) interruptPending_ = 1;
        const int n = ok ? getMsgFromQueue(kMsgInterruptInDone, &reply, seconds) : -1;
        if (n == 0) {
            DbgPrintf(1, " 1 sec timeout...");
        } else if (n < 0) {
            if (ok) DbgPrintf(1, " error = %s", std::strerror(errno));
            ok = false;
        } else if (reply.lengthOrStatus == kServiceDone) {
            if (reply.delivered == length) {
                std::memcpy(buffer, r.address, length);
                interruptPending_ = 0;
            } else {
                DbgPrintf(1, "return wrong data size = %d", int(reply.delivered));
                ok = false;
            }
        } else if (reply.lengthOrStatus == kServicePending) {
            DbgPrintf(1, "data is pending...");
        } else {
            DbgPrintf(1, "return status = %d", int(reply.lengthOrStatus));
            ok = false;
        }
    }
    UnlockOvraLockf(&r.lock);
    return ok;
}

void CNvkIO::GetDeviceList(OvraDrvDeviceInformation** records, uint32_t* count) {
    *records = nullptr;
    *count = 0;
    NuvikDevice device;
    if (!ReadNuvikDeviceFile(&device)) return;
    OvraDrvDeviceInformation* r = new (std::nothrow) OvraDrvDeviceInformation[1]();
    if (!r) return;
    FillNuvikDeviceRecord(device, r);
    const std::string folder = UserRuntimeFolder();
    if (!MatchDefaultDeviceArray(r) || folder.empty()) {
        delete[] r;
        return;
    }
    NameNuvikLock(device, folder, r);
    DbgPrintf(1, " device info LockName = %s", r->szLockName);
    *records = r;
    *count = 1;
}

bool CNvkIO::InitializeDevice(const OvraDrvDeviceInformation* info) {
    delete client_;
    client_ = new (std::nothrow) CNvkClient();
    bool ok = client_ && client_->InitMsgQueue() && client_->InitSharedMemory() && IoObject::InitializeDevice(info);
    std::snprintf(address_, sizeof address_, "%.16s:%d", info->szServerAddress, int(info->wServerPort));
    DbgPrintf(1, "<=CNvkIO::InitializeDevice = %d", ok ? 1 : 0);
    if (!ok) {
        dwStatus = int32_t(kSystemError);
        delete client_;
        client_ = nullptr;
    }
    return ok;
}

}  // namespace ovrdrv
