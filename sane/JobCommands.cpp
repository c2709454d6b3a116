/* The job's first commands, which sane_start sends itself: the job start,
 * the paper check of source Automatic and the first page's parameter
 * records. They run on a thread of the job while sane_start waits for them,
 * because a front end may call sane_cancel from a signal handler on
 * sane_start's own thread (scanimage does on Ctrl-C), where nothing of the
 * driver may be called: the cancel only wakes sane_start's wait, and
 * sane_start, out of the handler, has the driver wake the thread's waits on
 * the link. */
#include <errno.h>
#include <semaphore.h>
#include <time.h>

#include <atomic>

#include "Binding.h"
#include "Internal.h"
#include "ScanThreads.h"
#include "sanei/SaneiDebug.h"

namespace ovrsane {

namespace {

/* Posted by the commands' end and by a cancel. */
sem_t g_commandsWake;
std::atomic<bool> g_commandsWakeCreated{false};

struct Commands {
    const std::function<SANE_Status()>* run;
    SANE_Status status = SANE_STATUS_GOOD;
    std::atomic<bool> done{false};
};

void* CommandsProc(void* arg) {
    Commands* c = static_cast<Commands*>(arg);
    c->status = (*c->run)();
    c->done.store(true, std::memory_order_release);
    sem_post(&g_commandsWake);
    return nullptr;
}

/* A wait of `ms` milliseconds at most, or until a post. */
void WaitFor(int ms) {
    timespec until;
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_nsec += ms * 1000000L;
    until.tv_sec += until.tv_nsec / 1000000000L;
    until.tv_nsec %= 1000000000L;
    while (sem_timedwait(&g_commandsWake, &until) != 0 && errno == EINTR) {}
}

/* How often sane_start asks the driver again to wake the commands' waits
 * after a cancel: a job start that had begun just before the cancel lifts
 * the last job's wake when it starts. */
constexpr int kWakeAgainMs = 250;

}  // namespace

SANE_Status RunJobCommands(const std::function<SANE_Status()>& run) {
    if (!g_commandsWakeCreated) {
        sem_init(&g_commandsWake, 0, 0);
        g_commandsWakeCreated = true;
    }
    while (sem_trywait(&g_commandsWake) == 0) {}
    Commands c;
    c.run = &run;
    pthread_t thread;
    if (CreateWorkerThread(&thread, CommandsProc, &c) != 0) return SANE_STATUS_NO_MEM;
    bool told = false;
    while (!c.done.load(std::memory_order_acquire)) {
        if (!CancelRequested() || !g_bNewOvraApi || !g_OvrStopScan) {
            /* Woken by the end, a cancel or a signal. */
            sem_wait(&g_commandsWake);
            continue;
        }
        const long r = g_OvrStopScan(kAppId, &g_HDevice, 1);
        if (!told) DBG(3, "OvrStopScan (the job's first commands are cancelled) = %ld\n", r);
        told = true;
        WaitFor(kWakeAgainMs);
    }
    pthread_join(thread, nullptr);
    return c.status;
}

void WakeJobCommands() {
    if (g_commandsWakeCreated) sem_post(&g_commandsWake);
}

}  // namespace ovrsane
