/*
 * Supplies the codec with memory, pixel-channel offsets and readers that assemble stream bytes
 * into integers. Both reader pointers start null, so jpgSelectStreamReaders has to run before
 * anything calls through them. With the host test fixed at 0 it picks the _LittleEndian pair,
 * which takes the first stream byte as the highest, as JPEG stores its words.
 */
#include "JPGCommon.h"

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "JPG.h"

namespace imva {
namespace {

constexpr const char* kSrc = "JPGCommon";

}  // namespace

JpgGetWordFn jpgGetWord = nullptr;
JpgGetStreamDWordFn jpgGetStreamDWord = nullptr;

void* jpgAllocateRetry(void* old, uint32_t size) { return AllocateMemoryInternal(old, size, 0); }

void* jpgAllocateRetryExt(void* old, uint32_t size) { return AllocateMemory(old, size, 0); }

int jpgIsBigEndian() { return 0; }

int jpgGetRGBChannelSequence(int channels, int sequence, uint32_t* positions) {
    IMVA_LOG(0x80000006, kSrc, "In\n");
    // The unsigned cast makes a negative sequence huge, so one test refuses both ends of the
    // range.
    if ((channels != 1 && channels != 3 && channels != 4) || static_cast<unsigned>(sequence) > 5 ||
        !positions) {
        IMVA_LOG(0x80000001, kSrc, "Error!! Wrong parameters.\n");
        IMVA_LOG(0x80000006, kSrc, "Out\n");
        return JPGMsg_WrongArg;
    }
    for (int i = 0; i < channels; ++i) positions[i] = static_cast<uint32_t>(i);
    if (channels > 1) {
        static const uint32_t kTable[6][4] = {
            {0, 1, 2, 0}, {0, 1, 2, 0}, {0, 1, 2, 3}, {2, 1, 0, 0}, {2, 1, 0, 3}, {1, 2, 3, 0},
        };
        // Four entries are written even for three channels, so positions needs room for four.
        for (int i = 0; i < 4; ++i) positions[i] = kTable[sequence][i];
    }
    IMVA_LOG(0x80000006, kSrc, "Out\n");
    return JPGMsg_Ok;
}

uint16_t jpgGetWord_BigEndian(const uint8_t* buffer, uint32_t* position) {
    const uint8_t* p = buffer + *position;
    *position += 2;
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint16_t jpgGetWord_LittleEndian(const uint8_t* buffer, uint32_t* position) {
    const uint8_t* p = buffer + *position;
    *position += 2;
    // Bytes 0x01 0x02 give 0x0102.
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

uint32_t jpgGetDWord_BigEndian(const uint8_t* buffer, uint32_t* position) {
    const uint8_t* p = buffer + *position;
    *position += 4;
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

uint32_t jpgGetDWord_LittleEndian(const uint8_t* buffer, uint32_t* position) {
    const uint8_t* p = buffer + *position;
    *position += 4;
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

void jpgGetStreamDWord_BigEndian(uint8_t* dst, const uint8_t* src, int bitOffset) {
    // At bitOffset 0 the right shift by 8 acts on a promoted int and adds nothing, but src[4] is
    // still read.
    for (int k = 0; k < 4; ++k)
        dst[k] = static_cast<uint8_t>((src[k] << bitOffset) | (src[k + 1] >> (8 - bitOffset)));
}

void jpgGetStreamDWord_LittleEndian(uint8_t* dst, const uint8_t* src, int bitOffset) {
    // Filling dst from its last byte down puts the earliest bits on top: bitOffset 4 over 12 34 56
    // 78 9A (hex) reads back as 0x23456789.
    for (int k = 0; k < 4; ++k)
        dst[3 - k] = static_cast<uint8_t>((src[k] << bitOffset) | (src[k + 1] >> (8 - bitOffset)));
}

void jpgSelectStreamReaders() {
    if (!jpgGetWord) jpgGetWord = jpgIsBigEndian() ? jpgGetWord_BigEndian : jpgGetWord_LittleEndian;
    if (!jpgGetStreamDWord)
        jpgGetStreamDWord = jpgIsBigEndian() ? jpgGetStreamDWord_BigEndian : jpgGetStreamDWord_LittleEndian;
}

}  // namespace imva
