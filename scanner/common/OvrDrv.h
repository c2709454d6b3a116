/* The exported interface of the driver interface library, the one
 * declaration that its definitions and its callers (the SANE backend binds it
 * by name) include: 46 functions with the prefix Ovr. The first argument of
 * each is the caller's control word; device functions take a pointer to the
 * handle that OvrInitializeDevice gave. Every function returns 0 or a
 * negative code of the status table. Records that a function hands out
 * belong to the driver's memory registry; the caller gives each back with
 * OvrMemFree. The earlier build exports the same set without
 * OvrInitializeDriverEx. */
#ifndef OVRDRV_OVRDRV_H
#define OVRDRV_OVRDRV_H

#include <stdint.h>

#include "OvrDrvTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define OVRDRV_EXPORT __attribute__((visibility("default")))

typedef uint32_t DWORD;

/* The page call-back: control word, handle pointer, block, its size, lines,
 * pixels, STATUSLIST_VER200. */
typedef long (*ImageBackFunc)(DWORD, void*, void*, DWORD, long, long, void*);

/* Driver and device frame. */
OVRDRV_EXPORT long OvrInitializeDriver(DWORD control);
#ifndef OVRDRV_EARLIER_BUILD
OVRDRV_EXPORT long OvrInitializeDriverEx(DWORD control);
#endif
OVRDRV_EXPORT long OvrTerminateDriver(DWORD control);
OVRDRV_EXPORT long OvrInitializeDevice(DWORD control, const char* targetId, int* handle);
OVRDRV_EXPORT long OvrTerminateDevice(DWORD control, int* handle);
OVRDRV_EXPORT long OvrIOLock(DWORD control, int* handle);
OVRDRV_EXPORT long OvrIOUnlock(DWORD control, int* handle);
OVRDRV_EXPORT long OvrMemFree(DWORD control, void* block);

/* Device list, ability and status. */
#ifdef OVRDRV_EARLIER_BUILD
/* The earlier build writes a 32-bit count; a caller that zeroes a 64-bit
 * count before the call reads it with either build. */
OVRDRV_EXPORT long OvrGetDeviceList(DWORD control, DEVLIST** list, uint32_t* count);
#else
OVRDRV_EXPORT long OvrGetDeviceList(DWORD control, DEVLIST** list, long* count);
#endif
OVRDRV_EXPORT long OvrGetDeviceAbility(DWORD control, int* handle, DEVICEABILITY_VER200** ability);
OVRDRV_EXPORT long OvrDeviceStatus(DWORD control, int* handle);

/* Scan settings for the next job. */
OVRDRV_EXPORT long OvrSetParameter(DWORD control, int* handle, void* parameter);
OVRDRV_EXPORT long OvrSetHWProcess(DWORD control, int* handle, void* parameter, int side);
OVRDRV_EXPORT long OvrSetGamma(DWORD control, int* handle, void* table, int size, int bits, int filter, int head);

/* Jobs and pages. */
OVRDRV_EXPORT long OvrStartJob(DWORD control, int* handle);
OVRDRV_EXPORT long OvrStopJob(DWORD control, int* handle);
OVRDRV_EXPORT long OvrStartScan(DWORD control, int* handle, ImageBackFunc callBack, long blockSize);
OVRDRV_EXPORT long OvrStopScan(DWORD control, int* handle, long stopControl);
OVRDRV_EXPORT long OvrStartRead(DWORD control, int* handle, ImageBackFunc callBack, long blockSize);
OVRDRV_EXPORT long OvrStopRead(DWORD control, int* handle);
OVRDRV_EXPORT long OvrRequestImageInfo(DWORD control, int* handle, void** information);
OVRDRV_EXPORT long OvrSensorStatus(DWORD control, int* handle, long* sensorId, void* result, int itemType);
OVRDRV_EXPORT long OvrReleasePaper(DWORD control, int* handle, long direction, long pages, long extra);

/* NVM. */
OVRDRV_EXPORT long OvrReadNVMData(DWORD control, int* handle, void** record, long tag, long* unused);
OVRDRV_EXPORT long OvrWriteNVMData(DWORD control, int* handle, long tag, long type, void* data, long writeToDevice);
OVRDRV_EXPORT long OvrTestNVM(DWORD control, int* handle);
OVRDRV_EXPORT long OvrInitializeNVM(DWORD control, int* handle, NVMINITDATA_VER200* record);

/* Tagged device data. */
OVRDRV_EXPORT long OvrGeneralOperation(DWORD control, int* handle, uint8_t operation, DWORD tag, DWORD dataType,
                                       DWORD count, void* data);

/* Device services. */
OVRDRV_EXPORT long OvrReadPushButton(DWORD control, int* handle, READBUTTONINDEX_VER200** buttons);
OVRDRV_EXPORT long OvrSendRawDataControl(DWORD control, int* handle, RAWDATACONTROL_VER200* record);
OVRDRV_EXPORT long OvrShadingCalibration(DWORD control, int* handle, long shading);
OVRDRV_EXPORT long OvrReadFlashRAMInfo(DWORD control, int* handle, FLASHRAMINFO_VER200* info);
OVRDRV_EXPORT long OvrReadFlashRAMData(DWORD control, int* handle, uint8_t* buffer, DWORD size);
OVRDRV_EXPORT long OvrSCSICommand(DWORD control, int* handle, SCSICOMMANDPACKET packet);
OVRDRV_EXPORT long OvrUSBBypass(DWORD control, int* handle, USBBYPASSPACKET packet, uint8_t* buffer);
OVRDRV_EXPORT long OvrResetCalibrationData(DWORD control, int* handle, DWORD* count);
OVRDRV_EXPORT long OvrDoCalibrationData(DWORD control, int* handle);
OVRDRV_EXPORT long OvrSendControlRawData(DWORD control, int* handle, CONTROLRAWDATA_VER200* record,
                                         RAWDATAFORMAT_VER200* format);
OVRDRV_EXPORT long OvrReadRawData(DWORD control, int* handle, uint8_t* buffer, DWORD size);
OVRDRV_EXPORT long OvrReadUltraSonicRawData(DWORD control, int* handle, uint8_t* buffer, DWORD size);

/* Imprinter. */
OVRDRV_EXPORT long OvrGetImprinterAbility(DWORD control, int* handle, IMPRINTERABILITY_VER200** ability);
OVRDRV_EXPORT long OvrSetImprinterParameter(DWORD control, int* handle, Ovr_Imprinter_Parameter_VER1* parameter,
                                            uint8_t* digitGlyphs, uint8_t* image, uint8_t* symbolGlyphs,
                                            uint8_t* pages);

/* Image sending to the device. */
OVRDRV_EXPORT long OvrSendImageInfo(DWORD control, int* handle, SENDIMAGEINFORMATION_VER200* info);
OVRDRV_EXPORT long OvrStartSend(DWORD control, int* handle);
OVRDRV_EXPORT long OvrStopSend(DWORD control, int* handle);
OVRDRV_EXPORT long OvrSendImageData(DWORD control, int* handle, uint8_t* data, unsigned long size);

#ifdef __cplusplus
}
#endif

#endif
