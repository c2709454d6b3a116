/* The flatbed path of SwitchBackground: the multi-document engine switches
 * the scanner's background to the fill colour of NIDATA, and the first
 * document comes back. */
#include <cstring>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "core/ImvaSettings.h"
#include "InterfaceMultiDoc.h"
#include "MCD/MCD.h"

namespace imva {
namespace {

constexpr const char* kSrc = "Interface.c";

// Stores the detail code when there is a place for it and passes the result through, so that a
// refusal is a single return statement.
long Fail(long* status, long code, long result) {
    if (status) *status = code;
    return result;
}

/* The engine's lists of one run (not the result store GetMultipleImage serves). */
struct Lists {
    uint8_t** images = nullptr;
    unsigned long* widths = nullptr;
    unsigned long* heights = nullptr;
    float* angles = nullptr;
    long* xs = nullptr;
    long* ys = nullptr;
    int count = 0, readIndex = 0;
    // Runs on each return after the lists exist, refusals included, so whatever the caller is to
    // keep must be copied out first. A negative count is passed on as 0.
    ~Lists() {
        MCDFreeBufferList(&images, count > 0 ? count : 0);
        MCDFreeBuffer(&widths);
        MCDFreeBuffer(&heights);
        MCDFreeBuffer3(&angles);
        MCDFreeBuffer2(&xs);
        MCDFreeBuffer2(&ys);
    }
};

}  // namespace

// SwitchBackground has already checked pSrc and pNi and passes the address of its own local
// status, which is why these are used here without a test.
long SwitchBackgroundFlatbed(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, long* pStatus) {
    const auto& in = pNi->InImage;
    auto& out = pNi->OutImage;
    if (in.BitsPerPixel != 8 && in.BitsPerPixel != 24) return Fail(pStatus, -1008, -4003);
    // Only dark scanner backgrounds are taken: 127 passes, 128 is refused with -1007.
    if (in.BackgroundColor >= 128) {
        MDBG(1, "", "", "[%s:%d] %s not support\n", kSrc, __LINE__, "SwitchBackground");
        return Fail(pStatus, -1007, -4002);
    }
    if (!pDes) return Fail(pStatus, -1018, -4007);
    if (const long refused = FlatbedPageRefused("SwitchBackground", pSrc, pNi, 1, 0, pStatus)) return refused;
    double margins[5] = {2.0, 2.0, 2.0, 2.0, 12.7};
    // Settings 35 to 39 fill margins[0] to margins[4] in order. The answer of the call is not
    // looked at, so the array holds usable defaults beforehand.
    for (uint32_t i = 0; i < 5; ++i) GetProductSetting(nullptr, nullptr, 35 + i, &margins[i]);
    Lists l;
    uint8_t** mirrorImages = nullptr;
    unsigned long *mirrorWidths = nullptr, *mirrorHeights = nullptr;
    const long result = MultiCropDeskew(
        in.Pixel, in.Line, pSrc, in.ScanMode, in.XRes, in.YRes, 1, out.Color.BackgroundColorR,
        out.Color.BackgroundColorG, out.Color.BackgroundColorB, out.Gray.BackgroundColor, &mirrorImages,
        &mirrorWidths, &mirrorHeights, out.AutoCrop, in.BackgroundColor, margins[0], margins[1], margins[2],
        margins[3], margins[4], ImvaDebugWord(), &l.images, &l.widths, &l.heights, &l.count, &l.readIndex, &l.angles,
        out.AdjCrop.Top, out.AdjCrop.Bottom, out.AdjCrop.Left, out.AdjCrop.Right, pNi, &l.xs, &l.ys, 0, nullptr, 0);
    if (result == kMcdNoMemory) {
        MDBG(1, "", "", "[%s:%d] %s SwitchBackground out(Fail-Low Memory)\n", kSrc, __LINE__, "SwitchBackground");
        return Fail(pStatus, -1012, -4001);
    }
    if (result == kMcdNotSupported) {
        MDBG(1, "", "", "[%s:%d] %s SwitchBackground out(not support)\n", kSrc, __LINE__, "SwitchBackground");
        return Fail(pStatus, -1006, -4002);
    }
    const bool found = l.count > 0 && l.images && l.widths && l.heights && l.images[0];
    // The size of the first document goes into the record before the result is judged, so it can
    // be set even when the call then ends with -4000.
    if (found) {
        out.ImageWidth = uint32_t(l.widths[0]);
        out.ImageHeight = uint32_t(l.heights[0]);
    }
    if (result != kMcdSuccess || !found) {
        MDBG(1, "", "", "[%s:%d] %s SwitchBackground out(unknow fail)\n", kSrc, __LINE__, "SwitchBackground");
        return Fail(pStatus, -1015, -4000);
    }
    // The whole ScanMode byte is compared: 2 gives one byte per pixel, 4 gives three, and any
    // other value gives 0, which ends in the refusal below. A document of 1000 by 800 in mode 4
    // needs 2,400,000 bytes.
    const uint64_t pixelBytes = in.ScanMode == 2 ? 1 : in.ScanMode == 4 ? 3 : 0;
    const uint64_t bytes = uint64_t(l.widths[0]) * l.heights[0] * pixelBytes;
    // The size is computed in 64 bits and compared before the cast, because the allocator is
    // handed 32 bits and a larger product would wrap to a block too small for the copy.
    uint8_t* image =
        bytes && bytes <= UINT32_MAX ? static_cast<uint8_t*>(AllocateMemory(*pDes, uint32_t(bytes), kAllocZero))
                                     : nullptr;
    if (!image) {
        MDBG(1, "", "", "[%s:%d] %s SwitchBackground out(Fail-Low Memory)\n", kSrc, __LINE__, "SwitchBackground");
        return Fail(pStatus, -1012, -4001);
    }
    *pDes = image;
    // A copy is needed because the engine's block is released with l on return. The status set
    // afterwards counts the documents left behind: three found give 2.
    memcpy(image, l.images[0], bytes);
    /* Only the first document is returned; the lists of the run, with any
     * further documents, are released here. */
    *pStatus = l.count - 1;
    MDBG(1, "", "", "[%s:%d] %s SwitchBackground out(Success)\n", kSrc, __LINE__, "SwitchBackground");
    // The dump takes the rows as packed without padding: 1001 pixels of 24 bits make 3003 bytes.
    MDBG_IMG(1, image, int32_t(out.ImageWidth), int32_t(out.ImageHeight),
             int32_t((uint64_t(out.ImageWidth) * in.BitsPerPixel + 7) / 8), in.ScanMode, in.XRes, in.YRes,
             "SwitchBackground_FB_out.tif");
    return 0;
}

}  // namespace imva
