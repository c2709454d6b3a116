/* The decoder stream (the unmasked photo message), its process-wide read
 * position and staging buffer, and the output sink. */
#ifndef WELKOR_STREAM_H
#define WELKOR_STREAM_H

#include <cstdint>

#include "Build.h"

WELKOR_NS_BEGIN

constexpr int kStreamSize = 1024;
constexpr int kStagingSize = 65535;

/* Growing memory sink that the writer appends the picture to. */
class CMemory {
public:
    CMemory* mopen(uint8_t* data, int64_t size, const char* mode);
    int64_t mwrite(const void* source, int64_t size, int64_t count);
    void mclose() {}
    uint8_t* data() const { return data_; }
    int64_t length() const { return length_; }
    int64_t capacity() const { return capacity_; }

private:
    uint8_t* data_ = nullptr;
    int64_t position_ = 0;
    int64_t length_ = 0;
    int64_t capacity_ = 0;
};

extern uint8_t newbuffer[kStreamSize];
extern int32_t MemIndex;
extern uint8_t buf[kStagingSize];
extern void* pIn;
extern CMemory* pOut;

void InitStream(void* in, CMemory* out);
/* Copies the next size bytes of the stream; fails the decode rather than read
 * past its end. */
int RD_file(void* destination, int size, int count);
int WRITE_memory(const void* source, int size, int count);

WELKOR_NS_END

#endif
