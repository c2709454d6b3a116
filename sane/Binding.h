/* Run-time binding of the scanner driver (either interface), the image
 * library and the colour-matching library: the bound function pointers, the
 * record of what is loaded and initialised, and the orderly release. */
#ifndef VEXO_SANE_BINDING_H
#define VEXO_SANE_BINDING_H

#include <sane/sane.h>

#include <cstdint>

#include "ImvaRecords.h"
#include "OvrDrvTypes.h"
#include "OvrLLDTypes.h"

namespace ovrsane {

struct InitStatusStuff {
    SANE_Bool loadLLD_success, loadImva_success, init_Imva_success, init_driver_success, init_device_success,
        loadCM_success;
};
extern InitStatusStuff* g_pInitStatus;
extern int g_bNewOvraApi;

typedef long (*ImageBackFunc)(long id, uint32_t* device, uint8_t* data, uint32_t size, long lines, long pixels,
                              STATUSLIST_VER200* status);

/* The driver interface library, 24 names in binding order. */
#define OVR_FUNCTIONS(X)                                                                                    \
    X(OvrInitializeDriver, long, (long))                                                                  \
    X(OvrTerminateDriver, long, (long))                                                                   \
    X(OvrInitializeDevice, long, (long, const char*, uint32_t*))                                          \
    X(OvrTerminateDevice, long, (long, uint32_t*))                                                        \
    X(OvrGetDeviceList, long, (long, DEVLIST**, long*))                                                   \
    X(OvrGetDeviceAbility, long, (long, uint32_t*, DEVICEABILITY_VER200**))                               \
    X(OvrSensorStatus, long, (long, uint32_t*, int64_t*, uint8_t*, int))                                  \
    X(OvrSetParameter, long, (long, uint32_t*, SCANPARAMETER_VER200*))                                    \
    X(OvrSetGamma, long, (long, uint32_t*, uint8_t*, int, int, int, int))                                 \
    X(OvrStartJob, long, (long, uint32_t*))                                                               \
    X(OvrStopJob, long, (long, uint32_t*))                                                                \
    X(OvrStartScan, long, (long, uint32_t*, ImageBackFunc, long))                                         \
    X(OvrStopScan, long, (long, uint32_t*, long))                                                         \
    X(OvrSetHWProcess, long, (long, uint32_t*, HWIMAGEPROCPARAMETER_VER200*, int))                        \
    X(OvrRequestImageInfo, long, (long, uint32_t*, IMAGEINFORMATION_VER200**))                            \
    X(OvrDeviceStatus, long, (long, uint32_t*))                                                           \
    X(OvrReadNVMData, long, (long, uint32_t*, void**, long, long*))                                       \
    X(OvrWriteNVMData, long, (long, uint32_t*, long, long, void*, long))                                  \
    X(OvrGeneralOperation, long, (long, uint32_t*, uint8_t, uint32_t, uint32_t, uint32_t, void*))         \
    X(OvrReleasePaper, long, (long, uint32_t*, long, long, long))                                         \
    X(OvrMemFree, long, (long, void*))                                                                    \
    X(OvrResetCalibrationData, long, (long, uint32_t*, uint32_t*))                                        \
    X(OvrDoCalibrationData, long, (long, uint32_t*))                                                      \
    X(OvrReadPushButton, long, (long, uint32_t*, void**))

/* The low-level driver's legacy interface, 38 names in binding order. */
#define LLD_FUNCTIONS(X)                                                                                    \
    X(InitializeDriver, int, (void))                                                                      \
    X(InitializeScanner, int, (void))                                                                     \
    X(TerminateDriver, int, (void))                                                                       \
    X(GetScannerAbility, int, (SCANNERABILITY*))                                                          \
    X(GetScannerAbilityEx, int, (SCANNERABILITYEX*))                                                      \
    X(ResetScanner, int, (SCANPARAMETER*))                                                                \
    X(GetLastStatusCode, long, (void*, long*))                                                            \
    X(GetScannerStatusEx, long, (uint8_t*, uint8_t*, uint8_t*, long*))                                    \
    X(GetScannerStatus, int, (uint8_t*, uint8_t*, uint8_t*, uint8_t*))                                    \
    X(StartScanJob, int, (void))                                                                          \
    X(EndScanJob, int, (void))                                                                            \
    X(GetADFStatus, int, (uint8_t*))                                                                      \
    X(SetScanParameter, int, (SCANPARAMETER*))                                                            \
    X(SetGammaTable, int, (uint8_t*, uint8_t, uint16_t))                                                  \
    X(SwitchStrip, int, (uint16_t))                                                                       \
    X(TuneScanLength, uint32_t, (uint16_t, uint16_t, uint8_t))                                            \
    X(StartScan, int, (void))                                                                             \
    X(StopScan, int, (void))                                                                              \
    X(GetBackgroundRaster, int, (uint8_t*, uint32_t))                                                     \
    X(ReadScan, int, (uint8_t*, uint8_t*, uint32_t))                                                      \
    X(ReadScanEx, int, (IO_STATUS*))                                                                      \
    X(ReadScanEx2, int, (IO_STATUS2*))                                                                    \
    X(DoCancel, void, (void))                                                                             \
    X(GetEOPStatus, int, (void))                                                                          \
    X(SetBatchScanParameter, int, (BatchScanParameter*))                                                  \
    X(SendPowerOffTime, int, (uint16_t))                                                                  \
    X(SetPowerSavingTime, int, (uint16_t))                                                                \
    X(GetDeviceList, int, (void**, uint32_t*, uint32_t))                                                  \
    X(DestroyDeviceList, int, (void*))                                                                    \
    X(SelectDevice, int, (const char*))                                                                   \
    X(ReadNVMData, int, (NVMDATA*))                                                                       \
    X(WriteNVMData, int, (NVMDATA*))                                                                      \
    X(SetNVRAMValue, int, (void*, uint32_t, uint16_t))                                                    \
    X(GeneralOperation, int, (uint8_t, uint16_t, uint32_t, uint16_t, void*))                              \
    X(ResetCalibrationData, int, (uint16_t*))                                                             \
    X(DoCalibrationData, int, (void))                                                                     \
    X(InitialButton, int, (void*))                                                                        \
    X(ReadPushButton, int, (void*))

typedef long (*ImvaImageFunc)(const uint8_t*, uint8_t**, NIDATA*, void*, long*);
/* The image library, 32 names in binding order. */
#define IMVA_FUNCTIONS(X)                                                                                   \
    X(InitializeLib, long, (const char*))                                                                 \
    X(InitializeLibEx, long, (const char*, uint32_t*))                                                    \
    X(InitializeLibEx2, long, (const char*, const char*, long, void*, uint32_t*))                         \
    X(TerminateLib, long, (void))                                                                         \
    X(FreeMemory, long, (void*))                                                                          \
    X(GrayQuality, long, (const uint8_t*, uint8_t**, NIDATA*, void*, long*))                              \
    X(DeskewCrop, long, (const uint8_t*, uint8_t**, NIDATA*, void*, long*))                               \
    X(MultiStream, long, (const uint8_t*, uint8_t**, NIDATA*, void*, long*))                              \
    X(GetMultipleImage, long, (const uint8_t*, uint8_t**, NIDATA*, void*, long*))                         \
    X(AdvColorDrop, long, (const uint8_t*, uint8_t**, NIDATA*, void*, long*))                             \
    X(AdvColorDrop2, long, (const uint8_t*, uint8_t**, NIDATA*, void*, long*))                            \
    X(EdgeCleanup, long, (const uint8_t*, uint8_t**, NIDATA*, void*, long*))                              \
    X(AutoColorDetection, long, (const uint8_t*, uint8_t**, NIDATA*, void*, long*))                       \
    X(BlankPageDetection, long, (const uint8_t*, uint8_t**, NIDATA*, void*, long*))                       \
    X(AutoOrientation, long, (const uint8_t*, uint8_t**, NIDATA*, void*, long*))                          \
    X(PunchHoleRemoval, long, (const uint8_t*, uint8_t**, NIDATA*, void*, long*))                         \
    X(DoDespeckle, long, (const uint8_t*, uint8_t**, NIDATA*, void*, long*))                              \
    X(BackgroundProcess, long, (const uint8_t*, uint8_t**, NIDATA*, void*, long*))                        \
    X(SwitchBackground, long, (const uint8_t*, uint8_t**, NIDATA*, void*, long*))                         \
    X(Merge2Side, long, (const uint8_t*, uint8_t**, NIDATA*, const uint8_t*, long*))                      \
    X(DoFilter, long, (const uint8_t*, uint8_t**, NIDATA*, void*, long*))                                 \
    X(lThreshold, long, (const uint8_t*, uint8_t**, NIDATA*, void*, long*))                               \
    X(JpegEncoder, long, (const uint8_t*, uint8_t**, NIDATA*, unsigned long*, long*))                     \
    X(JpegDecoder, long, (const uint8_t*, uint8_t**, NIDATA*, unsigned long*, long*))                     \
    X(SetDebugMode, long, (uint32_t, const char*))                                                        \
    X(IdentifyProductSetting, long, (const char*, const char*, long*))                                    \
    X(JpegCrop, long, (const uint8_t*, uint8_t**, NIDATA*, unsigned long*, long*, unsigned long, long*))  \
    X(JpegCropCont, long,                                                                                 \
      (const uint8_t*, uint8_t**, NIDATA*, unsigned long*, long*, unsigned long, const uint8_t*,          \
       unsigned long, long, long*))                                                                       \
    X(BookScanCorrection, long, (const uint8_t*, uint8_t**, NIDATA*, void*, long*))                       \
    X(FormLinesRemoval, long, (const uint8_t*, uint8_t**, NIDATA*, void*, long*))                         \
    X(PatchCode, long, (const uint8_t*, uint8_t**, NIDATA*, void*, long*))                                \
    X(ColorRegistration, long, (const uint8_t*, uint8_t**, NIDATA*, void*, long*))

/* The colour-matching library. */
#define CMS_FUNCTIONS(X)                                                                                    \
    X(Ovr_Icc_SetProfile, long, (const char*, const char*, long, long, long))                             \
    X(Ovr_Icc_SetIntent, long, (long, long, long))                                                        \
    X(Ovr_Icc_Adjust, long,                                                                               \
      (double, double, double, const uint8_t*, const uint8_t*, const uint8_t*, long))                     \
    X(Ovr_Icc_Convert2, long, (const uint8_t*, uint8_t*, long))

#define OVRSANE_DECLARE_POINTER(name, ret, args) typedef ret(*name##_fn) args; extern name##_fn g_##name;
OVR_FUNCTIONS(OVRSANE_DECLARE_POINTER)
LLD_FUNCTIONS(OVRSANE_DECLARE_POINTER)
IMVA_FUNCTIONS(OVRSANE_DECLARE_POINTER)
CMS_FUNCTIONS(OVRSANE_DECLARE_POINTER)
#undef OVRSANE_DECLARE_POINTER

/* True when a model name may form a library file name: no '/', no "..". */
bool IsSafeModelName(const char* model);
/* Loads the driver for the model and binds one of its interfaces; 1 loaded. */
int LoadLLD(const char* modelName);
bool LoadImvara();
bool LoadColorMatchLib();
long Imva_InitializeLib();
long Imva_InitializeLibEx(unsigned int* pdwStatus);
long Imva_InitializeLibEx2(unsigned int* pdwStatus, unsigned int nVID, unsigned int nPID);
/* Turns on the image library's page dumps when the backend's debug level asks for them. */
void SetImageLibraryDebugFolder();
void CloseDriver();

/* Opens the driver library for a model under a handle of its own (for the
 * short load of the device listing); null when none of the files loads. */
void* OpenDriverLibrary(const char* modelName);

}  // namespace ovrsane

#endif
