#include "OvraDrvThreadType.h"

#include <unistd.h>

namespace ovrshared {

static_assert(sizeof(pthread_t) <= sizeof(OvraThread), "a thread handle must hold pthread_t");

void InitialInvalidOvraThread(OvraThread* thread) { *thread = 0; }

bool IsValidOvraThread(const OvraThread* thread) { return *thread != 0; }

int CreateOvraThread(OvraThread* thread, OvraThreadRoutine routine, void* argument, uint64_t* threadId) {
    *threadId = 0;
    pthread_t id;
    if (pthread_create(&id, nullptr, routine, argument) != 0) return 0;
    *thread = static_cast<OvraThread>(id);
    return 1;
}

int DestroyOvraThread(OvraThread* thread) {
    *thread = 0;
    return 1;
}

int WaitOvraThread(OvraThread* thread) {
    return pthread_join(static_cast<pthread_t>(*thread), nullptr) == 0 ? 1 : 0;
}

void ExitOvraThread() { pthread_exit(nullptr); }

uint64_t GetCurrentOvraThreadId() { return static_cast<uint64_t>(pthread_self()); }

uint32_t GetCurrentOvraProcessId() { return static_cast<uint32_t>(getpid()); }

void InitialInvalidOvraCriticalSection(crit_Info*) {}

bool IsValidOvraCriticalSection(const crit_Info*) { return true; }

int CreateOvraCriticalSection(crit_Info* section) { return CreateOvraMutex(section); }

int DestroyOvraCriticalSection(crit_Info* section) {
    int result = pthread_mutex_destroy(section) == 0 ? 1 : 0;
    InitialInvalidOvraCriticalSection(section);
    return result;
}

int EnterOvraCriticalSection(crit_Info* section) { return pthread_mutex_lock(section); }

int LeaveOvraCriticalSection(crit_Info* section) { return pthread_mutex_unlock(section); }

void InitialInvalidOvraMutex(mutex_Info*) {}

bool IsValidOvraMutex(const mutex_Info*) { return true; }

int CreateOvraMutex(mutex_Info* mutex) { return pthread_mutex_init(mutex, nullptr) == 0 ? 1 : 0; }

int DestroyOvraMutex(mutex_Info* mutex) {
    int result = pthread_mutex_destroy(mutex) == 0 ? 1 : 0;
    InitialInvalidOvraMutex(mutex);
    return result;
}

int LockOvraMutex(mutex_Info* mutex) { return pthread_mutex_lock(mutex); }

int UnlockOvraMutex(mutex_Info* mutex) { return pthread_mutex_unlock(mutex); }

void InitialInvalidOvraCondition(cond_Info*) {}

bool IsValidOvraCondition(const cond_Info*) { return true; }

int CreateOvraCondition(cond_Info* condition) { return pthread_cond_init(condition, nullptr) == 0 ? 1 : 0; }

int DestroyOvraCondition(cond_Info* condition) { return pthread_cond_destroy(condition) == 0 ? 1 : 0; }

int WaitOvraCondition(cond_Info* condition, mutex_Info* mutex) { return pthread_cond_wait(condition, mutex); }

int SignalOvraCondition(cond_Info* condition) { return pthread_cond_signal(condition); }

}  // namespace ovrshared
