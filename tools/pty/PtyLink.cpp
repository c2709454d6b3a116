/*
 * Serves the master side of a raw pseudo-terminal from one thread, which sleeps in poll until the
 * product writes, a timed write falls due or the wake pipe gets a byte. ServeDue passes input to
 * the peer's receive, then asks due what to send and sends it through WriteAll. mutex_ guards
 * stop_ and master_; Stop and Hangup change them and then wake the thread so that it looks at them
 * again.
 */
#include "RawPty.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vexo_pty {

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
        // An empty queue counts as drained only after bytes were seen in it; if none show within 5
        // ms, they are taken as already read.
        if (queued > 0) seen = true;
        else if (seen || Clock::now() - start > std::chrono::milliseconds(5)) return;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

}  // namespace

PtyLink::PtyLink() {
    const RawPty pty = OpenRawPty();
    master_ = pty.master;
    slaveKeep_ = pty.slave;
    wake_[0] = pty.wake[0];
    wake_[1] = pty.wake[1];
    slave_ = pty.name;
}

PtyLink::~PtyLink() {
    // The thread polls and reads these descriptors, so it must end before they close.
    Stop();
    if (master_ >= 0) close(master_);
    close(slaveKeep_);
    close(wake_[0]);
    close(wake_[1]);
}

void PtyLink::Start(std::function<void()> serve) { thread_ = std::thread(std::move(serve)); }

void PtyLink::StartDue(DuePeer peer) {
    Start([this, peer = std::move(peer)] { ServeDue(peer); });
}

void PtyLink::Stop() {
    // A second call returns here, so a derived destructor and this one can both call Stop.
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    Wake();
    thread_.join();
}

void PtyLink::Wake() {
    const char b = 0;
    (void)!write(wake_[1], &b, 1);
}

void PtyLink::EmptyWake() {
    char buffer[256];
    // The pipe is non-blocking, so read fails once it is empty and ends the loop.
    while (read(wake_[0], buffer, sizeof buffer) > 0) {
    }
}

bool PtyLink::SlaveSettings(termios* settings) const { return tcgetattr(slaveKeep_, settings) == 0; }

void PtyLink::Hangup() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (master_ >= 0) close(master_);
    master_ = -1;
    Wake();
}

/* At a line speed, a millisecond's bytes go out as fast as the line would
 * have carried them. */
void PtyLink::WriteAll(const std::vector<uint8_t>& bytes, int baud) {
    const auto start = Clock::now();
    size_t at = 0;
    while (at < bytes.size()) {
        size_t n = bytes.size() - at;
        if (baud > 0) {
            // Bytes allowed out so far, plus one so that the first goes at once: at 9600 baud
            // after 10 ms, 9.6 is cut to 9 and gives 10.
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

void PtyLink::ServeDue(const DuePeer& peer) {
    uint8_t buffer[4096];
    int wait = -1;
    for (;;) {
        int master;
        {
            // Only the copy is taken under the lock; poll runs without it, so Stop and Hangup are
            // not held up by a sleeping thread.
            std::lock_guard<std::mutex> lock(mutex_);
            if (stop_) return;
            master = master_;
        }
        pollfd p[2] = {{wake_[0], POLLIN, 0}, {master, POLLIN, 0}};
        const int n = poll(p, master >= 0 ? 2 : 1, wait);
        if (n < 0 && errno != EINTR) return;
        if (p[0].revents & POLLIN) EmptyWake();
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_) return;
        // Hangup may have closed the master during poll; from then on only the wake pipe is waited
        // for.
        if (master_ < 0) {
            wait = -1;
            continue;
        }
        if (master >= 0 && (p[1].revents & POLLIN)) {
            const ssize_t got = read(master_, buffer, sizeof buffer);
            if (got > 0) peer.receive(buffer, size_t(got));
        }
        bool wrote = false;
        for (const PtyWrite& o : peer.due(Clock::now(), &wait)) {
            if (wrote && peer.drainBetweenWrites) WaitDrained(slaveKeep_);
            wrote = true;
            if (o.hangup) {
                // A hangup ends the batch: writes listed after it are dropped.
                close(master_);
                master_ = -1;
                wait = -1;
                break;
            }
            WriteAll(o.bytes, peer.baud ? peer.baud->load() : 0);
        }
    }
}

}  // namespace vexo_pty
