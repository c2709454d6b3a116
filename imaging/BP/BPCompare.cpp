#include "BPCompare.h"

namespace imva {

int bpIsLess(const int* a, const int* b) { return *a < *b ? 1 : 0; }

int bpCompareDesc(const void* a, const void* b) {
    /* The 32-bit difference, wrapping like the machine subtraction. */
    return int(uint32_t(*static_cast<const int*>(b)) - uint32_t(*static_cast<const int*>(a)));
}

int bpTestBit(int value, int n) { return (uint8_t(value) >> (n & 7)) & 1; }

int ImvaTestBit(int n, int value) { return bpTestBit(value, n); }

}  // namespace imva
