/* The driver's process-wide state behind the flat interface: the device in
 * use, the records read from it at start-up, the scan engine's shared buffers
 * and locks, and the JPEG tables the tagged operations hand out. One device
 * per process. */
#ifndef OVRLLD_OVRDRIVERSTATE_H
#define OVRLLD_OVRDRIVERSTATE_H

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "InquiryData.h"
#include "OvraDrvThreadType.h"
#include "OvrLLDTypes.h"

namespace ovrshared {
class CImvara;
}

namespace ovrlld {

using namespace ovrshared;

class CScannerManager;
class CScanner;
class IoObject;

constexpr size_t kScanParameterSize = 69;
constexpr size_t kEndorserInquirySize = 96;
constexpr size_t kTargetNameSize = 257;
constexpr size_t kSkewAngleQueueSize = 100;

/* The device manager and the selected device. */
extern CScannerManager* pManager;
/* The image library's glue, from the driver's initialisation to its termination. */
extern CImvara* pImvara;
extern IoObject* pIo;
extern CScanner* pScanner;
extern char szTargetDeviceName[kTargetNameSize];

/* Read by the scanner start. */
extern Ovr_InquiryData InquiryData;
extern NVMDATA NvmScanner;
extern uint8_t bAccessoriyState[8];
extern uint8_t bImprinterStatus;
extern uint8_t bEndorserStatus;
extern uint8_t EndorserInquiryData[kEndorserInquirySize];
extern uint8_t NvmEndorser[128];
extern uint16_t wImprinterVersion;
extern uint8_t bUltraSonicSensorCount;
extern void** ppUltraSonicConcernAreaParameterArray;

/* Scan engine state shared with the start and end of the driver. */
extern SCANPARAMETER gSaveScanParameter;
extern SCANPARAMETER gFirmwareScanParameter;
extern bool blHadSendScanParameter;
extern bool blHadSendGammaTable;
extern uint8_t bGammaTable[8][256];
/* Luma weights of red, green and blue for the YCC conversions. */
extern double fYCCComponents[3];
/* Scan-length tuning per portion 0 to 3: lines and direction (1 positive). */
extern uint16_t wTuneScanLength[4];
extern uint16_t wTuneScanDirection[4];
extern uint8_t bMicrDataBuffer[80];
extern BatchScanParameter gBatchScanParameter;
extern uint8_t bJx4ASICSend2DConvolutionData[13];
extern uint8_t DriverParameterImprinter_Enable[32];
extern uint8_t* pDriverParameterImprinter_SendDigitFont;
extern uint32_t dwDriverParameterImprinter_SendDigitFont_Size;
extern uint8_t* pDriverParameterImprinter_SendDateTimeSymbolData;
extern uint32_t dwDriverParameterImprinter_SendDateTimeSymbolData_Size;
extern uint8_t* pImprinterPrintOutDataBuffer;
extern uint32_t dwImprinterPrintOutDataBuffer_Size;
extern uint8_t* pDriverParameterImprinter_PageSettingParameter;
extern uint16_t wDriverParameterImprinter_PageSettingparameter_Num;
/* Imprinter values in device byte order. */
extern uint32_t dwImprinterCountInitialValue;
extern uint32_t dwImprinterCountLength;
extern uint32_t dwImprinterCountYPosition;
extern uint32_t dwImprinterPrintOutYPosition;
extern uint32_t dwImprinterDateTimeYPosition;
/* Colour strip choice, sent as the qualifier of its command. */
extern uint16_t wStripColor;
/* Pages of the running job; 0 when no page scan runs. Atomic: DoCancel reads
 * it from the caller's other threads while a page starts. */
extern std::atomic<uint32_t> dwScanningPage;
extern bool blAPJobWorking;
/* Skew angles of the job's pages, oldest first; unused entries are 0xFFFF.
 * Guarded by csScanningStatus. */
extern uint16_t bSkewAngle[kSkewAngleQueueSize];

/* Calibration poll of GetLastStatusCode and DoCalibrationData. */
extern bool gblCalibration_AlreadySendCmdToFW;
extern bool gblCalibration_Success;

/* Locks of the scan engine, created by InitializeDriver. */
extern crit_Info csScanningStatus;
extern mutex_Info mutexBackgroundVars;
extern cond_Info condBackgroundComplete;

/* Raw-data and shading exchange. */
extern bool blUsePRNU;
extern uint8_t SavedRawDataControl[32];
extern uint8_t struControlRawData[16];
extern uint8_t struRawDataFormat[32];
extern uint8_t PrnuRawDataFormat[32];

/* JPEG tables of the device's compressed transfer (T.81 Annex K at load). */
extern uint8_t bDQT_Y[64];
extern uint8_t bDQT_C[64];
extern uint8_t bDHT_Y_DC_L[16];
extern uint8_t bDHT_Y_AC_L[16];
extern uint8_t bDHT_C_DC_L[16];
extern uint8_t bDHT_C_AC_L[16];
extern uint8_t bDHT_Y_DC_V[256];
extern uint8_t bDHT_Y_AC_V[256];
extern uint8_t bDHT_C_DC_V[256];
extern uint8_t bDHT_C_AC_V[256];
extern uint8_t bEnableMicr;

/* Frees the ultrasonic records and forgets their count. */
void FreeUltraSonicRecords();
/* Frees the imprinter buffers and zeroes their sizes. */
void FreeImprinterBuffers();

}  // namespace ovrlld

#endif
