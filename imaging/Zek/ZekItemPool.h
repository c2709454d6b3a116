/* The structure manager's item pool and contour results: returning items to
 * the pool's free part, destroying a pool, releasing contour results. */
#ifndef ZEK_ITEM_POOL_H
#define ZEK_ITEM_POOL_H

#include <cstdint>

namespace imva {

/* The header in front of every item's data: its neighbours in the pool's
 * list of all items. */
struct ZekItemHeader {
    ZekItemHeader* prev;
    ZekItemHeader* next;
};

struct ZekStorageBlock {
    ZekStorageBlock* next;
};

/* Items in use come first in the list, the free ones from firstFree to the
 * tail. linkOffset is the offset inside an item's data of the pointer to
 * the next item of a caller's chain (-1: items are not chained). Blocks are
 * library blocks. */
struct ZekItemPool {
    int32_t inUse;
    int32_t linkOffset;
    ZekItemHeader* head;
    ZekItemHeader* tail;
    ZekItemHeader* firstFree;
    ZekStorageBlock* blocks;
};

inline void* ZekItemData(ZekItemHeader* item) { return item + 1; }
inline ZekItemHeader* ZekItemOf(void* data) { return static_cast<ZekItemHeader*>(data) - 1; }

/* Returns count items of the chain that starts at the data `first` (count
 * -1: the whole chain; unchained pools: exactly 1) to the free part: each
 * leaves its place and goes directly after the first free item, or to the
 * end as the first free item when there is none; the tail stays and becomes
 * the first free item. *released (when given) receives the number. 0, or -4
 * when the chain holds fewer items than asked for (nothing released). */
int ZekReleaseItems(ZekItemPool* pool, void* first, int32_t count, int32_t* released);

/* Releases the pool's storage blocks (the chain detached first), then the
 * pool itself (a library block). 0, also for a null pool. */
int ZekDestroyPool(ZekItemPool* pool);

/* A contour whose first field is its point buffer. */
struct ZekContourObject {
    void* points;
    int32_t count;
};

constexpr int kZekContourChildren = 20;

struct ZekContourResult {
    ZekContourObject* main;
    int32_t childCount;
    /* Elements of one children's block, the block itself in slot 0. */
    ZekContourObject* children[kZekContourChildren];
};

/* Releases every record's main contour (points, then the contour), its
 * children's point buffers and the children's block, then the array
 * (all library blocks), and nulls *results. */
void ZekFreeContourResults(ZekContourResult** results, int32_t count);

}  // namespace imva

#endif
