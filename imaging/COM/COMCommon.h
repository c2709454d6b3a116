/* Shared routines on 8-bit image planes: allocation wrappers, the channel map
 * of an interleaved pixel, nearest-neighbour position maps, the resize with
 * channel reordering and the gray/colour conversions. */
#ifndef COM_COMMON_H
#define COM_COMMON_H

#include <cstdint>

namespace imva {

/* Status codes of the module. */
constexpr int kComOk = 1;
constexpr int kComWrongParams = -2;
constexpr int kComNoMemory = -9;

/* Working memory (not zeroed); released with FreeMemoryInternal. */
void* comAllocateMemoryInternal(void* old, uint32_t size);
/* A block handed to the library's user, released with FreeMemory. */
void* comAllocateMemory(void* old, uint32_t size);

/* Byte offsets of red, green, blue and the fourth byte of a pixel of the
 * given channel count (1, 3, 4) and order code (0..5). With one channel only
 * map[0] is written. */
int comGetRGBChannelSequence(int channels, unsigned order, int map[4]);

/* Nearest-neighbour source index per destination entry, in fixed point with
 * `fractionBits`; `map` points at the first real entry and has `guards`
 * entries before it and after the last one that repeat the end values. */
int comGetPosition(int* map, int targetRes, int sourceRes, int count, int sourceLength, int guards,
                   int fractionBits);

/* Nearest-neighbour resize; the destination is gray (one channel) or RGB.
 * The scale is the resolution ratio, or the size ratio when a resolution is 0. */
int comScaleRGB(const uint8_t* src, uint8_t* dst, int bitsPerSample, int srcChannels, unsigned srcOrder,
                int srcWidth, int srcHeight, int srcStride, int srcXRes, int srcYRes, int dstChannels,
                unsigned dstOrder, int dstWidth, int dstHeight, int dstStride, int dstXRes, int dstYRes);

/* gray = (76 R + 150 G + 29 B + 128) >> 8. */
int comConvertRGBtoGray(const uint8_t* src, uint8_t* dst, int bitsPerSample, int srcChannels, unsigned srcOrder,
                        int width, int height, int srcStride, int dstStride);
/* Copies each gray byte into the colour channels of its pixel. */
int comConvertGraytoRGB(const uint8_t* src, uint8_t* dst, int bitsPerSample, int dstChannels, unsigned dstOrder,
                        int width, int height, int srcStride, int dstStride);

}  // namespace imva

#endif
