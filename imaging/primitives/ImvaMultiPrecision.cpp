/*
 * Converts between int32_t and the sign-and-digits form and compares such numbers; MPCompareInt
 * converts its integer first so that MPCompare does the work.
 */
#include "ImvaMultiPrecision.h"

namespace imva {

void MPFromInt(int32_t value, int32_t* number) {
    // Negating in unsigned arithmetic also covers INT32_MIN, whose magnitude does not fit int32_t.
    // A value of 40000 becomes digit 1 in word 14 and 7232 in word 15.
    uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
    number[0] = value < 0 ? kMPNegative : 0;
    for (int i = kMPWords - 1; i >= 1; --i) {
        number[i] = int32_t(magnitude & 0x7FFF);
        magnitude >>= 15;
    }
}

int MPCompare(const int32_t* a, const int32_t* b) {
    auto isZero = [](const int32_t* n) {
        for (int i = 1; i < kMPWords; ++i)
            if (n[i] != 0) return false;
        return true;
    };
    // A zero with its sign word set counts as non-negative, so it equals plain zero.
    const bool negA = a[0] != 0 && !isZero(a), negB = b[0] != 0 && !isZero(b);
    if (negA != negB) return negA ? -1 : 1;
    for (int i = 1; i < kMPWords; ++i)
        if (a[i] != b[i]) {
            const int magnitude = a[i] > b[i] ? 1 : -1;
            return negA ? -magnitude : magnitude;
        }
    return 0;
}

int32_t MPToInt(const int32_t* number) {
    uint32_t v = 0;
    for (int i = 1; i < kMPWords; ++i) v = v * 32768u + uint32_t(number[i]);
    return int32_t(number[0] != 0 ? 0u - v : v);
}

int MPCompareInt(const int32_t* number, int32_t value) {
    int32_t other[kMPWords];
    MPFromInt(value, other);
    return MPCompare(number, other);
}

}  // namespace imva
