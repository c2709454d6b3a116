#include "JPGJfif.h"

#include <cstring>

#include "core/ImvaMemory.h"
#include "JPGCommon.h"

namespace imva {

uint8_t* jpgAllocateECSData(uint8_t* block, uint32_t used, uint32_t* capacity, uint32_t initial,
                            uint32_t growth, bool clear) {
    if (!capacity) return nullptr;
    if (*capacity - used > growth) return block;
    if (block && *capacity != 0) {
        const uint64_t size = uint64_t{*capacity} + growth + 4;
        if (size > UINT32_MAX || used > *capacity) return nullptr;
        auto* grown = static_cast<uint8_t*>(jpgAllocateRetry(nullptr, static_cast<uint32_t>(size)));
        if (!grown) return nullptr;
        memcpy(grown, block, size_t{used} + 1);
        if (clear) memset(grown + used + 1, 0, size - used - 1);
        FreeMemoryInternal(block);
        *capacity += growth;
        return grown;
    }
    if (uint64_t{initial} + 4 > UINT32_MAX) return nullptr;
    auto* fresh = static_cast<uint8_t*>(jpgAllocateRetry(nullptr, initial + 4));
    if (!fresh) return nullptr;
    if (clear) memset(fresh, 0, size_t{initial} + 4);
    *capacity = initial;
    return fresh;
}

JPGECS* jpgAllocateFirstECS(int* count, uint32_t initial, uint32_t growth, bool clear) {
    if (!count || *count < 0) return nullptr;
    auto* ecs = static_cast<JPGECS*>(jpgAllocateRetry(nullptr, sizeof(JPGECS)));
    if (!ecs) return nullptr;
    memset(ecs, 0, sizeof *ecs);
    uint32_t capacity = 0;
    ecs->pData = jpgAllocateECSData(nullptr, 0, &capacity, initial, growth, clear);
    if (!ecs->pData) {
        FreeMemoryInternal(ecs);
        return nullptr;
    }
    ecs->ulSize = capacity;
    ++*count;
    return ecs;
}

JPGECS* jpgAllocateECS(int* count, JPGECS* current, uint32_t* bytePos, int32_t* bitPos, uint32_t initial,
                       uint32_t growth) {
    if (!current) {
        JPGECS* fresh = jpgAllocateFirstECS(count, initial, growth);
        if (fresh && bytePos && bitPos) *bytePos = 0, *bitPos = 0;
        return fresh;
    }
    if (!bytePos) {
        JPGECS* fresh = jpgAllocateFirstECS(count, initial, growth);
        if (fresh) current->pNext = fresh;
        return fresh;
    }
    if (*bytePos == 0 && (!bitPos || *bitPos == 0)) return current;
    JPGECS* fresh = jpgAllocateFirstECS(count, initial, growth);
    if (!fresh) return nullptr;
    const uint32_t length = *bytePos + ((bitPos && *bitPos > 0) ? 1 : 0);
    current->ulSize = length;
    if (bitPos) *bitPos = 0;
    *bytePos = 0;
    current->pNext = fresh;
    if (length > 0 && uint64_t{length} + 8 <= UINT32_MAX) {
        auto* exact = static_cast<uint8_t*>(jpgAllocateRetry(nullptr, length + 8));
        if (exact) {
            memcpy(exact, current->pData, length);
            /* The decoder reads into the slack on damaged data. */
            memset(exact + length, 0, 8);
            FreeMemoryInternal(current->pData);
            current->pData = exact;
        }
    }
    return fresh;
}

void jpgFreeECS(JPGECS* first) {
    while (first) {
        JPGECS* next = first->pNext;
        FreeMemoryInternal(first->pData);
        FreeMemoryInternal(first);
        first = next;
    }
}

void jpgResetJpeg(JFIFINFO* info) {
    if (!info) return;
    FreeMemoryInternal(info->pJFIF);
    jpgFreeECS(info->pECSFirst);
    for (int i = 0; i < 4; ++i) {
        FreeMemoryInternal(info->pQuantTb[i]);
        FreeMemoryInternal(info->pDCHuffTb[i]);
        FreeMemoryInternal(info->pACHuffTb[i]);
    }
    FreeMemoryInternal(info->pZeroPosition);
    FreeMemoryInternal(info->pDecoder);
    memset(info, 0, sizeof *info);
    info->nMCUWidth = 8;
    info->nMCUHeight = 8;
    memset(info->byQuantTbId, 255, sizeof info->byQuantTbId);
    memset(info->byDCTbId, 255, sizeof info->byDCTbId);
    memset(info->byACTbId, 255, sizeof info->byACTbId);
}

}  // namespace imva
