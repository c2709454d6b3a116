/* The primitives' multi-precision integers: sixteen 32-bit words, word 0 the
 * sign (0 for zero or positive, 32767 for negative), words 1..15 base-32768
 * digits, most significant first. */
#ifndef IMVA_MULTI_PRECISION_H
#define IMVA_MULTI_PRECISION_H

#include <cstdint>

namespace imva {

constexpr int kMPWords = 16;
constexpr int32_t kMPNegative = 32767;

void MPFromInt(int32_t value, int32_t* number);
/* -1, 0 or 1 by signed value. */
int MPCompare(const int32_t* a, const int32_t* b);
/* Sum of digit x 32768^(15 - i) modulo 2^32, negated for a negative sign. */
int32_t MPToInt(const int32_t* number);
int MPCompareInt(const int32_t* number, int32_t value);

}  // namespace imva

#endif
