/* The continuous-form-paper export: one strip of one side handed to the
 * form-paper module, a cut page handed back when one is ready. */
#include <mutex>

#include "CFP/CFPContFormPaper.h"
#include "core/ImvaDebug.h"
#include "core/ImvaFrame.h"
#include "core/ImvaSettings.h"
#include "ImvaraCorrection.h"

namespace {

// The export works out which side a strip belongs to, translates scan and output modes into
// channel orders, and passes the strip to the form-paper module, which may return a finished page.
// The pointers decide what a call means: no record resets both sides, a record without source and
// destination resets one side, and a destination runs the module. Size and ready flag are cleared
// early and filled in only when a page comes back.
constexpr const char* kSrc = "Interface.c";
constexpr uint32_t kLog = 0x80000001u;
#define CFP_LOG(fmt, ...) ::imva::MDBG(kLog, "", "", "[%s:%d] %s " fmt, kSrc, __LINE__, "ContFormPaper", ##__VA_ARGS__)

/* "CFPDisableCutting" of the first scanner the process sees. */
long DisableCutting(const NIDATA* ni) {
    static std::once_flag once;
    static long value = 0;
    // The setting is read once per process, and threads arriving during that first read wait for
    // it. Later changes to the file or a different scanner have no effect, and a failed read
    // leaves the value 0.
    std::call_once(once, [ni] {
        int32_t v = 0;
        uint32_t size = sizeof v;
        if (imva::ReadScannerSettings(imva::kIniFileName, imva::ImvaScannerId(ni).text, "CFPDisableCutting", &v, &size,
                                      'i') == 0)
            value = v != 0;
    });
    return value;
}

long ResetBoth(long* pStatus) {
    CFP_LOG("Reset both side.\n");
    imva::cfpReset(0, pStatus);
    return imva::cfpReset(1, pStatus);
}

/* Export bodies that log under their export's name (__func__). */
namespace unguarded {

long ContFormPaper(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, long* plDoGetImage, long* pStatus, long lFinished,
                   float fPaperLength, long lHolesNum, float fOverlappedT, float fOverlappedB) {
    // Tested before pStatus, so a call with no record counts as a reset even when pStatus is null.
    if (!pNi) {
        CFP_LOG("In: pSrc=%p, pDes=%p, pNi=%p, plDoGetImage=%p\n", (const void*)pSrc, (void*)pDes, (void*)pNi,
                (void*)plDoGetImage);
        return ResetBoth(pStatus);
    }
    if (!pStatus) return -4003;
    long status = 0;
    // A strip is probed before the record is logged or used; only a negative probe result ends the
    // call, with the probe's own status handed on.
    if (pSrc) {
        const long probe = imva::ImvaProbeInput(pSrc, pNi, 0, &status);
        if (probe < 0) {
            *pStatus = status;
            return probe;
        }
    }
    CFP_LOG("In: pSrc=%p, pDes=%p, pNi=%p, plDoGetImage=%p\n", (const void*)pSrc, (void*)pDes, (void*)pNi,
            (void*)plDoGetImage);
    CFP_LOG("In: lFinished=%ld, fPaperLength=%f, lHolesNum=%ld, fOverlappedT=%f, fOverlappedB=%f\n", lFinished,
            double(fPaperLength), lHolesNum, double(fOverlappedT), double(fOverlappedB));
    imva::ImvaLogInput(kSrc, __LINE__, "ContFormPaper", pNi);
    auto& in = pNi->InImage;
    auto& out = pNi->OutImage;
    // Cleared up front so that a strip which completes no page reports size 0 and not the size
    // left from an earlier call.
    out.ImageWidth = out.ImageHeight = 0;
    if (plDoGetImage) *plDoGetImage = 0;
    // In duplex scans even page numbers are side 1: CurPages 4 gives 1 and CurPages 5 gives 0.
    // Scan types other than 2 and 3 count as side 0.
    const long side = in.ScanType == 3 ? 1 : in.ScanType == 2 ? long(~in.CurPages & 1) : 0;
    if (in.ScanMode & 0x80) {
        *pStatus = -1007;
        CFP_LOG("Unsupported mode! \n");
        return -4002;
    }
    /* Only a strip with a page pointer is read; the module turns away the
     * depths it does not take before it reads. */
    if (pSrc && pDes)
        if (const long refused = imva::ImvaCheckRecord(kSrc, "ContFormPaper", pNi, pStatus, imva::ImvaPlaneDepth(pNi)))
            return refused;
    const long disable = DisableCutting(pNi);
    long msg = 0;
    status = 0;
    if (!pSrc && !pDes) {
        CFP_LOG("Function resets. lIsRearSide=%ld\n", side);
        msg = imva::cfpReset(side, &status);
    } else if (pDes) {
        const uint32_t scan = in.ScanMode & 0x7F;
        const long inSeq = in.BitsPerPixel == 8 ? 0 : scan == 0x08 ? 2 : scan == 0x10 ? 5 : 1;
        // Output mode 0 follows the scan mode, and an unlisted mode keeps the input order. A
        // 24-bit page of scan mode 4 with output mode 8 goes in as order 1 and comes out as 2;
        // 8-bit pages stay at 0.
        const uint32_t outMode = out.OutMode == 0 ? scan : out.OutMode & 0x7F;
        long outSeq = outMode == 0x08 ? 2 : outMode == 0x10 ? 5 : outMode == 0x04 ? 1 : inSeq;
        if (inSeq == 0) outSeq = 0;
        // A call may bring a destination but no strip; the module then gets a null pointer, not an
        // offset added to null.
        const uint8_t* first = pSrc ? pSrc + imva::ImvaFirstByteOffset(pNi) : nullptr;
        long ready = 0, width = 0, height = 0, step = 0;
        msg = imva::cfpContFormPaper(side, lFinished, out.AutoCrop & 0x01, disable, first, pDes, in.BitsPerPixel, inSeq,
                                     outSeq, in.Pixel, in.Line, in.BytesPerLine, in.XRes, in.YRes, &ready, &width,
                                     &height, &step, fPaperLength, lHolesNum, fOverlappedT, fOverlappedB, &status);
        // The ready flag and the size are passed on only together with a buffer and positive
        // dimensions.
        if (plDoGetImage && *pDes && width > 0 && height > 0 && step > 0) {
            *plDoGetImage = ready;
            out.ImageWidth = uint32_t(width);
            out.ImageHeight = uint32_t(height);
        }
    }
    *pStatus = status;
    CFP_LOG("Out: Msg=%ld, Status=%ld\n", msg, *pStatus);
    return msg;
}

}  // namespace unguarded
}  // namespace

extern "C" long ContFormPaper(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, long* plDoGetImage, long* pStatus,
                              long lFinished, float fPaperLength, long lHolesNum, float fOverlappedT,
                              float fOverlappedB) {
    return imva::ImvaGuardExport("ContFormPaper", pStatus, [&] {
        return unguarded::ContFormPaper(pSrc, pDes, pNi, plDoGetImage, pStatus, lFinished, fPaperLength, lHolesNum,
                                        fOverlappedT, fOverlappedB);
    });
}
