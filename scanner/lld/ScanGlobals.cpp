/* The scan engine's process-wide job state and the small helpers its
 * threads share. */
#include <cstring>

#include "OvrDriverState.h"
#include "ScanJob.h"

namespace ovrlld {

// Storage for what StartJob sets up and EndJob takes down: sizes, buffers, image chains, pipes,
// thread handles and flags. Null or zero in a pointer or handle means not set up, which lets
// EndJob clean up after a job that started only in part. MakePacket and WritePacket form and send
// the headers that travel through the pipes. IsCancelled and CompleteBackground take a lock,
// because their flags change while threads run.
SCANPARAMETER gNewScanParameter = {};
bool blThreadScanning = false;
uint32_t dwAPEndingPage = 0;
bool blCancelFlag = false;
bool blStopScanHasMessage = false;
bool blContinuousScan = false;
bool blContinueScanInMultiFeed = false;
bool blContinueScanInSkewError = false;
bool blUnlimitScanLength = false;
bool blScanJpegModes = false;
bool blKv9EOPStyleEnabled = false;
uint32_t DuplexModeThisJob = 0;
bool blDuplex = false;
bool blDeMuxDuplex = false;
bool blTransferDuplexTwoSide = false;
bool blScanRearByDuplex = false;
uint32_t dwDeDuplexInterlaceSize = 0;
uint32_t dwBytesPerLine = 0;
uint32_t dwNewBytesPerLine = 0;
uint32_t dwScanBufferSize = 0;
uint32_t dwDefaultIOSize = 0;
uint32_t dwMinTransferSize = 0;
int64_t i64FullImageSize = 0;
uint8_t* pAllocBuffer = nullptr;
uint8_t* pIOBuffer[2] = {};
// AllocateBuffers sets only element 0, and it points into pAllocBuffer, so it must not be freed on
// its own.
uint8_t* pImageBuffer[4] = {};
uint8_t* pImage2Buffer[4] = {};
uint8_t* pJPEGDecodeBuffer = nullptr;
uint32_t dwJpegDecodeBufferSize = 0;
CImageProcess* pImageProcessObj = nullptr;
CImageProcess* pImageProcessRearObj = nullptr;
CExtPipe* pIOPipe = nullptr;
CExtPipe* pIOPipeRear = nullptr;
CExtPipe* pDeDuplexOutputPipe = nullptr;
CExtPipe* pDeDuplexOutputPipeRear = nullptr;
CExtPipe* pJPEGDecodeInputPipe = nullptr;
CExtPipe* pJPEGDecodeOutputPipe = nullptr;
CExtPipe* pImageInputPipe = nullptr;
CExtPipe* pImageInputPipeRear = nullptr;
CExtPipe* pImageOutputPipe = nullptr;
CExtPipe* pImageOutputPipeRear = nullptr;
CExtPipe* pImage2InputPipe = nullptr;
CExtPipe* pImage2OutputPipe = nullptr;
CExtPipe* pReadPipe = nullptr;
CExtPipe* pReadPipeRear = nullptr;
// EndJob fails each non-null pipe in this table before it joins the threads; a pipe left out could
// keep a thread waiting.
CExtPipe* PipeCreated[kPipeSlots] = {};
// EndJob takes a valid threadIO as proof that the other threads of the job were started too.
OvraThread threadIO = 0, threadDeMux = 0, threadJPEGDec = 0, threadImageProcess = 0, threadImageProcess2 = 0;
uint64_t threadIdIO = 0, threadIdDeMux = 0, threadIdJPEGDec = 0, threadIdImageProcess = 0, threadIdImageProcess2 = 0;
bool blScanFromMemory = false;
uint8_t bDuplexNextADFStatus = 0;
bool blStopScanForwardDuplexCode = false;
bool blStopScanForwardDuplexMessage = false;
uint32_t dwStopScanForwardDupelxCode = 0;
uint32_t dwStopScanForwardDuplexCodeLong = 0;
int64_t i64BatchScanDisableThreshold = 0;
uint32_t dwBatchScanCachePageHigh = 0;
uint32_t dwBatchScanCachePageLow = 0;
uint8_t bLastADFStatus = 0;
ReadScanStatusRecord ReadScanStatus = {};
GetBufferStatusRecord GetBufferStatus = {};
uint32_t dwJPEGWidth = 0, dwJPEGHeight = 0, dwJPEGSize = 0;
T_MICR_DATA PageMicrData = {};
char szAPRawFileNameFront[64] = {};
char szAPRawFileNameRear[64] = {};

uint32_t dwBackgroundResolution = 0xFFFFFFFF, dwBackgroundMode = 0xFFFFFFFF, dwBackgroundMethod = 0xFFFFFFFF,
         dwBackgroundLines = 0xFFFFFFFF;
uint32_t dwBackgroundSizeOneSide = 0;
uint32_t dwBackgroundPixels = 0;
uint8_t* pBackgroundFront = nullptr;
uint8_t* pBackgroundRear = nullptr;
bool blBackgroundHaveError = false;
bool blIsBackgroundComplete = false;
bool blAPWaitingBackground = false;
bool blGammaTableChanged = true;
uint8_t bPaddingValues[6] = {220, 220, 220, 220, 220, 220};

// Clears the reserved bytes as well, since WritePacket sends the struct as raw bytes. dwSize stays
// 0, a bare header, until the caller sets it.
PipePacketHeader MakePacket(uint32_t type, uint8_t adf) {
    PipePacketHeader h;
    std::memset(&h, 0, sizeof h);
    h.dwType = type;
    h.bADFStatus = adf;
    return h;
}

// Header and payload are two separate writes, so a pipe needs one writer at a time. A nonzero
// dwSize with a null payload sends the header alone and returns true; the caller then writes the
// payload.
bool WritePacket(CExtPipe* pipe, const PipePacketHeader& header, const uint8_t* payload) {
    if (!pipe) return false;
    if (!pipe->Write(sizeof header, reinterpret_cast<const uint8_t*>(&header))) return false;
    return header.dwSize == 0 || !payload || pipe->Write(header.dwSize, payload);
}

// The answer is a snapshot: the flag may change once the lock is released.
bool IsCancelled() {
    EnterOvraCriticalSection(&csScanningStatus);
    const bool cancelled = blCancelFlag;
    LeaveOvraCriticalSection(&csScanningStatus);
    return cancelled;
}

void CompleteBackground() {
    LockOvraMutex(&mutexBackgroundVars);
    // Set before the signal and under the same mutex, so a woken caller finds the step complete,
    // and one that comes later need not wait.
    blIsBackgroundComplete = true;
    if (blAPWaitingBackground) {
        blAPWaitingBackground = false;
        SignalOvraCondition(&condBackgroundComplete);
    }
    UnlockOvraMutex(&mutexBackgroundVars);
}

}  // namespace ovrlld
