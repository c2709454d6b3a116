/* The JFIF writer: joins the JPEG strips of one page in memory (restart
 * markers between them) and writes the headers in front of the data on the
 * last call, without moving it; wraps 1-bit strips in a JBIG header; and
 * computes the quantisation tables and restart interval of a scan. One
 * caller-owned record per page; no shared state. */
#ifndef OVRLLD_OVRJFIFWRITER_H
#define OVRLLD_OVRJFIFWRITER_H

#include <cstdint>

namespace ovrshared {

enum JTJMSG : int {
    JTJMSG_Ok = 1,
    JTJMSG_WrongArg = -1,
    JTJMSG_FileError = -2,
    JTJMSG_NotSupport = -3,
    JTJMSG_WrongCallingSequence = -4,
    JTJMSG_MemoryException = -5,
    JTJMSG_Reduplication = -6,
    JTJMSG_Error = -7,
    JTJMSG_InvalidMCUCount = -8,
};

enum JTJSampling : int {
    JTJSampling_444orGray = 0,
    JTJSampling_422 = 1,
    JTJSampling_4H2H2 = 2,
    JTJSampling_411 = 3,
};

enum JTJEncoderColor : int { JTJEncoderColor_Default = 0, JTJEncoderColor_Unknown = 1 };

/* The writer's own state inside a record. */
struct JFIFINTERNAL {
    uint8_t* pJFIFMem;
    int32_t nHasHeader;
    int32_t nRSTCount;
    int32_t nHeightPos;
    int32_t nDRINumPos;
    /* 1: the low-level driver's older revision (comment of 56 bytes, only
     * SOF0 a frame header, APP14 kept from a whole-file strip). */
    int32_t nOlderRevision;
};

typedef struct _JFIF {
    uint8_t* pJFIF;
    int32_t nJFIFSize;
    int32_t nJFIFMemSize;
    int32_t nBitPerPixel;
    int32_t nWidth;
    int32_t nHeight;
    int32_t nHeightStrip;
    int32_t nResolutionX;
    int32_t nResolutionY;
    int32_t nSampling;
    int32_t nDRI;
    int32_t nIsZigzagSorted;
    const uint8_t* pLumaTable;
    const uint8_t* pChromaTable;
    int32_t nEncoderColorTransform;
    JFIFINTERNAL in;
} JFIF;

/* Tables for a compression level (a larger nSize gives finer tables) and a
 * document size, natural order. */
int OvrJFIFGetQuantTb(int nSize, int nChannels, int nSampling, int nDocWidth, int nDocHeight, uint8_t* pLumaTable,
                      uint8_t* pChromaTable);
/* Tables for a quality 0..100. */
int OvrJFIFGetQuantTbQuality(int nQuality, int nSampling, int nChannels, uint8_t* pLumaTable, uint8_t* pChromaTable);
/* Tables on the image library's quality scale 0..15. */
int OvrJFIFGetQuantTbImva(int nQuality, uint8_t* pLumaTable, uint8_t* pChromaTable);
/* MCUs in one strip. */
int OvrJFIFGetDRI(int nSampling, int nBitPerPixel, int nWidth, int nHeightStrip, int* pnDRI);
/* Appends a strip and, with nDoWriteHeader, completes the stream at pJFIF. */
int OvrJFIFWrite(JFIF* pJFIF, const uint8_t* pECSData, int nECSDataSize, int nDoWriteHeader);
/* Releases the buffer and zeroes the record. */
void OvrJFIFFree(JFIF* pJFIF);

/* The driver interface library's log of the writer: once set, every
 * function writes its argument, error and result lines through it (the
 * low-level driver's revision and the backend's copy set none). */
using JfifLogLine = void (*)(const char* line);
void SetJfifLog(JfifLogLine log);

}  // namespace ovrshared

#endif
