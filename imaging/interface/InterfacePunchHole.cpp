/* The punch-hole exports: PunchHoleRepair fills the holes of boxes that a
 * detection returned, PunchHoleRemoval finds and fills them in one call,
 * PunchHoleDetection only finds them. Each keeps its own fill colour. */
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

#include "core/ImvaDebug.h"
#include "core/ImvaFrame.h"
#include "core/ImvaSettings.h"
#include "Imvara.h"
#include "PHR/PHRMain.h"

namespace {

constexpr uint32_t kLog = 0x80000001;
constexpr uint32_t kLogDetail = 0x80000003;
constexpr const char* kSrc = "Interface.c";
/* Resolutions the module takes, in dpi: the least the other image routines
 * take and the most whose repair arithmetic stays in range. */
constexpr uint16_t kLeastResolution = 50;
constexpr uint16_t kMostResolution = 1200;

#define PH_LOG(level, fmt, ...) ::imva::MDBG(level, "", "", fmt, kSrc, __LINE__, ##__VA_ARGS__)

/* The fill colour of one export: an explicit background colour is stored;
 * 255 takes the stored colour, read once from the scanner's settings. */
struct FillColor {
    std::mutex lock;
    bool read = false;
    uint8_t rgb[3] = {255, 255, 255};
};

void ChooseColor(FillColor& f, const NIDATA& ni, uint8_t out[3]) {
    std::lock_guard<std::mutex> hold(f.lock);
    const uint8_t bg = ni.InImage.BackgroundColor;
    if (bg != 255) {
        f.rgb[0] = f.rgb[1] = f.rgb[2] = bg;
    } else if (!f.read) {
        f.rgb[0] = f.rgb[1] = f.rgb[2] = 255;
        const std::string model(ni.Model, strnlen(ni.Model, sizeof ni.Model));
        const char* keys[3] = {"PHRBackgroundColorR", "PHRBackgroundColorG", "PHRBackgroundColorB"};
        for (int k = 0; k < 3; ++k) {
            int32_t v = 0;
            uint32_t size = sizeof v;
            if (imva::ReadScannerSettings(imva::kIniFileName, model.c_str(), keys[k], &v, &size, 'i') == 0)
                f.rgb[k] = uint8_t(v);
        }
        f.read = true;
    }
    for (int k = 0; k < 3; ++k) out[k] = f.rgb[k];
}

int32_t DumpKind(int bits) { return bits == 8 ? imva::kImgGray : imva::kImgColor; }

/* The checks the three exports share, in their order; 0 when the page may
 * go to the module, with its colour mode and fill colour. */
long CheckPage(const char* name, const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, long* pStatus, FillColor& fill,
               const char* dumpName, uint8_t* mode, uint8_t rgb[3]) {
    PH_LOG(kLog, "[%s:%d] %s In: pSrc=%p, pDes=%p, pNi=%p, pStatus=%p\n", name, (const void*)pSrc, (void*)pDes,
           (void*)pNi, (void*)pStatus);
    if (!pNi || !pStatus) {
        if (pStatus) *pStatus = -1013;
        PH_LOG(kLog, "[%s:%d] %s Out: Error!!Bad value: pNi=%p, pStatus=%p\n", name, (void*)pNi, (void*)pStatus);
        return -4003;
    }
    const auto& in = pNi->InImage;
    PH_LOG(kLog, "[%s:%d] %s In: BackgroundColor=%d\n", name, int(in.BackgroundColor));
    PH_LOG(kLogDetail, "[%s:%d] %s In: pNi->InImage.ScanType=%d, pNi->InImage.ScanMode=%d\n", name, int(in.ScanType),
           int(in.ScanMode));
    PH_LOG(kLogDetail, "[%s:%d] %s In: pNi->InImage.CurPages=%d\n", name, int(in.CurPages));
    if (!pSrc || !pDes) {
        *pStatus = -1018;
        PH_LOG(kLog, "[%s:%d] %s Out: Error!!Illegal input buffer: pSrc=%p, pDes=%p\n", name, (const void*)pSrc,
               (void*)pDes);
        return -4007;
    }
    *mode = in.ScanMode & 0x7F;
    if (*mode == 0 || *mode == 1) {
        *pStatus = -1006;
        PH_LOG(kLog, "[%s:%d] %s Out: Error!!Bad value: pNi->InImage.ScanMode=0x%d\n", name, int(in.ScanMode));
        return -4003;
    }
    imva::MDBG_IMG(1, pSrc, int32_t(in.Pixel), int32_t(in.Line), int32_t(in.BytesPerLine), DumpKind(in.BitsPerPixel),
                   in.XRes, in.YRes, dumpName);
    ChooseColor(fill, *pNi, rgb);
    if (in.BitsPerPixel != 8 && in.BitsPerPixel != 24) {
        *pStatus = -1008;
        PH_LOG(kLog, "[%s:%d] %s Out: Error!!Bad value: pNi->InImage.BitsPerPixel=0x%d\n", name, int(in.BitsPerPixel));
        return -4003;
    }
    /* The module reads rows packed in the colour mode's pixel size. */
    /* The module works on the page brought to 200 dpi: a resolution outside
     * what the scanners deliver would grow that page without bound. */
    if (in.XRes < kLeastResolution || in.XRes > kMostResolution) {
        *pStatus = -1014;
        PH_LOG(kLog, "[%s:%d] %s Out: Error!!Not supported: pNi->InImage.XRes=%d\n", name, int(in.XRes));
        return -4002;
    }
    return imva::ImvaCheckRecord(kSrc, name, pNi, pStatus, 8 * imva::PHRBytesPerPixel(*mode));
}

long ModuleFailed(const char* name, int answer, NIDATA* pNi, long* pStatus) {
    *pStatus = -1015;
    PH_LOG(kLog, "[%s:%d] %s Out: Msg=%d, Status=%d, OutImage.ImageWidth=%d, OutImage.ImageHeight=%d\n", name, answer,
           -1015, int(pNi->OutImage.ImageWidth), int(pNi->OutImage.ImageHeight));
    return answer;
}

/* Size write-back, exit lines and the output dump of a repaired page. */
long Repaired(const char* name, uint8_t** pDes, NIDATA* pNi, long* pStatus, const char* dumpName) {
    const auto& in = pNi->InImage;
    pNi->OutImage.ImageWidth = in.Pixel;
    pNi->OutImage.ImageHeight = in.Line;
    *pStatus = 0;
    PH_LOG(kLog, "[%s:%d] %s Out: OutImage.ImageWidth=%d, OutImage.ImageHeight=%d\n", name,
           int(pNi->OutImage.ImageWidth), int(pNi->OutImage.ImageHeight));
    PH_LOG(kLog, "[%s:%d] %s Out: *pDes=%p\n", name, (void*)*pDes);
    const int32_t pitch = int32_t((uint64_t(pNi->OutImage.ImageWidth) * in.BitsPerPixel + 7) / 8);
    imva::MDBG_IMG(1, *pDes, int32_t(in.Pixel), int32_t(in.Line), pitch, DumpKind(in.BitsPerPixel), in.XRes, in.YRes,
                   dumpName);
    PH_LOG(kLog, "[%s:%d] %s Out: Msg=%d, Status=%d\n", name, 0, int(*pStatus));
    return 0;
}

FillColor gRemovalColor;
FillColor gDetectionColor;
FillColor gRepairColor;

static_assert(sizeof(PunchHoleBoxes) == sizeof(imva::PHRHoleBoxList), "one record on both sides");
static_assert(offsetof(PunchHoleBoxes, DoubleCount) == offsetof(imva::PHRHoleBoxList, nDoublePunchHoles), "");

/* Export bodies that log under their export's name (__func__). */
namespace unguarded {

long PunchHoleRemoval(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* /*reserved*/, long* pStatus) {
    const char* name = "PunchHoleRemoval";
    uint8_t mode = 0, rgb[3];
    if (long r = CheckPage(name, pSrc, pDes, pNi, pStatus, gRemovalColor, "PunchHole_in.tif", &mode, rgb)) return r;
    const auto& in = pNi->InImage;
    const int answer = imva::PHRRemovalMain(pSrc, int32_t(in.Pixel), int32_t(in.Line), in.XRes, mode, rgb[0], rgb[1],
                                            rgb[2], 50, pDes);
    if (answer != 0) return ModuleFailed(name, answer, pNi, pStatus);
    return Repaired(name, pDes, pNi, pStatus, "PunchHole_out.tif");
}

long PunchHoleDetection(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* /*reserved*/, long* pStatus,
                        PunchHoleBoxes* pBoxes) {
    const char* name = "PunchHoleDetection";
    uint8_t mode = 0, rgb[3];
    if (long r = CheckPage(name, pSrc, pDes, pNi, pStatus, gDetectionColor, "PunchHole_in.tif", &mode, rgb)) return r;
    const auto& in = pNi->InImage;
    /* Without a record there is nowhere to put the boxes. */
    const int answer = pBoxes ? imva::PHRDetectionMain(pSrc, int32_t(in.Pixel), int32_t(in.Line), in.XRes, mode,
                                                       rgb[0], rgb[1], rgb[2], 50,
                                                       reinterpret_cast<imva::PHRHoleBoxList*>(pBoxes))
                              : -4005;
    if (answer != 0) return ModuleFailed(name, answer, pNi, pStatus);
    *pStatus = 0;
    return 0;
}

long PunchHoleRepair(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* /*reserved*/, long* pStatus,
                     PunchHoleBoxes* pBoxes) {
    const char* name = "PunchHoleRepair";
    uint8_t mode = 0, rgb[3];
    if (long r = CheckPage(name, pSrc, pDes, pNi, pStatus, gRepairColor, "PunchHoleRepair_in.tif", &mode, rgb))
        return r;
    const auto& in = pNi->InImage;
    const int answer = imva::PHRRepairMain(pSrc, int32_t(in.Pixel), int32_t(in.Line), in.XRes, mode, rgb[0], rgb[1],
                                           rgb[2], 50, reinterpret_cast<imva::PHRHoleBoxList*>(pBoxes), pDes);
    if (answer != 0) return ModuleFailed(name, answer, pNi, pStatus);
    return Repaired(name, pDes, pNi, pStatus, "PunchHoleRepair_out.tif");
}

}  // namespace unguarded
}  // namespace

extern "C" {

long PunchHoleRemoval(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* reserved, long* pStatus) {
    return imva::ImvaGuardExport("PunchHoleRemoval", pStatus,
                                 [&] { return unguarded::PunchHoleRemoval(pSrc, pDes, pNi, reserved, pStatus); });
}

long PunchHoleDetection(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* reserved, long* pStatus,
                        PunchHoleBoxes* pBoxes) {
    return imva::ImvaGuardExport("PunchHoleDetection", pStatus, [&] {
        return unguarded::PunchHoleDetection(pSrc, pDes, pNi, reserved, pStatus, pBoxes);
    });
}

long PunchHoleRepair(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* reserved, long* pStatus,
                     PunchHoleBoxes* pBoxes) {
    return imva::ImvaGuardExport("PunchHoleRepair", pStatus, [&] {
        return unguarded::PunchHoleRepair(pSrc, pDes, pNi, reserved, pStatus, pBoxes);
    });
}

}  // extern "C"
