/*
 * Converts images between 1 bit and 8 bits per pixel, handling whole bytes of eight pixels at once
 * and the last few pixels of a row singly. ZekBWTo2ValueGray expands bits through a lookup table
 * into gray values 128 and 0; ZekGrayToBW_V2 packs a gray range into clear bits on a white ground.
 * Both work row by row with separate strides for input and output and fill the row padding.
 */
#include "ZekLines.h"

#include <array>
#include <cstring>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "Zek.h"

namespace imva {
namespace {

constexpr const char* kSrc = "ZekimageProcess.c";
// The macro supplies the source name and line number itself, so each format must begin its fields
// with %s and %d in that order.
#define ZEK_LOG(fmt, ...) MDBG(1, "", "", fmt, kSrc, __LINE__, ##__VA_ARGS__)

/* The eight gray pixels of each byte of a 1-bit row, in memory order: 128
 * for a set bit, 0 for a clear one, the most significant bit first. */
const uint64_t* EightPixels() {
    // The table is built once, on the first call, and shared by later calls.
    static const auto table = [] {
        std::array<uint64_t, 256> t{};
        for (int b = 0; b < 256; ++b) {
            uint8_t px[8];
            for (int i = 0; i < 8; ++i) px[i] = (b & (0x80 >> i)) ? 128 : 0;
            // Copying bytes instead of shifting them into the integer keeps the pixel order the
            // same on any byte order.
            memcpy(&t[size_t(b)], px, 8);
        }
        return t;
    }();
    return table.data();
}

/* The bits of eight gray pixels in range, the first the most significant. */
inline uint8_t PackEight(const uint8_t* g, uint8_t low, uint8_t span) {
    uint8_t bits = 0;
    // The subtraction wraps in 8 bits, so one comparison tests both ends: with low 10 and span 10,
    // gray 15 gives 5 and is inside, gray 5 gives 251 and is outside. This holds only for low <=
    // high.
    for (int i = 0; i < 8; ++i) bits = uint8_t(bits << 1 | (uint8_t(g[i] - low) <= span));
    return bits;
}

}  // namespace

int ZekBWTo2ValueGray(int module, zek_s_Image* source, zek_s_Image* result, int32_t resultBytesPerLine,
                      int keepPolarity) {
    ZEK_LOG("\n[%s:%d]\n ZekBWTo2ValueGray ==> In\n");
    if (!source || !result || resultBytesPerLine < source->iWidth || source->iWidth < 0) {
        ZEK_LOG("\n[%s:%d]\n ZekBWTo2ValueGray <== Out\n");
        return Zek_PARAERROR;
    }
    const int32_t w = source->iWidth, h = source->iHeight > 0 ? source->iHeight : 0;
    result->iWidth = w;
    result->iHeight = source->iHeight;
    result->wXResolution = source->wXResolution;
    result->wYResolution = source->wYResolution;
    result->bBitsPerPixel = 8;
    result->iBytesPerLine = resultBytesPerLine;
    const uint64_t bytes = uint64_t(resultBytesPerLine) * uint64_t(h);
    // In any other mode cpData is used as it is and must already hold resultBytesPerLine * h
    // bytes.
    if (result->iAllocMode == kZekTracked || result->iAllocMode == kZekPlain) {
        void* block = nullptr;
        // A size beyond 32 bits leaves block null and so ends in the same error as a failed
        // allocation.
        if (bytes <= UINT32_MAX)
            block = result->iAllocMode == kZekTracked
                        ? ZekAllocate(module, result->cpData, uint32_t(bytes), 0, result->lGroup, __LINE__, kSrc)
                        : AllocateMemory(result->cpData, uint32_t(bytes ? bytes : 1), 0);
        result->cpData = static_cast<uint8_t*>(block);
        if (!block) {
            ZEK_LOG("\n[%s:%d]\n Return ERROR (Zek_LOWMEMORY)!\n");
            ZEK_LOG("\n[%s:%d]\n ZekBWTo2ValueGray <== Out\n");
            return Zek_LOWMEMORY;
        }
    }
    // A width of 20 gives 3 source bytes per row, of which 2 are whole; pixels 16 to 19 are read
    // bit by bit.
    const int32_t rowBytes = (w + 7) / 8, whole = w / 8;
    const uint64_t* eight = EightPixels();
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* in = source->cpData + size_t(y) * source->iBytesPerLine;
        uint8_t* out = result->cpData + size_t(y) * resultBytesPerLine;
        // The source rows themselves are inverted and stay so after the return, including the
        // unused bits of the last byte. The expansion below relies on this having happened first.
        if (keepPolarity == 0)
            for (int32_t i = 0; i < rowBytes; ++i) in[i] = static_cast<uint8_t>(~in[i]);
        for (int32_t i = 0; i < whole; ++i) memcpy(out + 8 * i, &eight[in[i]], 8);
        for (int32_t x = 8 * whole; x < w; ++x) out[x] = (in[x >> 3] & (0x80 >> (x & 7))) ? 128 : 0;
        memset(out + w, 0, size_t(resultBytesPerLine - w));
    }
    ZEK_LOG("\n[%s:%d]\n ZekBWTo2ValueGray <== Out(Success)\n");
    return Zek_SUCCESS;
}

int ZekGrayToBW_V2(int module, const uint8_t* gray, int32_t width, int32_t height, uint16_t grayBytesPerLine,
                   uint16_t resultBytesPerLine, uint8_t low, uint8_t high, void* result, uint32_t capacity,
                   int resultMode, uint64_t group) {
    ZEK_LOG("\n[%s:%d]\n ZekGrayToBW_V2 ==> In\n");
    const int32_t h = height > 0 ? height : 0;
    const uint64_t bytes = uint64_t(resultBytesPerLine) * uint64_t(h);
    if (!result || width < 0 || int64_t(resultBytesPerLine) * 8 < width || grayBytesPerLine < width) return Zek_PARAERROR;
    uint8_t* out;
    // In mode 1 result is the address of a pointer, and capacity is not consulted: a null pointer
    // receives a new block, any other is written through and must be large enough. In modes 2 and
    // 4 result is the buffer itself and capacity is its size in bytes.
    if (resultMode == 1) {
        uint8_t** slot = static_cast<uint8_t**>(result);
        if (*slot == nullptr) {
            *slot = static_cast<uint8_t*>(group == kZekUntracked
                                              ? AllocateMemory(nullptr, uint32_t(bytes ? bytes : 1), 0)
                                              : ZekAllocate(module, nullptr, uint32_t(bytes), 0, group, __LINE__, kSrc));
            if (*slot == nullptr) return Zek_LOWMEMORY;
        }
        out = *slot;
    } else if (resultMode == 2 || resultMode == 4) {
        if (bytes > capacity) return Zek_BUFFERSMALL;
        out = static_cast<uint8_t*>(result);
    } else {
        return Zek_PARAERROR;
    }
    /* Pixels in low..high become black (a clear bit); the rest of each row,
     * its padding too, stays white. An empty range clears nothing. */
    const int32_t whole = width / 8;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* g = gray + size_t(y) * grayBytesPerLine;
        uint8_t* row = out + size_t(y) * resultBytesPerLine;
        // Handled apart because the span would wrap: low 20 and high 10 would give 246 and match
        // most gray values.
        if (low > high) {
            memset(row, 255, resultBytesPerLine);
            continue;
        }
        const uint8_t span = uint8_t(high - low);
        // PackEight sets a bit for a pixel in range and the complement makes it black: if only the
        // first of eight pixels is in range, 0x80 becomes 0x7F.
        for (int32_t i = 0; i < whole; ++i) row[i] = uint8_t(~PackEight(g + 8 * i, low, span));
        // The rest of the row must be white before the loop below, which can only clear bits. With
        // a width of 20 it clears bits in row[2] alone.
        memset(row + whole, 255, size_t(resultBytesPerLine - whole));
        for (int32_t x = 8 * whole; x < width; ++x)
            if (g[x] >= low && g[x] <= high) row[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
    }
    ZEK_LOG("\n[%s:%d]\n ZekGrayToBW_V2 <== Out\n");
    return Zek_SUCCESS;
}

}  // namespace imva
