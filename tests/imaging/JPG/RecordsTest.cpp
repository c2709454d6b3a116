/* Image record and segment record operations. */
#include <cstring>

#include <gtest/gtest.h>

#include "core/ImvaMemory.h"
#include "JPG/JPGCommon.h"
#include "JPG/JPGJfif.h"

namespace {

// Used 96 of 100 leaves room 4. Growth 3 is below that room, so the same block comes back; growth
// 4 equals it, so the block grows to 100 + 4 = 104. The loops read four bytes past the reported
// capacity (0 to 103, then up to 107), so the block must be larger than the capacity says.
TEST(ECSData, GrowsOnlyWhenRoomIsAtMostTheGrowth) {
    uint32_t capacity = 0;
    uint8_t* block = imva::jpgAllocateECSData(nullptr, 0, &capacity, 100, 4);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(capacity, 100u);
    for (int i = 0; i < 104; ++i) EXPECT_EQ(block[i], 0) << i;
    memset(block, 0xAB, 96);
    EXPECT_EQ(imva::jpgAllocateECSData(block, 96, &capacity, 100, 3), block);
    uint8_t* grown = imva::jpgAllocateECSData(block, 96, &capacity, 100, 4);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(capacity, 104u);
    EXPECT_EQ(grown[95], 0xAB);
    // Starts at 97 because byte 96 is carried over by the growth and not cleared, as the next test
    // checks.
    for (uint32_t i = 97; i < 108; ++i) EXPECT_EQ(grown[i], 0) << i;
    imva::FreeMemoryInternal(grown);
}

TEST(ECSData, GrowthWithoutClearingKeepsTheUsedBytesAndTheOneAfter) {
    uint32_t capacity = 0;
    uint8_t* block = imva::jpgAllocateECSData(nullptr, 0, &capacity, 100, 4, false);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(capacity, 100u);
    // One byte more than the used 96 is written, and no value is 0, so a lost or cleared byte
    // would show.
    for (int i = 0; i < 97; ++i) block[i] = static_cast<uint8_t>(i + 1);
    uint8_t* grown = imva::jpgAllocateECSData(block, 96, &capacity, 100, 4, false);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(capacity, 104u);
    for (int i = 0; i < 97; ++i) EXPECT_EQ(grown[i], i + 1) << i;
    imva::FreeMemoryInternal(grown);
}

TEST(ECS, ChainingClosesAndCounts) {
    int count = 0;
    imva::JPGECS* first = imva::jpgAllocateFirstECS(&count, 64, 16);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(count, 1);
    uint32_t pos = 0;
    int32_t bit = 0;
    /* Nothing written: the same segment. */
    EXPECT_EQ(imva::jpgAllocateECS(&count, first, &pos, &bit, 64, 16), first);
    EXPECT_EQ(count, 1);
    memset(first->pData, 0x5A, 10);
    // Byte 9 is begun but not full. It still belongs to the segment, so closing gives a size of 9
    // + 1 = 10.
    pos = 9;
    bit = 3;
    imva::JPGECS* second = imva::jpgAllocateECS(&count, first, &pos, &bit, 64, 16);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(first->pNext, second);
    EXPECT_EQ(first->ulSize, 10u);
    EXPECT_EQ(pos, 0u);
    EXPECT_EQ(bit, 0);
    EXPECT_EQ(first->pData[9], 0x5A);
    for (int i = 10; i < 18; ++i) EXPECT_EQ(first->pData[i], 0) << "slack " << i;
    EXPECT_EQ(second->ulPos, 0u);
    EXPECT_EQ(second->lDCPred[0], 0);
    // A negative count is refused with null.
    int negative = -1;
    EXPECT_EQ(imva::jpgAllocateFirstECS(&negative, 8, 8), nullptr);
    imva::jpgFreeECS(first);
}

TEST(ImageRecord, ResetFreesAndRestoresDefaults) {
    imva::JFIFINFO info;
    // The reset frees what the record's pointers hold, so stack garbage must be zeroed before the
    // first call.
    memset(&info, 0, sizeof info);
    imva::jpgResetJpeg(&info);
    // 0 is a valid table number in JPEG, so an unset id has to be 255.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(info.byQuantTbId[i], 255);
        EXPECT_EQ(info.byDCTbId[i], 255);
        EXPECT_EQ(info.byACTbId[i], 255);
    }
    EXPECT_EQ(info.nMCUWidth, 8);
    EXPECT_EQ(info.nMCUHeight, 8);
    info.pQuantTb[2] = static_cast<imva::JPGQuantTb*>(imva::jpgAllocateRetry(nullptr, sizeof(imva::JPGQuantTb)));
    info.pECSFirst = imva::jpgAllocateFirstECS(&info.nECSCount, 32, 32);
    info.pZeroPosition = static_cast<uint8_t*>(imva::jpgAllocateRetry(nullptr, 256));
    info.nWidth = 10;
    info.nDRI = 4;
    imva::jpgResetJpeg(&info); /* leak-checked under the sanitizer */
    EXPECT_EQ(info.pQuantTb[2], nullptr);
    EXPECT_EQ(info.pECSFirst, nullptr);
    EXPECT_EQ(info.nECSCount, 0);
    EXPECT_EQ(info.nWidth, 0);
    EXPECT_EQ(info.nDRI, 0);
    EXPECT_EQ(info.nMCUWidth, 8);
}

}  // namespace
