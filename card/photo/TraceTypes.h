/* Contour records shared by the shape decoder and the contour tracer: a
 * start point and a chain of eight-neighbour direction codes. */
#ifndef WELKOR_TRACE_TYPES_H
#define WELKOR_TRACE_TYPES_H

#include <cstdint>

constexpr int kTraceCapacity = 2000;  /* direction codes per contour */
constexpr int kTraceBufferCapacity = 20;  /* contours per buffer */

struct trace_header {
    int32_t capacity = kTraceCapacity;
    int32_t length = 0;
    int32_t start_x = 0;
    int32_t start_y = 0;
    int32_t turning_sum = 0;
    int32_t flag = 0;
    int32_t min_x = 0, max_x = 0, min_y = 0, max_y = 0;
    int32_t area = 0;
    void* local_image = nullptr;  /* unused; keeps the record's layout */
    uint8_t codes[kTraceCapacity] = {};
};

struct trace_buffer {
    int32_t capacity = kTraceBufferCapacity;
    int32_t count = 0;
    trace_header* records[kTraceBufferCapacity] = {};
    trace_header* current = nullptr;
};

#endif
