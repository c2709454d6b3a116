/* Binds the 46 exports of a model build by name, as the SANE backend does,
 * and calls the frame with no scanner attached: the driver starts and
 * stops, lists no device, refuses unknown handles and takes memory back.
 * Compiled as C, it also holds the export and record headers to plain C and
 * the records to their sizes. With "earlier", the library is the earlier
 * build: the same set without OvrInitializeDriverEx, and a device list that
 * writes a 32-bit count (the caller zeroes the whole count first, as the SANE
 * backend does).
 *
 *   ovrdrv_bind_exports LIBRARY [earlier] */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "OvrDrv.h"

static const char* const kNames[] = {
    "OvrInitializeDriver", "OvrInitializeDriverEx", "OvrTerminateDriver", "OvrInitializeDevice",
    "OvrTerminateDevice", "OvrIOLock", "OvrIOUnlock", "OvrMemFree", "OvrGetDeviceList", "OvrGetDeviceAbility",
    "OvrDeviceStatus", "OvrSetParameter", "OvrSetHWProcess", "OvrSetGamma", "OvrStartJob", "OvrStopJob",
    "OvrStartScan", "OvrStopScan", "OvrStartRead", "OvrStopRead", "OvrRequestImageInfo", "OvrSensorStatus",
    "OvrReleasePaper", "OvrReadNVMData", "OvrWriteNVMData", "OvrTestNVM", "OvrInitializeNVM", "OvrGeneralOperation",
    "OvrReadPushButton", "OvrSendRawDataControl", "OvrShadingCalibration", "OvrReadFlashRAMInfo",
    "OvrReadFlashRAMData", "OvrSCSICommand", "OvrUSBBypass", "OvrResetCalibrationData", "OvrDoCalibrationData",
    "OvrSendControlRawData", "OvrReadRawData", "OvrReadUltraSonicRawData", "OvrGetImprinterAbility",
    "OvrSetImprinterParameter", "OvrSendImageInfo", "OvrStartSend", "OvrStopSend", "OvrSendImageData",
};

/* The pointer types of the exports' own declarations. */
typedef __typeof__(&OvrInitializeDriver) InitializeDriverFn;
typedef __typeof__(&OvrGetDeviceList) GetDeviceListFn;
typedef __typeof__(&OvrInitializeDevice) InitializeDeviceFn;
typedef __typeof__(&OvrStartJob) HandleFn;
typedef __typeof__(&OvrGetDeviceAbility) AbilityFn;
typedef __typeof__(&OvrMemFree) MemFreeFn;

static int failures = 0;

static void Expect(const char* what, long got, long wanted) {
    if (got == wanted) return;
    fprintf(stderr, "%s: %ld, expected %ld\n", what, got, wanted);
    ++failures;
}

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 3 && strcmp(argv[2], "earlier") == 0)) {
        fprintf(stderr, "usage: %s LIBRARY [earlier]\n", argv[0]);
        return 2;
    }
    const int earlier = argc == 3;
    /* No device file and no debug settings of the machine. */
    char home[] = "/tmp/ovrdrv-bind-XXXXXX";
    if (!mkdtemp(home)) return 2;
    setenv("HOME", home, 1);
    setenv("VEXO_SYSROOT", home, 1);
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "dlopen: %s\n", dlerror());
        return 1;
    }
    void* bound[sizeof kNames / sizeof kNames[0]];
    for (size_t i = 0; i < sizeof kNames / sizeof kNames[0]; ++i) {
        bound[i] = dlsym(library, kNames[i]);
        if (earlier && i == 1) {
            if (bound[i]) {
                fprintf(stderr, "the earlier build exports %s\n", kNames[i]);
                ++failures;
            }
            continue;
        }
        if (!bound[i]) {
            fprintf(stderr, "missing export %s\n", kNames[i]);
            ++failures;
        }
    }
    if (failures) return 1;
    InitializeDriverFn initialize = (InitializeDriverFn)bound[0];
    InitializeDriverFn terminate = (InitializeDriverFn)bound[2];
    InitializeDeviceFn open = (InitializeDeviceFn)bound[3];
    MemFreeFn memFree = (MemFreeFn)bound[7];
    GetDeviceListFn list = (GetDeviceListFn)bound[8];
    AbilityFn ability = (AbilityFn)bound[9];
    HandleFn startJob = (HandleFn)bound[14];

    Expect("OvrInitializeDriver", initialize(191145), 0);
    DEVLIST* devices = NULL;
    long count = earlier ? 0 : -1;
    Expect("OvrGetDeviceList", list(191145, &devices, &count), 0);
    Expect("device count", count, 0);
    Expect("list version", devices ? devices->Version : 0, 200);
    Expect("first node", devices && devices->pFirstNode == NULL, 1);
    Expect("OvrMemFree", memFree(191145, devices), 0);
    Expect("OvrMemFree of an unknown block", memFree(191145, &count), 0);
    int handle = 0;
    Expect("OvrInitializeDevice", open(191145, NULL, &handle), -2019);
    Expect("OvrInitializeDevice without a handle", open(191145, NULL, NULL), -2005);
    DEVICEABILITY_VER200* record = NULL;
    handle = 1;
    Expect("OvrGetDeviceAbility", ability(191145, &handle, &record), -2019);
    Expect("OvrStartJob", startJob(191145, &handle), -2019);
    Expect("OvrTerminateDriver", terminate(191145), 0);
    /* The library stays loaded: unloading it would also unload the OpenMP
     * runtime it brings, whose start-up memory the leak check would then
     * report. */
    (void)library;
    rmdir(home);
    return failures ? 1 : 0;
}
