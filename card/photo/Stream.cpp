/* Stream input from the process-wide stream buffer and the memory sink. */
#include "Stream.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "Buffers.h"

// Serves decoder input from one process-wide array through a single advancing position, and
// collects output in a growing memory block. Reads start wherever MemIndex stands, so it must be
// reset when newbuffer is refilled. InitStream has to set pOut before WRITE_memory runs.
WELKOR_NS_BEGIN

uint8_t newbuffer[kStreamSize];
int32_t MemIndex = 0;
uint8_t buf[kStagingSize];
void* pIn = nullptr;
CMemory* pOut = nullptr;

// Adopts the caller's block without copying. mwrite may pass it to realloc, so data must be null
// or come from malloc, and be fetched again through data() after writes.
CMemory* CMemory::mopen(uint8_t* data, int64_t size, const char*) {
    data_ = data;
    position_ = 0;
    length_ = capacity_ = size;
    return this;
}

int64_t CMemory::mwrite(const void* source, int64_t size, int64_t count) {
    const int64_t n = size * count;
    if (position_ + n > length_) length_ = position_ + n;
    if (capacity_ < length_) {
        const int64_t capacity = length_ + 65536;
        auto* grown = static_cast<uint8_t*>(std::realloc(data_, static_cast<size_t>(capacity)));
        if (!grown) throw std::bad_alloc();
        data_ = grown;
        capacity_ = capacity;
    }
    std::memcpy(data_ + position_, source, static_cast<size_t>(n));
    position_ += n;
    return n;
}

void InitStream(void* in, CMemory* out) {
    pIn = in;
    pOut = out;
}

int RD_file(void* destination, int size, int count) {
    // With MemIndex at 1020, a size of 4 passes and 5 fails.
    if (size < 0 || MemIndex < 0 || size > kStreamSize - MemIndex) Fail();
    std::memcpy(destination, newbuffer + MemIndex, static_cast<size_t>(size));
    MemIndex += size;
    return size * count;
}

int WRITE_memory(const void* source, int size, int count) {
    return static_cast<int>(pOut->mwrite(source, size, count));
}

WELKOR_NS_END
