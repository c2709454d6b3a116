/*
 * Forks a child that plays the service on top of its own Scanner, while the parent keeps the
 * child's pid and the queue ids. Each request is a short queue message; the bytes it speaks of lie
 * in a shared region, so a region must be filled before the message that announces it is sent. The
 * constructor returns once the child has reported over a pipe that its regions exist. Stop() ends
 * the child, waits for its logs and removes the queues and regions.
 */
#include "CompanionService.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/msg.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

#include "Gen2Scanner.h"

namespace vexo_emu::gen2 {

namespace {

struct Message {
    long mtype;
    uint32_t wordA, wordB, lengthOrStatus, delivered;
};
// The size msgrcv and msgsnd take leaves out mtype, so this is the four 32-bit words alone: 4 * 4
// = 16.
constexpr size_t kText = 16;
constexpr uint32_t kPending = 0x40000000;

const char* const kRegions[5] = {"/NuvikServiceSHM_ControlIn", "/NuvikServiceSHM_ControlOut", "/NuvikServiceSHM_BulkIn",
                                 "/NuvikServiceSHM_BulkOut", "/NuvikServiceSHM_InterruptIn"};
// Sizes in bytes, in the order of kRegions: the same index is used for both.
const size_t kSizes[5] = {64, 64, 0x20000, 0x20000, 64};

volatile sig_atomic_t stopping = 0;
void OnTerm(int) { stopping = 1; }

[[noreturn]] void RunService(const Profile& profile, int requests, int replies, const std::string& logFile,
                             int ready) {
    struct sigaction a = {};
    a.sa_handler = OnTerm;
    sigaction(SIGTERM, &a, nullptr);
    uint8_t* regions[5] = {};
    for (int i = 0; i < 5; ++i) {
        // Clears a region left by a run that was killed; O_EXCL would fail on it. The new one
        // starts zero-filled.
        shm_unlink(kRegions[i]);
        const int fd = shm_open(kRegions[i], O_RDWR | O_CREAT | O_EXCL, 0600);
        if (fd < 0 || ftruncate(fd, off_t(kSizes[i])) != 0) _exit(3);
        void* p = mmap(nullptr, kSizes[i], PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p == MAP_FAILED) _exit(3);
        regions[i] = static_cast<uint8_t*>(p);
        close(fd);
    }
    Scanner scanner(profile);
    // Sent after the regions are mapped. An earlier _exit(3) closes the pipe without this byte,
    // which the parent takes as a failed start.
    const char c = 1;
    (void)!write(ready, &c, 1);
    close(ready);
    std::string received;  // one line per request: its type and length word
    while (!stopping) {
        Message m = {};
        // Type 0 takes the oldest message of any type. SIGTERM makes a waiting call fail with
        // EINTR, and the loop then looks at stopping; another error, such as a removed queue, ends
        // the loop too, and the logs are still written.
        if (msgrcv(requests, &m, kText, 0, 0) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        received += std::to_string(m.mtype) + " " + std::to_string(m.lengthOrStatus) + "\n";
        Message reply = {};
        reply.mtype = m.mtype + 5;
        if (m.mtype == 2) {
            scanner.Command(regions[1], kBlockSize);
        } else if (m.mtype == 3) {
            Bytes in;
            // The scanner's phase, not the request, decides between data and status, so a driver
            // reads both with type 3. In any other phase the reply carries kPending and delivers 0
            // bytes.
            if (scanner.phase() == Phase::DataIn) in = scanner.ReadData(m.lengthOrStatus);
            else if (scanner.phase() == Phase::Status) in = scanner.ReadStatus();
            else reply.lengthOrStatus = kPending;
            if (!in.empty()) std::memcpy(regions[2], in.data(), in.size());
            reply.delivered = uint32_t(in.size());
        } else if (m.mtype == 4) {
            // Keeps the read inside the region: a length word of 200000 is cut to 131072.
            const uint32_t n = m.lengthOrStatus < kSizes[3] ? m.lengthOrStatus : uint32_t(kSizes[3]);
            scanner.WriteData(regions[3], n);
        } else if (m.mtype == 5) {
            if (auto b = scanner.TakeButton()) {
                std::memcpy(regions[4], b->data(), 8);
                reply.delivered = 8;
            } else {
                reply.lengthOrStatus = kPending;
            }
        } else {
            reply.lengthOrStatus = 1;
        }
        msgsnd(replies, &reply, kText, 0);
    }
    // Each temporary stream is flushed and closed at the end of its statement, which matters
    // because _exit runs no destructors.
    std::ofstream(logFile) << scanner.FormatLog();
    std::ofstream(logFile + ".requests") << received;
    for (const char* name : kRegions) shm_unlink(name);
    _exit(0);
}

}  // namespace

CompanionService::CompanionService(const Profile& profile, const std::string& home, const std::string& logFile) {
    const std::string file = home + "/Documents/Nuvik/Nuvik.json";
    // ftok takes the key from an existing file, so the driver reaches the same queues through the
    // same file.
    const key_t requestKey = ftok(file.c_str(), 'M'), replyKey = ftok(file.c_str(), 'N');
    if (requestKey == key_t(-1) || replyKey == key_t(-1)) throw std::runtime_error("service: no device file " + file);
    requestQueue_ = msgget(requestKey, IPC_CREAT | 0600);
    replyQueue_ = msgget(replyKey, IPC_CREAT | 0600);
    int ready[2];
    if (requestQueue_ < 0 || replyQueue_ < 0 || pipe(ready) != 0)
        throw std::runtime_error(std::string("service: ") + std::strerror(errno));
    child_ = fork();
    if (child_ < 0) throw std::runtime_error(std::string("service: fork: ") + std::strerror(errno));
    if (child_ == 0) {
        close(ready[0]);
        RunService(profile, requestQueue_, replyQueue_, logFile, ready[1]);
    }
    // Without this the parent would hold a write end itself, and the read below would never see
    // the end of file of a dead child.
    close(ready[1]);
    char c = 0;
    const bool started = read(ready[0], &c, 1) == 1;
    close(ready[0]);
    if (!started) {
        // A constructor that throws gets no destructor call, so the cleanup is done here.
        Stop();
        throw std::runtime_error("service: the child did not start");
    }
}

CompanionService::~CompanionService() { Stop(); }

// May be called again, as the destructor does after an explicit call: the ids are reset to -1. The
// test of child_ also keeps kill from getting -1, which would signal every process it may reach.
void CompanionService::Stop() {
    if (child_ > 0) {
        kill(child_, SIGTERM);
        int status = 0;
        waitpid(child_, &status, 0);
        child_ = -1;
    }
    if (requestQueue_ >= 0) msgctl(requestQueue_, IPC_RMID, nullptr);
    if (replyQueue_ >= 0) msgctl(replyQueue_, IPC_RMID, nullptr);
    requestQueue_ = replyQueue_ = -1;
    for (const char* name : kRegions) shm_unlink(name);
}

}  // namespace vexo_emu::gen2
