/*
 * Reads both elements through a typed pointer and turns one comparison into -1 or 1, so tied
 * elements get 1 in either argument order.
 */
#include "ImvaStrictCompare.h"

#include <cstdint>

namespace imva {

namespace {

template <typename T>
T Value(const void* p) {
    return *static_cast<const T*>(p);
}

}  // namespace

int ImvaCompareByteAsc(const void* a, const void* b) { return Value<uint8_t>(a) < Value<uint8_t>(b) ? -1 : 1; }
int ImvaCompareByteDesc(const void* a, const void* b) { return Value<uint8_t>(a) > Value<uint8_t>(b) ? -1 : 1; }
int ImvaCompareIntDesc(const void* a, const void* b) { return Value<int32_t>(a) > Value<int32_t>(b) ? -1 : 1; }
// A NaN on either side gives -1.
int ImvaCompareDoubleAsc(const void* a, const void* b) { return Value<double>(a) >= Value<double>(b) ? 1 : -1; }

}  // namespace imva
