/* A singly linked list of 8-byte payloads whose entries come from chunks:
 * the first ten live in the record itself, later chunks are allocated on
 * demand and kept, cleared, when the list is reset. */
#ifndef ZEK_CHUNK_LIST_H
#define ZEK_CHUNK_LIST_H

#include <cstdint>

namespace imva {

struct zek_s_Entry {
    uint8_t payload[8];
    zek_s_Entry* next;
};

struct zek_s_Chunk {
    zek_s_Entry* entries;
    int32_t capacity;
    int32_t used;
    zek_s_Chunk* next;
};

constexpr int32_t kZekEmbeddedEntries = 10;

struct zek_s_ChunkList {
    zek_s_Entry embedded[kZekEmbeddedEntries];
    zek_s_Entry* first;
    zek_s_Entry* last;
    zek_s_Chunk firstChunk;
    zek_s_Chunk* current;
    int32_t count;
    int32_t state; /* 1: ready */
    uint64_t group;
    int32_t allocMode; /* 1 tracked in the group, 2 plain library blocks */
};

void ZekChunkListInit(zek_s_ChunkList* list, uint64_t group, int32_t allocMode);
/* Empties the list and clears every chunk; no chunk is released. */
void ZekChunkListReset(zek_s_ChunkList* list);
/* Appends one entry and gives its payload (zero on first hand-out after a
 * reset), or null with the status: -3 list not ready, -4 a new chunk of
 * non-positive size, -11 a new chunk in another allocation mode, -2 no
 * memory. Chunk mode 2 makes new chunks of 10 entries, any other of
 * chunkSize. The status may be null. */
uint8_t* ZekChunkListAppend(int module, zek_s_ChunkList* list, int chunkMode, int32_t chunkSize, int* status);
/* Releases the chunks of a list in allocation mode 2 (those of mode 1 go
 * with their group) and sets the list up again empty. */
void ZekChunkListRelease(zek_s_ChunkList* list);

}  // namespace imva

#endif
