/* The per-device item of the driver interface library: the device's
 * transport and model object and the whole state the exports keep for it.
 * The device manager builds one per found device, zeroed, and owns it. */
#ifndef OVRDRV_CSCANNERMANAGERSCANNERITEM_H
#define OVRDRV_CSCANNERMANAGERSCANNERITEM_H

#include <cstdint>

#include "OvraDrvDeviceInformation.h"
#include "OvraDrvThreadType.h"
#include "OvrDrvTypes.h"
#include "ScanEngineState.h"

namespace ovrdrv {

class IoObject;
class CScanner;
class CImprinter;

/* The standard JPEG tables an item hands to the job and to the general
 * operation: quantisation in natural order, Huffman as 16 counts and 256
 * value bytes. */
struct JpegTableBlock {
    uint8_t bDQT_Y[64];
    uint8_t bDQT_C[64];
    uint8_t bDHT_Y_AC_L[16];
    uint8_t bDHT_Y_AC_V[256];
    uint8_t bDHT_Y_DC_L[16];
    uint8_t bDHT_Y_DC_V[256];
    uint8_t bDHT_C_AC_L[16];
    uint8_t bDHT_C_AC_V[256];
    uint8_t bDHT_C_DC_L[16];
    uint8_t bDHT_C_DC_V[256];
};

/* The scan engine's part of the item is its base (engine/ScanEngineState.h);
 * the job's quantisation tables are JpegTables' bDQT_Y and bDQT_C. */
struct CScannerManagerScannerItem : ScanEngineState {
    /* Device objects. */
    IoObject* pIo;
    CScanner* pScanner;
    CScannerManagerScannerItem* pNext;
    OvraDrvDeviceInformation DeviceInformation;
    uint32_t dwInterfaceType;

    /* Open state. */
    uint8_t blDeviceOpened;
    int32_t blASICImageProcessing;
    CImprinter* pImprinter;
    uint8_t bUltraSonicSensorCount;
    uint8_t** ppUltraSonicConcernAreaParameterArray;
    uint8_t* pGammaTable;
    uint16_t wGammaTableHalfSize;
    int32_t blGammaTableChanged;

    /* Status: the last error and the last message of the device. */
    int32_t dwStatus;
    int32_t dwMessageStatus;
    STATUSLIST_VER200 StatusList;

    /* Job flags the exports test. */
    int32_t blAPJobWorking;
    uint32_t dwScanningPage;
    uint8_t IOScanParameter[116];  // the scan parameter last sent to the device

    /* Image sending. */
    uint8_t bSendImageInfo[36];
    uint8_t* pSendImageData;
    uint32_t dwSendImageDataSize;
    uint8_t blSendJob;
    uint8_t blSendWithoutCallBack;

    /* Background raster, padding values and gray weights. */
    uint8_t* pBackgroundFront;
    uint8_t* pBackgroundRear;
    uint32_t dwBackgroundResolution;
    uint32_t dwBackgroundMode;
    uint32_t dwBackgroundMethod;
    uint32_t dwBackgroundLines;
    uint8_t bPaddingValues[6];
    double fYCCComponents[3];

    JpegTableBlock JpegTables;

    /* Calibration and raw data (the passes' countdown: the later build). */
#ifndef OVRDRV_EARLIER_BUILD
    int32_t blCalibrationLocked;
    uint32_t dwCalibrationTimes;
    int32_t blCalibrationFinished;
#endif
    RAWDATACONTROL_VER200 SavedRawDataControl;
    RAWDATAFORMAT_VER200 PrnuRawDataFormat;
    CONTROLRAWDATA_VER200 struControlRawData;
    RAWDATAFORMAT_VER200 struRawDataFormat;

    /* Locks of the job threads, created with the item. */
    ovrshared::crit_Info csScanningStatus;
    ovrshared::mutex_Info mutexStartScan;
    ovrshared::cond_Info condStartScan;
    ovrshared::mutex_Info mutexBackgroundVars;
    ovrshared::cond_Info condBackgroundComplete;
    /* Held by OvrStartScan and OvrStopScan for their run: one page call at a time. */
    ovrshared::mutex_Info mutexPageCall;
};

/* Frees the item's background raster and forgets what it was read for, so
 * that the next job reads it again. */
int DoClearBackground(CScannerManagerScannerItem* item);

}  // namespace ovrdrv

#endif
