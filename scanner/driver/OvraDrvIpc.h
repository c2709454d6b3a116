/* The interface library's wrappers beyond the shared thread and lock ones: a
 * condition wait with a time limit, named semaphores and lock files. A
 * semaphore or lock-file wrapper can be marked invalid before use, so that
 * its owner can tell whether it was ever created. Both kinds of object are
 * private to the process's user: semaphores are made with mode 0600 under a
 * name that carries the user id, lock files with mode 0600, never through a
 * symbolic link. */
#ifndef OVRDRV_OVRADRVIPC_H
#define OVRDRV_OVRADRVIPC_H

#include <semaphore.h>

#include "OvraDrvThreadType.h"

namespace ovrdrv {

/* Waits on the condition (its mutex held) until now plus the milliseconds
 * of the wall clock; the POSIX result (ETIMEDOUT when it expired). */
int TimedWaitOvraCondition(ovrshared::cond_Info* condition, ovrshared::mutex_Info* mutex, int milliseconds);

struct sem_Info {
    sem_t* pSem;
    unsigned char bCreated;  // this object made the semaphore
    char szName[96];
};

void InitialInvalidOvraSemaphore(sem_Info* sem);
bool IsValidOvraSemaphore(const sem_Info* sem);
/* Creates the semaphore of the name (at most 63 characters, no '/') for the
 * process's user, or opens it when it exists already. */
bool CreateOvraSemaphore(sem_Info* sem, const char* name, int initialValue);
/* Closes it, and removes the name when this object made it. Always true. */
bool DestroyOvraSemaphore(sem_Info* sem);
bool TryWaitOvraSemaphore(sem_Info* sem);
int PostOvraSemaphore(sem_Info* sem);

struct lockf_Info {
    int nFile;  // -1 when none
    char szName[512];
};

int InitialInvalidOvraLockf(lockf_Info* lock);
bool IsValidOvraLockf(const lockf_Info* lock);
/* Opens the lock file, creating it when missing; refused when the path is a
 * symbolic link, not a regular file or not the user's own. */
bool CreateOvraLockf(lockf_Info* lock, const char* path);
bool DestroyOvraLockf(lockf_Info* lock);
/* Locks the whole file. seconds 0: waits without limit; useAlarm: waits, cut
 * short by an alarm after the seconds; otherwise a try every 100 ms until the
 * seconds have passed. True when the lock was taken. */
bool LockOvraLockf(lockf_Info* lock, int seconds, bool useAlarm);
int UnlockOvraLockf(lockf_Info* lock);

}  // namespace ovrdrv

#endif
