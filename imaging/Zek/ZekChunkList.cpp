/*
 * Hands out zeroed list entries from a chain of chunks, so that short lists need no allocation and
 * a reset list reuses its memory. Append fills the current chunk, moves along the chain and adds a
 * chunk only at its end; the entries themselves are linked separately, in order of appending. Init
 * must run before any other call.
 */
#include "Zek.h"

#include <cstring>

#include "core/ImvaMemory.h"

namespace imva {
namespace {

void* Block(int module, const zek_s_ChunkList* list, uint64_t bytes) {
    if (bytes > UINT32_MAX) return nullptr;
    return list->allocMode == kZekTracked
               ? ZekAllocate(module, nullptr, uint32_t(bytes), kAllocZero, list->group, __LINE__, "ZekstructManager.c")
               : AllocateMemory(nullptr, uint32_t(bytes), kAllocZero);
}

}  // namespace

void ZekChunkListInit(zek_s_ChunkList* list, uint64_t group, int32_t allocMode) {
    memset(list, 0, sizeof *list);
    // The record points into itself from here on, so a bytewise copy of it would still use the
    // entries of the original.
    list->firstChunk.entries = list->embedded;
    list->firstChunk.capacity = kZekEmbeddedEntries;
    list->current = &list->firstChunk;
    list->group = group;
    list->allocMode = allocMode;
    list->state = 1;
}

void ZekChunkListReset(zek_s_ChunkList* list) {
    list->first = list->last = nullptr;
    list->count = 0;
    list->state = 1;
    for (zek_s_Chunk* c = &list->firstChunk; c; c = c->next) {
        // Clearing here is what lets Append hand out zero payloads from reused chunks.
        if (c->entries && c->capacity > 0) memset(c->entries, 0, sizeof(zek_s_Entry) * size_t(c->capacity));
        c->used = 0;
    }
    list->current = &list->firstChunk;
}

uint8_t* ZekChunkListAppend(int module, zek_s_ChunkList* list, int chunkMode, int32_t chunkSize, int* status) {
    auto fail = [status](int s) -> uint8_t* {
        if (status) *status = s;
        return nullptr;
    };
    if (!list || list->state != 1) return fail(Zek_UNSUPPORTED);
    // The search starts at the current chunk, as those before it are used up. After a reset of a
    // list with three chunks of 10, the next 30 appends need no allocation.
    zek_s_Chunk* c = list->current;
    while (c && c->used >= c->capacity && c->next) c = c->next;
    zek_s_Entry* e;
    if (c->used < c->capacity) {
        list->current = c;
        e = c->entries + c->used;
    } else {
        list->current = c;
        const int32_t n = chunkMode == 2 ? kZekEmbeddedEntries : chunkSize;
        if (n <= 0) return fail(Zek_PARAERROR);
        if (list->allocMode != kZekTracked && list->allocMode != kZekPlain) return fail(Zek_NODATA);
        zek_s_Chunk* chunk = static_cast<zek_s_Chunk*>(Block(module, list, sizeof(zek_s_Chunk)));
        if (!chunk) return fail(Zek_LOWMEMORY);
        // The descriptor is linked before its entries are requested, so Release can still find and
        // free it if that request fails.
        c->next = chunk;
        list->current = chunk;
        /* A descriptor whose entries cannot be had stays linked with
         * capacity 0 and is passed over later. */
        chunk->entries = static_cast<zek_s_Entry*>(Block(module, list, uint64_t(n) * sizeof(zek_s_Entry)));
        if (!chunk->entries) return fail(Zek_LOWMEMORY);
        chunk->capacity = n;
        c = chunk;
        e = chunk->entries;
    }
    ++c->used;
    e->next = nullptr;
    if (list->last)
        list->last->next = e;
    else
        list->first = e;
    list->last = e;
    ++list->count;
    if (status) *status = Zek_SUCCESS;
    return e->payload;
}

void ZekChunkListRelease(zek_s_ChunkList* list) {
    if (list->allocMode == kZekPlain) {
        // The walk starts after the first chunk, which is part of the record and must not be
        // freed.
        zek_s_Chunk* c = list->firstChunk.next;
        while (c) {
            // The link is read before the descriptor that holds it is freed.
            zek_s_Chunk* next = c->next;
            FreeMemoryBlock(c->entries);
            FreeMemoryBlock(c);
            c = next;
        }
    }
    ZekChunkListInit(list, list->group, list->allocMode);
}

}  // namespace imva
