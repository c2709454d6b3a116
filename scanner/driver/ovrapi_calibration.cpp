/* The calibration exports of the later build: the reset announces the
 * number of passes, and the poll keeps the device's I/O bracket from its
 * first call until the announced passes are done or a step fails. */
#include "ByteOrder.h"
#include "CScanner.h"
#include "ExportFrame.h"
#include "OvrDrv.h"

namespace ovrdrv {

using ovrshared::DbgPrintf;

namespace {

/* The countdown ends: the bracket it held is released. */
void EndCountdown(CScannerManagerScannerItem& item) {
    if (item.blCalibrationLocked) item.pIo->IoLockEnd();
    item.blCalibrationLocked = 0;
}

}  // namespace

}  // namespace ovrdrv

using namespace ovrdrv;

namespace ovrdrv::unguarded {

long OvrResetCalibrationData(DWORD, int* handle, DWORD* count) {
    return DeviceExport("OvrResetCalibrationData", handle, [&](CScannerManagerScannerItem& item) -> long {
        if (!count) Fail(kParameterCheckError);
        IoBracket bracket(item);
        item.pScanner->blCalibrationCommandSent = 0;
        uint8_t reply[8] = {};
        Check(item.pIo->Read(reply, sizeof reply, 0x006F));
        *count = Be32(reply + 4);
        item.dwCalibrationTimes = *count;
        DbgPrintf(1, "Need do times = %d", int(*count));
        item.blCalibrationLocked = 0;
        item.blCalibrationFinished = 0;
        return kOk;
    });
}

long OvrDoCalibrationData(DWORD, int* handle) {
    return DeviceExport("OvrDoCalibrationData", handle, [&](CScannerManagerScannerItem& item) -> long {
        auto failed = [&](long code) {
            item.pScanner->blCalibrationCommandSent = 0;
            EndCountdown(item);
            item.dwCalibrationTimes = 0;
            return code;
        };
        if (!item.blCalibrationLocked) {
            if (!item.pIo->IoLockStart()) {
                item.dwStatus = item.pIo->dwStatus;
                long code = 0;
                GetLastStatusCode(&item, nullptr, &code);
                return failed(code ? code : kCalibrationFailed);
            }
            item.blCalibrationLocked = 1;
        }
        if (!item.pScanner->blCalibrationCommandSent) {
            const uint8_t start[8] = {0, 0, 0, 8, 0, 0, 0, 0};
            if (!item.pIo->Send(start, sizeof start, 0x0060)) return failed(kCalibrationFailed);
            item.pScanner->blCalibrationCommandSent = 1;
        }
        uint8_t progress[8] = {};
        if (!item.pIo->Read(progress, sizeof progress, 0x006D)) return failed(kCalibrationFailed);
        if (Be32(progress + 4) != 0) {
            DbgPrintf(1, "Calibration -- busy...");
            item.blCalibrationFinished = 0;
        } else {
            DbgPrintf(1, "Calibration -- finish");
            item.blCalibrationFinished = 1;
        }
        if (item.dwCalibrationTimes > 0 && --item.dwCalibrationTimes == 0) EndCountdown(item);
        return kOk;
    });
}

}  // namespace ovrdrv::unguarded

/* The exports, each run by RunWork so that no C++ exception leaves the driver. */
extern "C" {

long OvrResetCalibrationData(DWORD arg0, int* handle, DWORD* count) {
    return ovrdrv::RunWork(nullptr, [&] { return ovrdrv::unguarded::OvrResetCalibrationData(arg0, handle, count); });
}

long OvrDoCalibrationData(DWORD arg0, int* handle) {
    return ovrdrv::RunWork(nullptr, [&] { return ovrdrv::unguarded::OvrDoCalibrationData(arg0, handle); });
}

}  // extern "C"
