/*
 * Keeps track of allocated blocks so that a whole group, thread or module can be released in one
 * call. Each module has a mutex and a list of threads, each thread a list of groups, each group a
 * list of blocks. A small header in front of the caller's pointer links a tracked block into its
 * group. Allocate adds and resizes entries under the lock, while ZekFreeGroup detaches them under
 * the lock and frees them after leaving it. Termination empties all modules through the lifecycle
 * step at the end.
 */
#include "Zek.h"

#include <pthread.h>

#include <cstring>
#include <mutex>

#include "core/ImvaLifecycle.h"
#include "core/ImvaMemory.h"

namespace imva {
namespace {

constexpr uint32_t kHeader = 8;
constexpr uint16_t kZero = 0x40;

/* The header in front of each tracked block: the next block of its group,
 * 8 bytes on every target so that the caller's block keeps 8-byte alignment. */
struct alignas(8) BlockHeader {
    BlockHeader* next;
};
static_assert(sizeof(BlockHeader) == kHeader, "the block header is 8 bytes");

struct GroupRecord {
    uint64_t id;
    BlockHeader* blocks;
    GroupRecord* next;
};

struct ThreadRecord {
    pthread_t tid;
    GroupRecord* groups;
    ThreadRecord* next;
};

struct Module {
    std::mutex lock;
    ThreadRecord* threads = nullptr;
};

Module g_modules[kZekModules];

bool ValidModule(int module) { return module >= 0 && module < kZekModules; }

ThreadRecord* FindThread(Module& m, pthread_t tid) {
    for (ThreadRecord* t = m.threads; t; t = t->next)
        if (pthread_equal(t->tid, tid)) return t;
    return nullptr;
}

// Accepts a null thread, so the result of FindThread can be passed straight in for a thread that
// has no record yet.
GroupRecord* FindGroup(ThreadRecord* t, uint64_t id) {
    for (GroupRecord* g = t ? t->groups : nullptr; g; g = g->next)
        if (g->id == id) return g;
    return nullptr;
}

/* The link that points at a header of the group's list, or null. */
BlockHeader** LinkTo(GroupRecord* g, BlockHeader* header) {
    // Walking the links instead of the blocks lets the caller replace the first entry like a later
    // one. The header is only compared by address and is not read.
    for (BlockHeader** link = &g->blocks; *link; link = &(*link)->next)
        if (*link == header) return link;
    return nullptr;
}

// Each next pointer is read before its block is freed. Blocks and records come from different
// allocators, so each goes back through the matching free function.
void ReleaseGroup(GroupRecord* g) {
    for (BlockHeader* b = g->blocks; b;) {
        BlockHeader* next = b->next;
        FreeMemoryBlock(b);
        b = next;
    }
    FreeMemoryInternal(g);
}

void ReleaseThread(ThreadRecord* t) {
    for (GroupRecord* g = t->groups; g;) {
        GroupRecord* next = g->next;
        ReleaseGroup(g);
        g = next;
    }
    FreeMemoryInternal(t);
}

void ReleaseThreads(ThreadRecord* head) {
    while (head) {
        ThreadRecord* next = head->next;
        ReleaseThread(head);
        head = next;
    }
}

/* Tracked allocation of `total` bytes including the header. */
void* Allocate(int module, void* old, uint64_t usable, uint16_t flags, uint64_t group) {
    // An untracked block has no header and takes no lock, and the module number is not looked at.
    if (group == kZekUntracked) return usable > UINT32_MAX ? nullptr : AllocateMemory(old, uint32_t(usable), flags);
    if (!ValidModule(module) || usable + kHeader > UINT32_MAX) return nullptr;
    const uint32_t total = uint32_t(usable + kHeader);
    Module& m = g_modules[module];
    const pthread_t tid = pthread_self();
    /* A fresh block is taken before the lock: threads of one module then
     * queue only for the list walk, not for the allocator's work. */
    void* block = old ? nullptr : AllocateMemory(nullptr, total, flags);
    if (!old && !block) return nullptr;
    std::lock_guard<std::mutex> guard(m.lock);
    if (old) {
        // This address may not belong to a tracked block at all, so nothing is read through it
        // until LinkTo has found it in the caller's own group.
        BlockHeader* header = reinterpret_cast<BlockHeader*>(static_cast<uint8_t*>(old) - kHeader);
        GroupRecord* g = FindGroup(FindThread(m, tid), group);
        BlockHeader** link = g ? LinkTo(g, header) : nullptr;
        /* A block of another module, thread or group is refused: resizing it
         * here would leave a stale entry in its own list. */
        if (!link) return nullptr;
        // The successor is saved first because the resize may move the block and end the life of
        // the old header. Afterwards both the header and the link that led to it are rewritten, or
        // the list would still point at the old address.
        BlockHeader* const after = header->next;
        void* moved = AllocateMemory(header, total, flags);
        if (!moved) return nullptr;
        static_cast<BlockHeader*>(moved)->next = after;
        *link = static_cast<BlockHeader*>(moved);
        return static_cast<uint8_t*>(moved) + kHeader;
    }
    ThreadRecord* t = FindThread(m, tid);
    if (!t) {
        // Zero-filling leaves the group list null, which FindGroup and ReleaseThread rely on to
        // end their walks.
        t = static_cast<ThreadRecord*>(AllocateMemoryInternal(nullptr, sizeof(ThreadRecord), kZero));
        if (!t) {
            // The block is not linked into a group yet, so no later release would find it; it has
            // to be freed here.
            FreeMemoryBlock(block);
            return nullptr;
        }
        t->tid = tid;
        t->next = m.threads;
        m.threads = t;
    }
    GroupRecord* g = FindGroup(t, group);
    if (!g) {
        g = static_cast<GroupRecord*>(AllocateMemoryInternal(nullptr, sizeof(GroupRecord), kZero));
        if (!g) {
            // A thread record added just above stays in the module's list with no groups, and the
            // thread's next allocation finds it.
            FreeMemoryBlock(block);
            return nullptr;
        }
        g->id = group;
        g->next = t->groups;
        t->groups = g;
    }
    BlockHeader* header = static_cast<BlockHeader*>(block);
    header->next = g->blocks;
    g->blocks = header;
    return static_cast<uint8_t*>(block) + kHeader;
}

}  // namespace

void* ZekAllocate(int module, void* old, uint32_t size, uint16_t flags, uint64_t group, int /*line*/,
                  const char* /*file*/) {
    return Allocate(module, old, size, flags, group);
}

void* ZekAllocateEx(int module, void* old, uint32_t size, uint16_t flags, uint64_t group, int /*line*/,
                    const char* /*file*/) {
    // The sum is formed in 64 bits so that Allocate can refuse it instead of seeing a wrapped
    // size. A size of 5 gives 7 usable bytes, and a size of 100 gives 150, or 158 with the header
    // when tracked.
    return Allocate(module, old, uint64_t(size) + size / 2, flags, group);
}

int ZekFreeGroup(int module, uint64_t selector) {
    if (!ValidModule(module)) return Zek_SUCCESS;
    Module& m = g_modules[module];
    ThreadRecord* detached = nullptr;
    GroupRecord* group = nullptr;
    {
        std::lock_guard<std::mutex> guard(m.lock);
        if (selector == kZekAllThreads) {
            detached = m.threads;
            m.threads = nullptr;
        } else {
            const pthread_t tid = pthread_self();
            ThreadRecord** link = &m.threads;
            while (*link && !pthread_equal((*link)->tid, tid)) link = &(*link)->next;
            if (!*link) return Zek_SUCCESS;
            if (selector == kZekThisThread) {
                detached = *link;
                *link = detached->next;
                // ReleaseThreads follows the chain to its end, so without this cut it would also
                // free the records of other threads that are still in the list.
                detached->next = nullptr;
            } else {
                GroupRecord** g = &(*link)->groups;
                while (*g && (*g)->id != selector) g = &(*g)->next;
                // An unknown group counts as success, so a routine that allocated nothing can free
                // its group too. The untracked id 2 also ends here, since Allocate makes no record
                // for it.
                if (!*g) return Zek_SUCCESS;
                group = *g;
                *g = group->next;
            }
        }
    }
    // What was detached can no longer be reached through the registry, so it is freed without
    // holding up other threads. At most one of the two pointers is set.
    if (group) ReleaseGroup(group);
    ReleaseThreads(detached);
    return Zek_SUCCESS;
}

int ZekFreeAndReturn(int module, int status, uint64_t group) {
    ZekFreeGroup(module, group);
    return status;
}

int ZekFreeAllModules() {
    for (int module = 0; module < kZekModules; ++module) ZekFreeGroup(module, kZekAllThreads);
    return Zek_SUCCESS;
}

int ZekCopyToBlock(int module, const void* source, uint32_t size, void** slot, int mode, uint64_t group) {
    if (!slot || (mode != 1 && mode != 2)) return Zek_PARAERROR;
    // Mode 1 ignores what the slot holds, so an earlier block there is neither resized nor freed.
    // Mode 2 with a null slot allocates a new block.
    void* old = mode == 2 ? *slot : nullptr;
    void* block = ZekAllocate(module, old, size, kZero, group, __LINE__, "ZekstructManager");
    *slot = block;
    if (!block) return Zek_LOWMEMORY;
    // A null source copies nothing and still counts as success.
    if (source && size) memcpy(block, source, size);
    return Zek_SUCCESS;
}

uint32_t ZekTrackedBlocks(int module) {
    if (!ValidModule(module)) return 0;
    Module& m = g_modules[module];
    std::lock_guard<std::mutex> guard(m.lock);
    uint32_t n = 0;
    for (ThreadRecord* t = m.threads; t; t = t->next)
        for (GroupRecord* g = t->groups; g; g = g->next)
            for (BlockHeader* b = g->blocks; b; b = b->next) ++n;
    return n;
}

namespace {
/* Every termination frees the toolkit's blocks. */
const LifecycleSteps kLifecycle{{LifecycleStep::ToolkitMemory, [] { ZekFreeAllModules(); }}};
}  // namespace

}  // namespace imva
