#include "ImvaKeptBlocks.h"

#include <malloc.h>

#include <cstdlib>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
#define IMVA_ASAN
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define IMVA_ASAN
#endif
#endif
#if defined(IMVA_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace imva {
namespace {

/* Oldest first. Plain arrays: blocks may be freed while static objects
 * are destroyed at exit. */
struct Kept {
    void* block;
    size_t usable;
};
std::mutex g_keptMutex;
Kept g_kept[kKeptBlocksMax];
int32_t g_keptCount = 0;
size_t g_keptBytes = 0;
/* The live blocks marked keepable, oldest first. */
constexpr int32_t kMarkedMax = 8;
void* g_marked[kMarkedMax];
int32_t g_markedCount = 0;

/* Removes entry i of the marked blocks, keeping the order of the others. */
void DropMarked(int32_t i) {
    for (int32_t k = i + 1; k < g_markedCount; ++k) g_marked[k - 1] = g_marked[k];
    --g_markedCount;
}

/* Forgets a marked block; false when it was not marked. */
bool Forget(void* block) {
    for (int32_t i = 0; i < g_markedCount; ++i)
        if (g_marked[i] == block) {
            DropMarked(i);
            return true;
        }
    return false;
}

/* Only blocks of these usable sizes are marked and kept, so that freeing
 * any other block takes no lock. */
bool KeepableSize(size_t usable) { return usable >= kKeptBlockMin && usable <= kKeptBytesMax; }

/* Under AddressSanitizer a kept block reads as freed memory. */
void Poison(void* block, size_t usable, bool poisoned) {
#if defined(IMVA_ASAN)
    if (poisoned)
        ASAN_POISON_MEMORY_REGION(block, usable);
    else
        ASAN_UNPOISON_MEMORY_REGION(block, usable);
#else
    (void)block, (void)usable, (void)poisoned;
#endif
}

/* Removes entry i, keeping the order of the others; returns its block,
 * usable again. */
void* Remove(int32_t i) {
    void* block = g_kept[i].block;
    Poison(block, g_kept[i].usable, false);
    g_keptBytes -= g_kept[i].usable;
    for (int32_t k = i + 1; k < g_keptCount; ++k) g_kept[k - 1] = g_kept[k];
    --g_keptCount;
    return block;
}

}  // namespace

void MarkKeepable(void* block) {
    if (!KeepableSize(malloc_usable_size(block))) return;
    const std::lock_guard<std::mutex> lock(g_keptMutex);
    if (g_markedCount == kMarkedMax) DropMarked(0);
    g_marked[g_markedCount++] = block;
}

void Unmark(void* block) {
    const std::lock_guard<std::mutex> lock(g_keptMutex);
    Forget(block);
}

void* TakeKeptBlock(size_t size) {
    const std::lock_guard<std::mutex> lock(g_keptMutex);
    int32_t best = -1;
    for (int32_t i = 0; i < g_keptCount; ++i) {
        const size_t usable = g_kept[i].usable;
        if (usable >= size && usable / 2 <= size && (best < 0 || usable < g_kept[best].usable)) best = i;
    }
    return best < 0 ? nullptr : Remove(best);
}

bool KeepBlock(void* block) {
    const size_t usable = malloc_usable_size(block);
    if (!KeepableSize(usable)) return false;
    const std::lock_guard<std::mutex> lock(g_keptMutex);
    if (!Forget(block)) return false;
    while (g_keptCount == kKeptBlocksMax || g_keptBytes + usable > kKeptBytesMax) free(Remove(0));
    Poison(block, usable, true);
    g_kept[g_keptCount++] = Kept{block, usable};
    g_keptBytes += usable;
    return true;
}

void ReleaseKeptBlocks() {
    const std::lock_guard<std::mutex> lock(g_keptMutex);
    g_markedCount = 0;
    while (g_keptCount > 0) free(Remove(g_keptCount - 1));
}

size_t KeptBlockBytes() {
    const std::lock_guard<std::mutex> lock(g_keptMutex);
    return g_keptBytes;
}

}  // namespace imva
