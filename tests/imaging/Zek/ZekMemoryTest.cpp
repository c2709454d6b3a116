/* The toolkit's tracked memory: groups released in one step on every path,
 * resizing in place and by moving, untracked blocks, per-thread records,
 * the whole-registry release, refused and oversized requests, and threads
 * allocating at once. The library's memory accounting is the witness that
 * every block went back. */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "Zek/Zek.h"

namespace {

using namespace imva;

constexpr uint64_t kGroupA = 0x1000, kGroupB = 0x2000;

/* Accounting on, nothing outstanding: every test starts and ends here. */
class ZekMemory : public ::testing::Test {
protected:
    // Accounting has to be on before the first allocation of the test, or its blocks would not be
    // counted.
    void SetUp() override {
        SetDebugWord(kDebugMemory);
        MemoryUsage_Reset();
    }
    // Tracked blocks go back first, so a test may leave some behind. What still counts afterwards
    // is an untracked block its owner did not release, or memory the toolkit lost.
    void TearDown() override {
        ZekFreeAllModules();
        EXPECT_EQ(MemoryUsage_Current(), 0u) << "blocks left after the test";
        SetDebugWord(0);
    }
};

TEST_F(ZekMemory, AGroupIsReleasedWithItsStatus) {
    void* a = ZekAllocate(0, nullptr, 100, kAllocZero, kGroupA, __LINE__, "test");
    void* b = ZekAllocate(0, nullptr, 300, 0, kGroupA, __LINE__, "test");
    void* other = ZekAllocate(0, nullptr, 50, 0, kGroupB, __LINE__, "test");
    ASSERT_TRUE(a && b && other);
    EXPECT_EQ(ZekTrackedBlocks(0), 3u);
    // The status passes through unchanged, so a function can release its group and return its code
    // in one statement on each of its exits.
    EXPECT_EQ(ZekFreeAndReturn(0, Zek_PARAERROR, kGroupA), Zek_PARAERROR);
    EXPECT_EQ(ZekTrackedBlocks(0), 1u) << "only the other group's block stays";
    EXPECT_EQ(ZekFreeAndReturn(0, Zek_SUCCESS, kGroupB), Zek_SUCCESS);
    EXPECT_EQ(ZekTrackedBlocks(0), 0u);
    EXPECT_EQ(ZekFreeAndReturn(0, -11, 0x9999), -11) << "a group that does not exist";
}

// An untracked block is entered in no group. Neither the group release nor the release of all
// modules finds it, so the test must free it itself before TearDown counts.
TEST_F(ZekMemory, UntrackedBlocksBelongToTheirOwner) {
    uint8_t* plain = static_cast<uint8_t*>(ZekAllocate(0, nullptr, 64, kAllocZero, kZekUntracked, __LINE__, "t"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(ZekTrackedBlocks(0), 0u);
    ZekFreeGroup(0, kZekUntracked);
    ZekFreeAllModules();
    EXPECT_GT(MemoryUsage_Current(), 0u) << "no release of the toolkit touches a plain block";
    // Writing the last byte would fail a sanitizer run if one of the releases had taken the block
    // after all.
    plain[63] = 1;
    FreeMemoryBlock(plain);
}

TEST_F(ZekMemory, ShrinkingKeepsTheBlockAndClearsIt) {
    uint8_t* a = static_cast<uint8_t*>(ZekAllocate(0, nullptr, 400, 0, kGroupA, __LINE__, "t"));
    // A second block in the group means the shrunk one has a neighbour in the list, so the count
    // and the release below also cover the links around it.
    uint8_t* b = static_cast<uint8_t*>(ZekAllocate(0, nullptr, 40, 0, kGroupA, __LINE__, "t"));
    memset(a, 0xAB, 400);
    // The block is large enough, so the address stays. kAllocZero clears the 100 bytes asked for
    // even on a resize, so old contents do not survive it.
    uint8_t* again = static_cast<uint8_t*>(ZekAllocate(0, a, 100, kAllocZero, kGroupA, __LINE__, "t"));
    ASSERT_EQ(again, a);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(again[i], 0) << i;
    EXPECT_EQ(ZekTrackedBlocks(0), 2u);
    (void)b;
    ZekFreeGroup(0, kGroupA);
    EXPECT_EQ(ZekTrackedBlocks(0), 0u);
}

TEST_F(ZekMemory, GrowingThatMovesKeepsTheGroupWhole) {
    std::vector<void*> blocks;
    for (int i = 0; i < 4; ++i) blocks.push_back(ZekAllocate(0, nullptr, 16, 0, kGroupA, __LINE__, "t"));
    /* The second-oldest block (inside the list) grows far beyond its size. */
    void* moved = ZekAllocate(0, blocks[1], 1 << 20, kAllocZero, kGroupA, __LINE__, "t");
    ASSERT_NE(moved, nullptr);
    // The moved block takes the place of the old one: 4 blocks, not 5. Its neighbours in the list
    // must point to the new address, or the group release below would walk into freed memory.
    // blocks[1] is not usable from here on.
    EXPECT_EQ(ZekTrackedBlocks(0), 4u);
    static_cast<uint8_t*>(moved)[(1 << 20) - 1] = 7;
    ZekFreeGroup(0, kGroupA);
    EXPECT_EQ(ZekTrackedBlocks(0), 0u);
}

TEST_F(ZekMemory, ABlockOfAnotherGroupIsNotResized) {
    void* a = ZekAllocate(1, nullptr, 32, 0, kGroupA, __LINE__, "t");
    // A resize must name the module and the group the block was allocated with. Otherwise it
    // returns null, and the block stays as it was under its own group.
    EXPECT_EQ(ZekAllocate(1, a, 4096, 0, kGroupB, __LINE__, "t"), nullptr);
    EXPECT_EQ(ZekAllocate(0, a, 4096, 0, kGroupA, __LINE__, "t"), nullptr) << "another module";
    EXPECT_EQ(ZekTrackedBlocks(1), 1u);
    ZekFreeGroup(1, kGroupA);
}

TEST_F(ZekMemory, SizesThatDoNotFitThirtyTwoBitsFail) {
    EXPECT_EQ(ZekAllocate(0, nullptr, UINT32_MAX - 4, 0, kGroupA, __LINE__, "t"), nullptr) << "with the header";
    // 0xB0000000 plus its half is 0x108000000. Cut to 32 bits that would be 0x08000000, and a
    // block far too small would pass for a good one.
    EXPECT_EQ(ZekAllocateEx(0, nullptr, 0xB0000000u, 0, kGroupA, __LINE__, "t"), nullptr) << "with the extra half";
    EXPECT_EQ(ZekAllocateEx(0, nullptr, 0xB0000000u, 0, kZekUntracked, __LINE__, "t"), nullptr);
    EXPECT_EQ(ZekTrackedBlocks(0), 0u);
    uint8_t* ex = static_cast<uint8_t*>(ZekAllocateEx(0, nullptr, 100, 0, kGroupA, __LINE__, "t"));
    ASSERT_NE(ex, nullptr);
    ex[149] = 1; /* 100 + 50 usable bytes */
    ZekFreeGroup(0, kGroupA);
}

TEST_F(ZekMemory, AFailedAllocationLeavesTheOldBlockInItsGroup) {
    uint8_t* a = static_cast<uint8_t*>(ZekAllocate(0, nullptr, 16, 0, kGroupA, __LINE__, "t"));
    a[0] = 42;
    SetAllocationFailure(1);
    // As with realloc, null means the old block still stands. A caller must keep its old pointer
    // until the result is known, or it loses the contents.
    EXPECT_EQ(ZekAllocate(0, a, 1 << 20, 0, kGroupA, __LINE__, "t"), nullptr);
    SetAllocationFailure(0);
    EXPECT_EQ(a[0], 42);
    EXPECT_EQ(ZekTrackedBlocks(0), 1u);
    ZekFreeGroup(0, kGroupA);
}

// Blocks are recorded by thread within a module, and the records outlive their thread: the two
// blocks of the joined thread still count. kZekThisThread takes only the block of the main thread,
// though the other thread used the same group number.
TEST_F(ZekMemory, TheCallingThreadSelectorLeavesOtherThreads) {
    ZekAllocate(0, nullptr, 10, 0, kGroupA, __LINE__, "t");
    std::thread other([] {
        ZekAllocate(0, nullptr, 10, 0, kGroupA, __LINE__, "t");
        ZekAllocate(0, nullptr, 10, 0, kGroupB, __LINE__, "t");
    });
    other.join();
    EXPECT_EQ(ZekTrackedBlocks(0), 3u);
    ZekFreeGroup(0, kZekThisThread);
    EXPECT_EQ(ZekTrackedBlocks(0), 2u);
    ZekFreeGroup(0, kZekAllThreads);
    EXPECT_EQ(ZekTrackedBlocks(0), 0u);
    // After the release of all threads the calling thread has no record left, so this allocation
    // must set up a new one. TearDown releases the block.
    EXPECT_NE(ZekAllocate(0, nullptr, 10, 0, kGroupA, __LINE__, "t"), nullptr) << "a fresh thread record";
    EXPECT_EQ(ZekTrackedBlocks(0), 1u);
}

TEST_F(ZekMemory, CopyToBlockModes) {
    const char text[] = "signature";
    void* slot = nullptr;
    // sizeof text includes the terminator, so the copied block is a complete string.
    EXPECT_EQ(ZekCopyToBlock(0, text, sizeof text, &slot, 1, kGroupA), Zek_SUCCESS);
    ASSERT_NE(slot, nullptr);
    EXPECT_STREQ(static_cast<char*>(slot), text);
    EXPECT_EQ(ZekCopyToBlock(0, "abc", 4, &slot, 2, kGroupA), Zek_SUCCESS);
    EXPECT_STREQ(static_cast<char*>(slot), "abc");
    void* const before = slot;
    // An unknown mode is refused before the slot is touched, so its block stays valid.
    EXPECT_EQ(ZekCopyToBlock(0, text, sizeof text, &slot, 3, kGroupA), Zek_PARAERROR);
    EXPECT_EQ(slot, before);
    SetAllocationFailure(1);
    // The start value is no real block. It shows that mode 1 does not use what the slot held, and
    // that a failed allocation sets the slot to null.
    void* fresh = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(ZekCopyToBlock(0, text, sizeof text, &fresh, 1, kGroupA), Zek_LOWMEMORY);
    SetAllocationFailure(0);
    EXPECT_EQ(fresh, nullptr);
    ZekFreeGroup(0, kGroupA);
}

/* Threads taking and releasing memory in one module at once: with the
 * module's registry unguarded, thread records are lost or freed twice. */
TEST_F(ZekMemory, ThreadsAllocatingAtOnceLoseNothing) {
    // Eight threads share module 1 and the same five group numbers. The blocks are never written
    // to; the test is only about the records of the module staying whole.
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            for (int round = 0; round < 200; ++round) {
                const uint64_t group = 0x100 + uint64_t(round % 5);
                for (int k = 0; k < 5; ++k) ZekAllocate(1, nullptr, uint32_t(16 + k + t), 0, group, __LINE__, "t");
                // Both ways of releasing take turns. Every third round drops all that the thread
                // holds, the others only the group just filled, so no round passes its blocks on
                // to the next.
                if (round % 3 == 0) ZekFreeGroup(1, kZekThisThread);
                else ZekFreeAndReturn(1, 0, group);
            }
            ZekFreeGroup(1, kZekThisThread);
        });
    for (auto& t : threads) t.join();
    // Counted after the joins, when no thread can still change the registry.
    EXPECT_EQ(ZekTrackedBlocks(1), 0u);
}

// Other tests and callers may compare with the bare numbers, as the pool tests do with -4, so a
// changed value must fail here.
TEST_F(ZekMemory, StatusCodes) {
    const struct {
        int value, expected;
    } codes[] = {{Zek_SUCCESS, 0},       {Zek_FITFAIL, -1},   {Zek_LOWMEMORY, -2}, {Zek_UNSUPPORTED, -3},
                 {Zek_PARAERROR, -4},    {Zek_NOTFOUND, -5},  {Zek_NODATA, -11},   {Zek_BUFFERSMALL, -13},
                 {Zek_SEEDMISMATCH, -24}, {Zek_ZEROMAGNITUDE, -6}, {Zek_CONSTANT, -12}};
    for (const auto& c : codes) EXPECT_EQ(c.value, c.expected);
}

}  // namespace
