/*
 * Turns a packed 1-bit page into a smaller gray image by picking single bits, without averaging,
 * and separately builds zeroed 32-bit matrices. Both write their outputs after the allocation has
 * succeeded.
 */
#include "ImvaBWReduce.h"

#include "ImvaBuffers.h"
#include "core/ImvaMemory.h"

namespace imva {

int ImvaBWToGrayReduce(const uint8_t* bw, int32_t bytesPerLine, uint8_t** out, int32_t width, int32_t height,
                       int32_t* outWidth, int32_t* outHeight, int32_t factor) {
    if (factor <= 0) return 0;
    // Leftover columns and rows are dropped: width 1003 by factor 4 gives 250.
    const int32_t w = width / factor, h = height / factor;
    uint8_t* gray = nullptr;
    if (!ImvaAllocArray(uint64_t(w > 0 ? w : 0) * uint64_t(h > 0 ? h : 0), &gray)) return 0;
    for (int32_t r = 0; r < h; ++r) {
        const uint8_t* row = bw + int64_t(r) * factor * bytesPerLine;
        for (int32_t c = 0; c < w; ++c) {
            const int64_t bit = int64_t(c) * factor;
            // The byte bound is tested before the read. Column 5 at factor 3 is bit 15: byte 1,
            // mask 0x01.
            const bool set = bit / 8 < bytesPerLine && (row[bit / 8] & (0x80 >> (bit % 8)));
            gray[int64_t(r) * w + c] = set ? 0 : 255;
        }
    }
    *out = gray;
    *outWidth = w;
    *outHeight = h;
    return 1;
}

int ImvaAllocMatrix32(int32_t rows, int32_t columns, int32_t*** out) {
    if (rows < 0 || columns < 0) return 0;
    // Even the largest int32 sizes fit in 64 bits here, so the 4 GiB test sees the true size. Zero
    // rows give zero bytes and are refused.
    const uint64_t bytes = uint64_t(rows) * sizeof(int32_t*) + uint64_t(rows) * uint64_t(columns) * 4;
    void* block = bytes && bytes <= UINT32_MAX ? AllocateMemory(nullptr, uint32_t(bytes), kAllocZero) : nullptr;
    if (!block) return 0;
    int32_t** table = static_cast<int32_t**>(block);
    int32_t* items = reinterpret_cast<int32_t*>(table + rows);
    for (int32_t r = 0; r < rows; ++r) table[r] = items + int64_t(r) * columns;
    *out = table;
    return 1;
}

}  // namespace imva
