/* The engine's shared services: the free-and-clear family, the list release,
 * the two sort comparators, the three-value extremum, the allocator wrapper
 * and the log and progress lines. */
#include "MCDCommon.h"

#include <cstring>

#include "core/ImvaMemory.h"
#include "MCDInternal.h"

namespace imva {

namespace {

// Taking the address of the caller's pointer lets that variable itself be nulled after the
// release; other copies of the pointer are not changed. A null address is ignored.
template <typename T>
int FreeAndClear(T** buffer) {
    if (buffer) {
        FreeMemoryBlock(*buffer);
        *buffer = nullptr;
    }
    return 0;
}

}  // namespace

int MCDFreeBuffer(unsigned long** buffer) { return FreeAndClear(buffer); }
int MCDFreeBuffer2(long** buffer) { return FreeAndClear(buffer); }
int MCDFreeBuffer3(float** buffer) { return FreeAndClear(buffer); }
int MCDFreeIntBuffer(int** buffer) { return FreeAndClear(buffer); }
int MCDFreeByteBuffer(uint8_t** buffer) { return FreeAndClear(buffer); }
int MCDFreeDoubleBuffer(double** buffer) { return FreeAndClear(buffer); }

// The blocks go before the array, because the loop reads their pointers from it. The count must
// not exceed the array's slots; with a count of 0 just the array is released.
int MCDFreeBufferList(uint8_t*** list, int count) {
    if (!list || !*list) return 0;
    for (int i = 0; i < count; ++i) {
        FreeMemoryBlock((*list)[i]);
        (*list)[i] = nullptr;
    }
    FreeMemoryBlock(*list);
    *list = nullptr;
    return 0;
}

// The sign is returned, not the difference cut to int, which would make 1.25 and 1.0 equal.
int MCDCompareDoubleAscending(const void* a, const void* b) {
    const double d = *static_cast<const double*>(a) - *static_cast<const double*>(b);
    if (d > 0) return 1;
    if (d < 0) return -1;
    return 0;
}

int MCDCompareIntDescending(const void* a, const void* b) {
    /* The 32-bit difference, as the comparison has always been made. */
    const int32_t d = int32_t(uint32_t(*static_cast<const int32_t*>(a)) - uint32_t(*static_cast<const int32_t*>(b)));
    // The larger value sorts first: for 7 and 3, d is 4 and the result -1 puts 7 ahead.
    if (d > 0) return -1;
    if (d < 0) return 1;
    return 0;
}

// Ascending, without a subtraction, so values far apart cannot overflow.
int MCDCompareInt(const void* a, const void* b) {
    const int32_t x = *static_cast<const int32_t*>(a), y = *static_cast<const int32_t*>(b);
    return x > y ? 1 : x < y ? -1 : 0;
}

// Mode 1 gives the largest, every other mode the smallest: 3, 9, 5 give 9 or 3.
int32_t MCDMinMax3(int32_t a, int32_t b, int32_t c, int32_t /*unused*/, int32_t mode) {
    if (mode == 1) {
        const int32_t m = a > b ? a : b;
        return m > c ? m : c;
    }
    const int32_t m = a < b ? a : b;
    return m < c ? m : c;
}

void MCDReleaseCandidates(MCDCandidates& c) {
    MCDFreeIntBuffer(&c.area_color);
    MCDFreeIntBuffer(&c.min_x);
    MCDFreeIntBuffer(&c.min_y);
    MCDFreeIntBuffer(&c.max_x);
    MCDFreeIntBuffer(&c.max_y);
    MCDFreeIntBuffer(&c.str_x);
    MCDFreeIntBuffer(&c.str_y);
    MCDFreeIntBuffer(&c.end_x);
    MCDFreeIntBuffer(&c.end_y);
    MCDFreeDoubleBuffer(&c.theta);
    MCDFreeDoubleBuffer(&c.point_x);
    MCDFreeDoubleBuffer(&c.point_y);
    MCDFreeDoubleBuffer(&c.slope);
    MCDFreeDoubleBuffer(&c.intercept);
}

void* MCDAllocBytes(uint64_t bytes) {
    // Tested before the cast to 32 bits, which would turn 2^32 + 16 bytes into a block of 16.
    if (bytes == 0 || bytes > UINT32_MAX) return nullptr;
    return AllocateMemory(nullptr, uint32_t(bytes), kAllocZero);
}

bool MCDDumpImages() { return (ImvaDebugWord() & kDebugImages) != 0; }

void MCDLogTime(const char* src, int line, const MCDTimer& t) {
    MCDLOG(kMcdTiming, "\n[%s:%d] Time=%ld ms\n", src, line, t.Elapsed());
}

// The text is an argument, not the format, so a percent sign in it prints literally.
void MCDProgress(const char* text) { MCDLOG(1, "\n[%s]\n", text); }

}  // namespace imva
