/*
 * Carries scanner transfers to a local service: CNvkClient copies data through shared-memory
 * regions and pairs a request message on one queue with a reply on another, and CNvkIO maps the
 * IoObject hooks onto it. A transfer in Io locks its region, exchanges one or more messages and
 * unlocks on every way out. For output the data go into the region before the message is sent; for
 * input they are copied out after the reply. The queues and regions have to be set up before the
 * first Io, since it uses them unchecked.
 */
#include "CNvkIO.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/msg.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

#include "OvrDrvStatus.h"
#include "dbg.h"

namespace ovrdrv {

using ovrshared::DbgPrintf;

namespace {

// In seconds, the time Lock gives LockOvraLockf for a region's lock file.
constexpr int kLockSeconds = 30;
// How many replies in a row may bring no data before a bulk read gives up.
constexpr int kMaxIdleReplies = 100;
constexpr uint8_t kVendorCommandSetup[8] = {0x40, 0x04, 0, 0, 0, 0, 0x0C, 0x00};

// This table and the two below are indexed by ServiceRegion, so their order has to follow that
// enum.
const char* const kRegionNames[kRegionCount] = {"/NuvikServiceSHM_ControlIn", "/NuvikServiceSHM_ControlOut",
                                                "/NuvikServiceSHM_BulkIn", "/NuvikServiceSHM_BulkOut",
                                                "/NuvikServiceSHM_InterruptIn"};
const char* const kLockNames[kRegionCount] = {".NuvikServicelockfile_ControlIn", ".NuvikServicelockfile_ControlOut",
                                              ".NuvikServicelockfile_BulkIn", ".NuvikServicelockfile_BulkOut",
                                              ".NuvikServicelockfile_InterruptIn"};
// True for the two regions that Io fills: command blocks and bulk output.
const bool kWritable[kRegionCount] = {false, true, false, true, false};

}  // namespace

const char* ServiceRegionName(ServiceRegion region) { return kRegionNames[region]; }
const char* ServiceLockName(ServiceRegion region) { return kLockNames[region]; }
bool ServiceRegionWritable(ServiceRegion region) { return kWritable[region]; }

// Also the length the destructor unmaps, so a mapping has to be made with this size: 131072 bytes
// for the bulk regions, 64 for the others.
uint32_t ServiceRegionSize(ServiceRegion region) {
    return region == kBulkIn || region == kBulkOut ? kServiceBulkRegion : kServiceSmallRegion;
}

namespace {

/* Whether an owner and mode may be trusted with the pages; logs a refusal. */
bool OwnAndClosed(const char* what, uid_t owner, mode_t mode) {
    // The mask picks the group and other bits: 0600 leaves 0 and passes, 0640 leaves 040 and is
    // refused.
    if (owner == geteuid() && (mode & 077) == 0) return true;
    DbgPrintf(1, " %s refused: owner %u, mode %04o (the user's own with no access for others is needed)", what,
              unsigned(owner), unsigned(mode & 07777));
    return false;
}

}  // namespace

// The caller owns the descriptor returned. A region made here is still empty and has to be given
// its size before it is mapped.
int OpenServiceRegion(ServiceRegion region, bool create) {
    const char* name = ServiceRegionName(region);
    const int fd = shm_open(name, O_RDWR | (create ? O_CREAT : 0), 0600);
    if (fd < 0) return -1;
    struct stat st;
    // Tested on the open descriptor rather than by name, so the object checked is the one that
    // will be used.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !OwnAndClosed(name, st.st_uid, st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

int OpenServiceQueue(key_t key) {
    // IPC_CREAT without IPC_EXCL also opens a queue that already exists, whatever its owner and
    // mode; 0600 applies to a new one alone. Hence the tests that follow.
    const int queue = msgget(key, IPC_CREAT | 0600);
    if (queue < 0) return -1;
    struct msqid_ds ds = {};
    if (msgctl(queue, IPC_STAT, &ds) != 0) return -1;
    char what[32];
    std::snprintf(what, sizeof what, "queue 0x%08x", unsigned(key));
    if (!OwnAndClosed(what, ds.msg_perm.uid, ds.msg_perm.mode)) return -1;
    /* Its creator keeps the owner's rights (it reads the queue, sets its
     * owner and mode) even after it handed the queue over. */
    if (ds.msg_perm.cuid != geteuid()) {
        DbgPrintf(1, " %s refused: made by user %u (one the user made is needed)", what, unsigned(ds.msg_perm.cuid));
        return -1;
    }
    return queue;
}

// Each lock record gets a defined state at once, because the destructor destroys all of them,
// including those of regions that were not opened.
CNvkClient::CNvkClient(int replySeconds) : replySeconds_(replySeconds) {
    for (Region& r : regions_) InitialInvalidOvraLockf(&r.lock);
}

CNvkClient::~CNvkClient() {
    /* The queues and regions belong to the service: unmap and close only. */
    for (int i = 0; i < kRegionCount; ++i) {
        Region& r = regions_[i];
        // The tests for null and for a negative descriptor let a client that was set up in part be
        // destroyed too.
        if (r.address) munmap(r.address, ServiceRegionSize(ServiceRegion(i)));
        if (r.fd >= 0) close(r.fd);
        DestroyOvraLockf(&r.lock);
    }
}

bool CNvkClient::sendMsgToQueue(const msgNvk& msg) {
    // kMsgTextSize leaves out mtype, as msgsnd expects. With IPC_NOWAIT a full queue makes the
    // call fail at once instead of blocking the driver.
    if (msgsnd(requestQueue_, &msg, kMsgTextSize, IPC_NOWAIT) != 0) {
        DbgPrintf(1, "msgsnd: %s", std::strerror(errno));
        return false;
    }
    return true;
}

// Takes the first message of the given type and leaves others in the queue. MSG_NOERROR cuts a
// longer text to 16 bytes rather than failing.
int CNvkClient::getMsgFromQueue(long type, msgNvk* msg, int seconds) {
    if (seconds == 0) {
        for (;;) {
            const ssize_t n = msgrcv(replyQueue_, msg, kMsgTextSize, type, MSG_NOERROR);
            if (n >= 0) return int(n);
            if (errno == EINTR) continue;
            DbgPrintf(1, "msgrcv: %s", std::strerror(errno));
            return -1;
        }
    }
    // The budget counts sleeps of 100 ms, not clock time: 1 second gives ten tries, 30 seconds
    // give 300. A signal uses up one try.
    for (long budget = long(seconds) * 1000; budget > 0; budget -= 100) {
        const ssize_t n = msgrcv(replyQueue_, msg, kMsgTextSize, type, MSG_NOERROR | IPC_NOWAIT);
        if (n >= 0) return int(n);
        if (errno != ENOMSG && errno != EINTR) return -1;
        usleep(100000);
    }
    return 0;
}

// After true the caller has to call UnlockOvraLockf, which Io does on success and on failure
// alike.
bool CNvkClient::Lock(Region& r) {
    if (LockOvraLockf(&r.lock, kLockSeconds, false)) return true;
    DbgPrintf(1, " LockOvraLockf non-blocking error(%d) = %s", errno, std::strerror(errno));
    return false;
}

// One round trip. True says that a reply of the wanted type came, not that the service succeeded:
// callers still have to test lengthOrStatus. A time-out (0) and an error (-1) both give false.
bool CNvkClient::Request(const msgNvk& request, long replyType, msgNvk* reply) {
    if (!sendMsgToQueue(request)) return false;
    const int n = getMsgFromQueue(replyType, reply, replySeconds_);
    if (n <= 0) {
        DbgPrintf(1, "no reply %ld from the service", replyType);
        return false;
    }
    return true;
}

// Serves commands, bulk reads and bulk writes; an interrupt read goes through InterruptIn instead.
// A bulk transfer holds its lock for all its pieces, so another client cannot put its data between
// them.
bool CNvkClient::Io(long type, uint8_t* buffer, uint32_t length) {
    msgNvk request = {}, reply = {};
    if (type == kMsgCommand) {
        // The block has to fit the 64-byte region it is copied to.
        if (length > kServiceSmallRegion) return false;
        Region& r = regions_[kControlOut];
        if (!Lock(r)) return false;
        request.mtype = kMsgCommand;
        // In a command message the eight setup bytes take the place of lengthOrStatus and
        // delivered, two fields of four bytes.
        std::memcpy(reinterpret_cast<uint8_t*>(&request) + offsetof(msgNvk, lengthOrStatus), kVendorCommandSetup,
                    sizeof kVendorCommandSetup);
        std::memcpy(r.address, buffer, length);
        const bool ok = Request(request, kMsgCommandDone, &reply) && reply.lengthOrStatus == kServiceDone;
        UnlockOvraLockf(&r.lock);
        return ok;
    }
    if (type == kMsgBulkIn) {
        Region& r = regions_[kBulkIn];
        if (!Lock(r)) return false;
        bool ok = true;
        int idle = 0;
        for (uint32_t done = 0; ok && done < length;) {
            // Worked out from what has arrived so far, so a short delivery is made up by the next
            // request. 300000 bytes go as 131072, 131072 and 37856; if a request for 1000 brings
            // 400, the next one asks for 600.
            const uint32_t piece = length - done < kServiceBulkRegion ? length - done : kServiceBulkRegion;
            request = {};
            request.mtype = kMsgBulkIn;
            request.lengthOrStatus = piece;
            ok = Request(request, kMsgBulkInDone, &reply);
            if (!ok) break;
            if (reply.lengthOrStatus == kServiceDone) {
                uint32_t delivered = reply.delivered;
                // The count comes from another process and is checked before the copy: more than
                // piece could run past the end of the caller's buffer.
                if (delivered > piece) {
                    DbgPrintf(1, "return wrong data size = %d", int(delivered));
                    ok = false;
                    break;
                }
                if (delivered != piece) DbgPrintf(1, "loop receive data size = %d", int(delivered));
                std::memcpy(buffer + done, r.address, delivered);
                done += delivered;
                // Any data starts the count again; empty and pending replies add to it. The 101st
                // in a row ends the read, which could otherwise loop without end.
                idle = delivered ? 0 : idle + 1;
            } else if (reply.lengthOrStatus == kServicePending) {
                DbgPrintf(1, "data is pending...");
                ++idle;
            } else {
                DbgPrintf(1, "return status = %d", int(reply.lengthOrStatus));
                ok = false;
            }
            if (idle > kMaxIdleReplies) ok = false;
        }
        UnlockOvraLockf(&r.lock);
        return ok;
    }
    if (type == kMsgBulkOut) {
        Region& r = regions_[kBulkOut];
        if (!Lock(r)) return false;
        bool ok = true;
        for (uint32_t done = 0; ok && done < length;) {
            const uint32_t piece = length - done < kServiceBulkRegion ? length - done : kServiceBulkRegion;
            DbgPrintf(1, "send data size = %d", int(piece));
            // The region may be filled again here because Request has already waited for the reply
            // to the piece before.
            std::memcpy(r.address, buffer + done, piece);
            request = {};
            request.mtype = kMsgBulkOut;
            request.lengthOrStatus = piece;
            ok = Request(request, kMsgBulkOutDone, &reply);
            if (ok && reply.lengthOrStatus != kServiceDone) {
                DbgPrintf(1, "return status = %d", int(reply.lengthOrStatus));
                ok = false;
            }
            // Also moves on after a failure, which does no harm: ok is false then and ends the
            // loop. A length of 0 sends no message and succeeds.
            done += piece;
        }
        UnlockOvraLockf(&r.lock);
        return ok;
    }
    DbgPrintf(1, " Io not support this message type %ld", type);
    return false;
}

CNvkIO::CNvkIO() {
    std::strcpy(szInterfaceName, "virtual");
    std::strcpy(szInterfaceName2, "virtual");
}

CNvkIO::~CNvkIO() {
    // The class is named because a virtual call in a destructor would not reach a derived class
    // anyway. The client is deleted last.
    CNvkIO::TerminateDevice();
    delete client_;
}

// The caller owns the object. Null stands for a failed allocation as well as for a device that
// could not be initialised.
IoObject* CNvkIO::Create(const OvraDrvDeviceInformation* record) {
    CNvkIO* io = new (std::nothrow) CNvkIO();
    if (io && !io->InitializeDevice(record)) {
        delete io;
        io = nullptr;
    }
    return io;
}

bool CNvkIO::TerminateDevice() { return IoObject::TerminateDevice(); }

bool CNvkIO::CheckDevice() { return true; }

bool CNvkIO::ReadyForIo() { return client_ != nullptr; }

bool CNvkIO::SendCommandBlock(const uint8_t* block) {
    // The cast is sound because Io just reads the buffer for a command; the same holds for the
    // bulk write below.
    return client_->Io(kMsgCommand, const_cast<uint8_t*>(block), kCommandBlockSize);
}

bool CNvkIO::ReadData(uint8_t* data, uint32_t length) { return client_->Io(kMsgBulkIn, data, length); }

bool CNvkIO::WriteData(const uint8_t* data, uint32_t length) {
    return client_->Io(kMsgBulkOut, const_cast<uint8_t*>(data), length);
}

bool CNvkIO::DoIo(uint8_t* block, uint8_t* data, uint32_t readLength, uint32_t writeLength) {
    return Exchange("CNvkIO", block, data, readLength, writeLength);
}

// out has to hold 8 bytes and is cleared first. A missing client counts as a failed read and sets
// kSystemError too.
bool CNvkIO::GetButtonStatus(uint8_t* out) {
    DbgPrintf(1, "=>CUsbIO::GetButtonStatus");
    std::memset(out, 0, 8);
    const bool ok = client_ && client_->InterruptIn(true, 1, out, 8);
    if (!ok) dwStatus = int32_t(kSystemError);
    DbgPrintf(1, "<=CUsbIO::GetButtonStatus");
    return ok;
}

}  // namespace ovrdrv
