/* The job and page exports. The scan engine that runs jobs is not built yet:
 * its exports answer kNotSupportedYet ("unknow error") and say so in the
 * driver log. OvrStopJob already closes a job bracket: with no job working
 * it winds the imprinter down. */
#include "CImprinter.h"
#include "CScanner.h"
#include "ExportFrame.h"
#include "OvrDrv.h"

namespace ovrdrv {

namespace {

long NotSupportedYet(const char* name, int* handle) {
    return DeviceExport(name, handle, [name](CScannerManagerScannerItem&) -> long {
        ovrlld::DbgPrintf(1, "%s: the scan engine is not supported yet", name);
        return kNotSupportedYet;
    });
}

}  // namespace

}  // namespace ovrdrv

using namespace ovrdrv;

extern "C" {

long OvrStartJob(DWORD, int* handle) { return NotSupportedYet("OvrStartJob", handle); }

long OvrStartScan(DWORD, int* handle, ImageBackFunc, long) { return NotSupportedYet("OvrStartScan", handle); }

long OvrStopScan(DWORD, int* handle, long) { return NotSupportedYet("OvrStopScan", handle); }

long OvrStartRead(DWORD, int* handle, ImageBackFunc, long) { return NotSupportedYet("OvrStartRead", handle); }

long OvrStopRead(DWORD, int* handle) { return NotSupportedYet("OvrStopRead", handle); }

long OvrRequestImageInfo(DWORD, int* handle, void**) { return NotSupportedYet("OvrRequestImageInfo", handle); }

long OvrSensorStatus(DWORD, int* handle, long*, void*, int) { return NotSupportedYet("OvrSensorStatus", handle); }

long OvrReleasePaper(DWORD, int* handle, long, long, long) { return NotSupportedYet("OvrReleasePaper", handle); }

long OvrStopJob(DWORD, int* handle) {
    ovrlld::DbgPrintf(1, "=>OvrStopJob -------> HDevice = %d", handle ? *handle : -1);
    CScannerManagerScannerItem* found = FindItem(handle);
    const long result = !found ? kNotFindScanner : RunWork(found, [&]() -> long {
        CScannerManagerScannerItem& item = *found;
        CImprinter* imprinter = item.pImprinter;
        if (!imprinter || !imprinter->present()) return kOk;
        IoBracket bracket(item);
        SCANPARAMETER_UNION scan;
        item.pScanner->GetAPScanParameter(&scan);
        const uint16_t method = scan.v200.ScanMethod;
        const bool feeder = method == 1 || method == 4 || method == 5;
        const bool passThrough = (scan.v200.ExtParam0 & 0x4000) != 0;
        if (feeder && imprinter->printEnabled() && !passThrough) {
            Check(imprinter->DisableImprinterHead());
            Check(imprinter->StopImprinterMotor(true));
        } else if (feeder && !imprinter->printEnabled()) {
            Check(imprinter->StopImprinterMotor(true));
        }
        imprinter->ClearSettings();
        Check(imprinter->InternalSetImprinterParameter());
        return kOk;
    });
    ovrlld::DbgPrintf(1, "<=OvrStopJob out = %i", int(result));
    return result;
}

}  // extern "C"
