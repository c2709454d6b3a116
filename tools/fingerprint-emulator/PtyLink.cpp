#include "PtyLink.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace vexo_finger_emu {
namespace {

constexpr int kIdleWaitMs = 50;

}  // namespace

PtyLink::PtyLink(FingerModule& module) : module_(module) {
    Start([this] {
        Serve();
        std::lock_guard<std::mutex> lock(mutex_);
        served_ = true;
        drained_.notify_all();
    });
}

PtyLink::~PtyLink() { Stop(); }

void PtyLink::Drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    const unsigned ticket = ++drainsAsked_;
    Wake();
    drained_.wait(lock, [&] { return drainsDone_ >= ticket || served_; });
}

/* A read of the master that finds nothing waiting first pushes what the
 * kernel still holds for it, so reading until it would block takes every
 * byte written to the slave before. */
void PtyLink::ReadAll(uint8_t* buffer, size_t size) {
    while (master_ >= 0) {
        const ssize_t got = read(master_, buffer, size);
        if (got > 0) module_.Receive(buffer, size_t(got));
        else if (got == 0 || errno != EINTR) return;
    }
}

void PtyLink::Serve() {
    uint8_t buffer[4096];
    Bytes pending;  // due bytes the master could not take yet
    for (;;) {
        unsigned drains;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stop_) return;
            drains = drainsAsked_;
        }
        if (drains != drainsDone_) {
            ReadAll(buffer, sizeof buffer);
            std::lock_guard<std::mutex> lock(mutex_);
            drainsDone_ = drains;
            drained_.notify_all();
        }
        if (master_ < 0) {
            pollfd w = {wake_[0], POLLIN, 0};
            poll(&w, 1, -1);
            continue;
        }
        int wait = kIdleWaitMs;
        if (pending.empty()) {
            const Clock::time_point due = module_.NextDue();
            if (due != Clock::time_point::max()) {
                const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count();
                wait = int(std::clamp<long long>(ms + 1, 0, kIdleWaitMs));
            }
        }
        pollfd p[2] = {{wake_[0], POLLIN, 0}, {master_, short(POLLIN | (pending.empty() ? 0 : POLLOUT)), 0}};
        if (poll(p, 2, pending.empty() ? wait : kIdleWaitMs) < 0 && errno != EINTR) return;
        if (p[0].revents & POLLIN) EmptyWake();
        if (p[1].revents & POLLIN) {
            const ssize_t got = read(master_, buffer, sizeof buffer);
            if (got > 0) module_.Receive(buffer, size_t(got));
        }
        if (pending.empty()) pending = module_.Take(sizeof buffer, Clock::now());
        if (module_.HungUp()) {
            close(master_);
            master_ = -1;
            pending.clear();
            continue;
        }
        while (!pending.empty()) {
            const ssize_t w = write(master_, pending.data(), pending.size());
            if (w <= 0) break;  // full: the product reads on, POLLOUT tells
            pending.erase(pending.begin(), pending.begin() + w);
        }
    }
}

}  // namespace vexo_finger_emu
