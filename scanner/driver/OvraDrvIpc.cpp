/*
 * Wraps the POSIX condition wait, named semaphores and lock files in small records that carry
 * their own valid or invalid state. Each create call first marks its record invalid and fills it
 * only on full success, so a failed create leaves nothing to release. Destroy closes what is held
 * and marks the record invalid again. The wait, post, lock and unlock calls test that mark before
 * they touch the handle.
 */
#include "OvraDrvIpc.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace ovrdrv {

using namespace ovrshared;

// The deadline is absolute. With 1500 ms at 700000 us past the second, the nanoseconds add up to
// 1200000000, which becomes 200000000 and a carry, so two seconds are added. Both parts are below
// one second, so one carry is enough.
int TimedWaitOvraCondition(cond_Info* condition, mutex_Info* mutex, int milliseconds) {
    struct timeval now;
    gettimeofday(&now, nullptr);
    long nanoseconds = long(milliseconds % 1000) * 1000000L + long(now.tv_usec) * 1000L;
    time_t carry = 0;
    if (nanoseconds >= 1000000000L) {
        nanoseconds -= 1000000000L;
        carry = 1;
    }
    struct timespec deadline;
    deadline.tv_sec = now.tv_sec + milliseconds / 1000 + carry;
    deadline.tv_nsec = nanoseconds;
    return pthread_cond_timedwait(condition, mutex, &deadline);
}

void InitialInvalidOvraSemaphore(sem_Info* sem) {
    sem->pSem = nullptr;
    sem->bCreated = 0;
    sem->szName[0] = '\0';
}

bool IsValidOvraSemaphore(const sem_Info* sem) { return sem->pSem != nullptr; }

bool CreateOvraSemaphore(sem_Info* sem, const char* name, int initialValue) {
    InitialInvalidOvraSemaphore(sem);
    if (!name || !*name || std::strchr(name, '/') || std::strlen(name) > 63) return false;
    char full[sizeof sem->szName];
    // The longest name needs 1 + 63 + 1 + 10 characters and the terminator, 76 bytes, so it fits
    // in the 96 without truncation.
    std::snprintf(full, sizeof full, "/%s.%u", name, unsigned(geteuid()));
    // O_EXCL separates making from finding: only the maker sets bCreated and later removes the
    // name. An existing semaphore keeps its count, and initialValue is not applied to it.
    sem_t* s = sem_open(full, O_CREAT | O_EXCL, 0600, unsigned(initialValue));
    if (s != SEM_FAILED) {
        sem->bCreated = 1;
    } else {
        /* An existing one is taken only when it is the user's own and
         * closed to others (another user could have made the name first). */
        struct stat st;
        // Linux keeps a named semaphore as a file with the prefix "sem."; full + 1 skips the
        // leading slash.
        const std::string file = std::string("/dev/shm/sem.") + (full + 1);
        if (lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
            (st.st_mode & 077) != 0)
            return false;
        s = sem_open(full, 0);
        if (s == SEM_FAILED) return false;
    }
    sem->pSem = s;
    std::snprintf(sem->szName, sizeof sem->szName, "%s", full);
    return true;
}

bool DestroyOvraSemaphore(sem_Info* sem) {
    if (sem->pSem) sem_close(sem->pSem);
    if (sem->bCreated && sem->szName[0]) sem_unlink(sem->szName);
    InitialInvalidOvraSemaphore(sem);
    return true;
}

bool TryWaitOvraSemaphore(sem_Info* sem) { return sem->pSem && sem_trywait(sem->pSem) == 0; }

// Zero means success; a record without a semaphore gives EINVAL, a failed sem_post gives -1.
int PostOvraSemaphore(sem_Info* sem) { return sem->pSem ? sem_post(sem->pSem) : EINVAL; }

int InitialInvalidOvraLockf(lockf_Info* lock) {
    lock->nFile = -1;
    lock->szName[0] = '\0';
    return -1;
}

bool IsValidOvraLockf(const lockf_Info* lock) { return lock->nFile != -1; }

bool CreateOvraLockf(lockf_Info* lock, const char* path) {
    InitialInvalidOvraLockf(lock);
    if (!path || std::strlen(path) >= sizeof lock->szName) return false;
    const int fd = open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    struct stat st;
    // Checks the opened descriptor, not the path, so the answer concerns the very file that will
    // be locked.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        return false;
    }
    lock->nFile = fd;
    std::snprintf(lock->szName, sizeof lock->szName, "%s", path);
    return true;
}

bool DestroyOvraLockf(lockf_Info* lock) {
    if (lock->nFile != -1) close(lock->nFile);
    InitialInvalidOvraLockf(lock);
    return true;
}

namespace {

void IgnoreAlarm(int) {}

/* lockf on the whole file from its start. */
int LockWhole(int fd, int command) {
    // lockf counts from the current file offset, and length 0 reaches to the end however far the
    // file grows.
    if (lseek(fd, 0, SEEK_SET) < 0) return -1;
    return lockf(fd, command, 0);
}

}  // namespace

bool LockOvraLockf(lockf_Info* lock, int seconds, bool useAlarm) {
    if (lock->nFile == -1) return false;
    if (seconds <= 0) {
        int r;
        // A signal may interrupt the unlimited wait, so it starts again on EINTR.
        do r = LockWhole(lock->nFile, F_LOCK);
        while (r != 0 && errno == EINTR);
        return r == 0;
    }
    if (useAlarm) {
        struct sigaction action = {}, previous = {};
        action.sa_handler = IgnoreAlarm;
        sigemptyset(&action.sa_mask);
        // Without SA_RESTART the alarm makes the blocked lockf return with EINTR, which ends the
        // wait.
        action.sa_flags = 0;
        sigaction(SIGALRM, &action, &previous);
        const unsigned left = alarm(unsigned(seconds));
        const bool taken = LockWhole(lock->nFile, F_LOCK) == 0;
        // Replaces this alarm with whatever time the caller's own had left (0 cancels), before the
        // caller's handler comes back.
        alarm(left);
        sigaction(SIGALRM, &previous, nullptr);
        return taken;
    }
    for (long budget = long(seconds) * 1000000L; budget > 0; budget -= 100000L) {
        if (LockWhole(lock->nFile, F_TLOCK) == 0) return true;
        // Both codes mean that another process holds the lock; other errors end the tries at once.
        // Two seconds allow 20 tries.
        if (errno != EAGAIN && errno != EACCES) return false;
        usleep(100000);
    }
    return false;
}

int UnlockOvraLockf(lockf_Info* lock) {
    if (lock->nFile == -1) return EINVAL;
    return LockWhole(lock->nFile, F_ULOCK);
}

}  // namespace ovrdrv
