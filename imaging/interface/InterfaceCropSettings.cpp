/*
 * Reads a scanner's crop settings from the ini file and keeps one set in memory, that of the
 * scanner met last. CropSettingsFor compares the scanner's id text with the stored one and, on a
 * first call or a change, fills a fresh CropSettings through ReadCropSettings before replacing the
 * stored set. The Key helpers write a field only when its entry was read, so whatever the field
 * held before serves as its default. The stored set, its id and the read flag are used under one
 * mutex.
 */
#include "InterfaceCropSettings.h"

#include <cstring>
#include <mutex>
#include <string>

#include "core/ImvaDebug.h"
#include "core/ImvaFrame.h"
#include "core/ImvaSettings.h"

namespace imva {
namespace {

constexpr const char* kSrc = "Interface_INT.c";

/* The settings of the scanner met last; a call for another scanner reads
 * that scanner's section, so that two scanners in one process never share
 * one scanner's settings. */
std::mutex g_lock;
bool g_read = false;
std::string g_model;
CropSettings g_settings;

// A failed read leaves *value untouched. As a switch, any nonzero entry becomes 1: an entry of 5
// is stored as 1 with asSwitch and as 5 without.
void Key(const char* id, const char* key, int* value, bool asSwitch) {
    int32_t v = 0;
    uint32_t size = sizeof v;
    if (ReadScannerSettings(kIniFileName, id, key, &v, &size, 'i') == 0) *value = asSwitch ? v != 0 : v;
}

void Key(const char* id, const char* key, long* value) {
    // Starting from the current value keeps the default when the entry can't be read. The value
    // passes through an int, so a field read this way must fit one.
    int v = int(*value);
    Key(id, key, &v, false);
    *value = v;
}

}  // namespace

void ReadCropSettings(const char* id, CropSettings* s) {
    Key(id, "CDCResetSettings", &s->resetSettings, true);
    Key(id, "DocumentAnalysisAdaptiveMode", &s->adaptiveMode, false);
    // -1 marks an entry that was not read, since a switch read yields only 0 or 1. An entry for
    // both sides is thus applied even when it is 0, and the per-side entries read further down can
    // still override it.
    int top = -1, bottom = -1;
    Key(id, "DisableCropWithCornersTop", &top, true);
    Key(id, "DisableCropWithCornersBottom", &bottom, true);
    for (CropSideSettings& side : s->side) {
        if (top >= 0) side.noCornersTop = top;
        if (bottom >= 0) side.noCornersBottom = bottom;
    }
    Key(id, "KeepShadow", &s->keepShadow, true);
    Key(id, "SwitchBackground", &s->switchBackground, true);
    Key(id, "PageMode", &s->pageMode, true);
    Key(id, "CDCUserDefinedBGColor", &s->userDefinedBGColor, true);
    Key(id, "CDCNonuniformBlackBG", &s->nonuniformBlackBG, true);
    Key(id, "CDCDetectBGOnBottomOnly", &s->bgOnBottomOnly, true);
    Key(id, "UseBackgroundLum", &s->useBackgroundLum, false);
    Key(id, "UseBackgroundChr", &s->useBackgroundChr, false);
    Key(id, "FillBadPixels", &s->fillBadPixels, true);
    Key(id, "EdgeCleanup_EnableAutoTear", &s->autoTear, true);
    Key(id, "ExtraAdjCrop_Top", &s->extraTop);
    Key(id, "ExtraAdjCrop_Left", &s->extraLeft);
    Key(id, "ExtraAdjCrop_Right", &s->extraRight);
    Key(id, "ExtraAdjCrop_Bottom", &s->extraBottom);
    Key(id, "ExtraAdjCropCompensationDocMax", &s->compensationDocMax);
    Key(id, "ExtraAdjCropCompensation", &s->compensation);
    // The order top, left, right, bottom is fixed: CropEngineInputs picks the shadow values by
    // these same indices.
    static const char* kFront[4] = {"ShadowAdjCropFront_Top", "ShadowAdjCropFront_Left", "ShadowAdjCropFront_Right",
                                    "ShadowAdjCropFront_Bottom"};
    static const char* kRear[4] = {"ShadowAdjCropRear_Top", "ShadowAdjCropRear_Left", "ShadowAdjCropRear_Right",
                                   "ShadowAdjCropRear_Bottom"};
    for (int i = 0; i < 4; ++i) Key(id, kFront[i], &s->shadowFront[i]);
    for (int i = 0; i < 4; ++i) Key(id, kRear[i], &s->shadowRear[i]);
    Key(id, "EdgeCleanup_Top", &s->edgeTop);
    Key(id, "EdgeCleanup_Left", &s->edgeLeft);
    Key(id, "EdgeCleanup_Right", &s->edgeRight);
    Key(id, "EdgeCleanup_Bottom", &s->edgeBottom);
    Key(id, "DetectTaiwanIDCardBorder", &s->detectTaiwanBorder, false);
    Key(id, "SupportCropTaiwanIDCardBorder", &s->supportTaiwanBorder, false);
    Key(id, "BackgroundLumDiffStep", &s->lumStep, false);
    Key(id, "BackgroundLumVDiffStep", &s->lumVStep, false);
    Key(id, "BlackBackgroundLumDiffStep", &s->blackLumStep, false);
    Key(id, "BlackBackgroundLumVDiffStep", &s->blackLumVStep, false);
    Key(id, "BackgroundChrDiffStep", &s->chrStep, false);
    Key(id, "CarrierSheetType", &s->carrierSheetType, false);
    Key(id, "CSNotTopAlignedDoc", &s->csNotTopAligned, true);
    // Row 0 is the front and row 1 the rear, matching the index into s->side; the column order
    // must agree with the calls in the loop below.
    static const char* kSides[2][5] = {
        {"BadPixelsAdaptiveMode_F", "BadPixelsSetRegionThr_F", "DetectSideRange_F", "DisableCropWithCornersTop_F",
         "DisableCropWithCornersBottom_F"},
        {"BadPixelsAdaptiveMode_R", "BadPixelsSetRegionThr_R", "DetectSideRange_R", "DisableCropWithCornersTop_R",
         "DisableCropWithCornersBottom_R"}};
    for (int k = 0; k < 2; ++k) {
        CropSideSettings& side = s->side[k];
        Key(id, kSides[k][0], &side.badAdaptive, true);
        int region = side.badRegion;
        Key(id, kSides[k][1], &region, false);
        // The region has to fit a byte; a value outside 0 to 255 becomes 0 and is not clamped, so
        // 300 gives 0 rather than 255.
        side.badRegion = uint8_t(region >= 0 && region <= 255 ? region : 0);
        Key(id, kSides[k][2], &side.detectSideRange);
        Key(id, kSides[k][3], &side.noCornersTop, true);
        Key(id, kSides[k][4], &side.noCornersBottom, true);
    }
}

const CropSettings& CropSettingsFor(const NIDATA* ni, int side, bool* readNow) {
    std::lock_guard<std::mutex> lock(g_lock);
    const ScannerId id = ImvaScannerId(ni);
    // Only one scanner's set is held, so calls alternating between two scanners read the settings
    // on each change.
    const bool read = !g_read || g_model != id.text;
    if (readNow) *readNow = read;
    if (read) {
        // Starting from a fresh object keeps the previous scanner's values from showing through
        // where the new scanner has no entry.
        CropSettings s;
        const uint8_t removal = ni->OutImage.BadPixelRemoval;
        // The caller's bits have to be stored before ReadCropSettings, as they are only defaults:
        // a FillBadPixels or BadPixelsAdaptiveMode entry replaces them. A removal value of 3 turns
        // on both the filling and this side's adaptive mode.
        s.fillBadPixels = removal & 1;
        s.side[side != 0].badAdaptive = (removal >> 1) & 1;
        ReadCropSettings(id.text, &s);
        IMVA_LOG(0x80000002, kSrc, "Read the crop-deskew settings of scanner %s.\n", id.text);
        g_settings = s;
        g_model = id.text;
        g_read = true;
    }
    return g_settings;
}

bool CropSettingsRead() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_read;
}

}  // namespace imva
