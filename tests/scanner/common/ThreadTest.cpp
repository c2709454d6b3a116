/*
 * Runs the thread, mutex, critical-section and condition wrappers on real threads and checks their
 * return values and handle states. Two conventions meet here: create, destroy and thread wait
 * answer 1 on success, while lock, unlock, enter, leave and condition wait answer 0. A latch built
 * from the wrappers holds a thread in a known state, and an atomic step counter shows how far an
 * exiting thread got. Objects handed to a thread live on the test's stack, so a test waits for its
 * thread before it returns.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "OvraDrvThreadType.h"

using namespace ovrshared;

namespace {

struct Gate {
    mutex_Info mutex;
    cond_Info condition;
    bool open = false;
    Gate() {
        CreateOvraMutex(&mutex);
        CreateOvraCondition(&condition);
    }
    ~Gate() {
        DestroyOvraCondition(&condition);
        DestroyOvraMutex(&mutex);
    }
    void Open() {
        // The flag changes under the mutex, so a waiter either sees it set or is already inside
        // the condition wait when the signal comes; without the lock the signal could fall between
        // its test and its wait.
        LockOvraMutex(&mutex);
        open = true;
        UnlockOvraMutex(&mutex);
        SignalOvraCondition(&condition);
    }
    void Wait() {
        LockOvraMutex(&mutex);
        while (!open) WaitOvraCondition(&condition, &mutex);
        UnlockOvraMutex(&mutex);
    }
};

void* WaitAtGate(void* argument) {
    static_cast<Gate*>(argument)->Wait();
    return nullptr;
}

std::atomic<int> exitSteps{0};

void* ExitHalfway(void*) {
    exitSteps = 1;
    ExitOvraThread();
    exitSteps = 2;  // never reached
    return nullptr;
}

}  // namespace

TEST(ThreadHandle, LifecycleAndDestroyLeavesThreadRunning) {
    // A non-zero start value shows that the initialiser really writes the handle.
    OvraThread thread = 12345;
    InitialInvalidOvraThread(&thread);
    EXPECT_FALSE(IsValidOvraThread(&thread));

    Gate gate;
    // Starts non-zero so that the 0 expected below must have been stored by the create call.
    uint64_t threadId = 0xDEADBEEF;
    ASSERT_EQ(CreateOvraThread(&thread, WaitAtGate, &gate, &threadId), 1);
    EXPECT_EQ(threadId, 0u);
    EXPECT_TRUE(IsValidOvraThread(&thread));

    // Destroying invalidates the variable it is given, so a copy is kept to wait on. That wait
    // also keeps the gate alive until the thread has left it.
    OvraThread kept = thread;
    EXPECT_EQ(DestroyOvraThread(&thread), 1);
    EXPECT_FALSE(IsValidOvraThread(&thread));

    /* Still running: it only ends once the gate opens. */
    gate.Open();
    EXPECT_EQ(WaitOvraThread(&kept), 1);
}

TEST(ThreadHandle, ExitEndsTheCallingThread) {
    OvraThread thread;
    uint64_t threadId;
    ASSERT_EQ(CreateOvraThread(&thread, ExitHalfway, nullptr, &threadId), 1);
    EXPECT_EQ(WaitOvraThread(&thread), 1);
    EXPECT_EQ(exitSteps.load(), 1);
}

TEST(ThreadHandle, ProcessAndThreadIds) {
    EXPECT_EQ(GetCurrentOvraProcessId(), static_cast<uint32_t>(getpid()));
    uint64_t main = GetCurrentOvraThreadId();
    EXPECT_EQ(main, static_cast<uint64_t>(pthread_self()));
    uint64_t other = 0;
    std::thread([&] { other = GetCurrentOvraThreadId(); }).join();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, main);
}

TEST(ThreadLocks, ValidityTestsAnswerTrueForAnyObject) {
    crit_Info section;
    mutex_Info mutex;
    cond_Info condition;
    memset(&section, 0xA5, sizeof section);
    memset(&mutex, 0xA5, sizeof mutex);
    memset(&condition, 0xA5, sizeof condition);
    InitialInvalidOvraCriticalSection(&section);
    InitialInvalidOvraMutex(&mutex);
    InitialInvalidOvraCondition(&condition);
    EXPECT_TRUE(IsValidOvraCriticalSection(&section));
    EXPECT_TRUE(IsValidOvraMutex(&mutex));
    EXPECT_TRUE(IsValidOvraCondition(&condition));
}

TEST(ThreadLocks, CriticalSectionAndMutexExcludeEachOther) {
    crit_Info section;
    mutex_Info mutex;
    ASSERT_EQ(CreateOvraCriticalSection(&section), 1);
    ASSERT_EQ(CreateOvraMutex(&mutex), 1);
    // Plain integers on purpose: if a lock failed to exclude, increments would be lost and the
    // totals would miss 4 x 20000 = 80000.
    long sectionCount = 0, mutexCount = 0;
    constexpr int kThreads = 4, kRounds = 20000;
    std::thread workers[kThreads];
    for (auto& worker : workers) {
        worker = std::thread([&] {
            for (int i = 0; i < kRounds; ++i) {
                EXPECT_EQ(EnterOvraCriticalSection(&section), 0);
                ++sectionCount;
                EXPECT_EQ(LeaveOvraCriticalSection(&section), 0);
                EXPECT_EQ(LockOvraMutex(&mutex), 0);
                ++mutexCount;
                EXPECT_EQ(UnlockOvraMutex(&mutex), 0);
            }
        });
    }
    for (auto& worker : workers) worker.join();
    EXPECT_EQ(sectionCount, kThreads * kRounds);
    EXPECT_EQ(mutexCount, kThreads * kRounds);
    EXPECT_EQ(DestroyOvraCriticalSection(&section), 1);
    EXPECT_EQ(DestroyOvraMutex(&mutex), 1);
}

TEST(ThreadLocks, ConditionCarriesAHandOverBetweenThreads) {
    mutex_Info mutex;
    cond_Info ready;
    ASSERT_EQ(CreateOvraMutex(&mutex), 1);
    ASSERT_EQ(CreateOvraCondition(&ready), 1);
    int value = 0;
    OvraThread thread;
    uint64_t threadId;
    struct Args {
        mutex_Info* mutex;
        cond_Info* ready;
        int* value;
    } args{&mutex, &ready, &value};
    ASSERT_EQ(CreateOvraThread(
                  &thread,
                  [](void* p) -> void* {
                      Args* a = static_cast<Args*>(p);
                      for (int i = 1; i <= 100; ++i) {
                          LockOvraMutex(a->mutex);
                          *a->value = i;
                          UnlockOvraMutex(a->mutex);
                          SignalOvraCondition(a->ready);
                          usleep(100);
                      }
                      return nullptr;
                  },
                  &args, &threadId),
              1);
    // Holding the mutex from the test of the value to the wait means the worker cannot store 100
    // in between, so its last signal is not missed. Signals that merge or come early do no harm,
    // as the loop tests the value again.
    LockOvraMutex(&mutex);
    while (value < 100) EXPECT_EQ(WaitOvraCondition(&ready, &mutex), 0);
    UnlockOvraMutex(&mutex);
    // The worker signals after unlocking, so 100 can be seen here before its last signal is sent.
    // The condition must outlive that call, hence the wait before both destroys.
    EXPECT_EQ(WaitOvraThread(&thread), 1);
    EXPECT_EQ(DestroyOvraCondition(&ready), 1);
    EXPECT_EQ(DestroyOvraMutex(&mutex), 1);
}
