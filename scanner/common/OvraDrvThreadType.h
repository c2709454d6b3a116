/* Thread, lock and condition wrappers: one POSIX call each, one naming scheme.
 * 1/0 results mean success/failure; lock, unlock, wait and signal hand back the
 * POSIX code unchanged. */
#ifndef OVRLLD_OVRADRVTHREADTYPE_H
#define OVRLLD_OVRADRVTHREADTYPE_H

#include <pthread.h>

#include <cstdint>

namespace ovrshared {

/* The POSIX thread identifier; 0 means no thread is held. */
using OvraThread = uint64_t;
/* Critical sections and mutexes are both plain default mutexes. */
using crit_Info = pthread_mutex_t;
using mutex_Info = pthread_mutex_t;
using cond_Info = pthread_cond_t;
using OvraThreadRoutine = void* (*)(void*);

void InitialInvalidOvraThread(OvraThread* thread);
bool IsValidOvraThread(const OvraThread* thread);
/* Stores 0 in *threadId first, then starts a joinable thread into *thread. */
int CreateOvraThread(OvraThread* thread, OvraThreadRoutine routine, void* argument, uint64_t* threadId);
/* Forgets the handle only; the thread is neither joined nor stopped. */
int DestroyOvraThread(OvraThread* thread);
int WaitOvraThread(OvraThread* thread);
[[noreturn]] void ExitOvraThread();
uint64_t GetCurrentOvraThreadId();
uint32_t GetCurrentOvraProcessId();

void InitialInvalidOvraCriticalSection(crit_Info* section);
bool IsValidOvraCriticalSection(const crit_Info* section);
int CreateOvraCriticalSection(crit_Info* section);
int DestroyOvraCriticalSection(crit_Info* section);
int EnterOvraCriticalSection(crit_Info* section);
int LeaveOvraCriticalSection(crit_Info* section);

void InitialInvalidOvraMutex(mutex_Info* mutex);
bool IsValidOvraMutex(const mutex_Info* mutex);
int CreateOvraMutex(mutex_Info* mutex);
int DestroyOvraMutex(mutex_Info* mutex);
int LockOvraMutex(mutex_Info* mutex);
int UnlockOvraMutex(mutex_Info* mutex);

void InitialInvalidOvraCondition(cond_Info* condition);
bool IsValidOvraCondition(const cond_Info* condition);
int CreateOvraCondition(cond_Info* condition);
int DestroyOvraCondition(cond_Info* condition);
int WaitOvraCondition(cond_Info* condition, mutex_Info* mutex);
int SignalOvraCondition(cond_Info* condition);

}  // namespace ovrshared

#endif
