/* Quantisation and Huffman table records and the builders that turn the raw
 * tables of a JPEG header into working tables. */
#ifndef JPG_TABLES_H
#define JPG_TABLES_H

#include <cstdint>

namespace imva {

/* 320 bytes: quantisation values and the derived multipliers (decoder) or
 * divisors (encoder), both in natural (row-major) order. */
struct JPGQuantTb {
    uint8_t byValue[64];
    int32_t lMultiplier[64];
};
static_assert(sizeof(JPGQuantTb) == 320, "quantisation table record is 320 bytes");

#pragma pack(push, 1)
/* 1577 bytes. Codes are in DHT order (by length); byFirst[n] is the index of
 * the first code with n leading 1 bits; byFast maps the next 8 stream bits to
 * the index of the code of at most 8 bits they begin with, or 255. */
struct JPGHuffTb {
    int32_t nCount;
    uint8_t byBits[16];
    uint8_t byValues[256];
    uint16_t wCodes[256];
    uint8_t byLengths[256];
    uint8_t bySymbolIndex[256];
    uint8_t byFirst[17];
    int32_t nShortCount;
    uint8_t byFast[256];
};
#pragma pack(pop)
static_assert(sizeof(JPGHuffTb) == 1577, "Huffman table record is 1577 bytes");

/* Zig-zag index -> natural (row-major) index. */
extern const uint8_t pZz2Org[64];
/* Scale factors of the scaled AAN DCT, 14 fraction bits, row-major. */
extern const int32_t aanscales[64];

/* multiplier[i] = (value[i] * aanscales[i] + 2^(bits-1)) >> bits. The flag has
 * no effect. JPGMsg_Ok, or JPGMsg_WrongArg for a null record. */
int jpgBuildQuantTb(int flag, JPGQuantTb* table, int fractionBits);
/* Canonical codes and lengths from the counts, then the leading-ones index
 * and the 8-bit fast table. Always JPGMsg_Ok. */
int jpgBuildHuffTb(JPGHuffTb* table);
/* The leading-ones index (byFirst). Always JPGMsg_Ok. */
int jpgSortHuffTb(JPGHuffTb* table);
/* Leading 1 bits of every byte value (255 for 0xFF); a non-zero flag does
 * nothing. Always JPGMsg_Ok. */
int jpgBuildZeroPositionTable(int flag, uint8_t* table);

}  // namespace imva

#endif
