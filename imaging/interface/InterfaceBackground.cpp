/* The background export BackgroundProcess: the page window of the record
 * with its background flattened or removed into *pDes, by the engine's
 * arguments that BackgroundSmooth and the background sensitivity give. */
#include "InterfaceBackground.h"

#include <algorithm>

#include "bgp/BGP.h"
#include "core/ImvaDebug.h"
#include "core/ImvaFrame.h"
#include "Imvara.h"

namespace imva {

BackgroundArguments BackgroundArgumentsOf(uint8_t smooth, uint8_t m) {
    BackgroundArguments a{};
    const bool correction = (smooth & 0x04) != 0;
    a.lHasColorCorrection = correction ? 1 : 0;
    a.byThreshold = correction ? 92 : 80;
    a.lRegionSize100In2 = 100;
    const uint8_t group = smooth & 0xC2, type = smooth & 0x30;
    const bool named = group == 0x40 || group == 0xC0 || group == 0xC2;
    bool remove;
    if (group == 0x40) a.lDoRemoveAll = 0, a.lPadWithBG = 0, remove = false;
    else if (group == 0xC0) a.lDoRemoveAll = 1, a.lPadWithBG = 0, remove = true;
    else if (group == 0xC2 || m <= 1) a.lDoRemoveAll = 1, a.lPadWithBG = 1, remove = true;
    else a.lDoRemoveAll = 0, a.lPadWithBG = 0, remove = false;
    const BackgroundDocLine lines[4] = {BackgroundDocLine::Automatic, BackgroundDocLine::Text,
                                        BackgroundDocLine::Photo, BackgroundDocLine::Mixed};
    const BackgroundDocLine line = lines[type >> 4];
    if (m >= 2) {
        int fg, d, perf = 0;
        switch (line) {
            case BackgroundDocLine::Text: fg = 16, d = 4 * m; break;
            case BackgroundDocLine::Mixed: fg = 14, d = 4 * m + 1; break;
            case BackgroundDocLine::Photo: fg = 12, d = 4 * m + 4; break;
            default: fg = 14, d = 4 * m + 1, perf = 2; break;
        }
        if (named) {
            a.lMode = 1, a.lDisableHatchRemoval = 0, d -= 5;
        } else {
            a.lMode = 0, a.lDisableHatchRemoval = (smooth & 0x01) ? 0 : 1;
        }
        a.byForegroundSensitivity = uint8_t(fg);
        a.byBackgroundSensitivity = uint8_t(std::clamp(d, 0, 20));
        a.lPerformanceMode = perf;
        a.line = line;
    } else {
        a.lMode = 1, a.lDisableHatchRemoval = 0;
        const int base = named ? 14 : 10;
        int fg = base, bg = 0, perf = 2;
        BackgroundDocLine logged = BackgroundDocLine::Automatic;
        if (m == 1 && line != BackgroundDocLine::Automatic) {
            perf = 0, logged = line;
            if (line == BackgroundDocLine::Text) fg = base + 2;
            if (line == BackgroundDocLine::Photo) fg = base - 2, bg = 3;
        }
        a.byForegroundSensitivity = uint8_t(fg);
        a.byBackgroundSensitivity = uint8_t(bg);
        a.lPerformanceMode = perf;
        a.line = logged;
    }
    if (remove && m == 4) a.byForegroundSensitivity = uint8_t(a.byForegroundSensitivity + 2), a.lDoRemoveAll = 2;
    return a;
}

}  // namespace imva

namespace {

constexpr const char* kSrc = "Interface.c";

constexpr imva::ExportEntry kEntry{"BackgroundProcess", true, "ImvaBGP_%04u_pSrc.tif", true, true, true,
                                   "[%s:%d] %s Error!!Bad value: pNi->InImage.ScanMode=0x%d\n", {-1013, -4003},
                                   0x7F, 2, -1006, 0, imva::ImvaPlaneDepth};

const char* LineText(imva::BackgroundDocLine line) {
    switch (line) {
        case imva::BackgroundDocLine::Text: return "BGPDOCTYPETEXT, Quality.";
        case imva::BackgroundDocLine::Mixed: return "BGPDOCTYPEMIXED, Quality.";
        case imva::BackgroundDocLine::Photo: return "BGPDOCTYPEPHOTO, Quality.";
        default: return "Auto Detect Fix Threshold.";
    }
}

/* Export bodies that log under their export's name (__func__). */
namespace unguarded {

long BackgroundProcess(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* /*extra*/, long* pStatus) {
    IMVA_LOG(0x80000001, kSrc, "In\n");
    long status = 0;
    long result = imva::ImvaEnterExport(kEntry, pSrc, pDes, pNi, &status);
    if (result == 0) {
        const auto& in = pNi->InImage;
        auto& out = pNi->OutImage;
        const uint8_t mode = in.ScanMode & 0x7F;
        const imva::BackgroundArguments a =
            imva::BackgroundArgumentsOf(out.BackgroundSmooth, out.Mask.BackgroundSensitivity);
        IMVA_LOG(0x80000003, kSrc, "In: Document Type = %s\n", LineText(a.line));
        const uint64_t bits = in.BitsPerPixel;
        const uint8_t* window = imva::ImvaImageStart(pSrc, pNi);
        const long seq = imva::ImvaChannelSequence(mode);
        const bool gray = bits == 8;
        const uint8_t fillR = gray ? out.Gray.BackgroundColor : out.Color.BackgroundColorR;
        const uint8_t fillG = gray ? out.Gray.BackgroundColor : out.Color.BackgroundColorG;
        const uint8_t fillB = gray ? out.Gray.BackgroundColor : out.Color.BackgroundColorB;
        const int64_t stride = int64_t(imva::ImvaLineLength(pNi));
        int64_t engineStatus = 0;
        result = long(imva::bgpBackgroundProcess(
            window, pDes, int64_t(bits), seq, int64_t(in.Pixel), int64_t(in.Line), stride, in.XRes, in.YRes,
            a.lHasColorCorrection, a.lMode, a.lDoRemoveAll, a.lPadWithBG, a.lDisableHatchRemoval, a.lPerformanceMode,
            a.byThreshold, a.lRegionSize100In2, a.byForegroundSensitivity, a.byBackgroundSensitivity, fillR, fillG,
            fillB, &engineStatus));
        status = long(engineStatus);
        out.ImageWidth = in.Pixel;
        out.ImageHeight = in.Line;
        IMVA_LOG(1, kSrc, "Out: *pDes=%p\n", static_cast<void*>(*pDes));
        if (result >= 0 && *pDes) imva::ImvaDumpOutput("ImvaBGP_%04u_pDes.tif", *pDes, pNi);
    }
    if (pStatus) *pStatus = status;
    IMVA_LOG(0x80000001, kSrc, "Out: Msg=%d, Status=%d\n", int(result), int(status));
    return result;
}

}  // namespace unguarded
}  // namespace

extern "C" long BackgroundProcess(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* extra, long* pStatus) {
    return imva::ImvaGuardExport("BackgroundProcess", pStatus,
                                 [&] { return unguarded::BackgroundProcess(pSrc, pDes, pNi, extra, pStatus); });
}
