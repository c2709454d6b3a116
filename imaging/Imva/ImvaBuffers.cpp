/*
 * Builds tables of row pointers, either with the elements behind them in the same block or
 * pointing into the caller's image. Sizes are checked for overflow before allocation.
 */
#include "ImvaBuffers.h"

#include "core/ImvaMemory.h"

namespace imva {
namespace {

/* Products of sizes that would overflow 64 bits count as too large. */
bool MulFits(uint64_t a, uint64_t b, uint64_t* product) {
    // The quotient is the largest b whose product still fits; testing a first avoids dividing by
    // zero.
    if (a != 0 && b > UINT64_MAX / a) return false;
    *product = a * b;
    return true;
}

}  // namespace

int ImvaAllocMatrixBlock(uint64_t rows, uint64_t cols, uint64_t width, void*** out) {
    uint64_t table = 0, cells = 0, elements = 0;
    if (!out || !MulFits(rows, sizeof(void*), &table) || !MulFits(rows, cols, &cells) ||
        !MulFits(cells, width, &elements) || table + elements < table)
        return 0;
    void* block = nullptr;
    if (!ImvaAllocBlock(table + elements, &block)) return 0;
    void** rowTable = static_cast<void**>(block);
    uint8_t* first = static_cast<uint8_t*>(block) + table;
    // For 3 x 4 elements of 2 bytes and 8-byte pointers, the table takes 24 bytes and row 2 starts
    // at byte 40.
    for (uint64_t i = 0; i < rows; ++i) rowTable[i] = first + i * cols * width;
    *out = rowTable;
    return 1;
}

int ImvaRowViewBlock(const void* image, uint64_t imageRows, uint64_t stride, void*** out, uint64_t rows,
                     uint64_t cols, uint64_t width, uint64_t top, uint64_t left) {
    uint64_t have = 0, need = 0, table = 0;
    if (!out || !MulFits(rows, cols, &need) || !MulFits(rows, sizeof(void*), &table)) return 0;
    // An image size too large for 64 bits exceeds any need that fits, so it passes.
    if (MulFits(imageRows, stride, &have) && have < need) return 0;
    void* block = nullptr;
    if (!ImvaAllocBlock(table, &block)) return 0;
    void** rowTable = static_cast<void**>(block);
    const uint8_t* base = static_cast<const uint8_t*>(image);
    for (uint64_t i = 0; i < rows; ++i)
        rowTable[i] = const_cast<uint8_t*>(base + ((top + i) * stride + left) * width);
    *out = rowTable;
    return 1;
}

}  // namespace imva
