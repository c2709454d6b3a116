/* The JFIF writer: turns the JPEG strips of one page, as a scanner sends
 * them (entropy-coded data, one restart interval per strip, or one small
 * JPEG file per strip), into one self-contained stream in memory, and wraps
 * 1-bit JBIG strips with a JBIG header. It appends the strips as they come,
 * joins them with restart markers and, on the last call, writes the headers
 * backwards into a 1024-byte reserve in front of the data, so the data never
 * moves. It also computes quantisation tables and the restart interval of a
 * strip geometry. No global state: every page has its own record.
 *
 * One implementation serves three deliverables; a JfifRevision carries what
 * tells them apart (banner, header walk, logging). The functions without a
 * revision argument are the interface library's revision. */
#ifndef OVRDRV_OVRJFIFWRITER_H
#define OVRDRV_OVRJFIFWRITER_H

#include <cstdint>

namespace ovrjfif {

enum {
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

enum { JTJSampling_444orGray = 0, JTJSampling_422 = 1, JTJSampling_4H2H2 = 2, JTJSampling_411 = 3 };
enum { JTJEncoderColor_Default = 0, JTJEncoderColor_Unknown = 1 };

typedef struct _JFIFINTERNAL {
    uint8_t* pJFIFMem;  // the writer's allocation
    int32_t nHasHeader;  // the first strip came as a whole JPEG file
    int32_t nRSTCount;   // strips appended while restart markers are on
    int32_t nHeightPos;  // offset of the input frame header's height field, 0 when none
    int32_t nDRINumPos;  // offset of the input DRI segment's interval field, 0 when none
} JFIFINTERNAL;

/* One page; zeroed by the caller before first use. */
typedef struct _JFIF {
    uint8_t* pJFIF;
    int32_t nJFIFSize;
    int32_t nJFIFMemSize;
    int32_t nBitPerPixel;  // 1, 8 or 24
    int32_t nWidth;
    int32_t nHeight;
    int32_t nHeightStrip;
    int32_t nResolutionX;
    int32_t nResolutionY;
    int32_t nSampling;
    int32_t nDRI;  // 0 no restart markers, -1 compute it, else the interval
    int32_t nIsZigzagSorted;
    uint8_t* pLumaTable;
    uint8_t* pChromaTable;
    int32_t nEncoderColorTransform;
    JFIFINTERNAL in;
} JFIF;

/* The record of the low-level driver's older revision: no zigzag flag and
 * no colour transform (its tables are always reordered, its stream always
 * gets APP0). */
typedef struct _JFIF_V1 {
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
    uint8_t* pLumaTable;
    uint8_t* pChromaTable;
    JFIFINTERNAL in;
} JFIF_V1;

struct JfifRevision {
    const char* banner;        // the comment segment's text (66 bytes, 54 in the older revision)
    bool anyFrameHeader;       // SOF0-3 and SOF9-11 are frame headers; else SOF0 only
    bool dropApp14;            // a header-bearing strip's APP14 is dropped (and selects APP14 output)
    bool log;                  // writes driver log lines
};
extern const JfifRevision kDriverRevision;   // the interface library's, 1.42.0
extern const JfifRevision kBackendRevision;  // the SANE backend's, 1.41.0
extern const JfifRevision kLegacyRevision;   // the low-level driver's

int OvrJFIFGetQuantTb(int nSize, int nChannels, int nSampling, int nDocWidth, int nDocHeight, uint8_t* pLumaTable,
                      uint8_t* pChromaTable);
int OvrJFIFGetQuantTbQuality(int nQuality, int nSampling, int nChannels, uint8_t* pLumaTable, uint8_t* pChromaTable);
int OvrJFIFGetQuantTbImva(int nQuality, uint8_t* pLumaTable, uint8_t* pChromaTable);
int OvrJFIFGetDRI(int nSampling, int nBitPerPixel, int nWidth, int nHeightStrip, int* pnDRI);
int OvrJFIFWrite(JFIF* pJFIF, const uint8_t* pECSData, int nECSDataSize, int nDoWriteHeader);
void OvrJFIFFree(JFIF* pJFIF);

int JfifWrite(const JfifRevision& revision, JFIF* pJFIF, const uint8_t* pECSData, int nECSDataSize,
              int nDoWriteHeader);
/* The older revision on its own record. */
int JfifWriteLegacy(JFIF_V1* pJFIF, const uint8_t* pECSData, int nECSDataSize, int nDoWriteHeader);
void JfifFreeLegacy(JFIF_V1* pJFIF);

/* The standard tables the writer and the device items use: the zigzag order
 * (zigzag position -> natural index) and the four Huffman table segments
 * (luma DC, luma AC, chroma DC, chroma AC; 432 bytes, 216 for luma). */
extern const uint8_t ZzToOrg[64];
const uint8_t* HuffmanStuff();
constexpr int kSizeHuffmanStuff = 432;
constexpr int kSizeLumHuffmanStuff = 216;

}  // namespace ovrjfif

#endif
