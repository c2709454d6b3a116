/*
 * Publishes a simulated card terminal's pseudo-terminal under a device path inside a sysroot, so
 * that a program opening that path reaches the emulator. The constructor starts serving, LinkInto
 * adds symbolic links, and the destructor stops the service before removing them.
 * ProductHoldsSlave tells from this process's own descriptors whether the slave side is open
 * beyond the link's own.
 */
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "CardTerminal.h"

namespace vexo_card_emu {

PtyLink::PtyLink(CardTerminal& terminal) {
    vexo_pty::DuePeer peer = vexo_pty::DuePeerOf(terminal);
    peer.drainBetweenWrites = true;
    StartDue(std::move(peer));
}

PtyLink::~PtyLink() {
    Stop();
    /* A link left behind would name this pseudo-terminal's number, which the
     * system gives to the next one opened, by this process or another. */
    for (const std::string& link : links_) {
        char target[256] = {0};
        // Another link may have replaced this one meanwhile, so it is removed only while it still
        // names this slave. readlink writes no terminator; the zeroed buffer's spare byte supplies
        // it.
        if (readlink(link.c_str(), target, sizeof target - 1) > 0 && slavePath() == target) unlink(link.c_str());
    }
}

void PtyLink::LinkInto(const std::string& sysroot, const std::string& devicePath) {
    std::string path = sysroot;
    while (!path.empty() && path.back() == '/') path.pop_back();
    const std::string link = path + devicePath;
    // The search starts behind the sysroot, which must already exist: "/r" with "/dev/ttyS0"
    // creates only "/r/dev".
    for (size_t at = path.size() + 1; (at = link.find('/', at)) != std::string::npos; ++at) {
        const std::string folder = link.substr(0, at);
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
            throw std::runtime_error("cannot create " + folder + ": " + std::strerror(errno));
    }
    // symlink fails on an existing name, so a leftover link goes first.
    unlink(link.c_str());
    if (symlink(slavePath().c_str(), link.c_str()) != 0)
        throw std::runtime_error("cannot link " + link + ": " + std::strerror(errno));
    links_.push_back(link);
}

bool PtyLink::ProductHoldsSlave() const {
    DIR* fds = opendir("/proc/self/fd");
    if (!fds) return false;
    int held = 0;
    while (dirent* e = readdir(fds)) {
        char target[256] = {0};
        const std::string path = std::string("/proc/self/fd/") + e->d_name;
        if (readlink(path.c_str(), target, sizeof target - 1) > 0 && slavePath() == target) ++held;
    }
    closedir(fds);
    return held > 1;  // the link keeps one itself
}

}  // namespace vexo_card_emu

