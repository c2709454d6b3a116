/* Per-model defaults: the default background store, the model series table
 * and the model rules applied to the switches of a page. */
#include "CDCInfoSettings.h"

#include "CDCCommon.h"

namespace imva {
namespace {

constexpr const char* kSrc = "CDCInfoSettings.c";

/* Vendor ids of the five brands the engine knows: the scanner maker's own
 * first, then four brands whose scanners it serves. */
constexpr uint16_t kV1 = 0x2E4B, kV2 = 0x2B7A, kV3 = 0x2D1A, kV4 = 0x2C5F, kV5 = 0x2F3C;

int g_enableBgColor = 0;
int g_bgColor = 255;
int g_userDefinedBgColor = 0;
int g_nonuniformBlackBg = 0;
int g_enableBgLumDiff = 0;
int g_bgLumDiff = 18;

struct SeriesKey {
    uint16_t vid, pid;
    int series;
};

constexpr SeriesKey kSeries[] = {
    {kV1, 0x1a30, 1}, {kV1, 0x2a11, 1}, {kV1, 0x2a18, 1}, {kV1, 0x2a19, 1}, {kV1, 0x2a29, 1}, {kV1, 0x2a2a, 1},
    {kV1, 0x2a33, 1}, {kV1, 0x2a36, 1}, {kV1, 0x2a4a, 1}, {kV1, 0x2a56, 1}, {kV1, 0x2a5c, 1}, {kV1, 0x2a61, 1},
    {kV1, 0x2a62, 1}, {kV1, 0x2a63, 1}, {kV1, 0x2a6f, 1}, {kV1, 0x2a73, 1}, {kV1, 0x2a76, 1}, {kV1, 0x2a79, 1},
    {kV1, 0x2a8d, 1}, {kV1, 0x2a94, 1}, {kV1, 0x2a9c, 1}, {kV1, 0x2aa1, 1}, {kV1, 0x2aaa, 1}, {kV1, 0x2b4d, 1},
    {kV4, 0x1005, 1},
    {kV2, 0x04bc, 2}, {kV1, 0x1a31, 2}, {kV1, 0x1a35, 2}, {kV1, 0x1a52, 2}, {kV1, 0x2a20, 2}, {kV1, 0x2a2b, 2},
    {kV1, 0x2a2c, 2}, {kV1, 0x2a2d, 2}, {kV1, 0x2a2f, 2}, {kV1, 0x2a32, 2}, {kV1, 0x2a3c, 2}, {kV1, 0x2a43, 2},
    {kV1, 0x2a49, 2}, {kV1, 0x2a4c, 2}, {kV1, 0x2a4e, 2}, {kV1, 0x2a57, 2}, {kV1, 0x2a58, 2}, {kV1, 0x2a5d, 2},
    {kV1, 0x2a5e, 2}, {kV1, 0x2a5f, 2}, {kV1, 0x2a64, 2}, {kV1, 0x2a66, 2}, {kV1, 0x2a68, 2}, {kV1, 0x2a96, 2},
    {kV1, 0x1a33, 4}, {kV1, 0x1a55, 4}, {kV1, 0x2a48, 4}, {kV1, 0x2a51, 4}, {kV1, 0x2a52, 4}, {kV1, 0x2a53, 4},
    {kV1, 0x2a54, 4}, {kV1, 0x2a59, 4}, {kV1, 0x2a65, 4}, {kV1, 0x2a6b, 4}, {kV1, 0x2a70, 4}, {kV1, 0x2a72, 4},
    {kV1, 0x2a74, 4}, {kV1, 0x2a77, 4}, {kV1, 0x2a7b, 4}, {kV1, 0x2a7d, 4}, {kV1, 0x2a7e, 4}, {kV1, 0x2a85, 4},
    {kV1, 0x2a8f, 4}, {kV1, 0x2a98, 4}, {kV1, 0x2a9e, 4}, {kV1, 0x2aa0, 4}, {kV1, 0x2ab3, 4}, {kV1, 0x2ab6, 4},
    {kV1, 0x0802, 5}, {kV1, 0x0804, 5}, {kV1, 0x0a4d, 5}, {kV1, 0x2a1e, 5}, {kV1, 0x2a1f, 5}, {kV1, 0x2a4f, 5},
    {kV1, 0x2a50, 5}, {kV1, 0x2a75, 5}, {kV1, 0x2a86, 5}, {kV1, 0x2a87, 5}, {kV1, 0x2a97, 5}, {kV1, 0x2ab4, 5},
    {kV5, 0x1004, 5}, {kV5, 0x2002, 5},
    {kV3, 0x60e0, 6}, {kV3, 0x60e1, 6}, {kV3, 0x60e2, 6}, {kV3, 0x60e4, 6}, {kV3, 0x60e6, 6}, {kV3, 0x60e7, 6},
    {kV1, 0x1a51, 7}, {kV1, 0x1a53, 7}, {kV1, 0x1a54, 7}, {kV1, 0x2a7f, 7}, {kV1, 0x2b21, 7}, {kV1, 0x2b34, 7},
    {kV1, 0x2b7f, 7},
    {kV1, 0x2b8d, 9}, {kV1, 0x2bb3, 9}, {kV1, 0x2bb4, 9},
    {kV1, 0x2b96, 10}, {kV1, 0x2b97, 10}, {kV1, 0x2bb9, 10}, {kV1, 0x2bbf, 10}, {kV1, 0x2bc4, 10},
    {kV1, 0x2bcf, 10}, {kV1, 0x2bd0, 10}, {kV1, 0x2bd1, 10}, {kV1, 0x2bd2, 10}, {kV1, 0x2bd3, 10},
    {kV1, 0x2bd4, 10}, {kV1, 0x2bd8, 10}, {kV1, 0x2bdc, 10}, {kV1, 0x2bdd, 10}, {kV1, 0x2bde, 10},
    {kV1, 0x2be0, 10}, {kV1, 0x2be2, 10}, {kV1, 0x2be5, 10}, {kV1, 0x2bea, 10}, {kV1, 0x2beb, 10},
    {kV1, 0x2c15, 10}, {kV1, 0x2c33, 10},
};

bool Is(uint16_t vid, uint16_t pid, uint16_t v, uint16_t p) { return vid == v && pid == p; }

void RaiseTo(double* value, double floor) {
    if (*value < floor) *value = floor;
}

}  // namespace

int cdcDefaultBackgroundColor(int set, int depth, int enable, int color, int userDefined, int nonuniformBlack,
                              int* outEnable, int* outUserDefined, int* outNonuniform) {
    if (set) {
        g_enableBgColor = enable != 0;
        g_userDefinedBgColor = enable != 0 && userDefined != 0;
        g_nonuniformBlackBg = enable != 0 && nonuniformBlack != 0;
        if (color < 0 || !enable)
            g_bgColor = 255;
        else if (depth >= 1)
            g_bgColor = color > (1 << depth) - 1 ? (1 << depth) - 1 : color;
    }
    if (outEnable) *outEnable = g_enableBgColor;
    if (outUserDefined) *outUserDefined = g_userDefinedBgColor;
    if (outNonuniform) *outNonuniform = g_nonuniformBlackBg;
    IMVA_LOG(kCdcL9, kSrc, "nDoSetVal=%d, nDefaultDoEnableBGColor=%d, DefaultBackgroundColor=%d\n", set,
             g_enableBgColor, g_bgColor);
    IMVA_LOG(kCdcL9, kSrc, "nDefaultSetUserDefinedBGColor=%d, nDefaultIsNonuniformBlackBG=%d\n",
             g_userDefinedBgColor, g_nonuniformBlackBg);
    return g_bgColor;
}

int cdcDefaultBackgroundLumDiff(int set, int depth, int enable, int lumDiff) {
    if (set) {
        g_enableBgLumDiff = enable != 0;
        if (lumDiff < 1 || !enable)
            g_bgLumDiff = 18;
        else if (lumDiff <= 8)
            g_bgLumDiff = 8;
        else if (depth >= 1)
            g_bgLumDiff = lumDiff > (1 << depth) - 1 ? (1 << depth) - 1 : lumDiff;
    }
    IMVA_LOG(kCdcL9, kSrc, "nDefaultEnableBGLumDiff=%d, nDefaultBGLumDiff=%d\n", g_enableBgLumDiff, g_bgLumDiff);
    return g_bgLumDiff;
}

void cdcCheckSeries(uint16_t vid, uint16_t pid, int* series) {
    *series = 0;
    for (const SeriesKey& k : kSeries)
        if (k.vid == vid && k.pid == pid) {
            *series = k.series;
            IMVA_LOG(kCdcL4, kSrc, "Out: CheckSeries=%d\n", k.series);
            return;
        }
}

void cdcCheckModelBg(int internal, uint16_t vid, uint16_t pid, int /*series*/, int* useLum, int* useChr) {
    IMVA_LOG(kCdcL4, kSrc, "In: VID=0x%4x\n", vid);
    IMVA_LOG(kCdcL4, kSrc, "In: PID=0x%4x\n", pid);
    if (!internal || vid != kV3) return;
    if (pid == 0x60e0 || pid == 0x60e1 || pid == 0x60e2) *useChr = 1;
    if (pid == 0x60e4 || pid == 0x60e6 || pid == 0x60e7) *useLum = 1;
    IMVA_LOG(kCdcL4, kSrc, "Out: DoUseBackgroundLum=%d, DoUseBackgroundChr=%d\n", *useLum, *useChr);
}

void cdcCheckModelBgAdjust(int rear, int internal, uint16_t /*vid*/, uint16_t /*pid*/, int series, int roughCrop,
                           int roughCropForCS, CDC_BACKGROUND_INFO* bg) {
    const int s = rear != 0;
    int& L = bg->backgroundLumDiff[s];
    int& V = bg->backgroundLumVDiff[s];
    const bool found = bg->nDoGetBackground[s] != 0;
    const bool dark = found && bg->backgroundVal[s] <= 64;
    const bool black = found && bg->backgroundVal[s] <= 24;
    auto caps = [&] {
        if (!dark) {
            if (L > 38) L = 38;
            if (V > 36) V = 36;
        }
    };
    if (internal) {
        if (series == 5) caps();
        if (series == 7) {
            L -= 3;
            V -= 3;
            if (L >= g_bgLumDiff) L -= 3;
            if (V >= g_bgLumDiff) V -= 3;
            caps();
        }
    }
    if (roughCrop || (black && roughCropForCS)) {
        if (L < 32) L = 32;
        if (bg->nDoDetectHorizontal[s] && V < 35) V = 35;
    }
    IMVA_LOG(kCdcL4, kSrc, "Out: BackgroundLumDiff%c=%d, BackgroundLumVDiff%c=%d\n", s ? 'B' : 'A', L,
             s ? 'B' : 'A', V);
}

void cdcCheckModel(int internal, uint16_t vid, uint16_t pid, int series, int rear, CDC_BACKGROUND_INFO* bg,
                   int resX, int resY, int roughCropForCS, CdcModelSwitches* sw) {
    const int s = rear != 0;
    int hor = bg->nDoDetectHorizontal[s];
    const int lp = bg->IsLinePair[s];
    const int ds = bg->nDoDetectSide[s];
    const int ss = ds ? bg->nDoDetectSideDiff[s] : 0;
    const int found = bg->nDoGetBackground[s];
    const int val = bg->backgroundVal[s];
    const bool black = found && val <= 24, dark = found && val <= 64, mid = found && val <= 96;
    const bool chromaBusy = !found || bg->backgroundChrDiff[s] > 48;
    if (resX > 400 || resY > 400) sw->pageMode = 1;
    if (found) {
        if (black) {
            if (hor) sw->useLum = 1;
        } else if (mid && ss && hor) {
            sw->useLum = 1;
        }
    }
    if (!hor || chromaBusy || lp) sw->useChr = 0;
    if (lp) {
        sw->fillBadPixels = 0;
        sw->disableBadPixels = 1;
        if (dark) sw->useLum = 1;
    }
    if (found && !ss && !mid) {
        RaiseTo(&sw->sideRange, 0.06);
        if (!hor) sw->cornerBottom = 1;
    }
    if (series == 5 || series == 10) {
        if (!(found && val <= 64)) RaiseTo(&sw->sideRange, 0.4);
    }
    if (series == 5 || series == 4) {
        if (!lp && !mid) sw->useLum = 0;
    } else if (series == 9) {
        if (black && !lp) {
            bg->nDoDetectHorizontal[s] = 1;
            hor = 1;
            sw->useLum = 1;
        } else if (hor) {
            sw->useLum = 1;
        }
    }
    if ((vid == kV3 && (pid == 0x60e0 || pid == 0x60e1 || pid == 0x60e2) && roughCropForCS) ||
        Is(vid, pid, kV1, 0x2a7f))
        sw->cornerTop = 0;
    if (Is(vid, pid, kV1, 0x2c33) && hor && found && !mid) {
        RaiseTo(&sw->sideRange, 0.2);
        sw->useChr = 1;
    }
    if (internal) {
        if (series == 1 && hor) sw->useLum = 1;
        if ((Is(vid, pid, kV1, 0x2a4c) || Is(vid, pid, kV1, 0x2a57) || Is(vid, pid, kV1, 0x2b4d)) && !lp) {
            bg->nDoDetectHorizontal[s] = 1;
            hor = 1;
        }
    }
    if (!hor && !sw->fillBadPixels) sw->disableBadPixels = 1;
    if (sw->sideRange > 0.06) bg->nDoDetectSideDiff[s] = 0;
    IMVA_LOG(kCdcL4, kSrc, "Out: nDoDetectHorizontal=%d\n", hor);
}

void cdcCheckModelCS(int /*internal*/, uint16_t vid, uint16_t pid, int series, int* csType, double* gapMin,
                     double* gapMax, int* passCrop) {
    IMVA_LOG(kCdcL4, kSrc, "In: ModelSeries=%d, CSType=%d\n", series, *csType);
    if (vid == kV3) {
        if (*csType < 1 || *csType > 63) *csType = 25;
        if (Is(vid, pid, kV3, 0x60e0) || Is(vid, pid, kV3, 0x60e1) || Is(vid, pid, kV3, 0x60e2)) *passCrop = 0;
    }
    IMVA_LOG(kCdcL5, kSrc, "Out: CSType=%d, CSBlackBgGapMin=%f, CSBlackBgGapMax=%f, DoBlackBGPassCrop=%d\n", *csType,
             *gapMin, *gapMax, *passCrop);
}

}  // namespace imva
