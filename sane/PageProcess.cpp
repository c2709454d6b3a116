/* The first half of the page pipeline: the corrections of a page, once a
 * page, and the steps of each of its output formats before the conversion
 * into it. */
#include <sys/stat.h>

#include <string>
#include <utility>

#include "Binding.h"
#include "Internal.h"
#include "OvraImageProc/ImageOps.h"
#include "OvraImageProc/ImvaCalls.h"
#include "PageImage.h"
#include "PageProcess.h"
#include "Paths.h"
#include "TablePass.h"
#include "sanei/SaneiDebug.h"

namespace ovrsane {

namespace {

// True for whatever stat can reach, a directory included. A path that cannot be examined counts as
// absent.
bool FileExists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

// The detail code carries the type: -1025 gives -1024 + 1025 = 1 and -1034 gives 10. A failed call
// or a detail outside that range logs nothing and leaves the count alone.
void DetectPatchCode(Orvane_Scanner* s, const PageImage& page) {
    NIDATA ni;
    InitialNiData(s, &ni, page.info);
    long detail = 0;
    if (Imva_PatchCode(page.Data(), &ni, &detail) != 0 || detail < -1034 || detail > -1025) return;
    char name[16];
    snprintf(name, sizeof(name), "Patch code %ld", -1024 - detail);
    AppendLog("PatchCode_vexo_adv.log", "Patch code Page Number: [ %d ], Type: [ %s ]\n", s->page + 1, name);
    AppendLog("Additional_Scan_Result.log", "%s : %d\n", "PatchCodePageNumber", s->page + 1);
    AppendLog("Additional_Scan_Result.log", "%s : \"%s\"\n", "PatchCodeType", name);
    ++s->dwPatchCodeCount;
}

}  // namespace

// Recolours the page in place. Mode 1 is a plain table pass, modes 2 and 3 go through an ICC
// profile, and other modes leave the page alone and return 0. A return of -1 means that no profile
// could be set, and the pixels are then unchanged.
long DoColorMatch(Orvane_Scanner* s, uint8_t* page, const Image_Info& info) {
    const unsigned mode = s->adv_setting.Color.ColorMatch;
    const size_t size = (size_t)info.Height * info.BytesPerLine;
    if (mode == 1) {
        ApplyTable(page, size, kDocumentCurve);
        DBG(3, "<=DoColorMatch(), lRet = %ld\n", 0L);
        return 0;
    }
    if (mode != 2 && mode != 3) return 0;
    const std::string dir = SystemPath(kIccDir) + kBackendFolderName + "/";
    std::string path = dir + s->szModelName + ".icc";
    // The rear side of a duplex scan prefers its own profile, the model name with an R added, and
    // falls back to the shared one when that file is absent.
    if (!s->bFrontScan && s->source_mode == Ovr_ADF_DUPLEX) {
        std::string rear = dir + s->szModelName + "R.icc";
        if (FileExists(rear)) path = rear;
    }
    // A missing file is only logged here. The SetProfile call below decides whether the conversion
    // takes place.
    if (!FileExists(path)) DBG(2, "[ %s ] not exist.\n", path.c_str());
    const long intent = mode == 2 ? 0 : 3, space = mode == 2 ? 34 : 36;
    const unsigned char* curve = mode == 2 ? kPhotoCurve : kMixCurve;
    long ret = -1;
    // The g_Ovr_Icc pointers may be null, so each is tested before use. A result of 65535 from
    // SetProfile is treated as a refusal and leaves ret at -1.
    if (g_Ovr_Icc_SetProfile && g_Ovr_Icc_SetProfile(path.c_str(), nullptr, intent, 0, space) != 65535) {
        if (g_Ovr_Icc_SetIntent) g_Ovr_Icc_SetIntent(intent, 0, space);
        if (g_Ovr_Icc_Adjust) g_Ovr_Icc_Adjust(0.0, 0.0, 0.0, curve, curve, curve, 256);
        if (g_Ovr_Icc_Convert2)
            for (uint32_t y = 0; y < info.Height; ++y) {
                // Rows are converted one at a time because the call counts pixels, while rows lie
                // BytesPerLine apart and may end in padding.
                uint8_t* row = page + (size_t)y * info.BytesPerLine;
                g_Ovr_Icc_Convert2(row, row, info.Width);
            }
        ret = 0;
    }
    /* Said once a job, whatever the level of the log: the user asked for a
     * conversion that the pages do not get. */
    if (ret != 0 && !s->bColorMatchTold) {
        s->bColorMatchTold = 1;
        DBG(0, "colour matching %s: %s %s: the colour pages are left as scanned\n", mode == 2 ? "Photo" : "Mix",
            FileExists(path) ? "cannot use the ICC profile" : "no ICC profile", path.c_str());
    }
    DBG(3, "<=DoColorMatch(), lRet = %ld\n", ret);
    return ret;
}

SANE_Status ProcessPage(Orvane_Scanner* s, PageImage* page) {
    auto& a = s->adv_setting;
    // A reference into the page itself: when a step replaces the image through move assignment,
    // info already describes the new one.
    Image_Info& info = page->info;
    SANE_Status st = SANE_STATUS_GOOD;
    uint8_t rot, ao;
    OrientationArgs(s, &rot, &ao);
    // Each step needs a fresh record, built from the layout as the step before it left it.
    auto ni = [&]() {
        NIDATA n;
        InitialNiData(s, &n, info);
        return n;
    };
    /* A step's new image in place of the page; false when it cannot be taken. */
    auto take = [&](uint8_t* out, const NIDATA& n) {
        // The status is kept in st for the caller to return. A result that TakeLibraryResult drops
        // still counts as taken, and the page goes on as it was.
        return (st = TakeLibraryResult(out, n, page)) == SANE_STATUS_GOOD;
    };
    /* 1. Background colour of a flatbed page. */
    if (!ValueIs(s, OPT_BG_COLOR_SETTING, "No processing") && !s->val[OPT_AUTO_CROP_DESKEW].w &&
        s->source_mode == Ovr_NORMAL) {
        NIDATA n = ni();
        uint8_t* out = nullptr;
        long d = 0;
        const uint8_t colour = ValueIs(s, OPT_BG_COLOR_SETTING, "White") ? 255 : 0;
        if (Imva_SwitchBackground(page->Data(), &out, &n, colour, &d) == 0 && out && !take(out, n)) return st;
    }
    // Detection comes before the blur, the crop and the rotation, so it reads the page before
    // those steps alter it.
    if (s->val[OPT_PATCH_CODE_DETECTION].w) DetectPatchCode(s, *page);
    const bool deep = info.BitsPerPixel == 8 || info.BitsPerPixel == 24;
    if ((s->val[OPT_DESCREEN].w || a.Filter == 1) && deep) {
        // The blur reads one block while it writes another. Descreening is split in two: this
        // blur, then the sharpening in ProcessOutput. Filter 1 asks for the blur alone and Filter
        // 2 for the sharpening alone.
        PageImage blurred = PageImage::Allocate((size_t)page->Size(), info);
        if (blurred.Empty()) return SANE_STATUS_NO_MEM;
        DoBlur(blurred.Data(), page->Data(), 7, &info);
        *page = std::move(blurred);
    }
    // The crop also receives the orientation arguments, which is why the Auto Orientation branch
    // below is skipped when the crop option is on and its function is available.
    if (!a.BlankPageRemoval && s->val[OPT_AUTO_CROP_DESKEW].w && g_SWImageProcess_Crop && !a.MergeTwoSides &&
        !a.FlatbedMultiCrop && (!a.JpegTransferInfo.JpegScan || !s->val[OPT_LONG_PAPER_SCAN].w)) {
        NIDATA n = ni();
        uint8_t* out = nullptr;
        long d = 0;
        const long r = Imva_DeskewCrop(page->Data(), &out, &n, rot, ao, CropAdjustment(s, info.Resolution),
                                       s->val[OPT_BAD_PIXEL_REMOVAL].w, 0, a.BgSetting, &d);
        DBG(3, "Imva_DeskewCrop = %ld, detail %ld, %ux%u\n", r, d, n.OutImage.ImageWidth, n.OutImage.ImageHeight);
        if (r == 0 && out && !take(out, n)) return st;
    }
    if (!ValueIs(s, OPT_ROTATION, "None")) {
        long r = 0;
        const bool sw = g_SWImageProcess_Rotate;
        if (sw && (ValueIs(s, OPT_ROTATION, "90") || ValueIs(s, OPT_ROTATION, "270"))) {
            /* A quarter turn of a line-art page can grow it by the row padding. */
            const uint64_t row =
                info.BitsPerPixel == 1 ? (info.Height + 7) / 8 : (uint64_t)info.Height * (info.BitsPerPixel / 8);
            // The turned page has Width rows. A line-art page of 16 x 9 pixels takes 2 x 9 = 18
            // bytes with byte-aligned rows, but 2 x 16 = 32 once turned. The rotation calls get no
            // capacity, so the room must be there first. Reserve may move the block, so Data() is
            // read again afterwards.
            if (!page->Reserve(row * info.Width)) return SANE_STATUS_NO_MEM;
        }
        if (ValueIs(s, OPT_ROTATION, "90") && sw) r = RotateCW90Image(page->Data(), &info);
        else if (ValueIs(s, OPT_ROTATION, "180") && sw) r = Rotate180Image(page->Data(), &info);
        else if (ValueIs(s, OPT_ROTATION, "270") && sw) r = RotateCCW90Image(page->Data(), &info);
        else if (ValueIs(s, OPT_ROTATION, "Auto Orientation") && g_SWImageProcess_AutoOrientation &&
                 (!s->val[OPT_AUTO_CROP_DESKEW].w || !g_SWImageProcess_Crop) && !a.MergeTwoSides) {
            NIDATA n = ni();
            uint8_t* out = nullptr;
            long d = 0;
            if (Imva_AutoOrientation(page->Data(), &out, &n, ao, &d) == 0 && out && !take(out, n)) return st;
        }
        // Also logs 0 for Auto Orientation and for a turn skipped because software rotation is
        // off, since neither sets r.
        DBG(3, "rotation = %ld\n", r);
    }
    /* The steps below write their image over the page. */
    uint8_t* inPlace = nullptr;
    // In this step and the two after it the output pointer starts as the page's own block. Results
    // are only logged and the record is dropped, so page->info stays as it is and a failure does
    // not stop the page.
    if (s->val[OPT_PUNCH_HOLE_REMOVAL].w) {
        NIDATA n = ni();
        long d = 0;
        inPlace = page->Data();
        DBG(3, "PunchHoleRemoval = %ld\n", Imva_PunchHoleRemoval(page->Data(), &inPlace, &n, &d));
    }
    if (!ValueIs(s, OPT_BG_PROCESS, "None")) {
        NIDATA n = ni();
        long d = 0;
        const auto& bg = a.BackgroundProcess;
        inPlace = page->Data();
        DBG(3, "BackgroundProcess = %ld\n",
            Imva_BackgroundProcess(page->Data(), &inPlace, &n, bg.BGProcess, bg.Sensitivity, bg.Mode, bg.FillColor,
                                   bg.FillColor_Gray, bg.FillColor_R, bg.FillColor_G, bg.FillColor_B, &d));
    }
    if (s->source_mode == Ovr_NORMAL && s->val[OPT_BOOK_SCAN_CORRECTION].w) {
        NIDATA n = ni();
        long d = 0;
        inPlace = page->Data();
        DBG(3, "BookScanCorrection = %ld\n", Imva_BookScanCorrection(page->Data(), &inPlace, &n, &d));
    }
    return SANE_STATUS_GOOD;
}

// Works on one output format's page: resolution first, then sharpening, colour matching, colour
// detection and the rear-side flip, so the later steps see the final resolution.
SANE_Status ProcessOutput(Orvane_Scanner* s, PageImage* page) {
    auto& a = s->adv_setting;
    Image_Info& info = page->info;
    /* 10. Resolution change to the resolution asked for. */
    if (info.Resolution != s->nRealRes && s->nRealRes != 0) {
        // From 300 to 600 dpi, 2550 pixels of 24 bits need 600 x 2550 / 300 x 24 / 8 + 1 = 15301
        // bytes a row. The extra byte covers a row that does not fill whole bytes, and the 64-bit
        // cast keeps the products from wrapping.
        const uint64_t need = (uint64_t)s->nRealRes * info.Width / info.Resolution * info.BitsPerPixel / 8 + 1;
        const uint64_t lines = (uint64_t)s->nRealRes * info.Height / info.Resolution;
        if (need * lines > 0x7FFFFFFF) return SANE_STATUS_NO_MEM;
        PageImage changed = PageImage::Allocate((size_t)(need * lines), info);
        if (changed.Empty()) return SANE_STATUS_NO_MEM;
        // The call updates the layout of the new image only, so page->info stays valid if the
        // change is not made.
        AlterImageResolution(page->Data(), changed.Data(), &changed.info, s->nRealRes);
        /* A page it leaves as it is (no resolution to scale from) stays. */
        if (changed.info.Resolution == s->nRealRes) *page = std::move(changed);
    }
    const bool deep = info.BitsPerPixel == 8 || info.BitsPerPixel == 24;
    if (deep && (s->val[OPT_DESCREEN].w || a.Filter == 2)) DoImageSharpen(page->Data(), 4, &info);
    // The return value is ignored on purpose of flow: a page without a usable profile goes on with
    // its colours as scanned.
    if (info.BitsPerPixel == 24 && a.Color.ColorMatch != 0) DoColorMatch(s, page->Data(), info);
    // Either side's switch starts the detection for both sides. The side is checked again below,
    // before the result is recorded.
    if (a.FrontAutoColorDetection || a.BackAutoColorDetection) {
        NIDATA n;
        InitialNiData(s, &n, info);
        const bool front = s->bFrontScan;
        const unsigned sens = (unsigned)s->val[front ? OPT_AUTO_COLOR_FRONT_SENSITIVITY : OPT_AUTO_COLOR_BACK_SENSITIVITY].w;
        const int mode = ValueIs(s, front ? OPT_AUTO_COLOR_FRONT_MODE : OPT_AUTO_COLOR_BACK_MODE, "Ignore Paper Color");
        long d = 0;
        long r = Imva_AutoColorDetection(page->Data(), nullptr, &n, sens & 0xFF, mode, &d);
        if (r == 0 && d == -1001) {
            DBG(3, "The image is not Color.\n");
            if (front ? a.FrontAutoColorDetection : a.BackAutoColorDetection)
                s->bRemainOutputMode =
                    ValueIs(s, front ? OPT_AUTO_COLOR_FRONT_NON_COLOR_OUTMODE : OPT_AUTO_COLOR_BACK_NON_COLOR_OUTMODE, "BW")
                        ? 1 : 2;
        } else if (r != 0) {
            // A failed detection ends the page only if its detail code maps to an error status.
            SANE_Status e = GetSaneStatus(ERR_TYPE_IMVARA, &d, "Imva_AutoColorDetection");
            if (e != SANE_STATUS_GOOD) return e;
        }
    }
    // This flip does not depend on g_SWImageProcess_Rotate, unlike the rotation option in
    // ProcessPage. A half turn keeps width and height, so no room is reserved.
    if (!s->bFrontScan && s->source_mode == Ovr_ADF_DUPLEX && a.FlipSide == 1) Rotate180Image(page->Data(), &info);
    return SANE_STATUS_GOOD;
}

}  // namespace ovrsane
