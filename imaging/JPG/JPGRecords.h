/* The codec's image record (JFIFINFO) and its entropy-coded segment records
 * (JPGECS, one per restart interval) with their allocation routines. */
#ifndef JPG_RECORDS_H
#define JPG_RECORDS_H

#include <cstdint>

#include "JPGTables.h"

namespace imva {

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
 * exceeds growth. Null on failure, the old block then untouched. */
uint8_t* jpgAllocateECSData(uint8_t* block, uint32_t used, uint32_t* capacity, uint32_t initial,
                            uint32_t growth);
/* A new zeroed segment record with a data block; counts it in *count. */
JPGECS* jpgAllocateFirstECS(int* count, uint32_t initial, uint32_t growth);
/* Closes the current segment at the given position and chains a new one
 * behind it; returns the current one when nothing was written. */
JPGECS* jpgAllocateECS(int* count, JPGECS* current, uint32_t* bytePos, int32_t* bitPos, uint32_t initial,
                       uint32_t growth);
void jpgFreeECS(JPGECS* first);
/* Frees what the record owns and resets it: table ids 255, an 8x8 MCU, all
 * else 0 or null. */
void jpgResetJpeg(JFIFINFO* info);

}  // namespace imva

#endif
