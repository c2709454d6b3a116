#include "ImvaMemory.h"

#include <malloc.h>
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "ImvaDebug.h"
#include "ImvaHot.h"
#include "ImvaKeptBlocks.h"
#include "ImvaLifecycle.h"

namespace imva {
namespace {

constexpr const char* kSrc = "Public.c";
constexpr uint32_t kEntrySize = 24;

struct UsageEntry {
    void* block;
    uint32_t accounted;
    UsageEntry* next;
};

/* Allocations may come from parallel loops while accounting is on. */
std::mutex g_usageMutex;
UsageEntry* g_usageHead = nullptr;
uint32_t g_usageCurrent = 0;
uint32_t g_usageMax = 0;

struct HostSlots {
    HostAlloc alloc = nullptr;
    HostFree free = nullptr;
    HostRealloc realloc = nullptr;
    HostUsableSize usable = nullptr;
    bool any() const { return alloc || free || realloc || usable; }
    bool all() const { return alloc && free && realloc && usable; }
};
HostSlots g_host;

bool Accounting() { return (ImvaDebugWord() & kDebugMemory) != 0; }

std::atomic<uint64_t> g_failAt{0};
std::atomic<uint64_t> g_counted{0};

/* True for the allocation the test hook picked to fail. */
bool InjectedFailure() {
    if (g_failAt.load(std::memory_order_relaxed) == 0) return false;
    return ++g_counted == g_failAt.load(std::memory_order_relaxed);
}

/* Fresh blocks from this size on ask for huge pages where the system gives
 * them on request: first touching such a block otherwise takes a fault
 * every 4 KiB, on whichever thread writes it. The block stays an ordinary
 * malloc block; only the 2 MiB ranges wholly inside it are marked. */
constexpr size_t kHugeMin = size_t(4) << 20;
constexpr uintptr_t kHugePage = uintptr_t(2) << 20;

void AskHugePages(void* block, size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const uintptr_t start = (uintptr_t(block) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (uintptr_t(block) + size) & ~(kHugePage - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)block, (void)size;
#endif
}

}  // namespace

void SetAllocationFailure(uint64_t nth) {
    g_counted = 0;
    g_failAt = nth;
}

uint64_t AllocationsCounted() { return g_counted.load(); }

void* AllocateMemoryInternal(void* old, uint32_t size, uint16_t flags) {
    const bool zero = (flags & kAllocZero) != 0;
    void* result;
    if (InjectedFailure()) {
        result = nullptr;
    } else if (!old) {
        /* A page-sized block is cleared by the team; calloc would clear it on one thread. */
        const bool team = zero && size >= kBlockTeamMin;
        const bool keep = (flags & kAllocKeep) != 0;
        void* kept = keep && 2 * uint64_t(size) >= kKeptBlockMin ? TakeKeptBlock(size) : nullptr;
        result = kept ? kept : zero && !team ? calloc(1, size) : malloc(size);
        if (result && size >= kHugeMin) AskHugePages(result, size);
        if (result && (team || (kept && zero))) FillBlock(result, 0, size);
        if (result && keep) MarkKeepable(result);
    } else if (malloc_usable_size(old) >= size) {
        result = old;
        if (zero) FillBlock(result, 0, size);
    } else {
        /* A block that moves is no longer one to keep. */
        Unmark(old);
        result = realloc(old, size);
        if (result && zero) FillBlock(result, 0, size);
    }
    if (!result) {
        IMVA_LOG(0x80000009, kSrc, "Output pointer=%p\n", result);
        return nullptr;
    }
    if (Accounting()) MemoryUsage_Add(old, result, size);
    IMVA_LOG(0x80000009, kSrc, "Output pointer=%p\n", result);
    return result;
}

bool HostAllocatorSet() { return g_host.any(); }

void* AllocateMemory(void* old, uint32_t size, uint16_t flags) {
    if (!g_host.any()) return AllocateMemoryInternal(old, size, flags);
    if (!g_host.all()) return nullptr;
    void* result;
    if (InjectedFailure()) {
        result = nullptr;
    } else if (!old) {
        IMVA_LOG(0x80000005, kSrc, "Allocate buffer with external user provided functions.\n");
        result = g_host.alloc(size);
    } else if (g_host.usable(old) < size) {
        IMVA_LOG(0x80000005, kSrc, "Re-allocate buffer with external user provided functions.\n");
        result = g_host.realloc(old, size);
    } else {
        result = old;
    }
    if (result && (flags & kAllocZero)) FillBlock(result, 0, size);
    if (result && Accounting()) MemoryUsage_Add(old, result, size);
    IMVA_LOG(0x80000009, kSrc, "Output pointer=%p\n", result);
    return result;
}

long FreeMemoryInternal(void* block) {
    if (!block) return 0;
    if (Accounting()) MemoryUsage_Sub(block);
    if (!KeepBlock(block)) free(block);
    return 0;
}

long FreeMemoryBlock(void* block) {
    if (!g_host.any()) return FreeMemoryInternal(block);
    if (g_host.all() && block) {
        if (Accounting()) MemoryUsage_Sub(block);
        IMVA_LOG(0x80000005, kSrc, "Free buffer with external user provided functions.\n");
        g_host.free(block);
    }
    return 0;
}

int ImvaAllocBlock(uint64_t bytes, void** out) {
    if (!out || bytes > UINT32_MAX) return 0;
    void* block = AllocateMemory(nullptr, static_cast<uint32_t>(bytes), kAllocZero);
    if (!block) return 0;
    *out = block;
    return 1;
}

void ImvaFreeBlock(void** block) {
    if (!block) return;
    FreeMemoryBlock(*block);
    *block = nullptr;
}

int SetAllocFunctions(HostAlloc alloc, HostFree freeFn, HostRealloc reallocFn, HostUsableSize usable) {
    if (GetInitializeCount() > 0)
        IMVA_LOG(1, kSrc, "Warning!!Should be called before InitializeLib() and after TerminateLib().\n");
    g_host.alloc = alloc;
    g_host.free = freeFn;
    g_host.realloc = reallocFn;
    g_host.usable = usable;
    return g_host.all() ? 1 : 0;
}

void MemoryUsage_Add(void* old, void* block, uint32_t size) {
    std::lock_guard<std::mutex> lock(g_usageMutex);
    UsageEntry* entry = nullptr;
    UsageEntry* tail = nullptr;
    if (g_usageHead && old) {
        for (UsageEntry* e = g_usageHead; e; e = e->next) {
            if (e->block == old) {
                entry = e;
                break;
            }
        }
    }
    if (!entry) {
        for (tail = g_usageHead; tail && tail->next; tail = tail->next) {
        }
        entry = static_cast<UsageEntry*>(malloc(sizeof(UsageEntry)));
        if (!entry) {
            IMVA_LOG(1, kSrc, "Warning!!Memory allocation failed on MemoryUsage.\n");
            return;
        }
        *entry = UsageEntry{nullptr, 0, nullptr};
        if (tail)
            tail->next = entry;
        else
            g_usageHead = entry;
    }
    const uint64_t wanted = static_cast<uint64_t>(size) + kEntrySize;
    const uint32_t growth = wanted > entry->accounted ? static_cast<uint32_t>(wanted - entry->accounted) : 0;
    entry->block = block;
    entry->accounted += growth;
    g_usageCurrent += growth;
    if (g_usageCurrent > g_usageMax) g_usageMax = g_usageCurrent;
}

void MemoryUsage_Sub(void* block) {
    std::lock_guard<std::mutex> lock(g_usageMutex);
    UsageEntry* prev = nullptr;
    for (UsageEntry* e = g_usageHead; e; prev = e, e = e->next) {
        if (e->block != block) continue;
        g_usageCurrent = e->accounted > g_usageCurrent ? 0 : g_usageCurrent - e->accounted;
        if (prev)
            prev->next = e->next;
        else
            g_usageHead = e->next;
        free(e);
        return;
    }
}

uint32_t MemoryUsage_Current() {
    std::lock_guard<std::mutex> lock(g_usageMutex);
    return g_usageCurrent;
}

uint32_t MemoryUsage_Max() {
    std::lock_guard<std::mutex> lock(g_usageMutex);
    return g_usageMax;
}

void MemoryUsage_Reset() {
    std::lock_guard<std::mutex> lock(g_usageMutex);
    while (g_usageHead) {
        UsageEntry* next = g_usageHead->next;
        free(g_usageHead);
        g_usageHead = next;
    }
    g_usageCurrent = 0;
    g_usageMax = 0;
}

namespace {
std::atomic<MemoryTestFunction> g_memoryTest{nullptr};
}  // namespace

void SetMemoryTest(MemoryTestFunction test) { g_memoryTest.store(test); }

long MemoryAllocationTest(const void* buffer, uint32_t elementSize, uint32_t count, long* status) {
    if (const MemoryTestFunction test = g_memoryTest.load()) return test(buffer, status);
    const uint32_t level = ImvaDebugWord() & kDebugLevelMask;
    if (level <= 5) {
        if (status) *status = 0;
        return 0;
    }
    IMVA_LOG(0x80000001, kSrc, "In\n");
    const uint64_t bytes = static_cast<uint64_t>(elementSize) * count;
    if (buffer && bytes > 0) {
        const uint64_t position = bytes - 1;
        IMVA_LOG(0x80000001, kSrc, "In: Testing to read from pBuffer, pBuffer=%p, at position=%u\n", buffer,
                 static_cast<unsigned>(position));
        volatile uint8_t* p = const_cast<volatile uint8_t*>(static_cast<const volatile uint8_t*>(buffer));
        const uint8_t value = p[position];
        if (level > 8) {
            IMVA_LOG(0x80000001, kSrc, "In: Testing to write to pBuffer, pBuffer=%p, at position=%u\n", buffer,
                     static_cast<unsigned>(position));
            p[position] = value;
        }
    }
    IMVA_LOG(0x80000001, kSrc, "In: Memory allocation testing...\n");
    long result = 0;
    long st = 0;
    void* probe = AllocateMemoryInternal(nullptr, 4096, 0);
    if (!probe) {
        IMVA_LOG(0x80000001, kSrc, ": Exception!!Critical issue!!Memory Test - Failed!!\n");
        result = -4004;
        st = -1011;
    }
    FreeMemoryInternal(probe);
    IMVA_LOG(0x80000001, kSrc, "Out: Memory Test - Msg=%ld, Status=%ld\n", result, st);
    if (status) *status = st;
    return result;
}

}  // namespace imva
