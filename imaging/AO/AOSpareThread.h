#ifndef IMVA_AO_SPARE_THREAD_H
#define IMVA_AO_SPARE_THREAD_H

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace imva {

/* A thread that does other work beside an orientation analysis and, once
 * that is done, lends itself to the analysis: it runs what the analysis's
 * table passes offer (their windows' recognition) until the analysis ends,
 * so that no processor stays idle while windows are left. */
class AOSpareThread {
public:
    /* On the spare thread: runs each offered work once, as it comes, until
     * Close; the sum of what they returned (the windows they recognised). */
    int32_t Serve();
    /* On the analysis's thread, once it is done; Serve then returns. */
    void Close();
    /* On the analysis's thread: `work` may be run from now until Withdraw,
     * which returns once the spare thread no longer runs it. */
    void Offer(const std::function<int32_t()>& work);
    void Withdraw();

    /* The spare thread of the analyses on the calling thread, or null. */
    static AOSpareThread* Here();
    /* Makes `spare` the one of the calling thread's analyses while it lives. */
    class Lend {
    public:
        explicit Lend(AOSpareThread* spare);
        ~Lend();
        Lend(const Lend&) = delete;
        Lend& operator=(const Lend&) = delete;

    private:
        AOSpareThread* before_;
    };

private:
    std::mutex lock_;
    std::condition_variable changed_;
    const std::function<int32_t()>* offer_ = nullptr;
    uint64_t offers_ = 0;
    bool closed_ = false, busy_ = false;
};

}  // namespace imva

#endif
