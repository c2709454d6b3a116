/* The companion-service transport: a scanner reached through a local service
 * process. Every USB transfer becomes a 16-byte request message on a System V
 * message queue, the data travel through five POSIX shared-memory regions of
 * the service, and lock files keep two clients of the user from using one
 * region at once. The queues are made for the user only (mode 0600), queues
 * and regions are taken only when they are the user's own and closed to
 * others, and the lock files lie in the user's private runtime folder. The later build only
 * maps the service's regions; the earlier one makes a missing region at its
 * size, and leaves it for the service. Every wait for the service is
 * bounded. No entry of the transport table names this transport. Each build
 * has its own set-up, interrupt read, device list and open
 * (CNvkServiceLink.cpp). */
#ifndef OVRDRV_CNVKIO_H
#define OVRDRV_CNVKIO_H

#include <sys/types.h>

#include <cstdint>

#include "IoObject.h"
#include "OvraDrvIpc.h"

namespace ovrdrv {

enum NvkMSGTYPE : long {
    kMsgCommand = 2,
    kMsgBulkIn = 3,
    kMsgBulkOut = 4,
    kMsgInterruptIn = 5,
    kMsgCommandDone = 7,
    kMsgBulkInDone = 8,
    kMsgBulkOutDone = 9,
    kMsgInterruptInDone = 10,
};

constexpr uint32_t kServiceDone = 0;
constexpr uint32_t kServicePending = 0x40000000;
constexpr uint32_t kServiceBulkRegion = 0x20000;
constexpr uint32_t kServiceSmallRegion = 64;

/* One message: the type and 16 bytes of text. */
struct msgNvk {
    long mtype;
    uint32_t wordA;
    uint32_t wordB;
    uint32_t lengthOrStatus;
    uint32_t delivered;
};
constexpr size_t kMsgTextSize = 16;

/* The regions of the service, in the order the client opens them. */
enum ServiceRegion { kControlIn, kControlOut, kBulkIn, kBulkOut, kInterruptIn, kRegionCount };
/* The shared-memory name and size of a region, its lock file's name (in the
 * user's runtime folder) and whether this side writes it. */
const char* ServiceRegionName(ServiceRegion region);
uint32_t ServiceRegionSize(ServiceRegion region);
const char* ServiceLockName(ServiceRegion region);
bool ServiceRegionWritable(ServiceRegion region);
/* The queues and regions have names anyone can compute, so another user
 * could make them first: they are taken only when they are the process's
 * user's own and closed to group and others, and a queue only when that
 * user also made it (a queue handed over keeps its creator's rights). The
 * region opened read-write (made when missing with `create`), or the queue
 * of the key (made when missing); -1 when it cannot be opened or is refused
 * (logged). */
int OpenServiceRegion(ServiceRegion region, bool create);
int OpenServiceQueue(key_t key);

class CNvkClient : public OvrObj {
public:
    /* replySeconds bounds every wait for a reply (30 for the driver). */
    explicit CNvkClient(int replySeconds = 30);
    ~CNvkClient();
    CNvkClient(const CNvkClient&) = delete;
    CNvkClient& operator=(const CNvkClient&) = delete;

    bool InitMsgQueue();
    bool InitSharedMemory();
    bool sendMsgToQueue(const msgNvk& msg);
    /* seconds 0 waits; else polls every 100 ms: the text size, 0 on a
     * time-out, -1 on an error. */
    int getMsgFromQueue(long type, msgNvk* msg, int seconds);
    bool Io(long type, uint8_t* buffer, uint32_t length);
    bool InterruptIn(bool wait, int seconds, uint8_t* buffer, uint32_t length);

private:
    struct Region {
        int fd = -1;
        uint8_t* address = nullptr;
        lockf_Info lock;
    };
    bool Lock(Region& r);
    bool Request(const msgNvk& request, long replyType, msgNvk* reply);

    int requestQueue_ = -1;
    int replyQueue_ = -1;
    Region regions_[kRegionCount];
    uint8_t interruptPending_ = 0;
    int replySeconds_;
};

class CNvkIO : public IoObject {
public:
    CNvkIO();
    ~CNvkIO() override;

    static void GetDeviceList(OvraDrvDeviceInformation** records, uint32_t* count);
    static IoObject* Create(const OvraDrvDeviceInformation* record);

    bool InitializeDevice(const OvraDrvDeviceInformation* info) override;
    bool TerminateDevice() override;
    bool CheckDevice() override;
    bool DoIo(uint8_t* block, uint8_t* data, uint32_t readLength, uint32_t writeLength) override;
    bool GetButtonStatus(uint8_t* out) override;
    const char* AddressText() override { return address_; }

protected:
    bool ReadyForIo() override;
    bool SendCommandBlock(const uint8_t* block) override;
    bool ReadData(uint8_t* data, uint32_t length) override;
    bool WriteData(const uint8_t* data, uint32_t length) override;

private:
    CNvkClient* client_ = nullptr;
    char address_[64] = "";
};

}  // namespace ovrdrv

#endif
