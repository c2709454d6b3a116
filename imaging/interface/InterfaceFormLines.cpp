/* The form-line export: checks the black-and-white page and the request,
 * numbers its debug dumps by page, and maps the module's answers onto the
 * library's status codes. */
#include <atomic>
#include <cstdint>
#include <cstdio>

#include "FLR/FLRMain.h"
#include "core/ImvaDebug.h"
#include "core/ImvaFrame.h"
#include "Imvara.h"
#include "Zek/Zek.h"

namespace {

#define FLR_LOG(fmt, ...) ::imva::MDBG(1, "", "", "[FLR] (%d): " fmt, __LINE__, ##__VA_ARGS__)

/* Dump numbering: restarts after five seconds of processor time without a
 * page. */
std::atomic<int> gPage{0};

bool DumpsOn() { return (imva::ImvaDebugWord() & imva::kDebugImages) != 0; }

/* Removes "FLR_%0.4d<suffix>.tif" for n = 1, 2, ... until one is missing. */
void RemoveDumps(const char* suffix) {
    for (int n = 1;; ++n) {
        char name[64], path[imva::kDebugFolderSize + 64];
        snprintf(name, sizeof name, "FLR_%04d%s.tif", n, suffix);
        if (!imva::DebugFilePath(name, path, sizeof path) || remove(path) != 0) return;
    }
}

void Dump(const uint8_t* page, int32_t width, int32_t height, int32_t bytesPerLine, const NIDATA& ni, int number,
          const char* suffix) {
    char name[64];
    snprintf(name, sizeof name, "FLR_%04d%s.tif", number, suffix);
    imva::MDBG_IMG(1, page, width, height, bytesPerLine, imva::kImgBW, ni.InImage.XRes, ni.InImage.YRes, name);
}

/* Export bodies that log under their export's name (__func__). */
namespace unguarded {

long FormLinesRemoval(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* /*reserved*/, long* pStatus) {
    FLR_LOG("IN  ===> \n");
    /* Without the record or the status word there is nothing to read or
     * report into. */
    if (!pNi || !pStatus) {
        if (pStatus) *pStatus = -1013;
        FLR_LOG("SS_ILLEGALINPUTBUFFER: OUT  <=== \n");
        return -4003;
    }
    *pStatus = 0;
    if (!pSrc) {
        *pStatus = -1018;
        FLR_LOG("SS_ILLEGALINPUTBUFFER: OUT  <=== \n");
        return -4007;
    }
    if (imva::ZekCheckTimeout(1, 5000) == 1) gPage = 0;
    const int page = ++gPage;
    ::imva::MDBG(1, "", "", "[FLR](%d):nDebugLevel= %d  siCurrentPage=%d\n", __LINE__, int(imva::ImvaDebugWord()),
                 page);
    const auto& in = pNi->InImage;
    if (in.ScanMode != 1) {
        *pStatus = -1008;
        FLR_LOG("SS_BITSUNSUPPORTED: OUT  <=== \n");
        return -4003;
    }
    /* Lines that cannot hold the page are illegal data, as a bad request is. */
    if (const long refused =
            imva::ImvaCheckRecord("Interface.c", "FormLinesRemoval", pNi, pStatus, 1, {-1007, -4005})) {
        FLR_LOG("SS_ILLEGALDATA: OUT  <=== \n");
        return refused;
    }
    /* Dumps only when the caller asked for debug images. */
    if (DumpsOn()) {
        if (page == 1) {
            RemoveDumps("_IN");
            RemoveDumps("_OUT");
        }
        Dump(pSrc, int32_t(in.Pixel), int32_t(in.Line), int32_t(in.BytesPerLine), *pNi, page, "_IN");
    }
    FLR_LOG("pSrc = 0x%p\n", static_cast<const void*>(pSrc));
    FLR_LOG("InWidth = %d\n", int(in.Pixel));
    FLR_LOG("InHeight = %d\n", int(in.Line));
    FLR_LOG("InBytesPerLine = %d\n", int(in.BytesPerLine));
    FLR_LOG("Resolution = %d\n", int(in.XRes));
    const auto& request = pNi->OutImage.FormLineRemoval;
    FLR_LOG("LineTypeBeRemoved = %d(1:form, 2:hor, 3:ver)\n", int(request.byteLineTypeBeRemoved));
    FLR_LOG("LinePixelLengthIn300dpi = %d\n", int(request.sLinePixelLengthIn300Dpi));
    uint8_t mode = 0;
    switch (request.byteLineTypeBeRemoved) {
        case 1: mode = 3; break;
        case 2: mode = 1; break;
        case 3: mode = 2; break;
        default: break;
    }
    if (mode == 0 || request.sLinePixelLengthIn300Dpi < -1) {
        *pStatus = -1007;
        FLR_LOG("SS_ILLEGALDATA: OUT  <=== \n");
        return -4005;
    }
    const long answer = imva::FLRmain(pSrc, int32_t(in.Pixel), int32_t(in.Line), int32_t(in.BytesPerLine), in.XRes, pDes,
                                      &pNi->OutImage.BW.BytesPerLine, mode, request.sLinePixelLengthIn300Dpi);
    auto& out = pNi->OutImage;
    out.ImageWidth = in.Pixel;
    out.ImageHeight = in.Line;
    FLR_LOG("pDes = 0x%p\n", pDes ? static_cast<void*>(*pDes) : nullptr);
    FLR_LOG("OutWidth = %d\n", int(out.ImageWidth));
    FLR_LOG("OutHeight = %d\n", int(out.ImageHeight));
    FLR_LOG("OutBytesPerLine = %d\n", int(out.BW.BytesPerLine));
    if (answer == -2) {
        *pStatus = -1012;
        FLR_LOG("SS_LOWMEMORY: OUT  <=== \n");
        return -4001;
    }
    if (answer == -4) {
        *pStatus = -1007;
        FLR_LOG("SS_ILLEGALDATA: OUT  <=== \n");
        return -4005;
    }
    if (answer < 0) {
        *pStatus = answer;
        FLR_LOG("Other ERROR: %d OUT  <=== \n", int(answer));
        return answer;
    }
    if (DumpsOn()) Dump(*pDes, int32_t(out.ImageWidth), int32_t(out.ImageHeight), out.BW.BytesPerLine, *pNi, page, "_OUT");
    *pStatus = 0;
    FLR_LOG("Success: OUT  <=== \n");
    return 0;
}

}  // namespace unguarded
}  // namespace

IMVA_API long FormLinesRemoval(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* reserved, long* pStatus) {
    return imva::ImvaGuardExport("FormLinesRemoval", pStatus,
                                 [&] { return unguarded::FormLinesRemoval(pSrc, pDes, pNi, reserved, pStatus); });
}
