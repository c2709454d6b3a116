/* The JFIF stream of the own codec: the quantisation and Huffman table
 * records and their builders, the image record with its entropy-coded
 * segments, the standard default tables, the assembly of the stream and the
 * EXIF APP1 writer. The drivers' JFIF writer takes these. */
#ifndef JPG_JFIF_H
#define JPG_JFIF_H

#include <cstdint>

namespace imva {

/* Quantisation and Huffman table records and the builders that turn the raw
 * tables of a JPEG header into working tables. */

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

/* The codec's image record (JFIFINFO) and its entropy-coded segment records
 * (JPGECS, one per restart interval) with their allocation routines. */

/* One entropy-coded segment. The data block always has 4 zero bytes beyond
 * ulSize while open and zeroed slack beyond the final length once closed. */
struct JPGECS {
    uint8_t* pData;
    uint32_t ulSize;    /* capacity while open, final length once closed */
    uint32_t ulPos;     /* encoder: byte being filled; decoder: read position */
    int32_t nBitPos;    /* bits used in the byte at ulPos, 0..7 */
    int32_t nMCUDone;   /* MCUs decoded so far */
    int32_t lBlock[4][257]; /* encoder workspace: 4 blocks per component, count at 256 */
    int32_t lDCPred[4];
    JPGECS* pNext;
};

/* Working tables of the decoder, built by jpgBuildDecoderTables (JPGDecoder). */
struct JPGDecoderTables;

struct JFIFINFO {
    uint8_t* pJFIF;
    uint32_t nJFIFSize;
    int nCompactMode;
    JPGECS* pECSFirst;
    JPGECS* pECSCurrent;
    int nECSCount;
    int nECSSkip;
    int nDRI;
    int nBufBytesPerPixel;
    int nBufChannelSeq;
    int nComponents;
    int nPrecision;
    int nWidth;
    int nHeight;
    int nResolutionX;
    int nResolutionY;
    int nNoColorTransform;
    int nFrameType;
    int8_t byHSampling[4];
    int8_t byVSampling[4];
    int8_t byHUpsample[4];
    int8_t byVUpsample[4];
    int nMCUWidth;
    int nMCUHeight;
    uint8_t byQuantTbId[4];
    JPGQuantTb* pQuantTb[4];
    uint8_t byDCTbId[4];
    JPGHuffTb* pDCHuffTb[4];
    uint8_t byACTbId[4];
    JPGHuffTb* pACHuffTb[4];
    uint8_t* pZeroPosition;
    JPGDecoderTables* pDecoder; /* owned; one block from jpgAllocateRetry */
};

/* First allocation (no block or capacity 0: `initial` bytes) or growth by
 * `growth` bytes of a data block; keeps the block while capacity - used
 * exceeds growth. Null on failure, the old block then untouched. A grown
 * block holds the used bytes and the one after them; with `clear` the rest
 * is zero (a writer that stores every byte it moves onto passes false). */
uint8_t* jpgAllocateECSData(uint8_t* block, uint32_t used, uint32_t* capacity, uint32_t initial,
                            uint32_t growth, bool clear = true);
/* A new zeroed segment record with a data block (zeroed with `clear`);
 * counts it in *count. */
JPGECS* jpgAllocateFirstECS(int* count, uint32_t initial, uint32_t growth, bool clear = true);
/* Closes the current segment at the given position and chains a new one
 * behind it; returns the current one when nothing was written. */
JPGECS* jpgAllocateECS(int* count, JPGECS* current, uint32_t* bytePos, int32_t* bitPos, uint32_t initial,
                       uint32_t growth);
void jpgFreeECS(JPGECS* first);
/* Frees what the record owns and resets it: table ids 255, an 8x8 MCU, all
 * else 0 or null. */
void jpgResetJpeg(JFIFINFO* info);

/* Default tables of the own encoder (Annex K quantisation tables scaled by
 * the codec's quality curve, the four standard Huffman tables), assembly of
 * the JFIF stream around the coded segments, and the EXIF APP1 writer. */

/* EXIF image information: the texts of TIFF tags Software (0x131) and
 * Artist (0x13B), each zero-terminated. */
struct EXIFImageInfo {
    char Software[256];
    char Artist[256];
};

/* Largest APP1 segment jpgWriteEXIFAPP1 writes, marker included. */
/* The standard tables of the JPEG format (its Annex K): quantisation in
 * natural order; Huffman as the code count of each length and the values. */
struct JpgHuffmanSpec {
    uint8_t bits[16];
    uint8_t values[162];
};
extern const uint8_t jpgAnnexKLuminanceQuant[64];
extern const uint8_t jpgAnnexKChrominanceQuant[64];
extern const JpgHuffmanSpec jpgAnnexKDCLuminance;
extern const JpgHuffmanSpec jpgAnnexKDCChrominance;
extern const JpgHuffmanSpec jpgAnnexKACLuminance;
extern const JpgHuffmanSpec jpgAnnexKACChrominance;

constexpr uint32_t kJpgMaxEXIFAPP1Size = 2 + 22 + 2 * 12 + 2 * 256;

/* Marker-segment number writers: (value, buffer, position), position advanced.
 * Named after the host order for which they are selected: the *_BigEndian
 * ones store the low byte first, the *_LittleEndian ones the high byte first. */
void jpgPutWord_BigEndian(uint16_t value, uint8_t* buffer, uint32_t& position);
void jpgPutWord_LittleEndian(uint16_t value, uint8_t* buffer, uint32_t& position);
void jpgPutDWord_BigEndian(uint32_t value, uint8_t* buffer, uint32_t& position);
void jpgPutDWord_LittleEndian(uint32_t value, uint8_t* buffer, uint32_t& position);

/* Fills tables[0] (luminance) and tables[1] (chrominance) from Annex K,
 * scaled by `quality` (0..100; others follow the curve's outer ranges).
 * A null entry is skipped. JPGMsg_Ok, or -2 for a null array. */
int jpgInitBaselineDCTQuantTb(JPGQuantTb** tables, long quality);

/* Fills counts, values and symbol index of the Annex K DC and AC tables,
 * entry 0 luminance, 1 chrominance; codes are left to jpgBuildHuffTb.
 * A null entry is skipped. JPGMsg_Ok, or -2 for a null array. */
int jpgInitBaselineDCTHuffmanTb(JPGHuffTb** dcTables, JPGHuffTb** acTables);

/* Assembles the stream of an encoded image into info->pJFIF (nJFIFSize
 * bytes): SOI, APP0 or APP14, COM, DQT, SOF, DHT, DRI, SOS, the stuffed
 * segments with RST markers between them, EOI. The segment list stays.
 * JPGMsg_Ok, -2 (null record, no frame type), -6 (no segment), -9. */
int jpgWriteJFIFInfo(JFIFINFO* info);

/* Writes an EXIF APP1 segment with the non-empty texts of `exif` at
 * buffer[position] and advances position past it. Each text is stored with
 * its terminating zero and cut to 255 characters, so that it fits the
 * 256-byte field it is read back into. The buffer must hold
 * kJpgMaxEXIFAPP1Size bytes. JPGMsg_Ok, or -2 for a null argument. */
int jpgWriteEXIFAPP1(const EXIFImageInfo* exif, uint8_t* buffer, uint32_t* position);

}  // namespace imva

#endif
