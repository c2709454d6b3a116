/* The registry of memory handed to callers. */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CLLDMemoryManager.h"

using ovrdrv::CLLDMemoryManager;

TEST(MemoryRegistry, GrowsPastItsStepAndForgetsWhatComesBack) {
    CLLDMemoryManager registry;
    std::vector<void*> blocks;
    for (int i = 0; i < 25; ++i) {
        // The first request is for 0 bytes and must still give a distinct, non-null block to
        // register.
        blocks.push_back(registry.NewMem(uint32_t(i * 3)));
        ASSERT_NE(blocks.back(), nullptr);
        // Filling each block to its full size touches all the bytes asked for, up to 72.
        std::memset(blocks.back(), i, size_t(i * 3));
    }
    EXPECT_EQ(registry.count(), 25);
    // Indexes 0, 2 and so on to 24 are 13 blocks, which leaves 25 - 13 = 12.
    for (size_t i = 0; i < blocks.size(); i += 2) registry.DeleteMem(blocks[i]);
    EXPECT_EQ(registry.count(), 12);
    EXPECT_FALSE(registry.Holds(blocks[0]));
    EXPECT_TRUE(registry.Holds(blocks[1]));
    /* Freed entries are used again before the array grows. */
    void* again = registry.NewMem(8);
    EXPECT_TRUE(registry.Holds(again));
    EXPECT_EQ(registry.count(), 13);
}

TEST(MemoryRegistry, UnknownPointersChangeNothing) {
    CLLDMemoryManager registry;
    void* block = registry.NewMem(16);
    int local = 0;
    // An address the registry never gave out must not be freed or change the count.
    registry.DeleteMem(&local);
    registry.DeleteMem(nullptr);
    EXPECT_EQ(registry.count(), 1);
    registry.DeleteMem(block);
    registry.DeleteMem(block);  // a second give-back is ignored
    EXPECT_EQ(registry.count(), 0);
}
