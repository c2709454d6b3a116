/* How the backend describes the image in hand to the image library. */
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Binding.h"
#include "Internal.h"
#include "OvraImageProc/ImvaCalls.h"

namespace ovrsane {

// Translates the scanner record into the structures the image library takes, and the library's
// answer back. InitialImageInfo describes the page as scanned, InitialNiData builds a call's input
// from that description, and UpdateImageInfo takes over the size and layout the call returned.
// g_bNewOvraApi decides throughout which of the two drivers' parameter and ability records is
// read, so the one in use must be filled beforehand.
int get_pixel_boundary(const Orvane_Scanner* s) {
    const bool ovr = g_bNewOvraApi;
    const uint8_t lineart = ovr ? s->newAbility.LineartPixelBound : s->ability_ex.LineartPixelBound;
    const uint8_t gray = ovr ? s->newAbility.GrayPixelBound : s->ability_ex.GrayPixelBound;
    const uint8_t color = ovr ? s->newAbility.ColorPixelBound : s->ability_ex.ColorPixelBound;
    int b;
    // A nonzero MultistreamInternal overrides the colour mode: 0x10 or 0x20 picks the colour
    // boundary, anything else the gray one, and lineart's is not used.
    if (s->adv_setting.MultistreamInternal == 0)
        b = s->c_mode == Ovr_THRESHOLDED ? lineart : s->c_mode == Ovr_GRAYSCALE ? gray : color;
    else
        b = (s->adv_setting.MultistreamInternal & 0x30) ? color : gray;
    return b == 0 ? 1 : b; /* a device that reports no boundary takes every pixel */
}

void InitialImageInfo(const Orvane_Scanner* s, Image_Info* info) {
    if (!info) return;
    memset(info, 0, sizeof(*info));
    if (g_bNewOvraApi) {
        info->Width = s->newScanParam.PixelNum;
        info->Height = s->newScanParam.LineNum;
        info->BytesPerLine = s->newScanParam.BytesPerLine;
        info->BitsPerPixel = s->newScanParam.BitsPerPixel;
        info->Resolution = s->newScanParam.XRes;
    } else {
        info->Width = s->scanParam.PixelNum;
        // The line count comes in two halves: high word 1 and low word 16 make 65552 lines.
        info->Height = s->scanParam.LineNum | ((uint32_t)s->scanParam.HiWordLineNum << 16);
        // The division drops a remainder, so a 1-bit row is whole only when its width is a
        // multiple of 8.
        info->BytesPerLine = s->scanParam.PixelNum * s->scanParam.BitsPerPixel / 8;
        info->BitsPerPixel = s->scanParam.BitsPerPixel;
        info->Resolution = s->scanParam.XRes;
    }
}

void InitialNiData(const Orvane_Scanner* s, NIDATA* ni, Image_Info info) {
    memset(ni, 0, sizeof(*ni));
    char model[16];
    // Product id before vendor id: 0x0012 and 0x1234 give "00121234". The masks hold each to four
    // digits, since exactly eight characters are copied, without the terminator.
    snprintf(model, sizeof(model), "%04X%04X", g_nPid & 0xFFFF, g_nVid & 0xFFFF);
    memcpy(ni->Model, model, 8);
    uint8_t type = 0;
    switch (s->source_mode) {
    case Ovr_ADF: type = 1; break;
    case Ovr_ADF_DUPLEX: case Ovr_MERGE_TWO_SIDES: type = 2; break;
    case Ovr_ADF_REAR: type = 3; break;
    default: type = 0; break;
    }
    ni->InImage.ScanType = type;
    ni->InImage.CurPages = (uint16_t)(s->page + 1);
    switch (info.BitsPerPixel) {
    case 24: ni->InImage.ScanMode = 4; ni->InImage.SamplePerPixel = 3; break;
    case 8: ni->InImage.ScanMode = 2; ni->InImage.SamplePerPixel = 1; break;
    case 1: ni->InImage.ScanMode = 1; ni->InImage.SamplePerPixel = 1; break;
    // Another depth leaves ScanMode and SamplePerPixel at the 0 of the memset.
    default: break;
    }
    ni->InImage.Pixel = info.Width;
    ni->InImage.Line = info.Height;
    ni->InImage.BitsPerPixel = (uint8_t)info.BitsPerPixel;
    ni->InImage.XRes = ni->InImage.YRes = info.Resolution;
    ni->InImage.BytesPerLine = info.BytesPerLine;
    if (type != 0) {
        if (g_bNewOvraApi) {
            const DEVICEABILITY_VER200& a = s->newAbility;
            double r = s->bFrontScan ? a.FrontADFBackground_R : a.RearADFBackground_R;
            double g = s->bFrontScan ? a.FrontADFBackground_G : a.RearADFBackground_G;
            double b = s->bFrontScan ? a.FrontADFBackground_B : a.RearADFBackground_B;
            // Weighted brightness of the scanned side's backing, fraction cut off: R 200, G 100, B
            // 50 give 124.2, stored as 124.
            ni->InImage.BackgroundColor = (uint8_t)(0.587 * g + 0.299 * r + 0.114 * b);
        } else {
            const uint8_t bg = s->ability_ex.bBackgroundColor;
            // Only a nonzero even value means black: 2 gives 0, while 0 and 3 give 255.
            ni->InImage.BackgroundColor = (bg != 0 && !(bg & 1)) ? 0 : 255;
        }
    }
    const double maxW = type != 0 ? (g_bNewOvraApi ? s->newAbility.ADFMaxWidth : s->ability_ex.ADFMaxWidth)
                                  : (g_bNewOvraApi ? s->newAbility.FlatbedMaxWidth : s->ability_ex.FlatbedMaxWidth);
    const double res = g_bNewOvraApi ? info.Resolution : s->scanParam.XRes;
    // The maximum widths count in 1/300 inch: 2550 at 600 dpi becomes 5100 pixels.
    ni->InImage.ScanTypeMaxWidth = (uint16_t)(unsigned)(res * maxW / 300.0);
}

// On false neither output is written, so the caller must keep its own values.
bool OutputLayout(const NIDATA& ni, uint32_t width, uint16_t* bitsPerPixel, uint32_t* bytesPerLine) {
    switch (ni.OutImage.OutMode) {
    case 4: *bitsPerPixel = 24; *bytesPerLine = width * 3; return true;
    case 2: *bitsPerPixel = 8; *bytesPerLine = width; return true;
    // The library's own row length wins; without one the row is rounded up to whole bytes, 2551
    // pixels to 319.
    case 1:
        *bitsPerPixel = 1;
        *bytesPerLine = ni.OutImage.BW.BytesPerLine ? ni.OutImage.BW.BytesPerLine : (width + 7) / 8;
        return true;
    default: return false;
    }
}

void UpdateImageInfo(const NIDATA& ni, Image_Info* info) {
    // A size of 0 keeps the old one. The width is settled first because the row length below is
    // computed from it.
    if (ni.OutImage.ImageWidth) info->Width = ni.OutImage.ImageWidth;
    if (ni.OutImage.ImageHeight) info->Height = ni.OutImage.ImageHeight;
    uint16_t bits;
    uint32_t bytesPerLine;
    if (OutputLayout(ni, info->Width, &bits, &bytesPerLine)) {
        info->BitsPerPixel = bits;
        info->BytesPerLine = bytesPerLine;
    }
}

void OrientationArgs(const Orvane_Scanner* s, uint8_t* rotate, uint8_t* aoMode) {
    if (ValueIs(s, OPT_ROTATION, "Auto Orientation") && g_SWImageProcess_AutoOrientation) {
        *rotate = 2;
        const char* m = s->val[OPT_AUTO_ORIENTATION_MODE].s;
        *aoMode = strcmp(m, "Full text") == 0 ? 1 : strcmp(m, "Complexity") == 0 ? 6 : 0;
    } else {
        *rotate = 1;
        *aoMode = 0;
    }
}

uint64_t CropAdjustment(const Orvane_Scanner* s, unsigned resolution) {
    // Millimetres to pixels, cut toward 0: 2 mm at 300 dpi is 23.6, so 23, and -2 mm gives -23.
    auto px = [&](int o) { return (int16_t)(int)(FloatRound(s->val[o].w) / 25.4 * resolution); };
    AdjCrop a;
    a.Left = px(OPT_AUTO_CROP_DESKEW_ADJ_LEFT);
    a.Top = px(OPT_AUTO_CROP_DESKEW_ADJ_TOP);
    a.Right = px(OPT_AUTO_CROP_DESKEW_ADJ_RIGHT);
    a.Bottom = px(OPT_AUTO_CROP_DESKEW_ADJ_BOTTOM);
    return PackAdjCrop(a);
}

}  // namespace ovrsane
