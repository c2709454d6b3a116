/* Small comparison and bit-test routines of the blank-page module. */
#ifndef BP_COMPARE_H
#define BP_COMPARE_H

#include <cstdint>

namespace imva {

/* 1 when *a < *b, else 0. */
int bpIsLess(const int* a, const int* b);
/* *b - *a: a comparator for a descending sort. */
int bpCompareDesc(const void* a, const void* b);
/* Bit n (0..7) of the value's low byte, 0 or 1. */
int bpTestBit(int value, int n);
/* bpTestBit with the arguments swapped. */
int ImvaTestBit(int n, int value);

}  // namespace imva

#endif
