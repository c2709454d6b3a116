/* The item pool: the order in which released items join the free part,
 * chained releases with their count rules, pool destruction and contour
 * result release (leaks would fail the sanitizer run). */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/ImvaMemory.h"
#include "Zek/ZekItemPool.h"

namespace {

using namespace imva;

// The header must stay the first member, since Id casts a header pointer straight back to its
// Item. The link must follow it directly, so that linkOffset 0, counted from the start of the item
// data, finds the chain pointer.
struct Item {
    ZekItemHeader header;
    void* link; /* the caller's chain, at offset 0 of the data */
    int id;
};

// A pool built by hand with n items in use, doubly linked in id order. A linkOffset of 0 lets a
// release follow Item::link, while -1 makes the pool unchained. The list points into the items
// vector, so that vector must not grow or move once the constructor has run.
struct Pool {
    explicit Pool(int n, int32_t linkOffset = 0) : items(size_t(n)) {
        // Clearing the whole struct leaves firstFree null, which is how the pool says that no item
        // is free yet. It has to come before the fields below are set.
        std::memset(&pool, 0, sizeof pool);
        pool.linkOffset = linkOffset;
        for (int i = 0; i < n; ++i) {
            items[size_t(i)].id = i;
            items[size_t(i)].link = nullptr;
            items[size_t(i)].header.prev = i > 0 ? &items[size_t(i - 1)].header : nullptr;
            items[size_t(i)].header.next = i + 1 < n ? &items[size_t(i + 1)].header : nullptr;
        }
        // front and back need at least one item, so n must be 1 or more.
        pool.head = &items.front().header;
        pool.tail = &items.back().header;
        pool.inUse = n;
    }
    void* Data(int i) { return ZekItemData(&items[size_t(i)].header); }
    int Id(ZekItemHeader* h) const { return h ? reinterpret_cast<Item*>(h)->id : -1; }
    /* The list from the head, checked against the back links. */
    std::vector<int> Order() const {
        // The walk keeps the item visited last in prev. Comparing it with each back link, and at
        // the end with pool.tail, shows a half-updated link that a forward walk alone would miss.
        std::vector<int> ids;
        ZekItemHeader* prev = nullptr;
        for (ZekItemHeader* h = pool.head; h; prev = h, h = h->next) {
            EXPECT_EQ(h->prev, prev);
            ids.push_back(Id(h));
        }
        EXPECT_EQ(prev, pool.tail);
        return ids;
    }
    std::vector<Item> items;
    ZekItemPool pool;
};

TEST(ZekReleaseItems, ReleasedItemsGoDirectlyAfterTheFirstFreeOne) {
    Pool p(4, -1);
    int32_t released = 0;
    struct Step {
        int item;
        std::vector<int> order;
        int firstFree;
    };
    // The steps share one pool, so each order builds on the one before. From 0 1 2 3, releasing 1
    // moves it to the end; 0 then goes behind 1, and 3 goes between 1 and 0. Releasing 2 last
    // leaves the first free item at the head, as nothing is in use any more.
    const Step steps[] = {
        {1, {0, 2, 3, 1}, 1}, /* no free item: to the end, first free */
        {0, {2, 3, 1, 0}, 1}, /* the head: the head moves on */
        {3, {2, 1, 3, 0}, 1}, /* after the first free item, before the others */
        {2, {1, 2, 3, 0}, 1},
    };
    int inUse = 4;
    for (const Step& s : steps) {
        ASSERT_EQ(ZekReleaseItems(&p.pool, p.Data(s.item), 1, &released), 0) << s.item;
        EXPECT_EQ(released, 1);
        EXPECT_EQ(p.Order(), s.order) << "after releasing " << s.item;
        EXPECT_EQ(p.Id(p.pool.firstFree), s.firstFree);
        EXPECT_EQ(p.pool.inUse, --inUse);
    }
}

TEST(ZekReleaseItems, TheTailStaysAndBecomesTheFirstFreeItem) {
    Pool p(3, -1);
    ASSERT_EQ(ZekReleaseItems(&p.pool, p.Data(2), 1, nullptr), 0);
    EXPECT_EQ(p.Order(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(p.Id(p.pool.firstFree), 2);
    // With one item, head, tail and first free item are all the same, so the release must not
    // unlink it.
    Pool one(1, -1);
    ASSERT_EQ(ZekReleaseItems(&one.pool, one.Data(0), 1, nullptr), 0);
    EXPECT_EQ(one.pool.head, one.pool.tail);
    EXPECT_EQ(one.pool.firstFree, one.pool.head);
    EXPECT_EQ(one.pool.inUse, 0);
}

TEST(ZekReleaseItems, ChainedReleasesFollowTheLinkAndCheckTheCount) {
    Pool p(5);
    /* The caller's chain 3 -> 0 -> 4. */
    p.items[3].link = p.Data(0);
    p.items[0].link = p.Data(4);
    int32_t released = -1;
    // The count is checked before anything moves: released keeps its -1 and all five items stay in
    // use.
    EXPECT_EQ(ZekReleaseItems(&p.pool, p.Data(3), 4, &released), -4) << "the chain holds only 3";
    EXPECT_EQ(released, -1);
    EXPECT_EQ(p.pool.inUse, 5);
    // Item 3 goes to the end as the first free item, then 0 directly behind it. The count of 2
    // stops the walk before 4, which stays in use although 0 links to it.
    ASSERT_EQ(ZekReleaseItems(&p.pool, p.Data(3), 2, &released), 0);
    EXPECT_EQ(released, 2);
    EXPECT_EQ(p.Order(), (std::vector<int>{1, 2, 4, 3, 0}));
    ASSERT_EQ(ZekReleaseItems(&p.pool, p.Data(1), 0, &released), 0);
    EXPECT_EQ(released, 0);
    ASSERT_EQ(ZekReleaseItems(&p.pool, nullptr, -1, &released), 0);
    EXPECT_EQ(released, 0);
    Pool q(4);
    q.items[1].link = q.Data(2);
    // A count of -1 follows the chain to its null link, here 1 and then 2.
    ASSERT_EQ(ZekReleaseItems(&q.pool, q.Data(1), -1, &released), 0);
    EXPECT_EQ(released, 2);
    EXPECT_EQ(q.pool.inUse, 2);
    Pool u(2, -1);
    EXPECT_EQ(ZekReleaseItems(&u.pool, u.Data(0), 2, &released), -4) << "unchained pools release one item";
}

TEST(ZekDestroyPool, ReleasesTheBlockChainAndThePool) {
    auto* pool = static_cast<ZekItemPool*>(AllocateMemory(nullptr, sizeof(ZekItemPool), kAllocZero));
    ZekStorageBlock* last = nullptr;
    for (int i = 0; i < 3; ++i) {
        auto* b = static_cast<ZekStorageBlock*>(AllocateMemory(nullptr, 256, kAllocZero));
        // Each new block points to the one before it, so the pool starts at the newest and the
        // chain ends in the null of the first.
        b->next = last;
        last = b;
    }
    pool->blocks = last;
    EXPECT_EQ(ZekDestroyPool(pool), 0);
    EXPECT_EQ(ZekDestroyPool(nullptr), 0);
}

TEST(ZekFreeContourResults, ReleasesEveryBufferAndClearsThePointer) {
    auto alloc = [](uint32_t n) { return AllocateMemory(nullptr, n, kAllocZero); };
    auto* results = static_cast<ZekContourResult*>(alloc(2 * sizeof(ZekContourResult)));
    for (int r = 0; r < 2; ++r) {
        results[r].main = static_cast<ZekContourObject*>(alloc(sizeof(ZekContourObject)));
        results[r].main->points = alloc(64);
        results[r].childCount = r == 0 ? 3 : 0;
    }
    // The three children lie in one allocation, and children[0] is its start. The other child
    // pointers point inside it, so only their points buffers can be released one by one.
    auto* block = static_cast<ZekContourObject*>(alloc(3 * sizeof(ZekContourObject)));
    for (int c = 0; c < 3; ++c) {
        block[c].points = alloc(32);
        results[0].children[c] = &block[c];
    }
    ZekFreeContourResults(&results, 2);
    EXPECT_EQ(results, nullptr);
}

}  // namespace
