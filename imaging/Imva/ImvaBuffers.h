/* Typed working buffers of the image modules: one-dimensional arrays,
 * matrices (a row-pointer table in front of the elements, one block) and row
 * views (a table of row pointers into an image that exists already).
 *
 * Every block comes zero-filled from the library allocator. An allocation
 * returns 1 and stores the block through `out`, or returns 0 and leaves the
 * caller's pointer as it was (also when the byte size would reach 4 GiB,
 * which the allocator cannot serve). Every free operation gives the block
 * back, accepts a null block and clears the caller's pointer, so a second
 * free is harmless: clean-up paths that free every working buffer a routine
 * may hold (the camera crop's release, for one, after the reduced copies
 * were freed on the way) rely on it. */
#ifndef IMVA_BUFFERS_H
#define IMVA_BUFFERS_H

#include <cstdint>

#include "core/ImvaMemory.h"

namespace imva {

/* Arrays of count elements of the element type's width. */
template <typename T>
int ImvaAllocArray(uint64_t count, T** out) {
    void* block = nullptr;
    if (!out || count > UINT32_MAX / sizeof(T) || !ImvaAllocBlock(count * sizeof(T), &block)) return 0;
    *out = static_cast<T*>(block);
    return 1;
}
template <typename T>
int ImvaFreeArray(T** out) {
    if (!out) return 1;
    void* block = const_cast<void*>(static_cast<const void*>(*out));
    ImvaFreeBlock(&block);
    *out = nullptr;
    return 1;
}

inline int ImvaAllocBytes(uint32_t count, uint8_t** out) { return ImvaAllocArray(count, out); }
inline int ImvaFreeBytes(uint8_t** out) { return ImvaFreeArray(out); }

/* 4-byte elements (int32_t, uint32_t, float). */
template <typename T>
int ImvaAlloc32(uint32_t count, T** out) {
    static_assert(sizeof(T) == 4, "ImvaAlloc32 holds 4-byte elements");
    return ImvaAllocArray(count, out);
}
template <typename T>
int ImvaFree32(T** out) {
    return ImvaFreeArray(out);
}

/* 8-byte elements: pointers or 64-bit values. */
template <typename T>
int ImvaAllocPtrs(uint32_t count, T** out) {
    static_assert(sizeof(T) == 8, "ImvaAllocPtrs holds 8-byte elements");
    return ImvaAllocArray(count, out);
}
template <typename T>
int ImvaFreePtrs(T** out) {
    return ImvaFreeArray(out);
}

/* A matrix of rows x cols elements in one block: the row table first, then
 * the rows without padding; (*out)[i][j] is element (i, j). */
int ImvaAllocMatrixBlock(uint64_t rows, uint64_t cols, uint64_t width, void*** out);
template <typename T>
int ImvaAllocMatrix(uint64_t rows, uint64_t cols, T*** out) {
    void** table = nullptr;
    if (!out || !ImvaAllocMatrixBlock(rows, cols, sizeof(T), &table)) return 0;
    *out = reinterpret_cast<T**>(table);
    return 1;
}
inline int ImvaAllocMatrix8u(uint64_t rows, uint64_t cols, uint8_t*** out) { return ImvaAllocMatrix(rows, cols, out); }
template <typename T>
int ImvaAllocMatrix64(uint64_t rows, uint64_t cols, T*** out) {
    static_assert(sizeof(T) == 8, "ImvaAllocMatrix64 holds 8-byte elements");
    return ImvaAllocMatrix(rows, cols, out);
}

/* A view of `rows` rows into an image whose rows are `stride` elements
 * apart: row i starts at element (top + i, left). Refused (0, nothing
 * allocated) when imageRows x stride is smaller than rows x cols; top, left
 * and the view's fit inside the image are the caller's to respect. The view
 * owns only its table. */
int ImvaRowViewBlock(const void* image, uint64_t imageRows, uint64_t stride, void*** out, uint64_t rows,
                     uint64_t cols, uint64_t width, uint64_t top, uint64_t left);
inline int ImvaRowView8u(const uint8_t* image, uint64_t imageRows, uint64_t stride, uint8_t*** out, uint64_t rows,
                         uint64_t cols, uint64_t /*unused*/, uint64_t top, uint64_t left) {
    void** table = nullptr;
    if (!out || !ImvaRowViewBlock(image, imageRows, stride, &table, rows, cols, 1, top, left)) return 0;
    *out = reinterpret_cast<uint8_t**>(table);
    return 1;
}

/* Frees a matrix or a row view (the view's image stays the caller's). */
template <typename T>
int ImvaFreeMatrix(T*** out) {
    return ImvaFreeArray(out);
}
inline int ImvaFreeMatrix8u(uint8_t*** out) { return ImvaFreeMatrix(out); }

}  // namespace imva

#endif
