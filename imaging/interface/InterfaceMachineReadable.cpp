/* The machine-readable-zone exports: one detection into the caller's
 * record, and the release of the buffers the record points to. */
#include "core/ImvaDebug.h"
#include "core/ImvaFrame.h"
#include "ImvaraRecognition.h"
#include "mrd/MRD.h"

namespace {

// Looks for the machine-readable zone on a gray or colour page, fills the caller's MRDResult, and
// releases what such a record holds. Detection checks the arguments and the layout, clears the
// record and then lets MRDDetectionMain fill it. A record that was filled has to go to
// MachineReadableDetectionFreeMemory before it is used for another detection, because the clearing
// forgets its old pointers.
constexpr uint32_t kLog = 0x80000001;
constexpr const char* kSrc = "Interface.c";

/* Export bodies that log under their export's name (__func__). */
namespace unguarded {

long MachineReadableDetection(const uint8_t* pSrc, void* pResult, NIDATA* pNi, void* /*reserved*/, long* pStatus) {
    IMVA_LOG(kLog, kSrc, "In: pSrc=%p, pDes=%p, pNi=%p, pStatus=%p\n", (const void*)pSrc, pResult, (void*)pNi,
             (void*)pStatus);
    // Tested before the first read of the record; when only pNi is missing the reason can still be
    // stored.
    if (!pStatus || !pNi) {
        if (pStatus) *pStatus = -1013;
        IMVA_LOG(kLog, kSrc, "Out: Error!!Bad value: pNi=%p, pStatus=%p\n", (void*)pNi, (void*)pStatus);
        return -4003;
    }
    const auto& in = pNi->InImage;
    IMVA_LOG(kLog, kSrc, "In: BackgroundColor=%d\n", int(in.BackgroundColor));
    IMVA_LOG(0x80000003, kSrc, "In: pNi->InImage.ScanType=%d, pNi->InImage.ScanMode=%d\n", int(in.ScanType),
             int(in.ScanMode));
    IMVA_LOG(0x80000003, kSrc, "In: pNi->InImage.CurPages=%d\n", int(in.CurPages));
    if (!pResult || !pSrc) {
        *pStatus = -1018;
        IMVA_LOG(kLog, kSrc, "Out: Error!!Illegal input buffer: pSrc=%p, pDes=%p\n", (const void*)pSrc, pResult);
        return -4007;
    }
    // The top bit is ignored here, so 0x81 is refused just as 1 is.
    if ((in.ScanMode & 0x7F) <= 1) {
        *pStatus = -1006;
        IMVA_LOG(kLog, kSrc, "Out: Error!!Bad value: pNi->InImage.ScanMode=0x%d\n", int(in.ScanMode));
        return -4003;
    }
    if (in.BitsPerPixel != 8 && in.BitsPerPixel != 24) {
        *pStatus = -1008;
        IMVA_LOG(kLog, kSrc, "Out: Error!!Bad value: pNi->InImage.BitsPerPixel=0x%d\n", int(in.BitsPerPixel));
        return -4003;
    }
    // The last refusal before the result record is touched: a call turned away up to this point
    // leaves pResult as it was.
    if (const long refused = imva::ImvaCheckRecord(kSrc, "MachineReadableDetection", pNi, pStatus)) return refused;
    auto* result = static_cast<imva::MRDResult*>(pResult);
    /* The record is the caller's, perhaps fresh from its stack: it is
     * cleared, never freed (releasing an earlier detection's buffers is
     * MachineReadableDetectionFreeMemory's). */
    imva::MRDDataInitialize(result);
    const int32_t r = imva::MRDDetectionMain(pSrc, in.Pixel, in.Line, in.XRes, in.ScanMode, result);
    // The caller sees the engine's own code as the return value, while the status is the general
    // -1015 for each engine failure.
    if (r != 0) {
        *pStatus = -1015;
        IMVA_LOG(kLog, kSrc, "MRD failed error is %d\n", r);
        return r;
    }
    // The call still reports success after this step.
    if (result->Reserved == 1) imva::MRDDataTerminal(result);
    *pStatus = 0;
    IMVA_LOG(kLog, kSrc, "MRD Success\n");
    return 0;
}

}  // namespace unguarded
}  // namespace

extern "C" {

long MachineReadableDetection(const uint8_t* pSrc, void* pResult, NIDATA* pNi, void* reserved, long* pStatus) {
    return imva::ImvaGuardExport("MachineReadableDetection", pStatus, [&] {
        return unguarded::MachineReadableDetection(pSrc, pResult, pNi, reserved, pStatus);
    });
}

// This export has no status word, so the guard gets null and the return value is the only answer.
long MachineReadableDetectionFreeMemory(void* pResult) {
    return imva::ImvaGuardExport("MachineReadableDetectionFreeMemory", nullptr,
                                 [&] { return imva::MRDFreeMemory(static_cast<imva::MRDResult*>(pResult)); });
}

}  // extern "C"
