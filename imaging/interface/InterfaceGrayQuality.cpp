/* The gray-quality exports: a photo page converted to gray and mapped
 * through the photo tone curve; a document page stretched by its histogram
 * (GrayDocument), with the automatic contrast when asked and the
 * scanner's "AutoPercent" as its highlight share. */
#include <cstdint>

#include "CallerOutput.h"
#include "color/Color.h"
#include "core/ImvaFrame.h"
#include "core/ImvaSettings.h"
#include "core/ImvaConvert.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "Imvara.h"
#include "PG/PG.h"

namespace {

// Makes a gray page in *pDes from an 8- or 24-bit source. Both exports run INT_GrayQuality under
// ImvaGuardExport and differ in the extra argument: GrayQuality passes the caller's pointer on,
// AutoContrast passes one to the value 51. After the checks and GiveCallerOutput,
// OutImage.Gray.Mode picks the path: 0 goes to GrayDocument, 1 to PhotoGray, other values to plain
// Color2Gray. For a colour page the photo path rewrites the caller's InImage for a while and puts
// it back before it returns.
constexpr const char* kSrc = "Interface.c";
constexpr int64_t kAutoContrast = 51;

// Supplies the file name and the line itself, so every format must begin with "[%s:%d]" and the
// caller passes just the remaining arguments.
#define GQ_LOG(level, fmt, ...) ::imva::MDBG((level), "", "", fmt, kSrc, __LINE__, ##__VA_ARGS__)

void Dump(const uint8_t* image, const NIDATA* ni, uint32_t w, uint32_t h, uint32_t bpl, int kind, const char* name) {
    ::imva::MDBG_IMG(0, image, int32_t(w), int32_t(h), int32_t(bpl), kind, ni->InImage.XRes, ni->InImage.YRes, name);
}

// Writes through pStatus without a test, so it may be called only once the status pointer has been
// checked.
long NotSupported(const char* function, long* pStatus, long status) {
    GQ_LOG(1, "[%s:%d] %s not support\n", function);
    *pStatus = status;
    return -4002;
}

// A non-null extra is read as a 64-bit integer, so it must point to at least eight readable bytes.
long INT_GrayQuality(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, const void* extra, long* pStatus) {
    static const char* const fn = "INT_GrayQuality";
    GQ_LOG(1, "[%s:%d] %s in \n", fn);
    if (!pStatus || !pNi || !pDes) {
        if (pStatus) *pStatus = -1007;
        return -4003;
    }
    auto& in = pNi->InImage;
    // The top bit of ScanMode is masked off for the checks: 0x84 is treated as 4.
    const uint8_t mode = in.ScanMode & 0x7F;
    if (pSrc)
        Dump(pSrc, pNi, in.Pixel, in.Line, in.BytesPerLine, mode >= 4 ? imva::kImgColor : imva::kImgGray,
             "gray_in.tif");
    // The comma makes one statement of two steps: the status is stored first, then the last value
    // is returned. The next refusals work the same way.
    if (!pSrc) return *pStatus = -1018, -4007;
    if (mode <= 1) return *pStatus = -1006, -4003;
    if (in.BitsPerPixel != 8 && in.BitsPerPixel != 24) return *pStatus = -1008, -4003;
    if (const long refused = imva::ImvaCheckRecord(kSrc, fn, pNi, pStatus)) return refused;
    *pStatus = 0;
    if (!imva::GiveCallerOutput(pDes, *pNi)) return *pStatus = -1012, -4001;
    const bool autoContrast = extra && *static_cast<const int64_t*>(extra) == kAutoContrast;
    const uint8_t grayMode = pNi->OutImage.Gray.Mode;
    if (grayMode == 0) {
        GQ_LOG(1, "[%s:%d] Document Mode\n");
        int32_t percent = 100;
        uint32_t size = sizeof percent;
        // A failed read sets the share back to 100, whatever the call may have left in percent.
        if (imva::ReadScannerSettings(imva::kIniFileName, imva::ImvaScannerId(pNi).text, "AutoPercent", &percent,
                                      &size, 'i') != 0)
            percent = 100;
        const long r = imva::GrayDocument(pSrc, *pDes, pNi, uint16_t(percent), 100, 100, 100,
                                          autoContrast ? int32_t(kAutoContrast) : 0);
        // The gray result has one byte per pixel and no padding, so its width serves as its row
        // length.
        Dump(*pDes, pNi, pNi->OutImage.ImageWidth, pNi->OutImage.ImageHeight, pNi->OutImage.ImageWidth,
             imva::kImgGray, "gray_out.tif");
        return r;
    }
    if (grayMode != 1) return imva::Color2Gray(*pDes, pSrc, pNi);

    GQ_LOG(1, "[%s:%d] Photo Mode\n");
    // These four fields are saved because the colour branch below overwrites them in the caller's
    // record.
    const uint8_t scanMode = mode, samples = in.SamplePerPixel, bits = in.BitsPerPixel;
    const uint32_t bytesPerLine = in.BytesPerLine;
    const uint8_t* source = pSrc;
    if (bits == 24) {
        if (pNi->OutImage.Gray.ColorFilter == 4) {
            /* The colour dropout export, with its checks, dumps and log
             * lines; the dropped page stays in *pDes with the dropout's
             * status, the photo process does not take it. */
            AdvColorDrop(pSrc, pDes, pNi, nullptr, pStatus);
            // The dropout's own return value is dropped: the caller gets -4002 together with the
            // status the dropout stored.
            return NotSupported(fn, pStatus, *pStatus);
        }
        // The gray copy is written to *pDes and becomes the source, so PhotoGray then works in
        // place. The record is changed to describe that packed 8-bit copy. An 8-bit page skips
        // this and is read straight from pSrc.
        imva::Color2Gray(*pDes, pSrc, pNi);
        source = *pDes;
        in.ScanMode = 2, in.BitsPerPixel = 8, in.SamplePerPixel = 1, in.BytesPerLine = in.Pixel;
    }
    GQ_LOG(2, "[%s:%d] pDest=%p,pSrc=%p,width=%d,height=%d\n", static_cast<void*>(*pDes),
           static_cast<const void*>(source), int(in.Pixel), int(in.Line));
    const int32_t r = imva::PhotoGray(*pDes, source, in.Pixel, in.Line);
    // Restored before the result is judged, so a failed photo process also hands back the record
    // as it came.
    in.ScanMode = scanMode, in.SamplePerPixel = samples, in.BitsPerPixel = bits, in.BytesPerLine = bytesPerLine;
    pNi->OutImage.ImageWidth = in.Pixel;
    pNi->OutImage.ImageHeight = in.Line;
    if (r == 0) {
        GQ_LOG(1, "[%s:%d] %s out(Success)\n", fn);
        Dump(*pDes, pNi, in.Pixel, in.Line, in.Pixel, imva::kImgGray, "gray_out.tif");
        return 0;
    }
    if (r == 1) {
        GQ_LOG(1, "[%s:%d] %s out of memory(Fail)\n", fn);
        return -4001;
    }
    GQ_LOG(1, "[%s:%d] %s out(Fail)\n", fn);
    return -4005;
}

/* Export bodies that log under their export's name (__func__). */
namespace unguarded {

long AutoContrast(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* /*extra*/, long* pStatus) {
    // The local lives until INT_GrayQuality returns, which is as long as its address is used; the
    // caller's own extra is ignored.
    const int64_t on = kAutoContrast;
    return INT_GrayQuality(pSrc, pDes, pNi, &on, pStatus);
}

}  // namespace unguarded
}  // namespace

extern "C" {

long GrayQuality(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* extra, long* pStatus) {
    return imva::ImvaGuardExport("GrayQuality", pStatus,
                                 [&] { return INT_GrayQuality(pSrc, pDes, pNi, extra, pStatus); });
}

long AutoContrast(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* extra, long* pStatus) {
    return imva::ImvaGuardExport("AutoContrast", pStatus,
                                 [&] { return unguarded::AutoContrast(pSrc, pDes, pNi, extra, pStatus); });
}

}  // extern "C"
