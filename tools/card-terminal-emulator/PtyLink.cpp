#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "CardTerminal.h"
#include "RawPty.h"

namespace vexo_card_emu {

struct PtyLink::Thread {
    std::thread thread;
};

PtyLink::PtyLink(CardTerminal& terminal) : terminal_(terminal) {
    const vexo_pty::RawPty pty = vexo_pty::OpenRawPty();
    master_ = pty.master;
    slaveKeep_ = pty.slave;
    wake_[0] = pty.wake[0];
    wake_[1] = pty.wake[1];
    slave_ = pty.name;
    thread_ = std::make_unique<Thread>();
    thread_->thread = std::thread([this] { Serve(); });
}

PtyLink::~PtyLink() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    const char b = 0;
    (void)!write(wake_[1], &b, 1);
    thread_->thread.join();
    if (master_ >= 0) close(master_);
    close(slaveKeep_);
    close(wake_[0]);
    close(wake_[1]);
    /* A link left behind would name this pseudo-terminal's number, which the
     * system gives to the next one opened, by this process or another. */
    for (const std::string& link : links_) {
        char target[256] = {0};
        if (readlink(link.c_str(), target, sizeof target - 1) > 0 && slave_ == target) unlink(link.c_str());
    }
}

void PtyLink::LinkInto(const std::string& sysroot, const std::string& devicePath) {
    std::string path = sysroot;
    while (!path.empty() && path.back() == '/') path.pop_back();
    const std::string link = path + devicePath;
    for (size_t at = path.size() + 1; (at = link.find('/', at)) != std::string::npos; ++at) {
        const std::string folder = link.substr(0, at);
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
            throw std::runtime_error("cannot create " + folder + ": " + std::strerror(errno));
    }
    unlink(link.c_str());
    if (symlink(slave_.c_str(), link.c_str()) != 0)
        throw std::runtime_error("cannot link " + link + ": " + std::strerror(errno));
    links_.push_back(link);
}

bool PtyLink::SlaveSettings(termios* settings) const {
    return tcgetattr(slaveKeep_, settings) == 0;
}

bool PtyLink::ProductHoldsSlave() const {
    DIR* fds = opendir("/proc/self/fd");
    if (!fds) return false;
    int held = 0;
    while (dirent* e = readdir(fds)) {
        char target[256] = {0};
        const std::string path = std::string("/proc/self/fd/") + e->d_name;
        if (readlink(path.c_str(), target, sizeof target - 1) > 0 && slave_ == target) ++held;
    }
    closedir(fds);
    return held > 1;  // the link keeps one itself
}

void PtyLink::Hangup() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (master_ >= 0) close(master_);
    master_ = -1;
    const char b = 0;
    (void)!write(wake_[1], &b, 1);
}

namespace {

/* Waits until the product has read what was written to it (the slave's input
 * queue ran empty), so that separate writes reach it as separate reads. The
 * bytes need a moment to reach the queue; a product that reads no more is
 * given a second. */
void WaitDrained(int slave) {
    const auto start = Clock::now();
    bool seen = false;
    while (Clock::now() - start < std::chrono::seconds(1)) {
        int queued = 0;
        if (ioctl(slave, FIONREAD, &queued) != 0) return;
        if (queued > 0) seen = true;
        else if (seen || Clock::now() - start > std::chrono::milliseconds(5)) return;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

}  // namespace

void PtyLink::Serve() {
    uint8_t buffer[4096];
    int wait = -1;
    for (;;) {
        int master;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stop_) return;
            master = master_;
        }
        pollfd p[2] = {{wake_[0], POLLIN, 0}, {master, POLLIN, 0}};
        const int n = poll(p, master >= 0 ? 2 : 1, wait);
        if (n < 0 && errno != EINTR) return;
        if (p[0].revents & POLLIN) {
            while (read(wake_[0], buffer, sizeof buffer) > 0) {
            }
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_) return;
        if (master_ < 0) {
            wait = -1;
            continue;
        }
        if (master >= 0 && (p[1].revents & POLLIN)) {
            const ssize_t got = read(master_, buffer, sizeof buffer);
            if (got > 0) terminal_.Receive(buffer, size_t(got));
        }
        bool wrote = false;
        for (Output& o : terminal_.Due(Clock::now(), &wait)) {
            if (wrote) WaitDrained(slaveKeep_);
            wrote = true;
            if (o.hangup) {
                close(master_);
                master_ = -1;
                wait = -1;
                break;
            }
            size_t at = 0;
            while (at < o.bytes.size()) {
                const ssize_t w = write(master_, o.bytes.data() + at, o.bytes.size() - at);
                if (w > 0) {
                    at += size_t(w);
                } else if (w < 0 && errno == EAGAIN) {
                    pollfd out = {master_, POLLOUT, 0};
                    if (poll(&out, 1, 100) <= 0) break;  // the host reads no more: drop the rest
                } else {
                    break;
                }
            }
        }
    }
}

}  // namespace vexo_card_emu

