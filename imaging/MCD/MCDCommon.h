/* What every operation of the multi-document engine shares: its logging
 * (through the library logger), the elapsed-time clock, the progress lines
 * and the allocator wrapper. */
#ifndef IMVA_MCD_COMMON_H
#define IMVA_MCD_COMMON_H

#include <cstdint>

#include "core/ImvaDebug.h"

/* A message of the engine through the library logger. */
#define MCDLOG(level, ...) ::imva::MDBG((level), "", "", __VA_ARGS__)

namespace imva {

/* The logger's timing level: passes whenever the debug word is not 0. */
constexpr uint32_t kMcdTiming = 0x80000000u;

/* Planes below this many pixels are worked on the calling thread: the
 * detection planes (about a million pixels for an A4 page at 100 dpi, also
 * as targets of the scaling) take a millisecond or so a stage, less than a
 * thread team costs to start and join on a busy machine. */
constexpr long kMcdParallelPixels = 1L << 22;

/* Milliseconds since construction (0 while the debug word is 0). */
struct MCDTimer {
    uint64_t start = 0;
    MCDTimer() { MGetTickCount(&start); }
    long Elapsed() const {
        uint64_t now = start;
        MGetTickCount(&now);
        return long(now - start);
    }
};

/* Logs "\n[%s:%d] Time=%ld ms\n" at the timing level. */
void MCDLogTime(const char* src, int line, const MCDTimer& t);

/* The engine's fixed progress lines ("Boundary in", "DetectEdge out" ...).
 * They go to the library log, never to standard output: the library runs
 * inside front ends that write the scanned image there. */
void MCDProgress(const char* text);

/* A zero-filled block of count elements from the library allocator; null
 * when memory runs out or the size does not fit the allocator. A count of 0
 * still gives a block of one element. */
void* MCDAllocBytes(uint64_t bytes);
template <typename T>
T* MCDAlloc(uint64_t count) {
    const uint64_t n = count ? count : 1;
    if (n > UINT32_MAX / sizeof(T)) return nullptr;
    return static_cast<T*>(MCDAllocBytes(n * sizeof(T)));
}

/* Whether the debug word asks for debug images. */
bool MCDDumpImages();

}  // namespace imva

#endif
