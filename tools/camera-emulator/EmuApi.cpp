/* The emulated devices behind the interposed calls: configuration, the open
 * descriptors and their nodes. */
#include "EmuApi.h"

#include "EmuConfig.h"
#include "EmuLog.h"
#include "EmuNode.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <linux/videodev2.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace vexo_camera_emu;

namespace {

struct OpenFile {
    int node;
    bool nonblocking;
};

// Guards the configuration, nodes, files and mappings. Each EmuNode is given the same mutex, and
// its Ioctl, Release and Halt receive the lock already held.
std::mutex mutex;
// Lets vexo_emu_note_unmap return without the lock while no mapping is noted.
std::atomic<int> mappingCount{0};

/* The emulated descriptors, as bits that the interposed calls test without a
 * lock: a child between fork and exec must never wait for a lock that a
 * thread of its parent held at the fork. */
constexpr int kMaxFd = 4096;
// One bit per descriptor: 70 is bit 6 of word 1.
std::atomic<uint64_t> emulated[kMaxFd / 64];
// The process that last opened a node. After a fork the child's number differs, so Marked answers
// false there until the child opens a node itself.
std::atomic<pid_t> process{0};

void Mark(int fd, bool on) {
    if (fd < 0 || fd >= kMaxFd) return;
    const uint64_t bit = uint64_t{1} << (fd % 64);
    if (on) emulated[fd / 64] |= bit;
    else emulated[fd / 64] &= ~bit;
}

bool Marked(int fd) {
    return fd >= 0 && fd < kMaxFd && (emulated[fd / 64].load() >> (fd % 64)) & 1 && getpid() == process;
}
EmuConfig config;
// Cannot equal a real key, which holds a newline for each variable, so the first ReloadIfIdle
// reads the configuration even when no variable is set.
std::string configKey = "\x01";
std::map<int, std::unique_ptr<EmuNode>> nodes;
std::map<int, OpenFile> files;
std::map<void*, size_t> mappings;

std::string EnvText(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

/* Reads the configuration again when it changed and no descriptor is open. */
void ReloadIfIdle() {
    // An open descriptor refers to its node by number, so nodes and configuration must stay as
    // they are until the last one is closed.
    if (!files.empty()) return;
    std::string key;
    for (const char* name : {"VEXO_CAMERA_EMU_CAMERAS", "VEXO_CAMERA_EMU_ANGLE", "VEXO_CAMERA_EMU_SHEET",
                             "VEXO_CAMERA_EMU_BARCODE", "VEXO_CAMERA_EMU_SCENE_FILE", "VEXO_CAMERA_EMU_STOP_AFTER",
                             "VEXO_CAMERA_EMU_FPS", "VEXO_CAMERA_EMU_LOG"})
        key += EnvText(name) + '\n';
    if (key == configKey) return;
    configKey = key;
    // Nodes are built from the configuration, so the old ones go before it is replaced; NodeFor
    // makes new ones on demand.
    nodes.clear();
    config = ReadConfig();
    SetLogFile(config.log);
}

// Needs the lock and a number that the configuration lists, since the result of FindCamera is used
// unchecked. An open descriptor guarantees this because it blocks a reload.
EmuNode& NodeFor(int number) {
    auto& node = nodes[number];
    if (!node) {
        /* A node without formats belongs to the camera listed before it. */
        int busNode = number;
        // With node 0 followed by meta node 1, both get the bus text ending in "-1", so they
        // appear as one device.
        for (size_t i = 0; i < config.cameras.size(); ++i)
            if (config.cameras[i].node == number && config.cameras[i].meta && i > 0) busNode = config.cameras[i - 1].node;
        node = std::make_unique<EmuNode>(*FindCamera(config, number),
                                         "usb-0000:00:14.0-" + std::to_string(busNode + 1), config, mutex);
    }
    return *node;
}

/* Streams still running when the process ends are stopped before the
 * libraries they use are torn down. */
void HaltAll() {
    std::unique_lock<std::mutex> lock(mutex);
    for (auto& node : nodes) node.second->Halt(lock);
}

}  // namespace

extern "C" {

int vexo_emu_node_of_path(const char* path) {
    if (!path) return -1;
    static const char kPrefix[] = "/dev/video";
    const char* rest = nullptr;
    if (std::strncmp(path, kPrefix, sizeof kPrefix - 1) == 0) {
        rest = path + sizeof kPrefix - 1;
    } else {
        // With VEXO_SYSROOT set to /tmp/r, /tmp/r/dev/video2 is accepted as node 2.
        const char* root = std::getenv("VEXO_SYSROOT");
        const size_t n = root ? std::strlen(root) : 0;
        if (n == 0 || std::strncmp(path, root, n) != 0 || std::strncmp(path + n, kPrefix, sizeof kPrefix - 1) != 0)
            return -1;
        rest = path + n + sizeof kPrefix - 1;
    }
    const size_t digits = std::strspn(rest, "0123456789");
    // Rejects names such as /dev/video2x, and at most three digits keep atoi within range.
    if (digits == 0 || digits > 3 || rest[digits] != '\0') return -1;
    const int number = std::atoi(rest);
    std::lock_guard<std::mutex> lock(mutex);
    ReloadIfIdle();
    return FindCamera(config, number) ? number : -1;
}

int vexo_emu_open(int number, int flags) {
    std::lock_guard<std::mutex> lock(mutex);
    ReloadIfIdle();
    if (!FindCamera(config, number)) return -ENOENT;
    NodeFor(number);
    // An eventfd takes a real descriptor number from the kernel, so no other open file of the
    // process can have the same one.
    const int fd = eventfd(0, EFD_SEMAPHORE | EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0) return -errno;
    // Mark has no bit for such a number, so the device would go unrecognised. The direct system
    // call bypasses the interposed close.
    if (fd >= kMaxFd) {
        syscall(SYS_close, fd);
        return -EMFILE;
    }
    // The bit is set last: other threads test it without the lock and must then find the file
    // entry and the process number in place.
    files[fd] = {number, (flags & O_NONBLOCK) != 0};
    process = getpid();
    Mark(fd, true);
    Log("open /dev/video%d fd=%d", number, fd);
    return fd;
}

int vexo_emu_is_device(int fd) { return Marked(fd) ? 1 : 0; }

// Runs before the real close, because afterwards the kernel may hand the same number to another
// file. Unknown descriptors are ignored.
void vexo_emu_close(int fd) {
    std::unique_lock<std::mutex> lock(mutex);
    auto it = files.find(fd);
    if (it == files.end()) return;
    const int number = it->second.node;
    NodeFor(number).Release(fd, lock);
    files.erase(fd);
    Mark(fd, false);
    Log("close /dev/video%d fd=%d", number, fd);
}

int vexo_emu_ioctl(int fd, unsigned long request, void* arg) {
    std::unique_lock<std::mutex> lock(mutex);
    auto it = files.find(fd);
    if (it == files.end()) return -EBADF;
    // A copy, so the call does not depend on the map entry while the node works with the lock.
    const OpenFile file = it->second;
    const int r = NodeFor(file.node).Ioctl(fd, file.nonblocking, request, arg, lock);
    static bool haltRegistered = false;
    // Exit handlers run in reverse order of registration, so registering at the first successful
    // stream start puts HaltAll ahead of handlers registered earlier. The lock protects the flag.
    if (request == VIDIOC_STREAMON && r == 0 && !haltRegistered) {
        haltRegistered = true;
        std::atexit(HaltAll);
    }
    // The calls repeated for every frame stay out of the log.
    if (request != VIDIOC_DQBUF && request != VIDIOC_QBUF)
        Log("ioctl fd=%d %s -> %d", fd, IoctlName(request).c_str(), r);
    // The node answers with a positive error number, which callers of this interface expect
    // negated.
    return -r;
}

// Offset and length are only logged here; applying them is up to the caller.
int vexo_emu_buffer_fd(int fd, size_t length, off_t offset) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = files.find(fd);
    if (it == files.end()) return -1;
    Log("mmap fd=%d offset=%lld length=%zu", fd, static_cast<long long>(offset), length);
    return NodeFor(it->second.node).BufferMemory();
}

void vexo_emu_note_map(void* address, size_t length) {
    std::lock_guard<std::mutex> lock(mutex);
    mappings[address] = length;
    ++mappingCount;
}

void vexo_emu_note_unmap(void* address, size_t length) {
    // Tested before locking, so ordinary unmaps stay cheap and a forked child never waits for the
    // mutex.
    if (mappingCount == 0 || getpid() != process) return;
    std::lock_guard<std::mutex> lock(mutex);
    // Only the exact start address of a noted mapping matches; any other unmap is ignored.
    auto it = mappings.find(address);
    if (it == mappings.end()) return;
    mappings.erase(it);
    --mappingCount;
    Log("munmap length=%zu", length);
}

int vexo_emu_listed_node(int n) {
    std::lock_guard<std::mutex> lock(mutex);
    ReloadIfIdle();
    // Counts from 0 in configuration order, so a caller can list the nodes by raising n until it
    // gets -1.
    return n >= 0 && static_cast<size_t>(n) < config.cameras.size() ? config.cameras[n].node : -1;
}

}  // extern "C"
