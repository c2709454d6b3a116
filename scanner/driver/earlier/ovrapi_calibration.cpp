/* The calibration exports of the earlier build: the reset asks the scanner
 * for its number of passes, and each poll takes and ends the device's I/O
 * bracket itself; nothing counts the passes. A failed poll clears the
 * start, so that the next poll sends the start command again. */
#include "ByteOrder.h"
#include "CScanner.h"
#include "ExportFrame.h"
#include "OvrDrv.h"

using namespace ovrdrv;
using ovrshared::DbgPrintf;

namespace ovrdrv::unguarded {

long OvrResetCalibrationData(DWORD, int* handle, DWORD* count) {
    return DeviceExport("OvrResetCalibrationData", handle, [&](CScannerManagerScannerItem& item) -> long {
        if (!count) Fail(kParameterCheckError);
        IoBracket bracket(item);
        item.pScanner->blCalibrationCommandSent = 0;
        uint8_t reply[8] = {};
        Check(item.pIo->Read(reply, sizeof reply, 0x006F));
        *count = Be32(reply + 4);
        DbgPrintf(1, "Need do times = %d", int(*count));
        return kOk;
    });
}

long OvrDoCalibrationData(DWORD, int* handle) {
    return DeviceExport("OvrDoCalibrationData", handle, [&](CScannerManagerScannerItem& item) -> long {
        try {
            IoBracket bracket(item);
            if (!item.pScanner->blCalibrationCommandSent) {
                const uint8_t start[8] = {0, 0, 0, 8, 0, 0, 0, 0};
                if (!item.pIo->Send(start, sizeof start, 0x0060)) Fail(kCalibrationFailed);
                item.pScanner->blCalibrationCommandSent = 1;
            }
            uint8_t progress[8] = {};
            if (!item.pIo->Read(progress, sizeof progress, 0x006D)) Fail(kCalibrationFailed);
            DbgPrintf(1, progress[4] ? "Calibration -- busy..." : "Calibration -- finish");
            return kOk;
        } catch (...) {
            item.pScanner->blCalibrationCommandSent = 0;
            throw;
        }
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
