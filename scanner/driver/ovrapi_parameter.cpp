/* The scan settings of the next job: the scan parameter record with its
 * check against the device, the hardware image-processing parameters per
 * side, and the gamma tables. While a job works they are only compared. */
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "ByteOrder.h"
#include "CScanner.h"
#include "ExportFrame.h"
#include "OvrDrv.h"
#include "ScanParameterCheck.h"

namespace ovrdrv {

using ovrshared::DbgDump;
using ovrshared::DbgPrintf;

namespace {

// Reads the record's leading 16-bit version and accepts only 200; on a refusal out is left
// unwritten. The copy takes the size of the union, not the record's own Size field, so the
// caller's record must be readable for that many bytes. A null record has to be ruled out before
// the call, as OvrSetParameter does.
bool TransToUnionScanParameter(SCANPARAMETER_UNION* out, const void* record) {
    const uint16_t version = *static_cast<const uint16_t*>(record);
    if (version != 200) {
        DbgPrintf(1, "Not support version = %d", int(version));
        return false;
    }
    std::memcpy(out, record, sizeof *out);
    return true;
}

// Same contract as the scan parameter conversion: false for any version but 200, with out left
// unwritten, and a null record must be refused by the caller first.
bool TransToUnionHWImageProcParm(HWIMAGEPROCPARAMETER_UNION* out, const void* record) {
    const uint16_t version = *static_cast<const uint16_t*>(record);
    if (version != 200) {
        DbgPrintf(1, "Not support version = %d", int(version));
        return false;
    }
    std::memcpy(out, record, sizeof *out);
    return true;
}

// Works on the converted copy, so ScanMode appears here after the rewrite in OvrSetParameter,
// while the raw dump made before it shows the caller's own bytes.
void LogScanParameter(const SCANPARAMETER_VER200& p) {
    DbgPrintf(1, "======= Union version = %i =======", int(p.Version));
    DbgPrintf(1, "AP.ScanParameter.Size    = %i", int(p.Size));
    DbgPrintf(1, "AP.ScanParameter.BaseRes = %i", int(p.BaseRes));
    DbgPrintf(1, "AP.ScanParameter.Left    = %i", int(p.Left));
    DbgPrintf(1, "AP.ScanParameter.Top     = %i", int(p.Top));
    DbgPrintf(1, "AP.ScanParameter.Width   = %i", int(p.Width));
    DbgPrintf(1, "AP.ScanParameter.Length  = %i", int(p.Length));
    DbgPrintf(1, "AP.ScanParameter.XRes    = %i", int(p.XRes));
    DbgPrintf(1, "AP.ScanParameter.YRes    = %i", int(p.YRes));
    DbgPrintf(1, "AP.ScanParameter.PixelNum  = %i", int(p.PixelNum));
    DbgPrintf(1, "AP.ScanParameter.LineNum   = %i", int(p.LineNum));
    DbgPrintf(1, "AP.ScanParameter.BytesPerLine = %i", int(p.BytesPerLine));
    DbgPrintf(1, "AP.ScanParameter.ScanMode     = 0x%08X", unsigned(p.ScanMode));
    DbgPrintf(1, "AP.ScanParameter.ScanMethod   = %i", int(p.ScanMethod));
    DbgPrintf(1, "AP.ScanParameter.Compression  = 0x%04X", unsigned(p.Compression));
    DbgPrintf(1, "AP.ScanParameter.BitsPerPixel = %i", int(p.BitsPerPixel));
    DbgPrintf(1, "AP.ScanParameter.SpeedMode    = %i", int(p.SpeedMode));
    DbgPrintf(1, "AP.ScanParameter.Contrast     = %i", int(p.Contrast));
    DbgPrintf(1, "AP.ScanParameter.Brightness   = %i", int(p.Brightness));
    DbgPrintf(1, "AP.ScanParameter.DitherIndex  = %i", int(p.DitherIndex));
    DbgPrintf(1, "AP.ScanParameter.Highlight    = %i", int(p.Highlight));
    DbgPrintf(1, "AP.ScanParameter.Shadow       = %i", int(p.Shadow));
    DbgPrintf(1, "AP.ScanParameter.ColorFilter  = %i", int(p.ColorFilter));
    DbgPrintf(1, "AP.ScanParameter.Invert       = %i", int(p.Invert));
    DbgPrintf(1, "AP.ScanParameter.CtrlMode     = 0x%04x", unsigned(p.CtrlMode));
    // These three fixed lines are a legend for the hexadecimal CtrlMode above them: 0x0005, for
    // example, reads as continuous, to EOP, page.
    DbgPrintf(1, "\t\t\t// Bit 2 : 0-off , 1-continuous");
    DbgPrintf(1, "\t\t\t// Bit 1 : 0-to EOP , 1-fix");
    DbgPrintf(1, "\t\t\t// Bit 0 : 0-batch , 1-page");
    DbgPrintf(1, "AP.ScanParameter.CacheMode    = %i", int(p.CacheMode));
    DbgPrintf(1, "AP.ScanParameter.CacheSize    = %i", int(p.CacheSize));
    DbgPrintf(1, "AP.ScanParameter.JobPages     = %i", int(p.JobPages));
    DbgPrintf(1, "AP.ScanParameter.DetectFeedLength  = %i", int(p.DetectFeedLength));
    DbgPrintf(1, "AP.ScanParameter.byBackgroundLines = %i", int(p.byBackgroundLines));
    DbgPrintf(1, "AP.ScanParameter.Threshold = %i", int(p.Threshold));
    DbgPrintf(1, "AP.ScanParameter.TuneScanLengthBottom = %i", int(p.TuneScanLengthBottom));
    DbgPrintf(1, "AP.ScanParameter.TuneScanLengthTop = %i", int(p.TuneScanLengthTop));
    DbgPrintf(1, "AP.ScanParameter.TuneScanLengthLeft = %i", int(p.TuneScanLengthLeft));
    DbgPrintf(1, "AP.ScanParameter.TuneScanLengthRight = %i", int(p.TuneScanLengthRight));
    const uint32_t ext[5] = {p.ExtParam0, p.ExtParam1, p.ExtParam2, p.ExtParam3, p.ExtParam4};
    for (int i = 0; i < 5; ++i) DbgPrintf(1, "AP.ScanParameter.ExtParam%d = 0x%08X", i, unsigned(ext[i]));
}

/* A margin in sign-and-magnitude form (low byte: bit 7 the sign). */
int Margin(uint16_t value) { return (value & 0x80) ? -int(value & 0x7F) : int(value & 0x7F); }

// The four deskew margins are decoded for the log alone: 0x0085 prints as -5 and 0x0005 as 5, the
// high byte being ignored. The record keeps the raw form, and that is what gets stored.
void LogHWParameter(const HWIMAGEPROCPARAMETER_VER200& p) {
    DbgPrintf(1, "======= Union version = %i =======", int(p.Version));
    // One row per field lets a single loop print them all in aligned columns. Brace initialisation
    // refuses a narrowing conversion, so a field that may not fit an int needs the explicit cast.
    // A new row only adds to the log; a switch that should count as turned on must also join the
    // condition in OvrSetHWProcess.
    const struct {
        const char* name;
        int value;
    } fields[] = {
        {"AutoColor", p.AutoColor},
        {"BlurLevel", p.BlurLevel},
        {"SharpenLevel", p.SharpenLevel},
        {"RemoveBG", p.RemoveBG},
        {"BlankDetect", p.BlankDetect},
        {"Hori_MagSwitch", p.Hori_MagSwitch},
        {"Ver_MagSwitch", p.Ver_MagSwitch},
        {"WatermarkSwitch", p.WatermarkSwitch},
        {"ImageMode", p.ImageMode},
        {"AutoOrientation", p.AutoOrientation},
        {"CropDeskew", p.CropDeskew},
        {"Rotate", p.Rotate},
        {"ImageWidthResize", int(p.ImageWidthResize)},
        {"ImageHeightResize", int(p.ImageHeightResize)},
        {"CropDeskewMarginBottom", Margin(p.CropDeskewMarginBottom)},
        {"CropDeskewMarginRight", Margin(p.CropDeskewMarginRight)},
        {"CropDeskewMarginTop", Margin(p.CropDeskewMarginTop)},
        {"CropDeskewMarginLeft", Margin(p.CropDeskewMarginLeft)},
        {"CropBgPaddingR", p.CropBgPaddingR},
        {"CropBgPaddingG", p.CropBgPaddingG},
        {"CropBgPaddingB", p.CropBgPaddingB},
        {"EraseVerticalLine", p.EraseVerticalLine},
        {"Descreen", p.Descreen},
        {"ColorMatrix", p.ColorMatrix},
        {"CropCarrierSheetMode", p.CropCarrierSheetMode},
    };
    for (const auto& f : fields) DbgPrintf(1, "AP.HWImageProcParam.%-23s= %i", f.name, f.value);
}

/* One table into its place; while a job works only compared. */
long IntenalSetGamma(CScannerManagerScannerItem& item, const uint8_t* table, int size, int bits, int filter,
                     int head) {
    DbgPrintf(1, "=> IntenalSetGamma");
    DbgPrintf(1, " Size=%d   bits=%d   Filter=%d   head=%d", size, bits, filter, head);
    long result = kOk;
    // The buffer is two halves of wGammaTableHalfSize bytes, one per head counted from 1, and each
    // half holds slots of size bytes numbered by filter from 0 to 3. With a half of 2048 and a
    // size of 512, filter 2 of head 2 starts at 1024 + 2048 = 3072. The size has to be a quarter
    // of the half, as OvrSetGamma passes it, for slot 3 to end exactly with its half.
    auto store = [&](int f, int h) {
        uint8_t* target = item.pGammaTable + size * f + item.wGammaTableHalfSize * (h - 1);
        // A difference during a job is logged and nothing more: the stored table, the change flag
        // and the result stay as they are.
        if (item.blAPJobWorking) {
            if (std::memcmp(target, table, size_t(size)) != 0) DbgPrintf(1, "WARNING: GammaTable set different value in job");
            return;
        }
        // Storing an identical table again does not raise the flag, so it marks a real change of
        // content. Nothing in this function lowers it.
        if (std::memcmp(target, table, size_t(size)) != 0) {
            item.blGammaTableChanged = 1;
            std::memcpy(target, table, size_t(size));
        }
    };
    // Filter 0 with head 0 fills slots 1 to 3 of both heads, six copies of the same table. Slot 0
    // is not touched here; it is reached only with filter 0 and an explicit head 1 or 2.
    if (head == 0 && filter == 0) {
        for (int h = 1; h <= 2; ++h)
            for (int f = 1; f <= 3; ++f) store(f, h);
    } else if (head == 0 && filter >= 1 && filter <= 3) {
        store(filter, 1);
        store(filter, 2);
    } else if (head != 1 && head != 2) {
        // Head 0 with a filter outside 0 to 3 also ends up here, because neither branch for head 0
        // took it, and the message then shows head 0.
        DbgPrintf(1, "Illegal head =%d", head);
        result = kParameterCheckError;
    } else if (filter < 0 || filter >= 4) {
        DbgPrintf(1, "Illegal Filter =%d", filter);
        result = kParameterCheckError;
    } else {
        // Head is 1 or 2 and filter 0 to 3 by now, which keeps the target inside the two halves.
        store(filter, head);
    }
    DbgPrintf(1, "<= IntenalSetGamma");
    return result;
}

}  // namespace

}  // namespace ovrdrv

using namespace ovrdrv;

namespace ovrdrv::unguarded {

long OvrSetParameter(DWORD, int* handle, void* record) {
    return DeviceExport("OvrSetParameter", handle, [&](CScannerManagerScannerItem& item) -> long {
        // Stands before the first Fail so that its scope spans the whole work, including the check
        // against the device. Its second argument is false while a job works.
        IoBracket bracket(item, !item.blAPJobWorking);
        // Fail does not come back: the lines below read the record without another null test.
        if (!record) Fail(kParameterCheckError);
        const SCANPARAMETER_VER200* given = static_cast<const SCANPARAMETER_VER200*>(record);
        DbgPrintf(1, "======= User set parameter version = %i =======", int(given->Version));
        // The dump length is the smaller of the caller's Size and the structure's size, so an
        // overlarge Size does not stretch the dump past the structure.
        DbgDump(1, record, given->Size < sizeof(SCANPARAMETER_VER200) ? given->Size : sizeof(SCANPARAMETER_VER200));
        SCANPARAMETER_UNION p;
        if (!TransToUnionScanParameter(&p, record)) Fail(kParameterCheckError);
        // The rewrite has to precede both the comparison and the store. Otherwise an application
        // repeating its own 0x08000007 record during a job would be compared in another form than
        // the one handed over for storing.
        if (p.v200.ScanMode == 0x08000007) {
            DbgPrintf(1, " Set UV+IR as IR+UV !!");
            p.v200.ScanMode = 0x09000006;
        }
        LogScanParameter(p.v200);
        if (item.blAPJobWorking) {
            SCANPARAMETER_UNION stored;
            item.pScanner->GetAPScanParameter(&stored);
            // A byte comparison of the whole union, so a difference in a field that is not logged
            // counts as well. Either way the call succeeds, with nothing stored or checked.
            if (std::memcmp(&stored, &p, sizeof p) == 0) DbgPrintf(1, "AP transfer same scan parameter, we bypass it");
            else DbgPrintf(1, "WARNING: AP transfer different scan parameter, we afread it will make error in the next steps.");
            return kOk;
        }
        /* Stored before the check: a refused record stays the application
         * parameter until the next accepted one, and the caller stops on the
         * refusal. */
        item.pScanner->SetAPScanParameter(&p);
        if (!CheckScanParameter(*item.pScanner, p.v200)) Fail(kParameterCheckError);
        return kOk;
    });
}

// Side 0 means both sides, 1 the front and 2 the rear. The record is stored for the next job, or
// only compared while one works; an unknown handle gives kNotFindScanner without running the work.
long OvrSetHWProcess(DWORD, int* handle, void* record, int side) {
    ovrshared::DbgPrintf(1, "=> OvrSetHWProcess -------> HDevice = %d", handle ? *handle : -1);
    ovrshared::DbgPrintf(1, " Side=%d", side);
    CScannerManagerScannerItem* found = FindItem(handle);
    const long result = !found ? kNotFindScanner : RunWork(found, [&]() -> long {
        CScannerManagerScannerItem& item = *found;
        // Everything is refused here unless the item has blASICImageProcessing set, even a record
        // that would turn all processing off.
        if (side < 0 || side > 2 || !item.blASICImageProcessing || !record) Fail(kParameterCheckError);
        const HWIMAGEPROCPARAMETER_VER200* given = static_cast<const HWIMAGEPROCPARAMETER_VER200*>(record);
        DbgPrintf(1, "======= User set HW process parameter version = %i =======", int(given->Version));
        DbgDump(1, record, given->Size < sizeof *given ? given->Size : sizeof *given);
        HWIMAGEPROCPARAMETER_UNION p;
        if (!TransToUnionHWImageProcParm(&p, record)) Fail(kParameterCheckError);
        LogHWParameter(p.v200);
        CScanner* model = item.pScanner;
        if (item.blAPJobWorking) {
            HWIMAGEPROCPARAMETER_UNION front, rear;
            // The getter counts sides from 0, front 0 and rear 1, unlike the side argument, where
            // those are 1 and 2.
            model->GetAPHWImageProcParm(&front, 0);
            model->GetAPHWImageProcParm(&rear, 1);
            // The side that was not addressed passes without a comparison: with side 1 the rear
            // term is true at once and only the front decides. Side 0 needs both to match.
            const bool same = (side == 2 || std::memcmp(&front, &p, sizeof p) == 0) &&
                              (side == 1 || std::memcmp(&rear, &p, sizeof p) == 0);
            if (same) DbgPrintf(1, "AP transfer same HW image process parameter, we bypass it");
            else DbgPrintf(1, "WARNING: AP transfer different HW image process parameter, we afread it will make error in the next steps.");
            return kOk;
        }
        const HWIMAGEPROCPARAMETER_VER200& v = p.v200;
        // Chooses the log message only. Margins and padding colours do not count, so a record with
        // nothing but those set is logged as turning off, yet stored like any other.
        const bool on = v.AutoColor || v.BlurLevel || v.SharpenLevel || v.RemoveBG || v.BlankDetect ||
                        v.Hori_MagSwitch || v.Ver_MagSwitch || v.WatermarkSwitch || v.ImageMode ||
                        v.AutoOrientation || v.CropDeskew || v.Rotate || v.ImageWidthResize || v.ImageHeightResize ||
                        v.EraseVerticalLine || v.Descreen || v.ColorMatrix || v.CropCarrierSheetMode;
        DbgPrintf(1, on ? " Turn on HW image process" : " Turn off HW image process");
        // Set for an all-zero record too: it tells that parameters were given, not that processing
        // is on.
        model->blHWProcessSet = 1;
        model->SetAPHWImageProcParm(&p, side);
        // These fields can change the geometry of the image. The flag is raised but not lowered
        // here, so a plain record for one side does not undo what the record for the other side
        // asked for.
        if (v.AutoColor || v.AutoOrientation || v.CropDeskew || v.Rotate || v.ImageWidthResize || v.ImageHeightResize) {
            DbgPrintf(1, " May cause image deformed");
            model->blHWProcessMayDeform = 1;
        }
        return kOk;
    });
    ovrshared::DbgPrintf(1, "<= OvrSetHWProcess ret=%d", int(result));
    return result;
}

// Fits the caller's table to the device's table size and leaves the check of filter and head to
// IntenalSetGamma. The caller's bits value is only logged; the depth passed on is the device's.
long OvrSetGamma(DWORD, int* handle, void* table, int size, int bits, int filter, int head) {
    ovrshared::DbgPrintf(1, "=> OvrSetGamma -------> HDevice = %d", handle ? *handle : -1);
    ovrshared::DbgPrintf(1, " Size=%d   bits=%d   Filter=%d   head=%d", size, bits, filter, head);
    CScannerManagerScannerItem* found = FindItem(handle);
    const long result = !found ? kNotFindScanner : RunWork(found, [&]() -> long {
        CScannerManagerScannerItem& item = *found;
        if (!item.pGammaTable || !table || size <= 0) Fail(kParameterCheckError);
        // One head's half holds four tables, so a single table is a quarter of it: 2048 gives 512
        // bytes.
        const int length = item.wGammaTableHalfSize / 4;
        // The high four bits of inquiry byte 120 decide: 0x10 to 0x1F give 16 bits, any other
        // value 8.
        const int deviceBits = (item.pScanner->inquiry()[120] >> 4) == 1 ? 16 : 8;
        const uint8_t* source = static_cast<const uint8_t*>(table);
        std::vector<uint8_t> converted;
        // A table that already has the device's size is passed on unchanged, whatever bits says.
        if (size != length) {
            /* A table of another size goes through a buffer of the device's
             * size: a 16-bit device takes it as an 8-bit curve widened to
             * 16-bit entries (the caller's byte high, 0 low), an 8-bit device
             * its first bytes. Entries beyond the caller's table stay 0. */
            converted.assign(size_t(length), 0);
            // With a length of 512 and 256 caller bytes, byte 1 goes to converted[3] and byte 255
            // to converted[511]. The limit of length / 2 keeps the odd index inside the buffer
            // when the caller's table is longer.
            if (deviceBits == 16)
                for (int i = 0; i < std::min(length / 2, size); ++i) converted[size_t(2 * i + 1)] = source[i];
            else
                std::memcpy(converted.data(), source, size_t(std::min(length, size)));
            // The vector is declared outside this block because source points into it until
            // IntenalSetGamma has copied the table.
            source = converted.data();
        }
        DbgPrintf(1, " Transform *** Size=%d   bits=%d   Filter=%d   head=%d", length, deviceBits, filter, head);
        return IntenalSetGamma(item, source, length, deviceBits, filter, head);
    });
    ovrshared::DbgPrintf(1, "<= OvrSetGamma ret=%d", int(result));
    return result;
}

}  // namespace ovrdrv::unguarded

/* The exports, each run by RunWork so that no C++ exception leaves the driver. */
extern "C" {

long OvrSetParameter(DWORD arg0, int* handle, void* record) {
    return ovrdrv::RunWork(nullptr, [&] { return ovrdrv::unguarded::OvrSetParameter(arg0, handle, record); });
}

// This outer RunWork has no item. It covers what the inner function does before its own RunWork,
// such as the lookup of the handle.
long OvrSetHWProcess(DWORD arg0, int* handle, void* record, int side) {
    return ovrdrv::RunWork(nullptr, [&] { return ovrdrv::unguarded::OvrSetHWProcess(arg0, handle, record, side); });
}

long OvrSetGamma(DWORD arg0, int* handle, void* table, int size, int bits, int filter, int head) {
    return ovrdrv::RunWork(
        nullptr, [&] { return ovrdrv::unguarded::OvrSetGamma(arg0, handle, table, size, bits, filter, head); });
}

}  // extern "C"
