/*
 * Lends a second thread to an analysis through one mutex-guarded slot: Offer posts a pointer to
 * the work, Serve runs it unlocked, and Withdraw empties the slot and waits for a run in progress
 * to end. The callable must therefore outlive Withdraw.
 */
#include "AOSpareThread.h"

namespace imva {
namespace {
thread_local AOSpareThread* t_spare = nullptr;
}  // namespace

int32_t AOSpareThread::Serve() {
    std::unique_lock<std::mutex> locked(lock_);
    uint64_t seen = 0;
    int32_t ran = 0;
    for (;;) {
        changed_.wait(locked, [&] { return closed_ || (offer_ && offers_ != seen); });
        // Close wins over an offer still waiting, which then never runs.
        if (closed_) return ran;
        // Remembering the offer's number stops the same offer from being run again while it still
        // stands.
        seen = offers_;
        const std::function<int32_t()>& work = *offer_;
        busy_ = true;
        locked.unlock();
        /* What the work could not do the analysis does itself afterwards. */
        int32_t done = 0;
        try {
            done = work();
        } catch (...) {
        }
        locked.lock();
        busy_ = false;
        ran += done;
        changed_.notify_all();
    }
}

void AOSpareThread::Close() {
    const std::lock_guard<std::mutex> locked(lock_);
    closed_ = true;
    changed_.notify_all();
}

void AOSpareThread::Offer(const std::function<int32_t()>& work) {
    const std::lock_guard<std::mutex> locked(lock_);
    offer_ = &work;
    ++offers_;
    changed_.notify_all();
}

void AOSpareThread::Withdraw() {
    std::unique_lock<std::mutex> locked(lock_);
    offer_ = nullptr;
    changed_.wait(locked, [&] { return !busy_; });
}

AOSpareThread* AOSpareThread::Here() { return t_spare; }

AOSpareThread::Lend::Lend(AOSpareThread* spare) : before_(t_spare) { t_spare = spare; }

AOSpareThread::Lend::~Lend() { t_spare = before_; }

}  // namespace imva
