/*
 * Returns items to a pool's free part, and releases whole pools and arrays of contour results. The
 * pool keeps all items in one doubly linked list, with those in use ahead of the free ones, so
 * releasing an item only relinks it. A caller's chain is separate: it runs through a pointer
 * inside the item data and is collected before the list changes.
 */
#include "ZekItemPool.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/ImvaMemory.h"
#include "Zek.h"

namespace imva {

namespace {

void* NextInChain(const ZekItemPool& pool, void* data) {
    void* next = nullptr;
    std::memcpy(&next, static_cast<uint8_t*>(data) + pool.linkOffset, sizeof next);
    return next;
}

// Moves one item behind the first free one. With A, B, C all in use, releasing A gives B, C, A
// with A first free; releasing B then gives C, A, B.
void ReleaseOne(ZekItemPool* pool, ZekItemHeader* item) {
    if (item == pool->tail) {
        if (!pool->firstFree) pool->firstFree = item;
        return;
    }
    /* Leave the item's place. */
    if (item == pool->head) pool->head = item->next;
    // The item is not the tail here, so it has a successor and the list cannot become empty.
    if (item->prev) item->prev->next = item->next;
    if (item->next) item->next->prev = item->prev;
    if (ZekItemHeader* ff = pool->firstFree) {
        item->prev = ff;
        item->next = ff->next;
        if (ff->next)
            ff->next->prev = item;
        else
            pool->tail = item;
        ff->next = item;
    } else {
        item->prev = pool->tail;
        item->next = nullptr;
        pool->tail->next = item;
        pool->tail = item;
        pool->firstFree = item;
    }
}

}  // namespace

int ZekReleaseItems(ZekItemPool* pool, void* first, int32_t count, int32_t* released) {
    std::vector<void*> items;
    if (pool->linkOffset == -1) {
        // An unchained item has no link to follow, hence exactly one; a null item succeeds with 0
        // released.
        if (count != 1) return Zek_PARAERROR;
        if (first) items.push_back(first);
    } else {
        /* The chain is read whole before any item moves. */
        const int64_t wanted = count;
        for (void* d = first; d && (wanted < 0 || int64_t(items.size()) < wanted); d = NextInChain(*pool, d))
            items.push_back(d);
        if (wanted >= 0 && int64_t(items.size()) < wanted) return Zek_PARAERROR;
    }
    for (void* d : items) ReleaseOne(pool, ZekItemOf(d));
    pool->inUse -= int32_t(items.size());
    if (released) *released = int32_t(items.size());
    return Zek_SUCCESS;
}

int ZekDestroyPool(ZekItemPool* pool) {
    if (!pool) return Zek_SUCCESS;
    ZekStorageBlock* block = pool->blocks;
    pool->blocks = nullptr;
    while (block) {
        // The link lies inside the block, so it is read before the block is freed.
        ZekStorageBlock* next = block->next;
        FreeMemoryInternal(block);
        block = next;
    }
    FreeMemoryInternal(pool);
    return Zek_SUCCESS;
}

void ZekFreeContourResults(ZekContourResult** results, int32_t count) {
    if (!results || !*results) return;
    for (int32_t i = 0; i < count; ++i) {
        ZekContourResult& r = (*results)[i];
        if (r.main) {
            FreeMemoryInternal(r.main->points);
            FreeMemoryInternal(r.main);
        }
        // Keeps the loop inside the fixed array, whatever count the record holds.
        const int32_t children = std::clamp(r.childCount, 0, kZekContourChildren);
        for (int32_t c = 0; c < children; ++c)
            if (r.children[c]) FreeMemoryInternal(r.children[c]->points);
        // Slot 0 is the block that contains all the child contours, so it goes last, after their
        // point buffers have been read from it.
        if (children > 0) FreeMemoryInternal(r.children[0]);
    }
    FreeMemoryInternal(*results);
    *results = nullptr;
}

}  // namespace imva
