/* Small routines shared by the codec's modules: allocation entry points, the
 * host byte-order test, channel-sequence positions and the stream readers. */
#ifndef JPG_COMMON_H
#define JPG_COMMON_H

#include <cstdint>

/* Hot loops get an AVX2 build beside the baseline one, chosen at load time
 * by the processor; both give the same results. Not under ThreadSanitizer:
 * the loader runs the chooser before the sanitizer's run-time is ready. */
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define JPG_HOT __attribute__((target_clones("avx2", "default")))
#else
#define JPG_HOT
#endif
#define JPG_INLINE inline __attribute__((always_inline))

namespace imva {

/* Codec-private blocks (freed with FreeMemoryInternal). */
void* jpgAllocateRetry(void* old, uint32_t size);
/* Blocks handed to the library's caller (freed with FreeMemory). */
void* jpgAllocateRetryExt(void* old, uint32_t size);

/* 0: every build of this system runs on little-endian hosts. */
int jpgIsBigEndian();

/* Fills positions[c] with the byte offset of channel c (R, G, B, fourth byte)
 * inside a pixel of `channels` bytes for channel-sequence code 0..5.
 * Returns JPGMsg_Ok or JPGMsg_WrongArg. */
int jpgGetRGBChannelSequence(int channels, int sequence, uint32_t* positions);

/* Byte readers; `position` is advanced by the bytes read. The names keep the
 * codec's historical sense: the *_BigEndian readers assemble the first byte
 * as the least significant one. No bounds checks. */
uint16_t jpgGetWord_BigEndian(const uint8_t* buffer, uint32_t* position);
uint16_t jpgGetWord_LittleEndian(const uint8_t* buffer, uint32_t* position);
uint32_t jpgGetDWord_BigEndian(const uint8_t* buffer, uint32_t* position);
uint32_t jpgGetDWord_LittleEndian(const uint8_t* buffer, uint32_t* position);

/* Bit-window readers: the 32 stream bits beginning `bitOffset` (0..7) bits
 * into src[0], as a native 32-bit value on a host of the named byte order.
 * Read five source bytes. */
void jpgGetStreamDWord_BigEndian(uint8_t* dst, const uint8_t* src, int bitOffset);
void jpgGetStreamDWord_LittleEndian(uint8_t* dst, const uint8_t* src, int bitOffset);

using JpgGetWordFn = uint16_t (*)(const uint8_t*, uint32_t*);
using JpgGetStreamDWordFn = void (*)(uint8_t*, const uint8_t*, int);

/* Chosen once by jpgSelectStreamReaders; never reset. */
extern JpgGetWordFn jpgGetWord;
extern JpgGetStreamDWordFn jpgGetStreamDWord;

/* Fills whichever of the two reader pointers is still empty for this host. */
void jpgSelectStreamReaders();

}  // namespace imva

#endif
