/* The registry of memory blocks that exports hand to the caller: every
 * record an export returns is a block of it, and the caller gives it back
 * with OvrMemFree. Blocks not given back are freed with the registry. */
#ifndef OVRDRV_CLLDMEMORYMANAGER_H
#define OVRDRV_CLLDMEMORYMANAGER_H

#include <cstddef>
#include <cstdint>

#include "OvraDrvThreadType.h"

namespace ovrdrv {

class CLLDMemoryManager {
public:
    CLLDMemoryManager();
    ~CLLDMemoryManager();
    CLLDMemoryManager(const CLLDMemoryManager&) = delete;
    CLLDMemoryManager& operator=(const CLLDMemoryManager&) = delete;

    /* A new block of size bytes, recorded; null when memory runs out. */
    void* NewMem(uint32_t size);
    /* Frees a recorded block; other pointers, null among them, are ignored. */
    void DeleteMem(void* block);
    /* A block recorded and not yet given back. */
    bool Holds(const void* block);
    int32_t count();

private:
    struct Entry {
        int32_t used;
        void* block;
    };
    static constexpr int32_t kGrowth = 10;

    ovrshared::mutex_Info lock_;
    Entry* entries_ = nullptr;
    int32_t capacity_ = 0;
    int32_t count_ = 0;
};

/* NewMem that throws std::bad_alloc instead of returning null. */
void* NewRegistryBlock(CLLDMemoryManager& registry, uint32_t size);

}  // namespace ovrdrv

#endif
