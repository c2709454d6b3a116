/*
 * Resamples 8-bit images and converts them between gray and colour, with byte order handled
 * through small offset tables. The image routines check their arguments, look up where red, green
 * and blue sit in a pixel, and then work row by row, in parallel where the size warrants it or
 * throughout. Scaling first builds one index table for columns and one for rows, so its pixel loop
 * only copies. A status above zero means success; anything else is handed straight back to the
 * caller.
 */
#include "COMCommon.h"

#include <cstring>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"

namespace imva {

static const char* const kSrc = "COMCommon";
constexpr uint32_t kL1 = 0x80000001u, kL4 = 0x80000004u, kL6 = 0x80000006u;

void* comAllocateMemoryInternal(void* old, uint32_t size) { return AllocateMemoryInternal(old, size, 0); }

void* comAllocateMemory(void* old, uint32_t size) { return AllocateMemory(old, size, 0); }

/* Red, green, blue and fourth-byte offsets per order code. */
static const int kOrderMap[6][4] = {{0, 1, 2, 0}, {0, 1, 2, 0}, {0, 1, 2, 3},
                                    {2, 1, 0, 0}, {2, 1, 0, 3}, {1, 2, 3, 0}};

// For colour, map receives all four offsets from the table: order 3 gives 2, 1, 0, so red is the
// third byte. For gray only map[0] is set and the other entries keep the caller's values, which is
// why callers clear the array. The order code is checked even for gray.
int comGetRGBChannelSequence(int channels, unsigned order, int map[4]) {
    IMVA_LOG(kL6, kSrc, "In\n");
    if ((channels != 1 && channels != 3 && channels != 4) || order > 5 || !map) {
        IMVA_LOG(kL1, kSrc, "Error!! Wrong parameters.\n");
        IMVA_LOG(kL6, kSrc, "Out\n");
        return kComWrongParams;
    }
    for (int i = 0; i < channels && i < 4; ++i) map[i] = i;
    if (channels != 1)
        for (int i = 0; i < 4; ++i) map[i] = kOrderMap[order][i];
    IMVA_LOG(kL6, kSrc, "Out\n");
    return kComOk;
}

// map points at the first real entry, and the caller must own guards further entries before it and
// after the last one.
int comGetPosition(int* map, int targetRes, int sourceRes, int count, int sourceLength, int guards,
                   int fractionBits) {
    IMVA_LOG(kL6, kSrc, "In\n");
    if (!map || count <= 0 || sourceLength <= 0 || guards < 0) {
        IMVA_LOG(kL1, kSrc, "Error!! Wrong parameters.\n");
        IMVA_LOG(kL6, kSrc, "Out\n");
        return kComWrongParams;
    }
    if (targetRes != 0 && targetRes == sourceRes && count == sourceLength) {
        for (int i = 0; i < count; ++i) map[i] = i;
    } else {
        const int one = 1 << fractionBits;
        // When both resolutions are given, their ratio sets the step and the lengths do not, so
        // the target may end before the source does or run past its end; the clamp below then
        // repeats the last source index.
        const int step = (targetRes != 0 && sourceRes != 0) ? one * sourceRes / targetRes
                                                             : one * sourceLength / count;
        // Starting half a source pixel in rounds the position instead of cutting it. With 12
        // fraction bits, 2 source entries and 4 targets the step is 2048, acc runs 2048, 4096,
        // 6144, 8192, and the indices are 0, 1, 1 and 2, the last clamped to 1.
        int acc = one / 2;
        for (int i = 0; i < count; ++i) {
            const int v = acc >> fractionBits;
            map[i] = v < sourceLength ? v : sourceLength - 1;
            acc += step;
        }
    }
    for (int j = 0; j < guards; ++j) {
        map[-1 - j] = map[0];
        map[count + j] = map[count - 1];
    }
    IMVA_LOG(kL6, kSrc, "Out\n");
    return kComOk;
}

/* A three-byte pixel of order 5 would place a colour byte in the next pixel. */
static bool PixelLayoutValid(int channels, unsigned order) { return !(channels == 3 && order == 5); }

// Nearest-neighbour scaling: no pixel values are mixed. The destination orders are limited to 0
// and 1, which both put red first.
int comScaleRGB(const uint8_t* src, uint8_t* dst, int bitsPerSample, int srcChannels, unsigned srcOrder,
                int srcWidth, int srcHeight, int srcStride, int srcXRes, int srcYRes, int dstChannels,
                unsigned dstOrder, int dstWidth, int dstHeight, int dstStride, int dstXRes, int dstYRes) {
    IMVA_LOG(kL4, kSrc, "In\n");
    int status = kComOk;
    /* A colour source into a one-channel destination would write its colour
     * bytes past the destination pixel; it is refused. */
    if (!src || !dst || bitsPerSample != 8 || (srcChannels != 1 && srcChannels != 3 && srcChannels != 4) ||
        srcOrder > 5 || (dstChannels != 1 && dstChannels != 3) || dstOrder > 1 || srcStride <= 0 ||
        srcHeight <= 0 || srcWidth <= 0 || dstStride <= 0 || dstHeight <= 0 || dstWidth <= 0 ||
        (srcChannels != 1 && dstChannels == 1) || !PixelLayoutValid(srcChannels, srcOrder)) {
        IMVA_LOG(kL1, kSrc, "Error!! Wrong parameters.\n");
        IMVA_LOG(kL4, kSrc, "MSGOut: %d\n", kComWrongParams);
        return kComWrongParams;
    }
    int sMap[4] = {0, 0, 0, 0}, dMap[4] = {0, 0, 0, 0};
    status = comGetRGBChannelSequence(srcChannels, srcOrder, sMap);
    if (status > 0) status = comGetRGBChannelSequence(dstChannels, dstOrder, dMap);
    if (status <= 0) {
        IMVA_LOG(kL4, kSrc, "MSGOut: %d\n", status);
        return status;
    }
    constexpr int kGuards = 16;
    // One block holds both tables, each with 16 guards at either end. For a 100 x 50 target that
    // is 214 entries: colMap starts at 16, rowMap at 148, and its guards end at 214. The sum is
    // 64-bit so that a size beyond the allocator's 32-bit argument is noticed.
    const uint64_t entries = uint64_t(dstWidth) + uint64_t(dstHeight) + 4 * kGuards;
    const uint64_t bytes = entries * sizeof(int);
    int* work = bytes <= 0xFFFFFFFFu ? static_cast<int*>(AllocateMemoryInternal(nullptr, uint32_t(bytes), 0))
                                     : nullptr;
    if (!work) {
        IMVA_LOG(kL1, kSrc, "Error!! - Memory allocated. AllocatedSize=%u\n", uint32_t(bytes));
        IMVA_LOG(kL4, kSrc, "MSGOut: %d\n", kComNoMemory);
        return kComNoMemory;
    }
    int* colMap = work + kGuards;
    int* rowMap = colMap + dstWidth + 2 * kGuards;
    status = comGetPosition(colMap, dstXRes, srcXRes, dstWidth, srcWidth, kGuards, 12);
    if (status > 0) status = comGetPosition(rowMap, dstYRes, srcYRes, dstHeight, srcHeight, kGuards, 12);
    // A failed table skips the copy but still passes through the release of the block below.
    if (status > 0) {
        /* A small output (the dark-border strips' planes) is taken on one thread. */
#pragma omp parallel for schedule(static) if (int64_t(dstWidth) * dstHeight > (int64_t(1) << 18))
        for (int y = 0; y < dstHeight; ++y) {
            const uint8_t* s = src + ptrdiff_t(rowMap[y]) * srcStride;
            uint8_t* d = dst + ptrdiff_t(y) * dstStride;
            if (srcChannels == 1) {
                for (int x = 0; x < dstWidth; ++x) d[x] = s[colMap[x]];
            } else {
                for (int x = 0; x < dstWidth; ++x) {
                    // Three bytes are moved per pixel, so the fourth byte of a four-channel source
                    // is dropped.
                    const uint8_t* sp = s + ptrdiff_t(colMap[x]) * srcChannels;
                    uint8_t* dp = d + ptrdiff_t(x) * dstChannels;
                    dp[dMap[0]] = sp[sMap[0]];
                    dp[dMap[1]] = sp[sMap[1]];
                    dp[dMap[2]] = sp[sMap[2]];
                }
            }
        }
    }
    FreeMemoryInternal(work);
    IMVA_LOG(kL4, kSrc, "MSGOut: %d\n", status);
    return status;
}

static bool ConversionArgsValid(const uint8_t* src, const uint8_t* dst, int bits, int channels, unsigned order,
                                int width, int height, int srcStride, int dstStride) {
    return src && dst && bits == 8 && (channels == 1 || channels == 3 || channels == 4) && order <= 5 &&
           width > 0 && height > 0 && srcStride > 0 && dstStride > 0 && PixelLayoutValid(channels, order);
}

/* Copies the first `width` bytes of every row (nothing when in place). */
static void CopyRows(const uint8_t* src, uint8_t* dst, int width, int height, int srcStride, int dstStride) {
    if (src == dst) return;
#pragma omp parallel for schedule(static)
    for (int y = 0; y < height; ++y)
        std::memmove(dst + ptrdiff_t(y) * dstStride, src + ptrdiff_t(y) * srcStride, size_t(width));
}

int comConvertRGBtoGray(const uint8_t* src, uint8_t* dst, int bitsPerSample, int srcChannels, unsigned srcOrder,
                        int width, int height, int srcStride, int dstStride) {
    IMVA_LOG(kL4, kSrc, "In\n");
    if (!ConversionArgsValid(src, dst, bitsPerSample, srcChannels, srcOrder, width, height, srcStride,
                             dstStride)) {
        IMVA_LOG(kL1, kSrc, "Error!! Wrong parameters.\n");
        IMVA_LOG(kL4, kSrc, "MSGOut: %d\n", kComWrongParams);
        return kComWrongParams;
    }
    if (srcChannels == 1) {
        CopyRows(src, dst, width, height, srcStride, dstStride);
        IMVA_LOG(kL4, kSrc, "MSGOut: %d\n", kComOk);
        return kComOk;
    }
    int map[4] = {0, 0, 0, 0};
    int status = comGetRGBChannelSequence(srcChannels, srcOrder, map);
    if (status <= 0) {
        IMVA_LOG(kL4, kSrc, "MSGOut: %d\n", status);
        return status;
    }
    // The weights are the usual luma shares in 256ths, and 128 rounds the result. They add up to
    // 255, so white gives (65025 + 128) >> 8 = 254 and the cap at 255 is not reached. The tables
    // are filled before the parallel loop and only read inside it.
    int tr[256], tg[256], tb[256];
    for (int v = 0; v < 256; ++v) {
        tr[v] = 76 * v;
        tg[v] = 150 * v;
        tb[v] = 29 * v;
    }
#pragma omp parallel for schedule(static)
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = src + ptrdiff_t(y) * srcStride;
        uint8_t* d = dst + ptrdiff_t(y) * dstStride;
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = s + ptrdiff_t(x) * srcChannels;
            const int g = (tr[p[map[0]]] + tg[p[map[1]]] + tb[p[map[2]]] + 128) >> 8;
            d[x] = uint8_t(g > 255 ? 255 : g);
        }
    }
    IMVA_LOG(kL4, kSrc, "MSGOut: %d\n", kComOk);
    return kComOk;
}

// Colour output needs a buffer apart from the source: a pixel grows to three or four bytes, so
// writing in place would overwrite gray bytes not yet read.
int comConvertGraytoRGB(const uint8_t* src, uint8_t* dst, int bitsPerSample, int dstChannels, unsigned dstOrder,
                        int width, int height, int srcStride, int dstStride) {
    IMVA_LOG(kL4, kSrc, "In\n");
    if (!ConversionArgsValid(src, dst, bitsPerSample, dstChannels, dstOrder, width, height, srcStride,
                             dstStride)) {
        IMVA_LOG(kL1, kSrc, "Error!! Wrong parameters.\n");
        IMVA_LOG(kL4, kSrc, "MSGOut: %d\n", kComWrongParams);
        return kComWrongParams;
    }
    if (dstChannels == 1) {
        CopyRows(src, dst, width, height, srcStride, dstStride);
        IMVA_LOG(kL4, kSrc, "MSGOut: %d\n", kComOk);
        return kComOk;
    }
    int map[4] = {0, 0, 0, 0};
    int status = comGetRGBChannelSequence(dstChannels, dstOrder, map);
    if (status <= 0) {
        IMVA_LOG(kL4, kSrc, "MSGOut: %d\n", status);
        return status;
    }
#pragma omp parallel for schedule(static)
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = src + ptrdiff_t(y) * srcStride;
        uint8_t* d = dst + ptrdiff_t(y) * dstStride;
        for (int x = 0; x < width; ++x) {
            uint8_t* p = d + ptrdiff_t(x) * dstChannels;
            const uint8_t g = s[x];
            // The three colours get the same value, so the order code matters only for which byte
            // of a four-byte pixel is left out. That byte is not written and keeps what the
            // destination held.
            p[map[2]] = g;
            p[map[1]] = g;
            p[map[0]] = g;
        }
    }
    IMVA_LOG(kL4, kSrc, "MSGOut: %d\n", kComOk);
    return kComOk;
}

}  // namespace imva
