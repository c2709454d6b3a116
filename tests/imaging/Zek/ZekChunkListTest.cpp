/* The chunked entry list: the embedded chunk, growth, reuse after reset,
 * and its statuses. */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/ImvaMemory.h"
#include "Zek/Zek.h"

namespace {

using namespace imva;

constexpr uint64_t kGroup = 0x136;

// Appends n entries, tags each one's first byte with start + i and returns their addresses, so
// callers can check both order and reuse. Status starts at 9 so that a call which never writes it
// fails. The zero check also covers entries reused after a reset, which still held an old tag.
std::vector<uint8_t*> Fill(zek_s_ChunkList& l, int n, int chunkMode, int size = 4, int start = 0) {
    std::vector<uint8_t*> got;
    for (int i = 0; i < n; ++i) {
        int status = 9;
        uint8_t* p = ZekChunkListAppend(1, &l, chunkMode, size, &status);
        EXPECT_EQ(status, 0);
        EXPECT_NE(p, nullptr);
        for (int k = 0; k < 8; ++k) EXPECT_EQ(p[k], 0) << "a fresh entry reads zero";
        p[0] = uint8_t(start + i);
        got.push_back(p);
    }
    return got;
}

TEST(ZekChunkList, GrowsResetsAndReuses) {
    const uint32_t before = ZekTrackedBlocks(1);
    zek_s_ChunkList l;
    ZekChunkListInit(&l, kGroup, kZekTracked);
    const auto first = Fill(l, 10, 2);
    EXPECT_EQ(ZekTrackedBlocks(1), before) << "ten entries need no allocation";
    EXPECT_EQ(first[0], l.embedded[0].payload);
    const auto more = Fill(l, 1, 2, 4, 10);
    EXPECT_EQ(ZekTrackedBlocks(1), before + 2) << "one descriptor and one chunk of entries";
    EXPECT_EQ(l.count, 11);
    EXPECT_EQ(l.firstChunk.next->capacity, 10);
    int i = 0;
    // The links run across the chunk boundary: ten embedded entries, then the one tagged 10 in the
    // allocated chunk.
    for (zek_s_Entry* e = l.first; e; e = e->next, ++i) EXPECT_EQ(e->payload[0], i);
    EXPECT_EQ(i, 11);
    ZekChunkListReset(&l);
    EXPECT_EQ(l.count, 0);
    EXPECT_EQ(l.first, nullptr);
    const auto again = Fill(l, 11, 2);
    EXPECT_EQ(ZekTrackedBlocks(1), before + 2) << "a reset keeps the chunks";
    EXPECT_EQ(again[10], more[0]);
    EXPECT_EQ(again[3], first[3]);
    /* Chunk mode 1 takes the given size; size 0 on a full list is refused. */
    Fill(l, 9, 1, 3); /* the rest of the second chunk */
    // 11 entries plus 9 filled both chunks to 20, so these three need a new chunk, whose capacity
    // is the size passed.
    Fill(l, 3, 1, 3);
    EXPECT_EQ(l.current->capacity, 3);
    int status = 0;
    EXPECT_EQ(ZekChunkListAppend(1, &l, 1, 0, &status), nullptr);
    EXPECT_EQ(status, Zek_PARAERROR);
    EXPECT_EQ(l.count, 23);
    ZekFreeGroup(1, kGroup);
    EXPECT_EQ(ZekTrackedBlocks(1), before);
}

TEST(ZekChunkList, Statuses) {
    zek_s_ChunkList l;
    ZekChunkListInit(&l, kGroup, kZekPlain);
    // Overwrites what the initialiser set, so even the embedded entries are refused.
    l.state = 0;
    int status = 0;
    EXPECT_EQ(ZekChunkListAppend(1, &l, 2, 0, &status), nullptr);
    EXPECT_EQ(status, Zek_UNSUPPORTED);
    // Mode 7 only matters once memory is needed: ten embedded entries succeed and the eleventh
    // fails.
    ZekChunkListInit(&l, kGroup, 7);
    Fill(l, 10, 2);
    EXPECT_EQ(ZekChunkListAppend(1, &l, 2, 0, &status), nullptr);
    EXPECT_EQ(status, Zek_NODATA);
    /* Plain chunks, a failed entry block that leaves a descriptor of
     * capacity 0 behind, and the release of plain chunks. */
    ZekChunkListInit(&l, kGroup, kZekPlain);
    Fill(l, 10, 2);
    // Growth allocates the descriptor first and the entries second, so the second allocation is
    // the one to fail.
    SetAllocationFailure(2);
    EXPECT_EQ(ZekChunkListAppend(1, &l, 2, 0, &status), nullptr);
    SetAllocationFailure(0);
    EXPECT_EQ(status, Zek_LOWMEMORY);
    EXPECT_EQ(l.count, 10);
    // Appending must pass over the empty descriptor and still find room: 10 + 12 = 22.
    Fill(l, 12, 2);
    EXPECT_EQ(l.count, 22);
    EXPECT_EQ(l.firstChunk.next->capacity, 0);
    // The status pointer may be null.
    ZekChunkListAppend(1, &l, 2, 0, nullptr);
    ZekChunkListRelease(&l);
    EXPECT_EQ(l.count, 0);
    EXPECT_EQ(l.firstChunk.next, nullptr);
}

}  // namespace
