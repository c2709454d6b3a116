/* The image library's allocator: every block handed to a caller comes from
 * AllocateMemory and goes back through FreeMemory. With debug word bit 29 the
 * live blocks are accounted in a usage list with current and maximum totals. */
#ifndef IMVA_MEMORY_H
#define IMVA_MEMORY_H

#include <cstddef>
#include <cstdint>

namespace imva {

constexpr uint16_t kAllocZero = 0x40;
/* A block of a size asked for again and again (a photograph's pages and
 * planes, one photograph after the other): once freed it is kept for the
 * next such request (ImvaKeptBlocks.h). */
constexpr uint16_t kAllocKeep = 0x100;

using HostAlloc = void* (*)(size_t);
using HostFree = void (*)(void*);
using HostRealloc = void* (*)(void*, size_t);
using HostUsableSize = size_t (*)(void*);

void* AllocateMemory(void* old, uint32_t size, uint16_t flags);
void* AllocateMemoryInternal(void* old, uint32_t size, uint16_t flags);
long FreeMemoryInternal(void* block);
long FreeMemoryBlock(void* block);  /* body of the exported FreeMemory */
int SetAllocFunctions(HostAlloc alloc, HostFree free, HostRealloc realloc, HostUsableSize usable);
/* Whether AllocateMemory's blocks come from the caller's functions. */
bool HostAllocatorSet();

void MemoryUsage_Add(void* old, void* block, uint32_t size);
void MemoryUsage_Sub(void* block);
uint32_t MemoryUsage_Current();
uint32_t MemoryUsage_Max();
void MemoryUsage_Reset();

/* Test hook: the nth allocation from now on (1 = the next one) fails as if
 * the system had no memory; 0 turns the hook off. Every allocation while
 * the hook is set is counted, whether it fails or not. */
void SetAllocationFailure(uint64_t nth);
uint64_t AllocationsCounted();

/* A zero-filled block of `bytes` bytes for the library's own work; 1 and
 * the block stored through `out`, or 0 (the caller's pointer as it was) when
 * the allocator fails or the size does not fit its 32-bit request. The free
 * accepts a null block and clears the caller's pointer. */
int ImvaAllocBlock(uint64_t bytes, void** out);
void ImvaFreeBlock(void** block);

long MemoryAllocationTest(const void* buffer, uint32_t elementSize, uint32_t count, long* status);
/* A memory test that takes the place of MemoryAllocationTest for the whole
 * module (a build of the library with a memory test of its own installs
 * one); null gives the library's own back. */
using MemoryTestFunction = long (*)(const void* buffer, long* status);
void SetMemoryTest(MemoryTestFunction test);

}  // namespace imva

#endif
