/* An output buffer for a caller that passes none. */
#pragma once

#include <cstdint>

#include "core/ImvaMemory.h"
#include "Imvara.h"

namespace imva {

/* Gives *pDes a zero-filled block from the library allocator when it is null
 * (the caller gives it back with FreeMemory). The block is as large as the
 * input page: it holds any intermediate page a routine keeps there, and
 * callers that size what they take from the input's depth stay inside it.
 * False when the page is empty or too large, or memory runs out. */
inline bool GiveCallerOutput(uint8_t** pDes, const NIDATA& ni) {
    if (*pDes) return true;
    const uint64_t size = uint64_t(ni.InImage.Pixel) * ni.InImage.Line * ((ni.InImage.BitsPerPixel + 7) / 8);
    void* block = size && size <= UINT32_MAX ? AllocateMemory(nullptr, uint32_t(size), kAllocZero) : nullptr;
    *pDes = static_cast<uint8_t*>(block);
    return block != nullptr;
}

}  // namespace imva
