/* The job's transfer buffers and their spare block. */
#include <cstdlib>

#include "Internal.h"
#include "PageImage.h"
#include "ScanThreads.h"

namespace ovrsane {

namespace {

/* A block that came back from a page, for the next transfer buffer whose
 * block moves to a page. */
uint8_t* g_spareBlock = nullptr;
size_t g_spareCapacity = 0;

}  // namespace

/* The reader clears a transfer buffer whenever it takes it for a page, so
 * a buffer of the size asked for is kept from the last page, and a new one
 * is not cleared here. */
int AllocScanTransferBuffer(ScanTransferBuffer* b, uint32_t size, SANE_Status* st) {
    if (b->pBuffer == nullptr || b->dwBufferSize != size) {
        free(b->pBuffer);
        b->pBuffer = static_cast<uint8_t*>(malloc(size ? size : 1));
    }
    b->pData = b->pBuffer;
    b->dwDataSize = 0;
    if (!b->pBuffer) {
        b->dwBufferSize = 0;
        *st = SANE_STATUS_NO_MEM;
        return 0;
    }
    b->dwBufferSize = size;
    *st = SANE_STATUS_GOOD;
    return 1;
}

void FreeTransferBuffers() {
    for (auto& b : g_ScanTransferBuffer) {
        free(b.pBuffer);
        b = ScanTransferBuffer{};
    }
    free(g_spareBlock);
    g_spareBlock = nullptr;
    g_spareCapacity = 0;
}

uint8_t* TakeTransferBlock(size_t size) {
    uint8_t* block = g_spareBlock;
    if (block && g_spareCapacity < size) {
        free(block);
        block = nullptr;
    }
    g_spareBlock = nullptr;
    g_spareCapacity = 0;
    return block ? block : static_cast<uint8_t*>(malloc(size ? size : 1));
}

void ReturnTransferBlock(uint8_t* block, size_t capacity) {
    if (g_spareBlock && g_spareCapacity >= capacity) {
        free(block);
        return;
    }
    free(g_spareBlock);
    g_spareBlock = block;
    g_spareCapacity = capacity;
}

}  // namespace ovrsane
