/* The legacy scan engine: the job state shared by the job calls, the IO
 * thread, the image threads and the read path, the packets between them, and
 * the engine's entry points. One job at a time, on the one device of the
 * process. The caller's thread writes the job state before it starts the
 * worker threads and after it has joined them; while they run, the threads
 * and the caller meet only through the pipes, the packet headers and the
 * flags that csScanningStatus or mutexBackgroundVars guard. */
#ifndef OVRLLD_SCANJOB_H
#define OVRLLD_SCANJOB_H

#include <cstddef>
#include <cstdint>

#include "CExtPipe.h"
#include "CImageProcess.h"
#include "CImageProcessParameters.h"
#include "OvraDrvThreadType.h"
#include "OvrLLDTypes.h"

namespace ovrlld {

using namespace ovrshared;

/* Packet types of the job's pipes. */
enum : uint32_t {
    kPacketImage = 0,
    kPacketEndOfPage = 1,
    kPacketEndOfScan = 2,
    kPacketJpegInformation = 4,
    kPacketMicr = 5,
};

/* The header in front of every packet (36 bytes, host order). A rear pipe
 * that follows a front pipe carries bare bytes: its reader takes as many as
 * the matching front header announces. */
struct PipePacketHeader {
    uint32_t dwType;
    uint8_t bADFStatus;
    uint8_t bReserved1[3];
    uint32_t dwSize;
    uint32_t dwEffectiveSize;
    uint32_t dwStatus;
    uint32_t dwStatusLong;
    uint32_t dwMessageStatus;
    uint32_t dwMessageStatusLong;
    uint8_t blEndJob;
    uint8_t blLastImagePacket;
    uint8_t bReserved2[2];
};
static_assert(sizeof(PipePacketHeader) == 36, "PipePacketHeader size");
static_assert(offsetof(PipePacketHeader, dwStatusLong) == 20, "PipePacketHeader layout");
static_assert(offsetof(PipePacketHeader, blEndJob) == 32, "PipePacketHeader layout");

/* Payloads: JPEG information (width, height, size, then the luminance and
 * chrominance tables) and MICR (the record and its data). */
constexpr uint32_t kJpegInformationSize = 140;
constexpr uint32_t kMicrPacketSize = 104;
constexpr uint32_t kMicrRecordSize = 24;
constexpr uint32_t kMicrDataSize = 80;

/* The read path's packet state. */
struct ReadScanStatusRecord {
    uint32_t dwPending;       // bytes of the current packet still to be copied
    CExtPipe* pPipe;          // pipe copied from
    CExtPipe* pRearPipe;      // rear pipe copied in step with it, or null
    uint8_t bADFStatus;       // of the last packet
    bool blEOPPadding;        // the rest of the caller's buffer gets padding values
    uint32_t dwPreviousType;  // type of the packet before the current one
    uint32_t dwCurrentType;
    bool blHasMessage;
    uint32_t dwMessage;
    uint32_t dwMessageLong;
};

/* The page-scan reader's state. Stages: 0 read a packet, 1 the front page
 * ended, 4 deliver the rear page, 5 the rear page ended; 2 and 3 continuous. */
struct GetBufferStatusRecord {
    uint32_t dwStage;
    uint32_t dwLastPacketSize;
    uint32_t dwFrontBytesForRear;
    bool blForwarded;
    bool blForwardedAsMessage;
    uint32_t dwRaiseAt;
    uint32_t dwForwarded;
    uint32_t dwForwardedLong;
    uint32_t dwRaiseCount;
};

extern SCANPARAMETER gNewScanParameter;
extern bool blThreadScanning;
extern uint32_t dwAPEndingPage;
extern bool blCancelFlag;
extern bool blStopScanHasMessage;
extern bool blContinuousScan;
extern bool blContinueScanInMultiFeed;
extern bool blContinueScanInSkewError;
extern bool blUnlimitScanLength;
extern bool blScanJpegModes;
extern bool blKv9EOPStyleEnabled;
extern uint32_t DuplexModeThisJob;
extern bool blDuplex;
extern bool blDeMuxDuplex;
extern bool blTransferDuplexTwoSide;
extern bool blScanRearByDuplex;
extern uint32_t dwDeDuplexInterlaceSize;
extern uint32_t dwBytesPerLine;
extern uint32_t dwNewBytesPerLine;
extern uint32_t dwScanBufferSize;
extern uint32_t dwDefaultIOSize;
extern uint32_t dwMinTransferSize;
extern int64_t i64FullImageSize;
extern uint8_t* pAllocBuffer;
extern uint8_t* pIOBuffer[2];
extern uint8_t* pImageBuffer[4];
extern uint8_t* pImage2Buffer[4];
extern uint8_t* pJPEGDecodeBuffer;
extern uint32_t dwJpegDecodeBufferSize;
extern CImageProcess* pImageProcessObj;
extern CImageProcess* pImageProcessRearObj;
extern CExtPipe* pIOPipe;
extern CExtPipe* pIOPipeRear;
extern CExtPipe* pDeDuplexOutputPipe;
extern CExtPipe* pDeDuplexOutputPipeRear;
extern CExtPipe* pJPEGDecodeInputPipe;
extern CExtPipe* pJPEGDecodeOutputPipe;
extern CExtPipe* pImageInputPipe;
extern CExtPipe* pImageInputPipeRear;
extern CExtPipe* pImageOutputPipe;
extern CExtPipe* pImageOutputPipeRear;
extern CExtPipe* pImage2InputPipe;
extern CExtPipe* pImage2OutputPipe;
extern CExtPipe* pReadPipe;
extern CExtPipe* pReadPipeRear;
constexpr int kPipeSlots = 5;
extern CExtPipe* PipeCreated[kPipeSlots];
extern OvraThread threadIO, threadDeMux, threadJPEGDec, threadImageProcess, threadImageProcess2;
extern uint64_t threadIdIO, threadIdDeMux, threadIdJPEGDec, threadIdImageProcess, threadIdImageProcess2;
extern bool blScanFromMemory;
extern uint8_t bDuplexNextADFStatus;
extern bool blStopScanForwardDuplexCode;
extern bool blStopScanForwardDuplexMessage;
extern uint32_t dwStopScanForwardDupelxCode;
extern uint32_t dwStopScanForwardDuplexCodeLong;
extern int64_t i64BatchScanDisableThreshold;
extern uint32_t dwBatchScanCachePageHigh;
extern uint32_t dwBatchScanCachePageLow;
extern uint8_t bLastADFStatus;
extern ReadScanStatusRecord ReadScanStatus;
extern GetBufferStatusRecord GetBufferStatus;
extern uint32_t dwJPEGWidth, dwJPEGHeight, dwJPEGSize;
extern T_MICR_DATA PageMicrData;
extern char szAPRawFileNameFront[64];
extern char szAPRawFileNameRear[64];

/* Background raster and padding values. */
extern uint32_t dwBackgroundResolution, dwBackgroundMode, dwBackgroundMethod, dwBackgroundLines;
extern uint32_t dwBackgroundSizeOneSide;
extern uint32_t dwBackgroundPixels;
extern uint8_t* pBackgroundFront;
extern uint8_t* pBackgroundRear;
extern bool blBackgroundHaveError;
extern bool blIsBackgroundComplete;
extern bool blAPWaitingBackground;
extern bool blGammaTableChanged;
extern uint8_t bPaddingValues[6];

/* Job engine. */
bool CheckScanParameter(const SCANPARAMETER& p);
bool StartJob();
bool StartPage();
bool EndPage();
bool EndJob();
void DumpImageProcessVariables(uint32_t level, uint32_t count, const CImageProcess_InitializeParameter* list);
/* The fields of a scan parameter, one log line each. */
void LogScanParameter(const char* prefix, const SCANPARAMETER& p, bool withExt2);
/* Reads and drops packets from the read pipes up to the release packet (the
 * one that ends the job when untilEndJob); returns it. */
PipePacketHeader DrainToRelease(bool bothPipes, bool untilEndJob);
/* Keeps a MICR packet's record and data for GetMicrData. */
void StoreMicrPacket(const uint8_t* payload);
/* Fills a buffer with padding values in the caller's pixel format. */
void EOPPadding(uint8_t* buffer, uint32_t length, uint8_t a, uint8_t b, uint8_t c);

/* Worker threads. */
void* IOThread(void*);
void* DeDuplexThread(void*);
void* ImageProcesingThread(void*);
void* ImageProcess2Thread(void*);
void* JPEGDecodeThread(void*);

/* Read path. */
uint32_t ReadScanEx2Internal(IO_STATUS2* status);
void ReadScanWithdrawBuffer();

/* Calibration, lamp, gamma and colour matrix. The IO-thread steps report a
 * failure of their own (memory) through the transport's long code, so that
 * the IO thread sends it downstream like any device failure. */
bool DoLightCheck();
bool DoCalibration(const SCANPARAMETER& parameter);
bool DoSendYCCMatrix();
bool DoSendGammaTable();

/* Background raster and padding values. */
bool GetBackgroundToBuffer();
bool ScanBackgroundToBuffer();
bool CountingPaddingValues();
bool DoClearBackground();
/* Marks the job's background step complete and wakes a waiting caller. */
void CompleteBackground();

/* Pipe packets: a header and its payload. */
bool WritePacket(CExtPipe* pipe, const PipePacketHeader& header, const uint8_t* payload = nullptr);
PipePacketHeader MakePacket(uint32_t type, uint8_t adf);
/* The cancel flag, read under csScanningStatus. */
bool IsCancelled();

}  // namespace ovrlld

#endif
