/* Logging conventions of the blank-page module: "[file:line] ..." lines
 * through the library log with a prefix of blanks that grows with the call
 * depth, and a closing time line per routine. */
#ifndef BP_LOG_H
#define BP_LOG_H

#include <cstdint>

#include "core/ImvaDebug.h"

namespace imva {

constexpr const char* kBPIndent3 = "   ";      /* page decisions and setters */
constexpr const char* kBPIndent6 = "      ";   /* content tests, crop, statistics, coder */
constexpr const char* kBPIndent8 = "        "; /* quadrant counts, background search */
constexpr uint32_t kBPTime = 0x80000000u;       /* the timing level */

/* Milliseconds since a tick taken with MGetTickCount (0 with logging off). */
inline long BPElapsed(uint64_t start) {
    uint64_t now = 0;
    MGetTickCount(&now);
    return start && now >= start ? long(now - start) : 0;
}

inline uint64_t BPTick() {
    uint64_t t = 0;
    MGetTickCount(&t);
    return t;
}

/* The byte at offset 128 of an image of `size` bytes, as the parameter
 * lines show it (0 for a smaller image). */
inline int BPByte128(const uint8_t* image, uint64_t size) { return image && size > 128 ? image[128] : 0; }

}  // namespace imva

/* A line whose format starts "[%s:%d]" (or "->[%s:%d]" and the like). */
#define BP_LOG(level, prefix, src, line, fmt, ...) \
    ::imva::MDBG((level), "", (prefix), (fmt), (src), int(line), ##__VA_ARGS__)
#define BP_TIME(prefix, src, line, start) \
    ::imva::MDBG(::imva::kBPTime, "", (prefix), "[%s:%d] Time= %ld ms \n", (src), int(line), ::imva::BPElapsed(start))

#endif
