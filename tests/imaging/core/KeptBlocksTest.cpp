/* Large blocks asked for with kAllocKeep and freed through the library's
 * own allocator are kept and handed out again to such a request they fit
 * (zero-filled when it asks), at most four and 64 MiB of them, the oldest
 * let go first; other blocks, and smaller ones, go straight back to the C
 * heap, and the last TerminateLib lets every kept block go. The memory
 * accounting sees a kept block as freed. */
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/ImvaDebug.h"
#include "core/ImvaKeptBlocks.h"
#include "core/ImvaLifecycle.h"
#include "core/ImvaMemory.h"

namespace {

constexpr uint32_t kMiB = 1u << 20;

class KeptBlocks : public ::testing::Test {
protected:
    void SetUp() override { imva::ReleaseKeptBlocks(); }
    void TearDown() override { imva::ReleaseKeptBlocks(); }
};

void* Allocate(uint32_t size, uint16_t flags = 0) {
    void* p = imva::AllocateMemoryInternal(nullptr, size, uint16_t(flags | imva::kAllocKeep));
    EXPECT_TRUE(p);
    return p;
}

}  // namespace

TEST_F(KeptBlocks, AFreedLargeBlockIsHandedOutAgainAndClearedWhenAsked) {
    uint8_t* p = static_cast<uint8_t*>(Allocate(5 * kMiB));
    std::memset(p, 0x5A, 5 * kMiB);
    const size_t usable = malloc_usable_size(p);
    imva::FreeMemoryInternal(p);
    EXPECT_EQ(imva::KeptBlockBytes(), usable);
    uint8_t* again = static_cast<uint8_t*>(Allocate(5 * kMiB, imva::kAllocZero));
    EXPECT_EQ(again, p);
    EXPECT_EQ(imva::KeptBlockBytes(), 0u);
    EXPECT_TRUE(std::all_of(again, again + 5 * kMiB, [](uint8_t b) { return b == 0; }));
    std::memset(again, 0x33, 5 * kMiB);
    imva::FreeMemoryInternal(again);
    /* without the flag the bytes stay as they were */
    uint8_t* third = static_cast<uint8_t*>(Allocate(5 * kMiB));
    EXPECT_EQ(third, p);
    EXPECT_EQ(third[0], 0x33);
    EXPECT_EQ(third[5 * kMiB - 1], 0x33);
    imva::FreeMemoryInternal(third);
}

/* A kept block serves requests from half its usable size up to all of it. */
TEST_F(KeptBlocks, ABlockServesRequestsFromHalfItsSizeToItsSize) {
    struct Case {
        int64_t fromUsable; /* the request: usable size / divisor + offset */
        int32_t divisor;
        bool taken;
    } cases[] = {{0, 1, true}, {1, 1, false}, {0, 2, true}, {-1, 2, false}};
    for (const Case& c : cases) {
        imva::ReleaseKeptBlocks();
        void* p = Allocate(9 * kMiB);
        const size_t usable = malloc_usable_size(p);
        imva::FreeMemoryInternal(p);
        const uint32_t request = uint32_t(int64_t(usable / size_t(c.divisor)) + c.fromUsable);
        void* q = Allocate(request);
        EXPECT_EQ(q == p, c.taken) << request << " of " << usable;
        EXPECT_EQ(imva::KeptBlockBytes(), c.taken ? 0u : usable) << request;
        imva::FreeMemoryInternal(q);
    }
}

/* Only blocks asked for with the flag are kept, only requests with it take
 * one, and a block that a re-allocation moved is not kept. */
TEST_F(KeptBlocks, OnlyBlocksAskedForWithTheFlagAreKeptAndTaken) {
    void* plain = imva::AllocateMemoryInternal(nullptr, 5 * kMiB, 0);
    ASSERT_TRUE(plain);
    imva::FreeMemoryInternal(plain);
    EXPECT_EQ(imva::KeptBlockBytes(), 0u);

    void* p = Allocate(5 * kMiB);
    imva::FreeMemoryInternal(p);
    const size_t usable = imva::KeptBlockBytes();
    EXPECT_GT(usable, 0u);
    void* other = imva::AllocateMemoryInternal(nullptr, 5 * kMiB, 0);
    EXPECT_NE(other, p);
    EXPECT_EQ(imva::KeptBlockBytes(), usable);
    imva::FreeMemoryInternal(other);
    EXPECT_EQ(imva::KeptBlockBytes(), usable);

    imva::ReleaseKeptBlocks();
    void* grown = imva::AllocateMemoryInternal(Allocate(5 * kMiB), 12 * kMiB, 0);
    ASSERT_TRUE(grown);
    imva::FreeMemoryInternal(grown);
    EXPECT_EQ(imva::KeptBlockBytes(), 0u);
}

/* The last eight blocks asked for with the flag are remembered: an older
 * one is freed as any other. */
TEST_F(KeptBlocks, TheLastEightFlaggedBlocksAreRemembered) {
    std::vector<void*> blocks;
    for (int i = 0; i < 9; ++i) blocks.push_back(Allocate(4 * kMiB));
    imva::FreeMemoryInternal(blocks[0]);
    EXPECT_EQ(imva::KeptBlockBytes(), 0u);
    const size_t second = malloc_usable_size(blocks[1]);
    imva::FreeMemoryInternal(blocks[1]);
    EXPECT_EQ(imva::KeptBlockBytes(), second);
    for (size_t i = 2; i < blocks.size(); ++i) imva::FreeMemoryInternal(blocks[i]);
}

/* A marking keeps a block once: a block taken back is kept again only
 * once it is marked again, and letting every kept block go forgets the
 * marks of live blocks too. */
TEST_F(KeptBlocks, AMarkKeepsABlockOnceAndLettingThemGoForgetsTheMarks) {
    void* p = malloc(5 * kMiB);
    ASSERT_TRUE(p);
    imva::MarkKeepable(p);
    ASSERT_TRUE(imva::KeepBlock(p));
    ASSERT_EQ(imva::TakeKeptBlock(5 * kMiB), p);
    EXPECT_FALSE(imva::KeepBlock(p));
    imva::MarkKeepable(p);
    imva::ReleaseKeptBlocks();
    EXPECT_FALSE(imva::KeepBlock(p));
    free(p);
}

/* A request smaller than the blocks kept is served by one up to twice its size. */
TEST_F(KeptBlocks, ARequestBelowFourMiBTakesABlockUpToTwiceItsSize) {
    void* p = Allocate(4 * kMiB);
    imva::FreeMemoryInternal(p);
    void* q = Allocate(5 * kMiB / 2);
    EXPECT_EQ(q, p);
    imva::FreeMemoryInternal(q);
}

/* Of the kept blocks a request fits, the smallest is taken, wherever it
 * was kept. */
TEST_F(KeptBlocks, TheSmallestBlockARequestFitsIsTaken) {
    for (const bool smallFirst : {true, false}) {
        imva::ReleaseKeptBlocks();
        void* small = Allocate(6 * kMiB);
        void* large = Allocate(9 * kMiB);
        imva::FreeMemoryInternal(smallFirst ? small : large);
        imva::FreeMemoryInternal(smallFirst ? large : small);
        void* taken = Allocate(5 * kMiB);
        EXPECT_EQ(taken, small) << smallFirst;
        EXPECT_EQ(imva::KeptBlockBytes(), malloc_usable_size(large)) << smallFirst;
        imva::FreeMemoryInternal(taken);
    }
}

/* Blocks from 4 MiB of usable size on are kept, up to 64 MiB; others are freed. */
TEST_F(KeptBlocks, OnlyBlocksFromFourToSixtyFourMiBAreKept) {
    for (const uint32_t size : {3 * kMiB, 4 * kMiB - 4096, 4 * kMiB, 64 * kMiB - 4096, 64 * kMiB + 1}) {
        imva::ReleaseKeptBlocks();
        void* p = Allocate(size);
        const size_t usable = malloc_usable_size(p);
        imva::FreeMemoryInternal(p);
        const bool kept = usable >= 4 * kMiB && usable <= 64 * kMiB;
        EXPECT_EQ(imva::KeptBlockBytes(), kept ? usable : 0u) << size;
    }
}

/* Four blocks at most: a fifth lets the oldest go. */
TEST_F(KeptBlocks, AtMostFourBlocksTheOldestLetGoFirst) {
    std::vector<void*> blocks;
    size_t lastFour = 0;
    for (int i = 0; i < 5; ++i) {
        blocks.push_back(Allocate(5 * kMiB));
        if (i > 0) lastFour += malloc_usable_size(blocks.back());
    }
    for (void* b : blocks) imva::FreeMemoryInternal(b);
    EXPECT_EQ(imva::KeptBlockBytes(), lastFour);
    std::set<void*> handed;
    for (int i = 0; i < 4; ++i) handed.insert(Allocate(5 * kMiB));
    EXPECT_EQ(handed, std::set<void*>(blocks.begin() + 1, blocks.end()));
    EXPECT_EQ(imva::KeptBlockBytes(), 0u);
    for (void* b : handed) imva::FreeMemoryInternal(b);
}

/* 64 MiB at most: a block that would pass it lets the oldest go. */
TEST_F(KeptBlocks, AtMostSixtyFourMiBTheOldestLetGoFirst) {
    std::vector<void*> blocks;
    std::vector<size_t> usable;
    for (int i = 0; i < 4; ++i) {
        blocks.push_back(Allocate(20 * kMiB));
        usable.push_back(malloc_usable_size(blocks.back()));
    }
    for (int i = 0; i < 3; ++i) imva::FreeMemoryInternal(blocks[size_t(i)]);
    EXPECT_EQ(imva::KeptBlockBytes(), usable[0] + usable[1] + usable[2]);
    imva::FreeMemoryInternal(blocks[3]);
    EXPECT_EQ(imva::KeptBlockBytes(), usable[1] + usable[2] + usable[3]);
    std::set<void*> handed;
    for (int i = 0; i < 3; ++i) handed.insert(Allocate(20 * kMiB));
    EXPECT_EQ(handed, std::set<void*>(blocks.begin() + 1, blocks.end()));
    for (void* b : handed) imva::FreeMemoryInternal(b);
}

TEST_F(KeptBlocks, TheLastTerminateLetsEveryKeptBlockGo) {
    ASSERT_EQ(imva::InitializeLibEx2("t", nullptr, 0, nullptr, nullptr), 0);
    ASSERT_EQ(imva::InitializeLibEx2("t", nullptr, 0, nullptr, nullptr), 0);
    imva::FreeMemoryInternal(Allocate(5 * kMiB));
    EXPECT_GT(imva::KeptBlockBytes(), 0u);
    EXPECT_EQ(imva::TerminateLib(), 0);
    EXPECT_GT(imva::KeptBlockBytes(), 0u);
    EXPECT_EQ(imva::TerminateLib(), 0);
    EXPECT_EQ(imva::KeptBlockBytes(), 0u);
}

TEST_F(KeptBlocks, TheAccountingSeesAKeptBlockAsFreed) {
    imva::DebugVarInitilize(imva::kDebugMemory, "");
    const uint32_t before = imva::MemoryUsage_Current();
    void* p = Allocate(5 * kMiB);
    EXPECT_EQ(imva::MemoryUsage_Current(), before + 5 * kMiB + 24);
    imva::FreeMemoryInternal(p);
    EXPECT_EQ(imva::MemoryUsage_Current(), before);
    void* q = Allocate(5 * kMiB);
    EXPECT_EQ(q, p);
    EXPECT_EQ(imva::MemoryUsage_Current(), before + 5 * kMiB + 24);
    imva::FreeMemoryInternal(q);
    imva::DebugVarInitilize(0, "");
    imva::MemoryUsage_Reset();
}

/* Threads allocating and freeing large blocks at once never get the same
 * block. */
TEST_F(KeptBlocks, ThreadsNeverShareABlock) {
    std::vector<std::thread> threads;
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 40; ++i) {
                uint8_t* p = static_cast<uint8_t*>(
                    imva::AllocateMemoryInternal(nullptr, 4 * kMiB + uint32_t(t), imva::kAllocKeep));
                if (!p) {
                    ++wrong[size_t(t)];
                    continue;
                }
                std::memset(p, t, 4 * kMiB);
                std::this_thread::yield();
                wrong[size_t(t)] += p[0] != t || p[2 * kMiB] != t || p[4 * kMiB - 1] != t;
                imva::FreeMemoryInternal(p);
            }
        });
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(wrong, std::vector<int>(8, 0));
}
