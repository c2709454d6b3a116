#include <cstring>

#include "BarcodeEngine.h"
#include "core/ImvaMemory.h"

namespace imva {
namespace {

void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace

long BuildBarcodeBitmap(const uint8_t* pSrc, const NIDATA* pNi, uint8_t** bitmap, uint32_t* size) {
    const auto& in = pNi->InImage;
    const uint32_t bits = in.BitsPerPixel;
    const uint64_t stride = (uint64_t(in.BytesPerLine) + 3) / 4 * 4;
    /* Only 1- and 8-bit pages carry a palette; a table of 2^24 entries
     * for a deeper page of a gray kind would be nothing an engine reads. */
    const bool table = !(in.ScanMode & 0x1C) && (bits == 1 || bits == 8);
    const uint64_t entries = table ? (1u << bits) : 0;
    const uint64_t total = 40 + 4 * entries + stride * in.Line;
    *bitmap = nullptr;
    *size = 0;
    if (total > UINT32_MAX) return -4001;
    auto* block = static_cast<uint8_t*>(AllocateMemoryInternal(nullptr, uint32_t(total), 0x40));
    if (!block) return -4001;
    Put32(block, 40);
    Put32(block + 4, in.Pixel);
    Put32(block + 8, in.Line);
    block[12] = 1;
    block[14] = uint8_t(bits);
    Put32(block + 20, uint32_t(stride * in.Line));
    Put32(block + 24, uint32_t(int64_t(in.XRes * 39.37 + 0.5)));
    Put32(block + 28, uint32_t(int64_t(in.YRes * 39.37 + 0.5)));
    Put32(block + 32, bits == 8 ? 256 : bits == 1 ? 2 : 0);
    Put32(block + 36, bits == 1 ? 2 : 0);
    uint8_t* colours = block + 40;
    for (uint64_t i = 0; i < entries; ++i) {
        const uint8_t v = bits == 1 ? uint8_t(i ? 255 : 0) : uint8_t(i);
        colours[4 * i] = colours[4 * i + 1] = colours[4 * i + 2] = v;
    }
    uint8_t* pixels = colours + 4 * entries;
    for (uint32_t r = 0; r < in.Line; ++r) {
        const uint8_t* from = pSrc + uint64_t(in.Line - 1 - r) * in.BytesPerLine;
        uint8_t* to = pixels + uint64_t(r) * stride;
        if (bits == 1 || bits == 8) {
            memcpy(to, from, in.BytesPerLine);
        } else if (bits == 24) {
            const uint32_t pixels24 = in.Pixel < in.BytesPerLine / 3 ? in.Pixel : in.BytesPerLine / 3;
            for (uint32_t c = 0; c < pixels24; ++c) {
                to[3 * c] = from[3 * c + 2];
                to[3 * c + 1] = from[3 * c + 1];
                to[3 * c + 2] = from[3 * c];
            }
        }
    }
    *bitmap = block;
    *size = uint32_t(total);
    return 0;
}

}  // namespace imva
