/* What a device item keeps for the scan engine: the job's flags and sizes,
 * its buffers, pipes, stage chains and worker threads, the page-mode and
 * background hand-shakes, and the read state of the page being delivered.
 * The job start fills it, the worker threads read it, the end of the job
 * clears it. The packets that travel the pipes are in PipePacket.h. */
#ifndef OVRDRV_ENGINE_SCANENGINESTATE_H
#define OVRDRV_ENGINE_SCANENGINESTATE_H

#include <cstdint>

#include "OvraDrvThreadType.h"
#include "OvrDrvTypes.h"
#include "OvrJFIFWriter.h"
#include "PipePacket.h"

namespace ovrshared {
class CImageProcess;
}  // namespace ovrshared

namespace ovrdrv {

using ovrshared::CExtPipe;
using ovrshared::CImageProcess;

typedef long (*EngineImageBackFunc)(uint32_t, void*, void*, uint32_t, long, long, void*);

/* The copy state of the read path. */
struct ReadScanStatusRecord {
    uint32_t dwRemain;        // bytes of the current packet not yet copied
    CExtPipe* pCopyPipe;      // pReadPipe, or pReadPipeRear while a rear page is delivered
    CExtPipe* pRearPipe;      // copied in step when one call delivers both sides
    uint8_t bADFStatus;       // of the last packet
    uint32_t blEOPPadding;    // the rest of the caller's buffer takes padding values
    uint32_t blHasMessage;
    int32_t lMessage;
    uint32_t blNoPacket;      // a header read that was not to wait found nothing
    uint32_t dwPreviousType;  // type of the packet before the current one
    uint32_t blFreshRead;     // the next header read of the block waits
};

/* The packet state of the read path. */
struct GetBufferStatusRecord {
    uint32_t dwType;           // of the current packet (3 after a reset)
    uint8_t bFillZero;         // after the page end: 0 padding values, 1 zero bytes
    uint32_t dwStage;          // 0 front, 1 front ended, 4 rear, 5 rear ended; 2, 3 continuous
    uint32_t dwLastSize;       // dwSize of the last packet
    uint32_t dwFrontBytes;     // front bytes counted for the rear side
    uint32_t blForwarded;      // a forwarded event is pending
    uint32_t blForwardMessage; // raised as message (1) or status (0)
    uint32_t dwRaiseAt;        // rear byte count at which it is raised
    int32_t lForwardCode;
    uint32_t dwRaiseCount;
};

/* The last MICR record of a page. */
struct MicrRecord {
    uint8_t bytes[24];
};

constexpr uint32_t kMaxJobPipes = 8;

struct ScanEngineState {
    /* Job form (StartJob). */
    int32_t blJobStarted;
    int32_t blContinuousScan;
    int32_t blUnlimitScanLength;
    int32_t blScanJpegModes;
    int32_t blIRUVScan;
    int32_t blContinueScanInMultiFeed;
    int32_t blContinueScanInSkewError;
    int32_t blJpegDecodeForAP;
    int32_t blKv9EOPStyleEnabled;
    int32_t blDuplex;
    int32_t blDeMuxDuplex;
    int32_t blDuplexBothPageStatus;
    int32_t blDuplexMode7;
    uint32_t DuplexModeThisJob;
    int32_t blTransferDuplexTwoSide;
    int32_t blScanRearByDuplex;
    uint32_t dwDeDuplexInterlaceSize;
    int32_t blJpegImageProcess;
    int32_t blJpegReencode;
    uint8_t bLastADFStatus;
    uint8_t bDuplexNextADFStatus;
    int32_t blEOFReceived;
    uint32_t dwEndPageCount;
    uint32_t dwAPEndingPage;
    CImageProcess* pImageProcessObj;
    CImageProcess* pImageProcessRearObj;
    CImageProcess* pImageProcessIRUVObj;

    /* Batch limits, sizes and buffers (job resources). */
    uint32_t dwPipeMemoryUsageDivider;
    int64_t i64PipeDiskModeHardLimit;
    uint32_t dwBatchScanCachePageLow;
    uint32_t dwBatchScanCachePageHigh;
    int64_t i64BatchScanDisableThreshold;
    int64_t i64FullImageSize;
    uint32_t dwScanBufferSize;
    uint32_t dwMinTransferSize;
    uint32_t dwDefaultIOSize;
    uint8_t* pAllocBuffer;
    uint8_t* pIOBuffer[2];
    uint8_t* pImageBuffer[4];
    uint8_t* pAPBuffer;
    uint32_t dwAPBufferSize;  // what pAPBuffer holds; no block of the read path is larger
    uint32_t dwAPReadSize;
    uint8_t blAPBufferAdjusted;
    uint32_t dwJpegDecodeBufferSize;  // pJPEGDecodeBuffer's size; pJPEGEncodeBuffer holds twice that
    uint8_t* pJPEGDecodeBuffer;
    uint8_t* pJPEGEncodeBuffer;
    uint8_t* pDeIRUVBuffer;
    uint8_t* pDeIRUVPlane[3];
    /* A two-side transfer hands each sheet's rear page to the caller after
     * its front page: the rear bytes, read in step with the front's into
     * pAPBufferRear (dwAPBufferSize bytes), wait in the rear hold until the
     * front page has ended. The hold is kept for the whole job and holds
     * at most qwRearHoldLimit bytes (the longest page the caller can get). */
    uint8_t* pAPBufferRear;
    uint8_t* pRearHold;
    uint64_t qwRearHoldCapacity;
    uint64_t qwRearHoldLimit;
    uint64_t qwRearHoldSize;       // bytes of the held rear page
    uint64_t qwRearHoldDelivered;  // of them, handed to the caller
    uint8_t blRearHoldComplete;    // its front page ended: the rear page is next
    uint8_t blRearHoldEndOfSheet;  // that front page ended with an end of sheet

    /* Pipes: several fields may name one pipe; PipeCreated owns them. */
    CExtPipe* pIOPipe;
    CExtPipe* pIOPipeRear;
    CExtPipe* pDeDuplexOutputPipe;
    CExtPipe* pDeDuplexOutputPipeRear;
    CExtPipe* pDeIRUVOutputPipe;
    CExtPipe* pDeIRUVOutputPipeIR;
    CExtPipe* pDeIRUVOutputPipeUV;
    CExtPipe* pJPEGDecodeOutputPipe;
    CExtPipe* pJPEGDecodeOutputPipeRear;
    CExtPipe* pJPEGEncodeInputPipe;
    CExtPipe* pJPEGEncodeInputPipeRear;
    CExtPipe* pJPEGEncodeOutputPipe;
    CExtPipe* pJPEGEncodeOutputPipeRear;
    CExtPipe* pImageInputPipe;
    CExtPipe* pImageInputPipeRear;
    CExtPipe* pImageOutputPipe;
    CExtPipe* pImageOutputPipeRear;
    CExtPipe* pReadPipe;
    CExtPipe* pReadPipeRear;
    CExtPipe* PipeCreated[kMaxJobPipes + 1];

    /* Worker threads. */
    ovrshared::OvraThread threadIO;
    uint64_t threadIdIO;
    ovrshared::OvraThread threadDeMux;
    uint64_t threadIdDeMux;
    ovrshared::OvraThread threadDeIRUV;
    uint64_t threadIdDeIRUV;
    ovrshared::OvraThread threadJPEGDec;
    uint64_t threadIdJPEGDec;
    ovrshared::OvraThread threadJPEGEnc;
    uint64_t threadIdJPEGEnc;
    ovrshared::OvraThread threadImageProcess;
    uint64_t threadIdImageProcess;
    ovrshared::OvraThread threadAPRead;
    uint64_t threadIdAPRead;

    /* The IO thread (under csScanningStatus: blCancelFlag, dwAPEndingPage). */
    uint8_t bIOThreadADFStatus;
    int32_t dwIoThreadMessage;
    uint8_t blCancelFlag;
    uint32_t dwReadBackResult[5];
    uint16_t wReadBackResult;
    uint8_t blPageScanStarted;
    uint8_t blIOThreadWaitStartScan;
    uint8_t blIOThreadWakeUp;
    uint8_t blIOThreadEnded;
    char szRawFileNameFront[64];
    char szRawFileNameRear[64];

    /* Job and page control. */
    int32_t blRearPage;
    int32_t blStopScanForwardDuplexCode;
    int32_t blStopScanForwardDuplexMessage;
    int32_t dwStopScanForwardDupelxCode;
    int32_t blStopScanHasMessage;
    int32_t blAlwaysNoPaper;
    /* The page end released the job's unit (a duplex multi-feed that stops
     * and ejects both sides); the job end does not release it again. */
    uint8_t blUnitReleasedByEndPage;
    EngineImageBackFunc pImageBackFunc;
    uint32_t dwCallBackControlWord;
    int* pCallBackHandle;
    uint8_t blStopAPRead;

    /* The page being delivered. An end-of-scan packet that came before any
     * page end waits here for the page end. */
    ReadScanStatusRecord ReadScanStatus;
    PipePacketHeader HeldEndOfScan;
    uint8_t blHeldEndOfScan;
    GetBufferStatusRecord GetBufferStatus;
    uint32_t dwImageWidth;
    uint32_t dwImageHeight;
    uint32_t dwImageSize;
    uint32_t dwImageBytesPerLine;
    uint32_t dwImageScanMode;
    uint16_t wImageJPEGDRI;
    ovrshared::JFIF APJFIF;
    MicrRecord PageMicrData;
    uint8_t bMicrDataBuffer[80];
    int32_t blEOFCarry;
    uint32_t dwEOFOffsetLines;
    uint32_t dwEOFPartLines;

    /* Background raster (the item's raster fields are beside it). */
    uint32_t dwBackgroundSizeOneSide;
    uint32_t dwBackgroundPixels;
    int32_t blBackgroundHaveError;
    uint8_t blIsBackgroundComplete;
    uint8_t blAPWaitingBackground;
};

}  // namespace ovrdrv

#endif
