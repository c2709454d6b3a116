/*
 * Computes byte masks and masked copies of 8-bit pages and writes numbered debug images. The mask
 * routines first get their buffer from Output, which leaves an existing one untouched, and then
 * run one loop over width x height pixels. Copy and union store only the selected pixels, so
 * results can build up over several calls on one buffer.
 */
#include "ARMasks.h"

#include <cstring>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "Zek/Zek.h"

namespace imva {

namespace {

constexpr int kResolutionModule = 2;

int Output(uint8_t** output, int32_t width, int32_t height, uint64_t group, bool white) {
    if (!output) return Zek_PARAERROR;
    // A buffer the caller brings must already hold width x height bytes; it is neither measured
    // nor cleared here.
    if (*output) return Zek_SUCCESS;
    // The 64-bit product keeps the size exact until the limit is tested: 70000 x 70000 gives
    // 4900000000, above UINT32_MAX, and is refused before the narrowing cast.
    const uint64_t bytes = width > 0 && height > 0 ? uint64_t(width) * uint64_t(height) : 0;
    if (bytes == 0 || bytes > UINT32_MAX) return Zek_LOWMEMORY;
    *output = static_cast<uint8_t*>(
        ZekAllocate(kResolutionModule, nullptr, uint32_t(bytes), kAllocZero, group, __LINE__, __FILE__));
    if (!*output) return Zek_LOWMEMORY;
    if (white) std::memset(*output, 255, size_t(bytes));
    return Zek_SUCCESS;
}

int g_dumpCounter = 0;

}  // namespace

int ARQuantize(const uint8_t* image, int32_t width, int32_t height, uint8_t** output, int32_t n, uint64_t group) {
    if (const int status = Output(output, width, height, group, true)) return status;
    // For n = 3 the shift gives 0x7F8, cut to 0xF8, so a pixel 0x5D becomes 0x58.
    const uint8_t keep = n >= 8 ? 0 : n <= 0 ? 0xFF : uint8_t(0xFF << n);
    const int64_t count = int64_t(width) * height;
    for (int64_t i = 0; i < count; ++i) (*output)[i] = image[i] & keep;
    return Zek_SUCCESS;
}

int ARCopyMasked(const uint8_t* image, const uint8_t* mask, uint8_t** output, int32_t width, int32_t height,
                 uint64_t group) {
    if (const int status = Output(output, width, height, group, true)) return status;
    const int64_t count = int64_t(width) * height;
    for (int64_t i = 0; i < count; ++i)
        if (mask[i] == 255) (*output)[i] = image[i];
    return Zek_SUCCESS;
}

int ARUnionMasks(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t** output, int32_t width,
                 int32_t height, uint64_t group) {
    if (const int status = Output(output, width, height, group, false)) return status;
    const int64_t count = int64_t(width) * height;
    for (int64_t i = 0; i < count; ++i)
        if (a[i] || b[i] || c[i]) (*output)[i] = 255;
    return Zek_SUCCESS;
}

int ARDumpImage(const uint8_t* image, int32_t width, int32_t height, int32_t resolution, int32_t bitsPerPixel) {
    // The number is taken before the folder test: if the folder is set after five calls, the first
    // file is 5.tif.
    const int number = g_dumpCounter++;
    /* Without a debug folder there is nowhere to write. */
    if (ImvaDebugFolder()[0] == '\0') return 0;
    char path[260];
    ZekFormatString(path, sizeof path, "%s\\%d\\%d.tif", ImvaDebugFolder(), resolution, number);
    SaveTiffImage2(image, width, height, width * bitsPerPixel / 8, bitsPerPixel == 8 ? kImgGray : kImgColor,
                   resolution, path);
    return 0;
}

}  // namespace imva
