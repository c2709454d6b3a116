#include "CLLDMemoryManager.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace ovrdrv {

using namespace ovrshared;

CLLDMemoryManager::CLLDMemoryManager() {
    if (!CreateOvraMutex(&lock_)) throw std::bad_alloc();
}

CLLDMemoryManager::~CLLDMemoryManager() {
    for (int32_t i = 0; i < capacity_; ++i)
        if (entries_[i].used) std::free(entries_[i].block);
    std::free(entries_);
    DestroyOvraMutex(&lock_);
}

void* CLLDMemoryManager::NewMem(uint32_t size) {
    LockOvraMutex(&lock_);
    void* block = nullptr;
    if (count_ == capacity_) {
        Entry* grown = static_cast<Entry*>(std::calloc(size_t(capacity_ + kGrowth), sizeof(Entry)));
        if (grown) {
            if (entries_) std::memcpy(grown, entries_, sizeof(Entry) * size_t(capacity_));
            std::free(entries_);
            entries_ = grown;
            capacity_ += kGrowth;
        }
    }
    for (int32_t i = 0; i < capacity_; ++i) {
        if (entries_[i].used) continue;
        /* At least one byte, so that every block has an address of its own. */
        block = std::malloc(size ? size : 1);
        if (block) {
            entries_[i].used = 1;
            entries_[i].block = block;
            ++count_;
        }
        break;
    }
    UnlockOvraMutex(&lock_);
    return block;
}

void CLLDMemoryManager::DeleteMem(void* block) {
    LockOvraMutex(&lock_);
    if (entries_ && block && capacity_ != 0) {
        for (int32_t i = 0; i < capacity_; ++i) {
            if (!entries_[i].used || entries_[i].block != block) continue;
            std::free(block);
            entries_[i].used = 0;
            entries_[i].block = nullptr;
            --count_;
            break;
        }
    }
    UnlockOvraMutex(&lock_);
}

bool CLLDMemoryManager::Holds(const void* block) {
    LockOvraMutex(&lock_);
    bool found = false;
    for (int32_t i = 0; i < capacity_ && !found; ++i) found = entries_[i].used && entries_[i].block == block;
    UnlockOvraMutex(&lock_);
    return found;
}

int32_t CLLDMemoryManager::count() {
    LockOvraMutex(&lock_);
    const int32_t n = count_;
    UnlockOvraMutex(&lock_);
    return n;
}

void* NewRegistryBlock(CLLDMemoryManager& registry, uint32_t size) {
    void* block = registry.NewMem(size);
    if (!block) throw std::bad_alloc();
    return block;
}

}  // namespace ovrdrv
