#include "ReaderPty.h"

#include "RawPty.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace vexo_idreader_emu {

ReaderPty::ReaderPty(IdReader& reader) : reader_(reader) {
    const vexo_pty::RawPty pty = vexo_pty::OpenRawPty();
    master_ = pty.master;
    slaveKeep_ = pty.slave;
    wake_[0] = pty.wake[0];
    wake_[1] = pty.wake[1];
    slave_ = pty.name;
    thread_ = std::thread([this] { Serve(); });
}

ReaderPty::~ReaderPty() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    const char b = 0;
    (void)!write(wake_[1], &b, 1);
    thread_.join();
    if (master_ >= 0) close(master_);
    close(slaveKeep_);
    close(wake_[0]);
    close(wake_[1]);
}

bool ReaderPty::SlaveSettings(termios* settings) const { return tcgetattr(slaveKeep_, settings) == 0; }

void ReaderPty::SetLineSpeed(int baud) { baud_ = baud; }

void ReaderPty::Hangup() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (master_ >= 0) close(master_);
    master_ = -1;
    const char b = 0;
    (void)!write(wake_[1], &b, 1);
}

/* The whole write, waiting while the slave's queue is full (a host that
 * reads no more has the rest dropped); at a line speed, a millisecond's
 * bytes going out as fast as the line would have carried them. */
void ReaderPty::Write(const Bytes& bytes) {
    const auto start = Clock::now();
    const int baud = baud_;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t n = bytes.size() - at;
        if (baud > 0) {
            const size_t due = size_t(std::chrono::duration<double>(Clock::now() - start).count() * baud / 10) + 1;
            if (due <= at) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            n = std::min(n, due - at);
        }
        const ssize_t w = write(master_, bytes.data() + at, n);
        if (w > 0) {
            at += size_t(w);
        } else if (w < 0 && errno == EAGAIN) {
            pollfd out = {master_, POLLOUT, 0};
            if (poll(&out, 1, 100) <= 0) return;
        } else {
            return;
        }
    }
}

void ReaderPty::Serve() {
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
        if (p[0].revents & POLLIN)
            while (read(wake_[0], buffer, sizeof buffer) > 0) {
            }
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_) return;
        if (master_ < 0) {
            wait = -1;
            continue;
        }
        if (p[1].revents & POLLIN) {
            const ssize_t got = read(master_, buffer, sizeof buffer);
            if (got > 0) reader_.Receive(buffer, size_t(got));
        }
        for (Output& o : reader_.Due(Clock::now(), &wait)) {
            if (o.hangup) {
                close(master_);
                master_ = -1;
                wait = -1;
                break;
            }
            Write(o.bytes);
        }
    }
}

}  // namespace vexo_idreader_emu
