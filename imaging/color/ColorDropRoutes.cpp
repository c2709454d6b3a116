/* The dropout and keep entries and the procedures they share with the
 * custom-colour entry. */
#include <algorithm>
#include <cstring>

#include "ColorPixels.h"
#include "ColorRoutes.h"
#include "core/ImvaConvert.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "PG/PG.h"
#include "lThreshold/lThreshold.h"

namespace imva {
namespace {

constexpr const char* kSrc = "AdvColorDrop";

#define CR_LOG(fn, fmt, ...) ::imva::MDBG(1, "", "", "[%s:%d] %s " fmt, kSrc, __LINE__, fn, ##__VA_ARGS__)

/* InImage described as the gray work image for the time of a step. */
class GrayInput {
public:
    // The old values are saved in the initialiser list, before the body overwrites them. The steps
    // that follow read the page layout from InImage, so they need it to describe the one-byte work
    // image.
    GrayInput(NIDATA* ni, uint32_t bytesPerLine)
        : ni_(ni), mode_(ni->InImage.ScanMode), bits_(ni->InImage.BitsPerPixel),
          samples_(ni->InImage.SamplePerPixel), bpl_(ni->InImage.BytesPerLine) {
        ni->InImage.ScanMode = 2, ni->InImage.BitsPerPixel = 8, ni->InImage.SamplePerPixel = 1;
        ni->InImage.BytesPerLine = bytesPerLine;
    }
    // Restoring in the destructor covers every way out of the scope, including early returns.
    ~GrayInput() {
        ni_->InImage.ScanMode = mode_, ni_->InImage.BitsPerPixel = bits_, ni_->InImage.SamplePerPixel = samples_;
        ni_->InImage.BytesPerLine = bpl_;
    }

private:
    // Borrowed, so the record has to outlive this object.
    NIDATA* ni_;
    uint8_t mode_, bits_, samples_;
    uint32_t bpl_;
};

/* The row of one channel (0 R, 1 G, 2 B, 3 luminance) of any input layout. */
void ChannelRows(uint8_t* dst, const uint8_t* src, const NIDATA* ni, int channel) {
    // The output is one byte per pixel in rows of Pixel bytes, the layout GrayInput later
    // describes.
    WalkRows(src, dst, ni, ni->InImage.Pixel, ni->InImage.Line, [channel](const uint8_t* p) -> uint8_t {
        return channel == 3 ? Luminance(p[0], p[1], p[2]) : p[channel];
    });
}

// True only for rows without padding: 1001 pixels need exactly 3003 bytes, and a row of 3004 takes
// the slower ChannelRows way. The 64-bit factor keeps the product from wrapping.
bool PackedRgb(const NIDATA* ni) {
    return ni->InImage.BitsPerPixel == 24 && ni->InImage.BytesPerLine == 3ull * ni->InImage.Pixel;
}

// Selects the kernel pair, and also decides whether gray output gets GrayFinishing.
enum class Kind { Drop, Keep };

// Both public entries run through here. The gray bit is tested first, so an OutMode with both bits
// set gives gray only; with neither bit nothing is written and the result is 0. pStatus must not
// be null.
long Entry(const char* fn, Kind kind, const uint8_t* lpBufIn, uint8_t* lpBufOut, NIDATA* pNi, long* pStatus) {
    const auto& in = pNi->InImage;
    CR_LOG(fn, "In: ScanMode=%ld, BitsPerPixel=%ld, BytesPerLine=%ld, ImageWidth=%ld, ImageHeight=%d\n",
           long(in.ScanMode), long(in.BitsPerPixel), long(in.BytesPerLine), long(in.Pixel), int(in.Line));
    long result = 0;
    const auto grayKernel = kind == Kind::Drop ? DropOutGray : KeepOnGray;
    const auto bwKernel = kind == Kind::Drop ? DropOutBW : KeepOnBW;
    const uint16_t outMode = pNi->OutImage.OutMode;
    if (!lpBufOut) {
        result = -4001;
    } else if (outMode & 2) {
        // The output size has to be set before the kernels run, since they take their row count
        // from it, and GrayFinishing takes its row length from ImageWidth.
        pNi->OutImage.ImageWidth = in.Pixel;
        pNi->OutImage.ImageHeight = in.Line;
        result = pNi->OutImage.Gray.AdvDrop == 1 ? grayKernel(lpBufIn, lpBufOut, pNi) : PlainGray(lpBufOut, lpBufIn, pNi);
        if (result == 0 && kind == Kind::Drop) result = GrayFinishing(lpBufOut, pNi);
    } else if (outMode & 1) {
        // Mode 1 makes a gray page first and has DoScanEye turn it into black and white; other
        // modes threshold directly in the kernel.
        if (pNi->OutImage.BW.Mode == 1) {
            const bool kernel = pNi->OutImage.BW.AdvDrop == 1;
            result = GrayThenThreshold(
                [&](uint8_t* gray) { return kernel ? grayKernel(lpBufIn, gray, pNi) : PlainGray(gray, lpBufIn, pNi); },
                lpBufOut, pNi, pStatus);
        } else {
            pNi->OutImage.ImageHeight = in.Line;
            // The width is rounded to whole output bytes: a row of 126 bytes gives 1008 pixels for
            // a page of 1001.
            pNi->OutImage.ImageWidth = 8u * pNi->OutImage.BW.BytesPerLine;
            result = bwKernel(lpBufIn, lpBufOut, pNi);
        }
    }
    // Runs on each path, so *pStatus is defined even when the output pointer was null or no mode
    // bit was set.
    EntryStatus(result, pStatus);
    CR_LOG(fn, "Out, return=%d, pStatus=%d\n", int(result), int(*pStatus));
    return result;
}

}  // namespace

// Takes the destination first, the reverse of the kernels. Unpadded 24-bit pages go to Color2Gray;
// for other layouts filter 0 gives luminance, 2 green, 3 blue and any other value red.
long PlainGray(uint8_t* dst, const uint8_t* src, NIDATA* ni) {
    if (PackedRgb(ni)) return Color2Gray(dst, src, ni);
    const uint8_t f = ni->OutImage.Gray.ColorFilter;
    ChannelRows(dst, src, ni, f == 0 ? 3 : f == 2 ? 1 : f == 3 ? 2 : 0);
    ni->OutImage.ImageWidth = ni->InImage.Pixel;
    ni->OutImage.ImageHeight = ni->InImage.Line;
    return 0;
}

// Layouts that Color2BW is not given here go through a temporary page of one channel: green for
// filter 2, blue for 3, red otherwise.
long PlainBW(uint8_t* dst, const uint8_t* src, NIDATA* ni) {
    const auto& bw = ni->OutImage.BW;
    const auto& in = ni->InImage;
    if (PackedRgb(ni))
        return Color2BW(dst, src, in.Line, in.BytesPerLine, bw.BytesPerLine, bw.BWThreshold, bw.BackgroundColor,
                        bw.ColorFilter);
    const uint64_t size = uint64_t(in.Pixel) * in.Line;
    auto* gray = size && size <= UINT32_MAX ? static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(size), 0))
                                            : nullptr;
    // Separates the two reasons for a null buffer: an empty page is a success with nothing
    // written, while a failed or oversized allocation is -4001.
    if (size && !gray) return -4001;
    if (gray) {
        ChannelRows(gray, src, ni, bw.ColorFilter == 2 ? 1 : bw.ColorFilter == 3 ? 2 : 0);
        Gray2BW(dst, gray, in.Line, in.Pixel, bw.BytesPerLine, bw.BWThreshold, bw.BackgroundColor);
    }
    FreeMemoryBlock(gray);
    return 0;
}

// Works in place on a gray page whose rows are ImageWidth bytes long. Gray.Mode 0 stretches the
// histogram, 1 runs PhotoGray, and other modes leave the page as it is.
long GrayFinishing(uint8_t* img, NIDATA* ni) {
    const GrayInput gray(ni, ni->OutImage.ImageWidth);
    const uint8_t mode = ni->OutImage.Gray.Mode;
    if (mode == 0) {
        GrayDocument(img, img, ni, 0, 100, 100, 100, 0);
    } else if (mode == 1) {
        if (PhotoGray(img, img, ni->InImage.Pixel, ni->InImage.Line) != 0) return -4005;
    }
    return 0;
}

// Makes a temporary gray page with convert, stretches it and thresholds it into lpBufOut. The
// conversion code reads its settings from OutImage.Gray, so the black-and-white settings are lent
// to that record and put back before returning.
long GrayThenThreshold(const std::function<long(uint8_t* gray)>& convert, uint8_t* lpBufOut, NIDATA* ni,
                       long* pStatus) {
    auto& in = ni->InImage;
    auto& g = ni->OutImage.Gray;
    const auto& bw = ni->OutImage.BW;
    const uint64_t size = uint64_t(in.Pixel) * in.Line;
    auto* tmp = size <= UINT32_MAX ? static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(size ? size : 1), kAllocZero))
                                   : nullptr;
    if (!tmp) return -4001;
    // These copies must be taken before the next lines overwrite the fields.
    const uint8_t mode = g.Mode, filter = g.ColorFilter, dropThr = g.DropThreshold, r = g.RDropValue,
                  gv = g.GDropValue, b = g.BDropValue, tol = g.DropTolerance, level = g.BackgroundLevel,
                  colour = g.BackgroundColor;
    g.Mode = 0, g.ColorFilter = bw.ColorFilter, g.DropThreshold = bw.DropThreshold;
    g.RDropValue = bw.RDropValue, g.GDropValue = bw.GDropValue, g.BDropValue = bw.BDropValue;
    // Level and colour are set to 255 for the work page, so exact-colour drops come out white
    // whatever the gray settings say.
    g.DropTolerance = bw.DropTolerance, g.BackgroundLevel = 255, g.BackgroundColor = 255;
    // The output size is not put back by this function.
    ni->OutImage.ImageWidth = in.Pixel;
    ni->OutImage.ImageHeight = in.Line;
    // The restore is split in two because DoScanEye runs between the halves: it sees the caller's
    // own Mode and drop colour, but still the lent filter, drop threshold and background fields.
    auto restoreGray = [&] {
        g.Mode = mode, g.RDropValue = r, g.GDropValue = gv, g.BDropValue = b, g.DropTolerance = tol;
    };
    auto restoreRest = [&] {
        g.ColorFilter = filter, g.DropThreshold = dropThr, g.BackgroundLevel = level, g.BackgroundColor = colour;
    };
    long result = convert(tmp);
    // A failed conversion leaves *pStatus alone, but both halves of the settings still have to be
    // restored and the buffer freed.
    if (result != 0) {
        restoreGray();
        restoreRest();
        FreeMemoryBlock(tmp);
        return result;
    }
    MDBG_IMG(0, tmp, int32_t(in.Pixel), int32_t(in.Line), int32_t(in.Pixel), kImgGray, in.XRes, in.YRes,
             "dropgray_out.tif");
    {
        // The scope keeps InImage described as gray through both GrayDocument and DoScanEye, and
        // gives the caller's layout back at its end.
        const GrayInput gray(ni, in.Pixel);
        GrayDocument(tmp, tmp, ni, 0, 100, 100, 100, 0);
        MDBG_IMG(0, tmp, int32_t(in.Pixel), int32_t(in.Line), int32_t(in.Pixel), kImgGray, in.XRes, in.YRes,
                 "dropdoc_out.tif");
        restoreGray();
        // DoScanEye takes a 64-bit status, while long has 32 bits on some platforms, so a local
        // variable carries the value in and out.
        int64_t status = *pStatus;
        result = long(DoScanEye(lpBufOut, tmp, ni, int32_t(in.Line), &status, 0));
        *pStatus = long(status);
    }
    restoreRest();
    FreeMemoryBlock(tmp);
    return result;
}

// Only two codes reach the status: -4001 unchanged and -4004 as -1011. Others give 0, such as
// -4005 from a failed PhotoGray, so callers must check the return value as well.
void EntryStatus(long result, long* pStatus) {
    *pStatus = result == -4001 ? -4001 : result == -4004 ? -1011 : 0;
}

long DoAdvColorDrop(const uint8_t* lpBufIn, uint8_t* lpBufOut, NIDATA* pNi, long* pStatus) {
    return Entry("DoAdvColorDrop", Kind::Drop, lpBufIn, lpBufOut, pNi, pStatus);
}

// Differs from the drop entry in its kernels and in leaving gray output without GrayFinishing.
long DoAdvColorKeep(const uint8_t* lpBufIn, uint8_t* lpBufOut, NIDATA* pNi, long* pStatus) {
    return Entry("DoAdvColorKeep", Kind::Keep, lpBufIn, lpBufOut, pNi, pStatus);
}

}  // namespace imva
