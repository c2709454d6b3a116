/* Dropout of up to three listed colours at once: the list is cleaned of
 * empty entries (and written back), each colour runs its HSV-range kernel,
 * and the single-colour results are merged so that a pixel dropped for any
 * colour is dropped. */
#include <algorithm>
#include <cstring>

#include "ColorRoutes.h"
#include "core/ImvaConvert.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"

namespace imva {
namespace {

// Drops the caller's listed colours from a page and writes the page as gray or black and white
// into the caller's buffer. CleanList first reduces the list to the entries in use; their number
// helps decide between the drop kernels, run through MultiColour, and the plain conversions.
// OutMode value 2 selects gray and is tested before value 1, black and white, which goes through a
// gray page and a threshold when BW.Mode is 1. With neither bit set the buffer is left alone and
// the result is 0. The routes meet at EntryStatus, which sets the caller's status from the result.
constexpr const char* kSrc = "AdvColorDrop";
constexpr const char* kFn = "DoAdvColorDrop_CustomMode";

#define CM_LOG(fmt, ...) ::imva::MDBG(1, "", "", "[%s:%d] %s " fmt, kSrc, __LINE__, kFn, ##__VA_ARGS__)

void LogEntry(const CustomDropColor& c, int j, bool modified) {
    const char* tag = modified ? "(Modify)" : "";
    CM_LOG("In: %spCustomColorStructure->DropColor[%d].Drop_R=%ld \n", tag, j, long(c.Drop_R));
    CM_LOG("In: %spCustomColorStructure->DropColor[%d].Drop_G=%ld \n", tag, j, long(c.Drop_G));
    CM_LOG("In: %spCustomColorStructure->DropColor[%d].Drop_B=%ld \n", tag, j, long(c.Drop_B));
    CM_LOG("In: %spCustomColorStructure->DropColor[%d].Tolerance=%ld \n", tag, j, long(c.Tolerance));
    CM_LOG("In: %spCustomColorStructure->DropColor[%d].BackgroundLevel=%ld \n", tag, j, long(c.BackgroundLevel));
}

/* Removes the empty entries; the colours in use, in order, into `kept`. */
int CleanList(CustomColorStructure* list, CustomDropColor kept[3]) {
    // The zeroed tail matters: slots not filled below are what the write-back stores as empty
    // entries.
    std::memset(kept, 0, 3 * sizeof(CustomDropColor));
    const int declared = list->DropNum;
    // A count outside 1 to 3 yields no colours and leaves the caller's list and DropNum as they
    // were; the entry then takes a plain conversion.
    if (declared < 1 || declared > 3) return 0;
    int n = declared, k = 0;
    for (int j = 0; j < declared; ++j) {
        const CustomDropColor& c = list->DropColor[j];
        LogEntry(c, j, false);
        // Pure black marks an unused entry, so black itself cannot be asked for as a drop colour,
        // whatever its tolerance.
        if (c.Drop_R == 0 && c.Drop_G == 0 && c.Drop_B == 0) {
            --n;
            continue;
        }
        std::memcpy(&kept[k++], &c, 5);
    }
    // With three entries of which the second is black, kept holds the first, the third and a zero
    // entry; the list becomes just that and DropNum turns 2. A second call with the same list then
    // changes nothing.
    if (n < declared) {
        for (int j = 0; j < declared; ++j) {
            std::memcpy(&list->DropColor[j], &kept[j], 5);
            LogEntry(list->DropColor[j], j, true);
        }
        list->DropNum = uint8_t(n);
    }
    return n;
}

using Kernel = long (*)(const uint8_t*, uint8_t*, NIDATA*, const CustomDropColor*);

/* One kernel per colour into `target`, merged by the lighter value (gray)
 * or the white bit (black and white). The first failing kernel's result is
 * the result. */
long MultiColour(Kernel kernel, bool gray, const uint8_t* in, uint8_t* target, uint64_t size, NIDATA* ni,
                 const CustomDropColor* colours, int n) {
    // Needs n from 1 to 3: the merge below reads work[0] unconditionally, so callers test n > 0
    // first. A single colour needs no merge and is written straight into target.
    if (n == 1) return kernel(in, target, ni, &colours[0]);
    uint8_t* work[3] = {};
    const uint32_t bytes = uint32_t(size ? size : 1);
    for (int k = 0; k < n; ++k) {
        // The size test comes before the allocation because bytes was narrowed to 32 bits; a
        // larger page must fail here instead of getting a block that is too short. If a later
        // block fails, the earlier ones are released before returning.
        work[k] = size <= UINT32_MAX ? static_cast<uint8_t*>(AllocateMemory(nullptr, bytes, kAllocZero)) : nullptr;
        if (!work[k]) {
            for (uint8_t* w : work) FreeMemoryBlock(w);
            return -4001;
        }
    }
    long result = 0;
    for (int k = 0; k < n && result == 0; ++k) result = kernel(in, work[k], ni, &colours[k]);
    // target is written only after all the kernels have succeeded, so with several colours a
    // failure leaves it unchanged.
    if (result == 0) {
        static const char* const names[3] = {"DoAdvColorDrop_CustomMode_ucpDropImage0.tif",
                                             "DoAdvColorDrop_CustomMode_ucpDropImage1.tif",
                                             "DoAdvColorDrop_CustomMode_ucpDropImage2.tif"};
        const auto& img = ni->InImage;
        const auto& o = ni->OutImage;
        for (int k = 0; k < n; ++k) {
            if (gray)
                MDBG_IMG(0, work[k], int32_t(img.Pixel), int32_t(img.Line), int32_t(img.Pixel), kImgGray, img.XRes,
                         img.YRes, names[k]);
            else
                MDBG_IMG(0, work[k], int32_t(o.ImageWidth), int32_t(o.ImageHeight), o.BW.BytesPerLine, kImgBW,
                         img.XRes, img.YRes, names[k]);
        }
        const int64_t count = int64_t(size);
#pragma omp parallel for schedule(static) if (count > 65536)
        for (int64_t i = 0; i < count; ++i) {
            uint8_t v = work[0][i];
            // Dropped pixels are light, so the lighter value wins: grays 40 and 255 give 255. In
            // black and white the set bits are white, so 0x0F and 0xF0 give 0xFF.
            for (int k = 1; k < n; ++k) v = gray ? std::max(v, work[k][i]) : uint8_t(v | work[k][i]);
            target[i] = v;
        }
    }
    for (uint8_t* w : work) FreeMemoryBlock(w);
    return result;
}

}  // namespace

long DoAdvColorDrop_CustomMode(const uint8_t* lpBufIn, uint8_t** ppBufOut, CustomColorStructure* pCustom,
                               NIDATA* pNi, long* pStatus) {
    const auto& in = pNi->InImage;
    CM_LOG("In: ScanMode=%ld, BitsPerPixel=%ld, BytesPerLine=%ld, ImageWidth=%ld, ImageHeight=%d\n",
           long(in.ScanMode), long(in.BitsPerPixel), long(in.BytesPerLine), long(in.Pixel), int(in.Line));
    CM_LOG("In: pCustomColorStructure->DropNum=%ld \n", long(pCustom->DropNum));
    CustomDropColor colours[3];
    // Runs before the output buffer is checked, so the caller's list can be rewritten even when
    // the call returns -4001.
    const int n = CleanList(pCustom, colours);
    long result = 0;
    uint8_t* out = ppBufOut ? *ppBufOut : nullptr;
    const uint16_t outMode = pNi->OutImage.OutMode;
    auto dumpOut = [&](uint8_t* img, bool gray) {
        if (gray)
            MDBG_IMG(0, img, int32_t(in.Pixel), int32_t(in.Line), int32_t(in.Pixel), kImgGray, in.XRes, in.YRes,
                     "DoAdvColorDrop_CustomMode_lpBufOut.tif");
        else
            MDBG_IMG(0, img, int32_t(pNi->OutImage.ImageWidth), int32_t(pNi->OutImage.ImageHeight),
                     pNi->OutImage.BW.BytesPerLine, kImgBW, in.XRes, in.YRes,
                     "DoAdvColorDrop_CustomMode_lpBufOut.tif");
    };
    if (!out) {
        result = -4001;
    } else if (outMode & 2) {
        pNi->OutImage.ImageWidth = in.Pixel;
        pNi->OutImage.ImageHeight = in.Line;
        const uint64_t size = uint64_t(in.Pixel) * in.Line;
        result = (pNi->OutImage.Gray.AdvDrop & 1) && n > 0
                     ? MultiColour(MultiDropOutGray, true, lpBufIn, out, size, pNi, colours, n)
                     : PlainGray(out, lpBufIn, pNi);
        CM_LOG("In: pNi->InImage.XRes = %d\n", in.XRes);
        CM_LOG("In: pNi->InImage.YRes = %d\n", in.YRes);
        CM_LOG("In: pNi->InImage.Pixel = %d\n", int(in.Pixel));
        CM_LOG("In: pNi->InImage.Line = %d\n", int(in.Line));
        dumpOut(out, true);
        // Finishing works in place on the converted page, so it must not run after a failed
        // conversion; the dump above shows the page before it.
        if (result == 0) result = GrayFinishing(out, pNi);
    } else if (outMode & 1) {
        if (pNi->OutImage.BW.Mode == 1) {
            const bool kernel = (pNi->OutImage.BW.AdvDrop & 1) && n > 0;
            // The callback fills a gray buffer supplied by GrayThenThreshold, one byte per pixel,
            // hence a size of Pixel x Line and not of the packed output rows.
            result = GrayThenThreshold(
                [&](uint8_t* gray) {
                    const uint64_t size = uint64_t(in.Pixel) * in.Line;
                    const long r = kernel ? MultiColour(MultiDropOutGray, true, lpBufIn, gray, size, pNi, colours, n)
                                          : PlainGray(gray, lpBufIn, pNi);
                    dumpOut(gray, true);
                    return r;
                },
                out, pNi, pStatus);
        } else {
            pNi->OutImage.ImageHeight = in.Line;
            // The width covers whole output bytes: 213 bytes a row report 1704 pixels, even for a
            // page of 1700. Both dimensions must be set before MultiColour and dumpOut, which read
            // them for their debug images.
            pNi->OutImage.ImageWidth = 8u * pNi->OutImage.BW.BytesPerLine;
            const uint64_t size = uint64_t(pNi->OutImage.BW.BytesPerLine) * in.Line;
            result = n > 0 ? MultiColour(MultiDropOutBW, false, lpBufIn, out, size, pNi, colours, n)
                           : PlainBW(out, lpBufIn, pNi);
            dumpOut(out, false);
        }
    }
    EntryStatus(result, pStatus);
    CM_LOG("Out, return=%d, pStatus=%d\n", int(result), int(*pStatus));
    return result;
}

}  // namespace imva
