/* JFIF strip writer: joins strips that arrive one by one, either small JPEG
 * files (SOI ... EOI) or raw entropy-coded data of a baseline scan, into one
 * JFIF file whose strips are separated by restart markers. */
#ifndef JPG_STRIP_WRITER_H
#define JPG_STRIP_WRITER_H

#include <cstdint>

namespace imva {

/* Writer state inside the JFIF record. */
struct JFIFINTERNAL {
    uint8_t* pJFIFMem;    /* working buffer allocated by the writer */
    int32_t nHasHeader;   /* 1 when the first piece began with SOI */
    int32_t nRSTCount;    /* pieces appended while nDRI is non-zero */
    int32_t nHeightPos;   /* file position of the SOF height field; 0 = none */
    int32_t nDRINumPos;   /* file position of the copied DRI value; 0 = none */
};

/* The caller zeroes the record before the first call and releases it with
 * jpgJFIFFree. */
struct JFIF {
    uint8_t* pJFIF;       /* start of the file being assembled */
    int32_t nJFIFSize;    /* bytes of the file so far, from pJFIF */
    int32_t nJFIFMemSize; /* size of the working buffer */
    int32_t nBitPerPixel; /* 8 or 24 */
    int32_t nWidth;       /* 1..65535 */
    int32_t nHeight;      /* 0..65535 */
    int32_t nHeightStrip; /* lines per strip */
    int32_t nResolutionX; /* dots per inch */
    int32_t nResolutionY;
    int32_t nSampling;    /* 0: 1x1, 16: 2x1, 32: 1x2, 48: 2x2 (first component) */
    int32_t nDRI;         /* restart interval in MCUs; 0 none, -1 worked out here */
    int32_t nIsZigzagSorted;
    const uint8_t* pLumaTable;   /* 64 quantisation values */
    const uint8_t* pChromaTable;
    int32_t nEncoderColorTransform; /* 1: Adobe APP14 in place of JFIF APP0 */
    JFIFINTERNAL in;
};

/* Appends one piece; with a non-zero nDoWriteHeader (the last piece, or a
 * final call without data) puts the header in front. Afterwards pJFIF and
 * nJFIFSize give the finished file. Returns 1, -2 (wrong parameters), -6
 * (wrong calling sequence), -9 (no memory) or the failure of jpgJFIFGetDRI. */
int32_t jpgJFIFWrite(JFIF* pJFIF, const uint8_t* pECSData, long nECSDataSize, long nDoWriteHeader);

/* Restart interval that makes one strip of nHeightStrip lines one interval
 * (MCUs per strip). Returns 1, -2 or -4. */
int32_t jpgJFIFGetDRI(int32_t nSampling, int32_t nBitPerPixel, int32_t nWidth, int32_t nHeightStrip,
                      int32_t* pnDRI);

/* Frees the working buffer and zeroes the record; null is allowed. */
void jpgJFIFFree(JFIF* pJFIF);

}  // namespace imva

#endif
