/* The handle's page buffers and the job's transfer buffers. */
#include <cstdlib>
#include <cstring>

#include "core/ImvaHot.h"
#include "Internal.h"
#include "OvraImageProc/ImvaCalls.h"
#include "PageTraffic.h"
#include "ScanThreads.h"

namespace ovrsane {

namespace {

int Alloc(BUFFER* b, uint32_t size, SANE_Status* st) {
    free(b->pBuffer);
    *b = BUFFER{};
    b->pBuffer = static_cast<uint8_t*>(calloc(size ? size : 1, 1));
    if (!b->pBuffer) {
        *st = SANE_STATUS_NO_MEM;
        return 0;
    }
    b->dwBufferSize = size;
    b->pData = b->pBuffer;
    *st = SANE_STATUS_GOOD;
    return 1;
}

}  // namespace

int AllocDriverBuffer(Orvane_Scanner* s, uint32_t size, SANE_Status* st) { return Alloc(&s->driver_buffer, size, st); }
int AllocIPBuffer(Orvane_Scanner* s, uint32_t size, SANE_Status* st) { return Alloc(&s->ip_buffer, size, st); }

void FreeDriverBuffer(Orvane_Scanner* s) {
    free(s->driver_buffer.pBuffer);
    s->driver_buffer = BUFFER{};
}

void FreeIPBuffer(Orvane_Scanner* s) {
    free(s->ip_buffer.pBuffer);
    s->ip_buffer = BUFFER{};
}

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
}

/* Grows both page buffers to `size`, keeping the processed page kept in the driver buffer. */
static SANE_Status GrowPageBuffers(Orvane_Scanner* s, uint32_t size) {
    uint8_t* d = static_cast<uint8_t*>(calloc(size, 1));
    uint8_t* p = static_cast<uint8_t*>(calloc(size, 1));
    if (!d || !p) {
        free(d);
        free(p);
        return SANE_STATUS_NO_MEM;
    }
    if (s->driver_buffer.pBuffer) {
        memcpy(d, s->driver_buffer.pBuffer, s->driver_buffer.dwBufferSize);
        CountPageCopy(s->driver_buffer.dwBufferSize);
    }
    if (s->ip_buffer.pBuffer) {
        memcpy(p, s->ip_buffer.pBuffer, s->ip_buffer.dwBufferSize);
        CountPageCopy(s->ip_buffer.dwBufferSize);
    }
    uint32_t dd = s->driver_buffer.dwDataSize, pd = s->ip_buffer.dwDataSize;
    FreeDriverBuffer(s);
    FreeIPBuffer(s);
    s->driver_buffer = BUFFER{d, size, d, dd};
    s->ip_buffer = BUFFER{p, size, p, pd};
    return SANE_STATUS_GOOD;
}

SANE_Status EnsurePageBuffers(Orvane_Scanner* s, uint32_t size) {
    if (s->ip_buffer.dwBufferSize >= size && s->driver_buffer.dwBufferSize >= size) return SANE_STATUS_GOOD;
    return GrowPageBuffers(s, size);
}

SANE_Status UpdateIpBuffer(Orvane_Scanner* s, uint8_t* image, BUFFER* buf, const NIDATA* ni) {
    /* The size of the page the library handed back, laid out as
     * UpdateImageInfo reads it: an output of another depth than the input
     * (gray or black and white from colour) is smaller than the input. */
    const uint32_t width = ni->OutImage.ImageWidth;
    uint16_t bits;
    uint32_t layoutBytes;
    const uint64_t bytesPerLine = OutputLayout(*ni, width, &bits, &layoutBytes)
                                      ? layoutBytes
                                      : (uint64_t)ni->InImage.BitsPerPixel * width / 8;
    const uint64_t size64 = bytesPerLine * ni->OutImage.ImageHeight;
    if (size64 > 0x7FFFFFFFu) {
        Imva_FreeMemory(image);
        return SANE_STATUS_NO_MEM;
    }
    const uint32_t size = (uint32_t)size64;
    if (buf->dwBufferSize < size) {
        bool isDriver = buf == &s->driver_buffer;
        if (EnsurePageBuffers(s, size) != SANE_STATUS_GOOD) {
            Imva_FreeMemory(image);
            return SANE_STATUS_NO_MEM;
        }
        buf = isDriver ? &s->driver_buffer : &s->ip_buffer;
    }
    if (buf->pBuffer && image) {
        imva::CopyBlock(buf->pBuffer, image, size);
        CountPageCopy(size);
        Imva_FreeMemory(image);
        buf->dwDataSize = size;
    }
    return SANE_STATUS_GOOD;
}

}  // namespace ovrsane
