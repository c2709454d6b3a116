/* The orientation and resolution exports. AutoOrientation asks the
 * orientation engine for the page's quarter turn, reports it in the status
 * word and, unless the caller asks for detection only (OutImage.Rotate 6),
 * returns the page turned upright. AutoResolution keeps a 300-dpi page at
 * 300 dpi or reduces it to 200 dpi by its length and returns it in the
 * output mode, with the chosen dpi as its status. */
#include <cstdio>

#include "AO/AOMain.h"
#include "AR/ARanalysis.h"
#include "core/ImvaConvert.h"
#include "core/ImvaDebug.h"
#include "core/ImvaFrame.h"
#include "core/ImvaLifecycle.h"
#include "Imvara.h"
#include "InterfaceOrientation.h"

namespace {

// Each export is a body in the unguarded namespace that ImvaGuardExport runs under the export's
// name. The orientation engine is reached through a pair of entries that the static initialiser at
// the end installs; AutoOrientation and DetectOrientation fetch that pair anew on each call and
// give up when either half is missing. AutoOrientation measures the page, turns the angle into a
// status and then rotates into *pDes. OrientCroppedPage sends a finished crop through that same
// export with an adapted copy of the record, while DetectedCropRotation only reports the angle in
// degrees for the crop to use.
constexpr const char* kSrc = "Interface.c";
constexpr const char* kResolutionName = "AutoResolution";

#define EXPORT_LOG(fmt, ...) ::imva::MDBG(1, "", "", fmt, kSrc, __LINE__, ##__VA_ARGS__)

bool DumpsOn() { return (imva::ImvaDebugWord() & imva::kDebugImages) != 0; }

// Each depth other than 1 and 8 is labelled colour. The callers let only 1, 8 and 24 bits through
// to a dump, so a 32-bit page is never written with this label.
int32_t DumpKind(int bits) { return bits == 1 ? imva::kImgBW : bits == 8 ? imva::kImgGray : imva::kImgColor; }

/* Removes "AutoOri%0.4d<suffix>.tif" for n = 1, 2, ... until one is missing. */
void RemoveDumps(const char* suffix) {
    // There is no upper bound: the loop ends at the first name that cannot be formed or removed. A
    // gap therefore protects what follows it: with 0001, 0002 and 0004 on disk, 0004 stays.
    for (int n = 1;; ++n) {
        char name[64], path[imva::kDebugFolderSize + 64];
        snprintf(name, sizeof name, "AutoOri%04d%s.tif", n, suffix);
        if (!imva::DebugFilePath(name, path, sizeof path) || remove(path) != 0) return;
    }
}

// The turn found is reported as a negative status even though the export returns 0, so callers
// must tell failure by the return value and not by the sign of the status. An angle that is no
// quarter turn gives -1024, which AutoOrientation later tests for.
long StatusOfAngle(int64_t angle) {
    switch (angle) {
        case 0: return -1019;
        case imva::kAngle90: return -1022;
        case imva::kAngle180: return -1021;
        case imva::kAngle270: return -1020;
        default: return -1024;
    }
}

/* Export bodies that log under their export's name (__func__). */
namespace unguarded {

long AutoOrientation(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* /*reserved*/, long* pStatus) {
    EXPORT_LOG("[%s:%d] AutoOrientation() start.\n");
    if (!pSrc) {
        if (pStatus) *pStatus = -1018;
        return -4007;
    }
    if (!pNi || !pStatus) {
        if (pStatus) *pStatus = -1013;
        return -4003;
    }
    const imva::OrientationEngine engine = imva::ImvaOrientationEngine();
    if (!engine.entry || !engine.companion) {
        *pStatus = -1014;
        return -4002;
    }
    const auto& in = pNi->InImage;
    auto& out = pNi->OutImage;
    // Detection alone writes no image, so pDes may be null in that case only.
    const bool detectOnly = out.Rotate == 6;
    const int bits = in.BitsPerPixel;
    if (!detectOnly && !pDes) {
        *pStatus = -1018;
        return -4007;
    }
    /* The engine turns away other depths itself, without reading. */
    const bool read = bits == 1 || bits == 8 || bits == 24 || bits == 32;
    if (const long refused = imva::ImvaCheckRecord(kSrc, "AutoOrientation", pNi, pStatus, read ? bits : 0))
        return refused;
    if (DumpsOn()) {
        // Page 1 starts a new run: both dump series are cleared before its own dump is written, so
        // that pages of a longer earlier run do not mix with the new ones.
        if (in.CurPages == 1) {
            RemoveDumps("");
            RemoveDumps("_Out");
        }
        if (bits == 1 || bits == 8 || bits == 24) {
            char name[32];
            snprintf(name, sizeof name, "AutoOri%04d.tif", in.CurPages);
            imva::MDBG_IMG(1, pSrc, int32_t(in.Pixel), int32_t(in.Line), int32_t(in.BytesPerLine), DumpKind(bits),
                           in.XRes, in.YRes, name);
        }
    }
    *pStatus = 0;
    // -1 is no quarter turn. If the engine returns 0 without writing an angle, the status becomes
    // -1024 and the page is passed on unturned.
    int64_t angle = -1;
    const int64_t result =
        engine.entry(pSrc, &angle, in.BitsPerPixel, in.Pixel, in.Line, in.BytesPerLine, in.XRes, nullptr, nullptr, 0,
                     out.AO.AOMode, out.AO.AreaLeft, out.AO.AreaTop, out.AO.AreaRight, out.AO.AreaBottom);
    // Only -4005 and -4003 have a status of their own. For other results the status stays 0, and
    // the return value alone shows the failure.
    if (result != 0) {
        *pStatus = result == -4005 ? -1010 : result == -4003 ? -1008 : 0;
        EXPORT_LOG("[%s:%d] AutoOrientation() end.\n");
        return long(result);
    }
    *pStatus = StatusOfAngle(angle);
    // The answer is already in *pStatus; the output size in the record keeps the values the caller
    // put there.
    if (detectOnly) {
        EXPORT_LOG("[%s:%d] AutoOrientation() end.\n");
        return 0;
    }
    EXPORT_LOG("[%s:%d] Auto Orientation Rotate Image Start.\n");
    // An unclear direction is not an error: the page goes through the rotation with angle 0, the
    // caller gets an image and the result 0, and -1024 stays in the status.
    if (*pStatus == -1024) angle = 0;
    /* The rotation turns 1-, 8- and 24-bit pages only: another page that
     * needs a turn cannot be returned upright. */
    if (angle != 0 && bits != 1 && bits != 8 && bits != 24) {
        EXPORT_LOG("[%s:%d] Error!! A %d-bit page cannot be turned.\n", bits);
        *pStatus = -1008;
        return -4003;
    }
    // These start with the source's layout and go to RotateImage by pointer, since a quarter turn
    // swaps width and height: a page of 2480 x 3508 becomes 3508 x 2480. They are locals because
    // the source record is const here and the output fields have other types.
    int32_t outBytes = int32_t(in.BytesPerLine), outWidth = int32_t(in.Pixel), outHeight = int32_t(in.Line);
    if (imva::RotateImage(pSrc, pDes, bits, int32_t(in.Pixel), int32_t(in.Line), int32_t(in.BytesPerLine), &outBytes,
                          &outWidth, &outHeight, int32_t(angle)) == -1012) {
        *pStatus = -1012;
        return -4001;
    }
    EXPORT_LOG("[%s:%d] Auto Orientation Rotate Image End.\n");
    out.ImageWidth = uint32_t(outWidth);
    out.ImageHeight = uint32_t(outHeight);
    // Only a 1-bit result reports its row length in the record. For the other depths
    // BW.BytesPerLine keeps the caller's value.
    if (bits == 1) out.BW.BytesPerLine = uint16_t(outBytes);
    if (DumpsOn() && (bits == 1 || bits == 8 || bits == 24)) {
        char name[32];
        snprintf(name, sizeof name, "AutoOri%04d_Out.tif", in.CurPages);
        // The dump takes gray and colour rows as tightly packed: a colour page 1000 pixels wide
        // has a pitch of 3000 bytes.
        const int32_t pitch = bits == 1 ? out.BW.BytesPerLine : bits == 8 ? outWidth : 3 * outWidth;
        imva::MDBG_IMG(1, *pDes, outWidth, outHeight, pitch, DumpKind(bits), in.XRes, in.YRes, name);
    }
    EXPORT_LOG("[%s:%d] AutoOrientation() end.\n");
    return 0;
}

long AutoResolution(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* /*reserved*/, long* pStatus) {
    // pSrc is left out of this test and checked further down, after the resolution. A null source
    // at 200 dpi is therefore answered with -1014 / -4002, not with -1018 / -4007.
    if (!pNi || !pDes || !pStatus) {
        if (pStatus) *pStatus = -1013;
        return -4003;
    }
    const auto& in = pNi->InImage;
    auto& out = pNi->OutImage;
    EXPORT_LOG("[%s:%d] %s AutoResolution in\n", kResolutionName);
    EXPORT_LOG("[%s:%d] %s pNi->InImage.Pixel=%d\n pNi->InImage.Line=%d \n pNi->InImage.BytesPerLine=%d \n "
               "pNi->InImage.ScanMode=%d \n pNi->InImage.XRes=%d \n pNi->InImage.YRes=%d\n "
               "pNi->OutImage.Option=%d\n pNi->OutImage.OutMode=%d\n",
               kResolutionName, int(in.Pixel), int(in.Line), int(in.BytesPerLine), in.ScanMode, in.XRes, in.YRes,
               out.Option, out.OutMode);
    // The source has not been checked for null yet at this point, hence the condition.
    if (pSrc)
        imva::MDBG_IMG(1, pSrc, int32_t(in.Pixel), int32_t(in.Line), int32_t(in.BytesPerLine), in.ScanMode & 0x7F,
                       in.XRes, in.YRes, "AutoResolution_in.tif");
    if (in.XRes != 300) {
        *pStatus = -1014;
        return -4002;
    }
    if (!pSrc) {
        *pStatus = -1018;
        return -4007;
    }
    if (const long refused = imva::ImvaCheckRecord(kSrc, kResolutionName, pNi, pStatus)) return refused;
    *pStatus = 0;
    int64_t resolution = 0;
    /* The size goes through locals: the record's members are packed. */
    uint32_t width = out.ImageWidth, height = out.ImageHeight;
    // The resolution argument can be the constant 300 because other values of XRes were turned
    // away above. The dpi chosen comes back in resolution, which is copied to the status whatever
    // the result is.
    const int32_t result = imva::AutoResolutionMain(pSrc, int32_t(in.Pixel), int32_t(in.Line), 300, in.BitsPerPixel,
                                                    in.CurPages, pDes, &width, &height, out.OutMode, pNi, &resolution);
    out.ImageWidth = width;
    out.ImageHeight = height;
    *pStatus = long(resolution);
    if (result == 0) {
        EXPORT_LOG("[%s:%d] %s AutoResolution out(Success: %ld dpi)\n", kResolutionName, *pStatus);
        // The row length is rounded up to whole bytes: 1654 pixels at 1 bit give (1654 + 7) / 8 =
        // 207. The 64-bit product cannot overflow where a 32-bit one could.
        const int32_t pitch = int32_t((uint64_t(out.ImageWidth) * in.BitsPerPixel + 7) / 8);
        imva::MDBG_IMG(1, *pDes, int32_t(out.ImageWidth), int32_t(out.ImageHeight), pitch, out.OutMode & 0x7F,
                       int32_t(resolution), int32_t(resolution), "AutoResolution_out.tif");
        return 0;
    }
    // The core's -2 is translated to the export's memory error; its other codes reach the caller
    // unchanged.
    if (result == -2) {
        EXPORT_LOG("[%s:%d] %s AutoResolution out(low memory)\n", kResolutionName);
        return -4001;
    }
    EXPORT_LOG("[%s:%d] %s AutoResolution out(Error code: %id)\n", kResolutionName, int(result));
    return result;
}

}  // namespace unguarded
}  // namespace

extern "C" {

long AutoOrientation(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* reserved, long* pStatus) {
    return imva::ImvaGuardExport("AutoOrientation", pStatus,
                                 [&] { return unguarded::AutoOrientation(pSrc, pDes, pNi, reserved, pStatus); });
}

long AutoResolution(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* reserved, long* pStatus) {
    return imva::ImvaGuardExport("AutoResolution", pStatus,
                                 [&] { return unguarded::AutoResolution(pSrc, pDes, pNi, reserved, pStatus); });
}

}  // extern "C"

namespace imva {

long OrientCroppedPage(uint8_t** pDes, NIDATA* pNi, long result, long* status) {
    const auto& in = pNi->InImage;
    const auto& out = pNi->OutImage;
    // The zero tests on the resolution matter: with XRes 0 the limit would be 4 x 0, and a page of
    // any width would pass. At 300 dpi the page needs at least 1200 pixels each way.
    if (!pDes || !*pDes || (out.AutoCrop & 0x04) || (out.Rotate != 2 && out.Rotate != 6) || out.AO.AOMode == 6 ||
        in.XRes == 0 || in.YRes == 0 || out.ImageWidth < 4u * in.XRes || out.ImageHeight < 4u * in.YRes)
        return result;
    constexpr const char* kCore = "Interface_INT.c";
    constexpr const char* kFunction = "INT_DeskewCrop";
    MDBG(0x80000001u, "", "", "[%s:%d] %s Out: DeskewCrop already finished!!AutoOrientation begins.\n", kCore,
         __LINE__, kFunction);
    // The adapted settings go into a copy, so the caller's record keeps its own. Only the new
    // width and height are carried back at the end.
    NIDATA page = *pNi;
    const uint8_t kind = uint8_t(page.OutImage.OutMode & 0x7F);
    page.InImage.ScanMode = kind;
    // The input is now the crop's output, so depth and samples follow from the output mode and not
    // from the scanned page. A colour scan cropped to gray must be read with 8 bits and 1 sample.
    page.InImage.BitsPerPixel = kind == 4 ? 24 : (kind == 8 || kind == 16) ? 32 : 8;
    page.InImage.SamplePerPixel = kind == 4 ? 3 : (kind == 8 || kind == 16) ? 4 : 1;
    page.InImage.Pixel = out.ImageWidth;
    page.InImage.Line = out.ImageHeight;
    // The crop's buffer begins with its first pixel, so the offsets of the scanned page no longer
    // apply.
    page.InImage.x = page.InImage.y = 0;
    page.InImage.BytesPerLine = uint32_t((uint64_t(page.InImage.Pixel) * page.InImage.BitsPerPixel + 7) / 8);
    page.OutImage.Merge2Side = page.OutImage.AutoCrop = page.OutImage.InternalUse = page.OutImage.EdgeCleanup = 0;
    // A caller's value of 6 would make AutoOrientation stop after detection; 2 makes it return the
    // turned page.
    page.OutImage.Rotate = 2;
    page.OutImage.AO.AOMode = 6;
    // The same buffer is source and destination. Any change to AutoOrientation has to keep working
    // when pSrc equals *pDes.
    result = AutoOrientation(*pDes, pDes, &page, nullptr, status);
    // After a failure the caller's size fields stay as the crop left them, but the negative result
    // replaces the crop's own.
    if (result >= 0) {
        pNi->OutImage.ImageWidth = page.OutImage.ImageWidth;
        pNi->OutImage.ImageHeight = page.OutImage.ImageHeight;
    }
    MDBG(0x80000001u, "", "", "[%s:%d] %s Out: DeskewCrop already finished!!AutoOrientation ends.\n", kCore,
         __LINE__, kFunction);
    return result;
}

bool DetectOrientation(const uint8_t* pSrc, const NIDATA* pNi, const char* function, int* angle) {
    const OrientationEngine engine = ImvaOrientationEngine();
    if (!engine.entry || !engine.companion) return false;
    const auto& in = pNi->InImage;
    const auto& ao = pNi->OutImage.AO;
    /* Lines shorter than their pixels would be read past their end. */
    if (uint64_t(in.BytesPerLine) < (uint64_t(in.Pixel) * in.BitsPerPixel + 7) / 8) return false;
    constexpr const char* kCore = "Interface_INT.c";
    MDBG(0x80000002u, "", "", "[%s:%d] %s AO: DetectAngle In\n", kCore, __LINE__, function);
    // A negative start value lets the test after the call reject an engine that returned without
    // writing an angle.
    int64_t detected = -1;
    const int64_t result = engine.entry(pSrc, &detected, in.BitsPerPixel, in.Pixel, in.Line, in.BytesPerLine,
                                        in.XRes, nullptr, nullptr, 1, ao.AOMode, ao.AreaLeft, ao.AreaTop,
                                        ao.AreaRight, ao.AreaBottom);
    MDBG(0x80000002u, "", "", "[%s:%d] %s AO: DetectAngle Out\n", kCore, __LINE__, function);
    // The engine's angle is in 128ths of a degree: 11520 / 128 = 90 gives -90, and 46080 / 128 =
    // 360 wraps to 0. The integer division drops fractions of a degree.
    if (result < 0 || detected < 0) return false;
    *angle = -int((detected / 128) % 360);
    return true;
}

int DetectedCropRotation(const uint8_t* pSrc, const NIDATA* pNi) {
    int angle = 0;
    // An upright page and a failed detection both give 0 here; a caller that must tell them apart
    // needs DetectOrientation.
    return DetectOrientation(pSrc, pNi, "INT_DeskewCropCont", &angle) ? angle : 0;
}

namespace {
/* The initialisation stores the orientation engine this export calls. */
const bool kEngineInstalled = (InstallOrientationEngine({&AOEngineMain, &AOEngineStub}), true);
}  // namespace

}  // namespace imva
