/* Tracked memory of the line-analysis toolkit.
 *
 * Every block a toolkit routine (or a module built on the toolkit) needs is
 * allocated in a group: per module (0 orientation detection, 1 form-line
 * removal, 2 the toolkit's own users), per calling thread and per group id.
 * A routine uses its own address as its group id and ends every return path
 * with ZekFreeAndReturn, which releases the whole group at once. The group
 * id 2 means a plain, untracked library block; 0 and 1 are the selectors of
 * ZekFreeGroup (all threads of the module, the calling thread).
 *
 * Each module's registry is guarded by a mutex of its own, so threads that
 * allocate at the same time cannot lose or double-free each other's
 * records. Sizes are checked: a request whose size with the block header
 * (or with ZekAllocateEx's extra half) does not fit 32 bits fails like a
 * lack of memory. */
#ifndef ZEK_MEMORY_H
#define ZEK_MEMORY_H

#include <cstdint>

namespace imva {

constexpr int kZekModules = 3;
constexpr int kZekModuleOrientation = 0;
constexpr int kZekModuleFormLines = 1;

constexpr uint64_t kZekAllThreads = 0; /* ZekFreeGroup selector */
constexpr uint64_t kZekThisThread = 1; /* ZekFreeGroup selector */
constexpr uint64_t kZekUntracked = 2;  /* group id of plain library blocks */

/* The group id of a routine: its own address. */
template <typename F>
uint64_t ZekGroupOf(F* routine) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(reinterpret_cast<void*>(routine)));
}

/* size usable bytes (flags 0x40: zero-filled) in the group, or null. With
 * an old pointer that this module, thread and group gave out, the block is
 * resized and keeps its place in the group; any other old pointer is
 * refused (null) and left alone. line and file name the call site. */
void* ZekAllocate(int module, void* old, uint32_t size, uint16_t flags, uint64_t group, int line, const char* file);
/* The same for size + size / 2 usable bytes. */
void* ZekAllocateEx(int module, void* old, uint32_t size, uint16_t flags, uint64_t group, int line,
                    const char* file);
/* Releases the module's tracked memory: selector 0 all threads, 1 the
 * calling thread, any other value that group of the calling thread. 0. */
int ZekFreeGroup(int module, uint64_t selector);
/* ZekFreeGroup(module, group), then status unchanged. */
int ZekFreeAndReturn(int module, int status, uint64_t group);
/* Releases every tracked block, group and thread record of all modules. */
int ZekFreeAllModules();
/* Copies size bytes into a block held in *slot: mode 1 a new block, mode 2
 * the slot's block resized (both zero-filled first). 0; -2 when the
 * allocation fails (*slot null); -4 for another mode (nothing touched). */
int ZekCopyToBlock(int module, const void* source, uint32_t size, void** slot, int mode, uint64_t group);

/* Number of tracked blocks of a module, over all threads (for checks). */
uint32_t ZekTrackedBlocks(int module);

}  // namespace imva

#endif
