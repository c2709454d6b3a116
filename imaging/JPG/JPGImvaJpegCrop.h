/* The JPEG crop engine: eight slots that gather a page strip by strip (JPEG
 * strips joined into restart-marker streams, or raw lines), crop it as a
 * whole or hand it out strip by strip, converted or re-encoded. Message codes
 * are the exports' results (0 success); statuses go through pStatus when it
 * is given. No locking: one caller per slot at a time. */
#ifndef JPG_IMVAJPEGCROP_H
#define JPG_IMVAJPEGCROP_H

#include <cstdint>

#include "ImvaRecords.h"
#include "JPGOvrJpegCropStrip.h"

namespace imva {

constexpr int kJpgCropSlots = 9;      /* ids 1 to 8; entry 0 is never handed out */
constexpr int kJpgCropMaxId = 8;

/* Crop statuses. */
constexpr long kJpgCropStripWise = -1035;  /* the strip-wise content crop did the work */
constexpr long kJpgCropMoreStrips = -1036; /* more strips of this page follow */

/* AutoCrop and EdgeCleanup bits of NIDATA.OutImage. */
constexpr uint8_t kAutoCropOn = 0x01;
constexpr uint8_t kFixedSizeCrop = 0x04;
constexpr uint8_t kAutoCropMultiple = 0x80;
constexpr uint8_t kAutoCropAsked = 0x85;
constexpr uint8_t kEdgeTaiwanIdCard = 0x04;
constexpr uint8_t kEdgeTaiwanIdCardBorder = 0x0C;
constexpr uint16_t kJpegAccess = 0x80;
constexpr uint16_t kCompactMode = 0x2000;

/* One crop slot: the page state the strip-wise crop reads and advances
 * (stored images, format, window, positions), and what the input adds. A
 * stored image's pMemory is always allocated 1024 bytes larger than its
 * nMemorySize. */
struct JPGCrop : JPGCropStripState {
    int32_t nIsJpeg;          /* the stored images are JFIF streams */
    int32_t nDoDirectJpegOut; /* the stored JPEG may be handed out unchanged */
    uint8_t* pRawStrip;       /* raw lines waiting to be encoded as one strip */
    int32_t nRawStripLines;
    int32_t nRawStripMaxLines;
    /* Format of the lines in pRawStrip (line stride nRawStripStep). */
    int32_t nRawStripStep;
    int32_t nRawStripBits;
    int32_t nRawStripSeq;
};

extern JPGCrop jpgCrop[kJpgCropSlots];
extern int32_t pnImvaJpegId[kJpgCropSlots];
extern int64_t lContSkipLines[2][kJpgCropSlots]; /* [0] front, [1] rear */

/* Library services the engine codes and crops with. The interface layer
 * installs them when the library loads; a missing service makes the route
 * that needs it answer "not supported" (-1014 / -4002). */
struct JpgCropServices {
    long (*encoder)(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, unsigned long* pulSize, long* pStatus);
    long (*decoder)(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, unsigned long* pulSize, long* pStatus);
    long (*deskewCrop)(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, LDOCUMENTINFO* pInfo, long* pStatus);
    long (*deskewCropCont)(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, LDOCUMENTINFO* pInfo, long* pStatus,
                           long* plRequestLines);
    long (*getDeskewCropContImage)(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, const uint8_t* pHead,
                                   long* pStatus, long lHeadLines);
    long (*edgeCleanup)(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* pReserved, long* pStatus);
};
void jpgImvaSetServices(const JpgCropServices& services);
const JpgCropServices& jpgImvaServices();

/* Slots and image store. */
void jpgImvaReset(uint8_t* pbyJPGImageId, long bResetAll);
long jpgImvaAssignedImageId(uint8_t* pbyJPGImageId, long* pStatus);
JpgImage* jpgImvaCreateImage(uint8_t byJPGImageId, int nImageSize, JpgImage* pImage);
int jpgImvaDoJpegResize(JpgImage* pImage, int nAddSize);

/* Input: one strip per call, then the end of the page. */
long jpgImvaSetInput(uint8_t* pbyId, long lIsRearSide, long lIsJpeg, long lDoDirectJpegOut, long lIsCompactMode,
                     long lIsJpegOut, uint8_t byJpegQuality, const uint8_t* pSrc, unsigned long ulSrcJFIFSize,
                     long lBitsPerPixel, long lChannelSeq, long lWidth, long lHeight, long lWidthStep,
                     long lResolutionX, long lResolutionY, long* pStatus);
long jpgImvaFinishInput(uint8_t* pbyId, long lIsRearSide, long lIsJpegOut, uint8_t byJpegQuality, long* pStatus);

/* Whole-image crop of one JPEG or raw image described by pNi. *pDes is
 * allocated with AllocateMemory when null. */
long jpgImvaJpegCrop(long lDoSetLongPage, long lIsContScan, long lDoDirectJpegOutput, const uint8_t* pSrc,
                     unsigned long ulSrcJFIFSize, const uint8_t* pSrcRequest, unsigned long ulSrcRequestJFIFSize,
                     long lSrcRequestLines, uint8_t** pDes, unsigned long* pulDesJFIFSize, NIDATA* pNi,
                     LDOCUMENTINFO* pExtra, long* pStatus);

/* Delivers the page of the slot in pNi->OutImage.InternalUse: whole when it
 * can be cropped in one piece, else one strip per call (status -1036 while
 * more follow, 0 with the last). */
long jpgImvaJpegCropStrip(long lDoSetLongPage, long lIsContScan, const uint8_t* pSrcRequest,
                          unsigned long ulSrcRequestJFIFSize, long lSrcRequestLines, uint8_t** pDes,
                          unsigned long* pulDesJFIFSize, int64_t* plDesStripHeight, NIDATA* pNi,
                          LDOCUMENTINFO* pExtra, long* pStatus);

}  // namespace imva

#endif
