/*
 * Swaps bytes inward from both ends; the early return keeps n - 1 from wrapping at zero.
 */
#include "ImvaBytes.h"

#include <utility>

namespace imva {

void ImvaReverseBytes(uint8_t* buffer, uint16_t n) {
    if (n < 2) return;
    for (uint16_t i = 0, j = uint16_t(n - 1); i < j; ++i, --j) std::swap(buffer[i], buffer[j]);
}

}  // namespace imva
