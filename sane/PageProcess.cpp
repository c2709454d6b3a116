/* The first half of the page pipeline: corrections of a page before it is
 * converted into its output format. */
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Binding.h"
#include "Internal.h"
#include "OvraImageProc/ImageOps.h"
#include "OvraImageProc/ImvaCalls.h"
#include "PageProcess.h"
#include "PageTraffic.h"
#include "Paths.h"
#include "TablePass.h"
#include "sanei/SaneiDebug.h"

namespace ovrsane {

namespace {

bool FileExists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

/* Takes an image-library result into the page; false when the buffers cannot hold it. */
bool TakeResult(Orvane_Scanner* s, uint8_t* out, NIDATA* ni, Image_Info* info, SANE_Status* st) {
    *st = UpdateIpBuffer(s, out, &s->ip_buffer, ni);
    if (*st != SANE_STATUS_GOOD) return false;
    UpdateImageInfo(*ni, info);
    return true;
}

void DetectPatchCode(Orvane_Scanner* s, const Image_Info& info) {
    NIDATA ni;
    InitialNiData(s, &ni, info);
    long detail = 0;
    if (Imva_PatchCode(s->ip_buffer.pData, &ni, &detail) != 0 || detail < -1034 || detail > -1025) return;
    char name[16];
    snprintf(name, sizeof(name), "Patch code %ld", -1024 - detail);
    AppendLog("PatchCode_vexo_adv.log", "Patch code Page Number: [ %d ], Type: [ %s ]\n", s->page + 1, name);
    AppendLog("Additional_Scan_Result.log", "%s : %d\n", "PatchCodePageNumber", s->page + 1);
    AppendLog("Additional_Scan_Result.log", "%s : \"%s\"\n", "PatchCodeType", name);
    ++s->dwPatchCodeCount;
}

}  // namespace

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
    if (!s->bFrontScan && s->source_mode == Ovr_ADF_DUPLEX) {
        std::string rear = dir + s->szModelName + "R.icc";
        if (FileExists(rear)) path = rear;
    }
    if (!FileExists(path)) DBG(2, "[ %s ] not exist.\n", path.c_str());
    const long intent = mode == 2 ? 0 : 3, space = mode == 2 ? 34 : 36;
    const unsigned char* curve = mode == 2 ? kPhotoCurve : kMixCurve;
    long ret = -1;
    if (g_Ovr_Icc_SetProfile && g_Ovr_Icc_SetProfile(path.c_str(), nullptr, intent, 0, space) != 65535) {
        if (g_Ovr_Icc_SetIntent) g_Ovr_Icc_SetIntent(intent, 0, space);
        if (g_Ovr_Icc_Adjust) g_Ovr_Icc_Adjust(0.0, 0.0, 0.0, curve, curve, curve, 256);
        if (g_Ovr_Icc_Convert2)
            for (uint32_t y = 0; y < info.Height; ++y) {
                uint8_t* row = page + (size_t)y * info.BytesPerLine;
                g_Ovr_Icc_Convert2(row, row, info.Width);
            }
        ret = 0;
    }
    DBG(3, "<=DoColorMatch(), lRet = %ld\n", ret);
    return ret;
}

SANE_Status ProcessPage(Orvane_Scanner* s, Image_Info* info, bool fromStep10) {
    auto& a = s->adv_setting;
    BUFFER& page = s->ip_buffer;
    SANE_Status st = SANE_STATUS_GOOD;
    uint8_t rot, ao;
    OrientationArgs(s, &rot, &ao);
    /* Whether a step below changed the page: until then the page is the
     * driver buffer's, which the caller has just copied. */
    bool changed = false;
    auto ni = [&]() {
        NIDATA n;
        InitialNiData(s, &n, *info);
        page.pData = page.pBuffer;
        changed = true;
        return n;
    };
    if (!fromStep10) {
        /* 1. Background colour of a flatbed page. */
        if (!ValueIs(s, OPT_BG_COLOR_SETTING, "No processing") && !s->val[OPT_AUTO_CROP_DESKEW].w &&
            s->source_mode == Ovr_NORMAL) {
            NIDATA n = ni();
            uint8_t* out = nullptr;
            long d = 0;
            if (Imva_SwitchBackground(page.pData, &out, &n, ValueIs(s, OPT_BG_COLOR_SETTING, "White") ? 255 : 0, &d) == 0 &&
                out && !TakeResult(s, out, &n, info, &st))
                return st;
        }
        if (s->val[OPT_PATCH_CODE_DETECTION].w) DetectPatchCode(s, *info);
        const bool deep = info->BitsPerPixel == 8 || info->BitsPerPixel == 24;
        if ((s->val[OPT_DESCREEN].w || a.Filter == 1) && deep) {
            size_t size = (size_t)info->Height * info->BytesPerLine;
            uint8_t* tmp = static_cast<uint8_t*>(calloc(size ? size : 1, 1));
            if (!tmp) return SANE_STATUS_NO_MEM;
            DoBlur(tmp, page.pBuffer, 7, info);
            memcpy(page.pBuffer, tmp, size);
            CountPageCopy(size);
            free(tmp);
            changed = true;
        }
        if (!a.BlankPageRemoval && s->val[OPT_AUTO_CROP_DESKEW].w && g_SWImageProcess_Crop && !a.MergeTwoSides &&
            !a.FlatbedMultiCrop && (!a.JpegTransferInfo.JpegScan || !s->val[OPT_LONG_PAPER_SCAN].w)) {
            NIDATA n = ni();
            uint8_t* out = nullptr;
            long d = 0;
            const long r = Imva_DeskewCrop(page.pData, &out, &n, rot, ao, CropAdjustment(s, info->Resolution),
                                           s->val[OPT_BAD_PIXEL_REMOVAL].w, 0, a.BgSetting, &d);
            DBG(3, "Imva_DeskewCrop = %ld, detail %ld, %ux%u\n", r, d, n.OutImage.ImageWidth, n.OutImage.ImageHeight);
            if (r == 0 && out && !TakeResult(s, out, &n, info, &st)) return st;
        }
        if (!ValueIs(s, OPT_ROTATION, "None")) {
            changed = true;
            long r = 0;
            if (ValueIs(s, OPT_ROTATION, "90") && g_SWImageProcess_Rotate) r = RotateCW90Image(page.pBuffer, info);
            else if (ValueIs(s, OPT_ROTATION, "180") && g_SWImageProcess_Rotate) r = Rotate180Image(page.pBuffer, info);
            else if (ValueIs(s, OPT_ROTATION, "270") && g_SWImageProcess_Rotate) r = RotateCCW90Image(page.pBuffer, info);
            else if (ValueIs(s, OPT_ROTATION, "Auto Orientation") && g_SWImageProcess_AutoOrientation &&
                     (!s->val[OPT_AUTO_CROP_DESKEW].w || !g_SWImageProcess_Crop) && !a.MergeTwoSides) {
                NIDATA n = ni();
                uint8_t* out = nullptr;
                long d = 0;
                if (Imva_AutoOrientation(page.pData, &out, &n, ao, &d) == 0 && out && !TakeResult(s, out, &n, info, &st))
                    return st;
            }
            DBG(3, "rotation = %ld\n", r);
        }
        if (s->val[OPT_PUNCH_HOLE_REMOVAL].w) {
            NIDATA n = ni();
            long d = 0;
            DBG(3, "PunchHoleRemoval = %ld\n", Imva_PunchHoleRemoval(page.pBuffer, &page.pData, &n, &d));
        }
        if (!ValueIs(s, OPT_BG_PROCESS, "None")) {
            NIDATA n = ni();
            long d = 0;
            const auto& bg = a.BackgroundProcess;
            DBG(3, "BackgroundProcess = %ld\n",
                Imva_BackgroundProcess(page.pBuffer, &page.pData, &n, bg.BGProcess, bg.Sensitivity, bg.Mode,
                                       bg.FillColor, bg.FillColor_Gray, bg.FillColor_R, bg.FillColor_G,
                                       bg.FillColor_B, &d));
        }
        if (s->source_mode == Ovr_NORMAL && s->val[OPT_BOOK_SCAN_CORRECTION].w) {
            NIDATA n = ni();
            long d = 0;
            DBG(3, "BookScanCorrection = %ld\n", Imva_BookScanCorrection(page.pBuffer, &page.pData, &n, &d));
        }
        page.pData = page.pBuffer;
        /* 9. Keep the processed page for the later output formats. */
        page.dwDataSize = info->Height * info->BytesPerLine;
        if ((st = EnsurePageBuffers(s, page.dwDataSize)) != SANE_STATUS_GOOD) return st;
        if (changed) {
            memcpy(s->driver_buffer.pBuffer, page.pBuffer, page.dwDataSize);
            CountPageCopy(page.dwDataSize);
        }
        s->driver_buffer.pData = s->driver_buffer.pBuffer;
        s->driver_buffer.dwDataSize = page.dwDataSize;
        s->raw_info = *info;
    } else {
        /* A further format of the kept page, which the caller has just copied. */
        page.dwDataSize = s->driver_buffer.dwDataSize;
        *info = s->raw_info;
    }
    page.pData = page.pBuffer;
    /* 10. Resolution change to the resolution asked for. */
    if (info->Resolution != s->nRealRes && s->nRealRes != 0) {
        const uint64_t need = (uint64_t)s->nRealRes * info->Width / info->Resolution * info->BitsPerPixel / 8 + 1;
        const uint64_t lines = (uint64_t)s->nRealRes * info->Height / info->Resolution;
        if (need * lines > 0x7FFFFFFF || EnsurePageBuffers(s, (uint32_t)(need * lines)) != SANE_STATUS_GOOD)
            return SANE_STATUS_NO_MEM;
        size_t size = page.dwDataSize ? page.dwDataSize : (size_t)info->Height * info->BytesPerLine;
        uint8_t* tmp = static_cast<uint8_t*>(malloc(size ? size : 1));
        if (!tmp) return SANE_STATUS_NO_MEM;
        memcpy(tmp, s->ip_buffer.pBuffer, size);
        CountPageCopy(size);
        AlterImageResolution(tmp, s->ip_buffer.pBuffer, info, s->nRealRes);
        free(tmp);
        s->ip_buffer.dwDataSize = info->Height * info->BytesPerLine;
    }
    const bool deep = info->BitsPerPixel == 8 || info->BitsPerPixel == 24;
    if (deep && (s->val[OPT_DESCREEN].w || a.Filter == 2)) DoImageSharpen(s->ip_buffer.pBuffer, 4, info);
    if (info->BitsPerPixel == 24 && a.Color.ColorMatch != 0) DoColorMatch(s, s->ip_buffer.pBuffer, *info);
    if (a.FrontAutoColorDetection || a.BackAutoColorDetection) {
        NIDATA n;
        InitialNiData(s, &n, *info);
        const bool front = s->bFrontScan;
        const unsigned sens = (unsigned)s->val[front ? OPT_AUTO_COLOR_FRONT_SENSITIVITY : OPT_AUTO_COLOR_BACK_SENSITIVITY].w;
        const int mode = ValueIs(s, front ? OPT_AUTO_COLOR_FRONT_MODE : OPT_AUTO_COLOR_BACK_MODE, "Ignore Paper Color");
        long d = 0;
        long r = Imva_AutoColorDetection(s->ip_buffer.pBuffer, nullptr, &n, sens & 0xFF, mode, &d);
        if (r == 0 && d == -1001) {
            DBG(3, "The image is not Color.\n");
            if (front ? a.FrontAutoColorDetection : a.BackAutoColorDetection)
                s->bRemainOutputMode =
                    ValueIs(s, front ? OPT_AUTO_COLOR_FRONT_NON_COLOR_OUTMODE : OPT_AUTO_COLOR_BACK_NON_COLOR_OUTMODE, "BW")
                        ? 1 : 2;
        } else if (r != 0) {
            SANE_Status e = GetSaneStatus(ERR_TYPE_IMVARA, &d, "Imva_AutoColorDetection");
            if (e != SANE_STATUS_GOOD) return e;
        }
    }
    if (!s->bFrontScan && s->source_mode == Ovr_ADF_DUPLEX && a.FlipSide == 1) Rotate180Image(s->ip_buffer.pBuffer, info);
    s->ip_buffer.pData = s->ip_buffer.pBuffer;
    return SANE_STATUS_GOOD;
}

}  // namespace ovrsane
