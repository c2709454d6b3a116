/* Run-time binding of the scanner driver (either interface), the image
 * library and the colour-matching library: the bound function pointers, the
 * record of what is loaded and initialised, and the orderly release. Each
 * pointer's type is that of the function's one declaration in the library's
 * own header, so that a changed signature fails to compile here. */
#ifndef VEXO_SANE_BINDING_H
#define VEXO_SANE_BINDING_H

#include <sane/sane.h>

#include <cstdint>

#include "Imvara.h"
#include "ImvaraCorrection.h"
#include "ImvaraJpeg.h"
#include "ImvaraJpegCrop.h"
#include "ImvaraRecognition.h"
#include "OvrDrv.h"
#include "OvrLLD.h"
#include "cms/OvrCMS.h"

namespace ovrsane {

struct InitStatusStuff {
    SANE_Bool loadLLD_success, loadImva_success, init_Imva_success, init_driver_success, init_device_success,
        loadCM_success;
};
extern InitStatusStuff* g_pInitStatus;
extern int g_bNewOvraApi;

/* The driver interface library, 24 names in binding order. */
#define OVR_FUNCTIONS(X)                                                                                    \
    X(OvrInitializeDriver) X(OvrTerminateDriver) X(OvrInitializeDevice) X(OvrTerminateDevice)             \
    X(OvrGetDeviceList) X(OvrGetDeviceAbility) X(OvrSensorStatus) X(OvrSetParameter) X(OvrSetGamma)       \
    X(OvrStartJob) X(OvrStopJob) X(OvrStartScan) X(OvrStopScan) X(OvrSetHWProcess)                        \
    X(OvrRequestImageInfo) X(OvrDeviceStatus) X(OvrReadNVMData) X(OvrWriteNVMData)                        \
    X(OvrGeneralOperation) X(OvrReleasePaper) X(OvrMemFree) X(OvrResetCalibrationData)                    \
    X(OvrDoCalibrationData) X(OvrReadPushButton)

/* The low-level driver's legacy interface, 38 names in binding order. */
#define LLD_FUNCTIONS(X)                                                                                    \
    X(InitializeDriver) X(InitializeScanner) X(TerminateDriver) X(GetScannerAbility)                      \
    X(GetScannerAbilityEx) X(ResetScanner) X(GetLastStatusCode) X(GetScannerStatusEx) X(GetScannerStatus) \
    X(StartScanJob) X(EndScanJob) X(GetADFStatus) X(SetScanParameter) X(SetGammaTable) X(SwitchStrip)     \
    X(TuneScanLength) X(StartScan) X(StopScan) X(GetBackgroundRaster) X(ReadScan) X(ReadScanEx)           \
    X(ReadScanEx2) X(DoCancel) X(GetEOPStatus) X(SetBatchScanParameter) X(SendPowerOffTime)               \
    X(SetPowerSavingTime) X(GetDeviceList) X(DestroyDeviceList) X(SelectDevice) X(ReadNVMData)            \
    X(WriteNVMData) X(SetNVRAMValue) X(GeneralOperation) X(ResetCalibrationData) X(DoCalibrationData)     \
    X(InitialButton) X(ReadPushButton)

/* The image library, 32 names in binding order. */
#define IMVA_FUNCTIONS(X)                                                                                   \
    X(InitializeLib) X(InitializeLibEx) X(InitializeLibEx2) X(TerminateLib) X(FreeMemory) X(GrayQuality)  \
    X(DeskewCrop) X(MultiStream) X(GetMultipleImage) X(AdvColorDrop) X(AdvColorDrop2) X(EdgeCleanup)      \
    X(AutoColorDetection) X(BlankPageDetection) X(AutoOrientation) X(PunchHoleRemoval) X(DoDespeckle)     \
    X(BackgroundProcess) X(SwitchBackground) X(Merge2Side) X(DoFilter) X(lThreshold) X(JpegEncoder)       \
    X(JpegDecoder) X(SetDebugMode) X(IdentifyProductSetting) X(JpegCrop) X(JpegCropCont)                  \
    X(BookScanCorrection) X(FormLinesRemoval) X(PatchCode) X(ColorRegistration)

/* The colour-matching library, 4 names. */
#define CMS_FUNCTIONS(X) X(Ovr_Icc_SetProfile) X(Ovr_Icc_SetIntent) X(Ovr_Icc_Adjust) X(Ovr_Icc_Convert2)

#define OVRSANE_DECLARE_POINTER(name) using name##_fn = decltype(&::name); extern name##_fn g_##name;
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
