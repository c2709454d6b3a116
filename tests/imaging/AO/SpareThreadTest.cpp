/* The thread lent to an orientation analysis: it runs each work offered
 * once, on itself, until the analysis closes it, and sums what they
 * return; a withdrawn work is not run, and withdrawing waits for a work
 * that is running. */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "AO/AOSpareThread.h"

namespace {

using imva::AOSpareThread;

TEST(AOSpareThread, RunsEachOfferOnceOnItselfUntilClosed) {
    AOSpareThread spare;
    int32_t ran = -1;
    std::thread::id where;
    std::thread serving([&] {
        where = std::this_thread::get_id();
        ran = spare.Serve();
    });
    std::atomic<int> first{0}, second{0};
    std::thread::id firstOn;
    const std::function<int32_t()> one = [&] {
        firstOn = std::this_thread::get_id();
        ++first;
        return 2;
    };
    const std::function<int32_t()> two = [&] {
        ++second;
        return 5;
    };
    spare.Offer(one);
    while (first == 0) std::this_thread::yield();
    /* Still offered: it is not run again. */
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    spare.Withdraw();
    spare.Offer(two);
    while (second == 0) std::this_thread::yield();
    spare.Withdraw();
    spare.Close();
    serving.join();
    EXPECT_EQ(ran, 7);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(firstOn, where);
}

TEST(AOSpareThread, AWithdrawnOfferIsNotRunAndAClosedThreadRunsNone) {
    std::atomic<bool> run{false};
    const std::function<int32_t()> work = [&] {
        run = true;
        return 1;
    };
    {
        /* Withdrawn before the thread serves: it never sees the work. */
        AOSpareThread spare;
        spare.Offer(work);
        spare.Withdraw();
        int32_t ran = -1;
        std::thread serving([&] { ran = spare.Serve(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        spare.Close();
        serving.join();
        EXPECT_EQ(ran, 0);
    }
    {
        /* Closed before it serves: it returns at once. */
        AOSpareThread spare;
        spare.Offer(work);
        spare.Close();
        EXPECT_EQ(spare.Serve(), 0);
    }
    EXPECT_FALSE(run);
}

TEST(AOSpareThread, WithdrawingWaitsForTheRunningWork) {
    AOSpareThread spare;
    std::thread serving([&] { spare.Serve(); });
    std::atomic<bool> started{false}, release{false}, finished{false};
    const std::function<int32_t()> work = [&] {
        started = true;
        while (!release) std::this_thread::yield();
        finished = true;
        return 1;
    };
    spare.Offer(work);
    while (!started) std::this_thread::yield();
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        release = true;
    });
    spare.Withdraw();
    EXPECT_TRUE(finished);
    releaser.join();
    spare.Close();
    serving.join();
}

TEST(AOSpareThread, IsLentToTheCallingThreadsAnalysesWhileTheLoanLives) {
    AOSpareThread spare, inner;
    EXPECT_EQ(AOSpareThread::Here(), nullptr);
    {
        const AOSpareThread::Lend lent(&spare);
        EXPECT_EQ(AOSpareThread::Here(), &spare);
        AOSpareThread* elsewhere = &spare;
        std::thread([&] { elsewhere = AOSpareThread::Here(); }).join();
        EXPECT_EQ(elsewhere, nullptr);
        {
            const AOSpareThread::Lend again(&inner);
            EXPECT_EQ(AOSpareThread::Here(), &inner);
        }
        EXPECT_EQ(AOSpareThread::Here(), &spare);
    }
    EXPECT_EQ(AOSpareThread::Here(), nullptr);
}

}  // namespace
