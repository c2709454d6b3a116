/* The scan engine of the driver interface library, as the job and page
 * exports and its own threads reach it. One job per device item; the item
 * holds its whole state (ScanEngineState.h).
 *
 * The caller's thread runs StartJob (in the first OvrStartScan), StartPage,
 * EndPage, EndJob and DoCancel; the job's worker threads (IO, duplex
 * demultiplexer, infrared/ultraviolet split, stage chain, JPEG decode and
 * encode) pass packets (PipePacket.h) from the device to the page's read
 * thread, which hands them to the caller's call-back. */
#ifndef OVRDRV_ENGINE_SCANENGINE_H
#define OVRDRV_ENGINE_SCANENGINE_H

#include <cstdint>

#include "CScanner.h"
#include "CScannerManagerScannerItem.h"

namespace ovrdrv {

/* Job construction: true when the job runs (or ran already), false with
 * the error in dwStatus. */
bool StartJob(CScannerManagerScannerItem* item);
/* Its second half: sizes, buffers, pipes and the worker threads. Throws as
 * the job start's failures (JobStartFailure.h). */
void StartJobResources(CScannerManagerScannerItem* item, const SCANPARAMETER_UNION& ap,
                       const SCANPARAMETER_UNION& io, uint32_t deviceBytesPerLine);
/* Whether a thread plan serves the job's flags (the stage chains built). */
bool ThreadPlanBuilt(const CScannerManagerScannerItem* item);

/* Page and job ends. */
bool StartPage(CScannerManagerScannerItem* item);
bool EndPage(CScannerManagerScannerItem* item);
bool EndJob(CScannerManagerScannerItem* item);
void DoCancel(CScannerManagerScannerItem* item);
/* Wakes an IO thread that waits for the next page in page mode. */
void WakeIOThread(CScannerManagerScannerItem* item);

/* Worker threads, each taking the item. */
void* IOThread(void* item);
void* APReadThread(void* item);
void* ImageProcesingThread(void* item);
void* DeDuplexThread(void* item);
void* DeIRUVThread(void* item);
void* JpegDecodeThread(void* item);
void* JpegEncodeThread(void* item);

/* The block reader of the read path. */
struct READSCAN_PARAM {
    uint8_t* pBuffer;
    uint8_t* pBufferRear;
    uint32_t dwBufferSize;
    uint32_t dwEffectiveSize;
    uint32_t blEOP;
    uint32_t blEOF;
    uint32_t blEOS;
    int64_t lStatusLong;
    int64_t lMessageLong;
};
bool ReadScanInternal(CScannerManagerScannerItem* item, READSCAN_PARAM* request);
bool GetImageToBufferPageScan(CScannerManagerScannerItem* item);
bool GetImageToBufferContinuousScan(CScannerManagerScannerItem* item);
void ReadScanWithdrawBuffer(CScannerManagerScannerItem* item);
/* The read state as a job start (continuous scan) or a page start sets it. */
void ResetReadState(CScannerManagerScannerItem* item);

/* Padding of what the scanner did not deliver. */
enum BGPADDINGTYPE { kFrontADFBackground = 0, kRearADFBackground = 1, kFlatbedBackground = 2 };
void EOPPadding(CScannerManagerScannerItem* item, uint8_t* buffer, uint32_t size, const uint8_t* values);
void PaddingLines(uint8_t* buffer, uint32_t size, BGPADDINGTYPE type, const uint8_t* inquiry, uint32_t mode);

/* Device set-up of a job. */
int DoLightCheck(CScannerManagerScannerItem* item);
int DoCalibration(CScannerManagerScannerItem* item, SCANPARAMETER_UNION* unused);
int DoSendYCCMatrix(CScannerManagerScannerItem* item);
int DoSendGammaTable(CScannerManagerScannerItem* item);
int IsInvertScan(CScannerManagerScannerItem* item);
void DoInvertGammaTable(CScannerManagerScannerItem* item);

/* Background raster and padding values. */
int GetBackgroundToBuffer(CScannerManagerScannerItem* item);
int ScanBackgroundToBuffer(CScannerManagerScannerItem* item);
int CountingPaddingValues(CScannerManagerScannerItem* item);
/* Marks the background step of the job done and wakes a waiting caller. */
void CompleteBackground(CScannerManagerScannerItem* item);

/* The job's debug-file prefix ("%s-..." names). */
const char* DebugFilePrefix(const CScannerManagerScannerItem* item);

/* The cancel flag, read under csScanningStatus. */
bool CancelRequested(CScannerManagerScannerItem* item);

/* Scan-mode classes: the top byte of ScanMode. */
inline uint32_t ModeClass(uint32_t mode) { return mode >> 24; }
inline bool IsJpegClass(uint32_t mode) { return ModeClass(mode) >= 3 && ModeClass(mode) <= 6; }
inline bool IsFeeder(uint16_t method) { return method == 1 || method == 4 || method == 5; }

}  // namespace ovrdrv

#endif
