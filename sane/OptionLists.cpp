/*
 * Holds the texts that choice options offer, as null-terminated arrays, and looks up or measures
 * such lists. The arrays read as empty until InitStringLists has written their texts, so it has to
 * run before BuildOptionTable, which takes sizes and pointers from them. Option descriptors keep
 * pointers into these globals, so a later change to a list shows in the options that use it.
 */
#include <cstring>
#include <initializer_list>

#include "Options.h"

namespace ovrsane {

// The sizes count the closing null: six texts and one null make 7 here.
SANE_String_Const gColorDropout_list[7];
SANE_String_Const gAdvColorDropoutMode_list[3];
SANE_String_Const gColorMultistream_list[5];
SANE_String_Const gGrayMultistream_list[3];
// Slot 0 is null until InitStringLists runs, so before that a scan of the list stops at once. Slot
// 5 is the terminator.
SANE_String_Const gRotate_list[6] = {nullptr, "90", "180", "270", nullptr, nullptr};
SANE_String_Const gBinarization_list[12];
SANE_String_Const gGrayImageMode_list[4];
SANE_String_Const gCacheMode_list[4];
SANE_String_Const gAOMode_list[4];
SANE_String_Const gBGProcessMode_list[4];
SANE_String_Const gBgColor_list[4];
SANE_String_Const gBGProcessModeSettingType1_list[3];
SANE_String_Const gBGProcessModeSettingType2_list[3];
SANE_String_Const gColorMatch_list[5];
SANE_String_Const gAutoColorNonColorMode_list[3];
SANE_String_Const gAutoColorMode_list[3];
SANE_String_Const gSplitImageMode_list[4];
SANE_String_Const gAutoScanSourceSetting_list[3];
SANE_String_Const gFormLineRemovalMode_list[5];
SANE_String_Const gFilter_list[4];
SANE_String_Const gMergeImageMode_list[5];
SANE_String_Const gFlipSideRotationMode_list[3];
SANE_String_Const gEdgeCleanupColorMode_list[3];
SANE_String_Const gStopScanAfterMultifeedMode_list[3];
SANE_String_Const gBlankPageRemovalMode_list[3];
SANE_String_Const gBgSetting_list[4];
SANE_String_Const gUltrasonicSensitivity_list[5];

// SANE 16.16 fixed point, where 65536 is 1.0: -100 to 100 percent in steps of 1.
const SANE_Range percentage_range = {-100 * 65536, 100 * 65536, 65536};
const SANE_Range percentage_range_int = {0, 100, 1};
// A quant of 0 means that SANE applies no step.
const SANE_Range u8_range = {0, 255, 0};

namespace {

template <size_t N>
void Fill(SANE_String_Const (&list)[N], std::initializer_list<const char*> texts) {
    // The texts must number fewer than N: that keeps the writes inside the array and leaves a null
    // to end the list.
    size_t i = 0;
    for (const char* t : texts) list[i++] = t;
    while (i < N) list[i++] = nullptr;
}

}  // namespace

void InitStringLists() {
    Fill(gColorDropout_list, {"No color dropout", "Red", "Green", "Blue", "Custom", "Auto"});
    Fill(gAdvColorDropoutMode_list, {"Normal", "Quality"});
    Fill(gColorMultistream_list, {"No Multi-Stream", "Color + Gray", "Color + BW", "Color + Gray + BW"});
    Fill(gGrayMultistream_list, {"No Multi-Stream", "Gray + BW"});
    gRotate_list[0] = "None";
    gRotate_list[4] = "Auto Orientation";
    // BuildOptionTable picks from this list by position: 0 and 1, the halftones at 2 to 9, then
    // 10. Keep that order when texts change.
    Fill(gBinarization_list, {"Dynamic Threshold", "Fixed Processing", "Halftone 1", "Halftone 2", "Halftone 3",
                              "Halftone 4", "Halftone 5", "Halftone 6", "Halftone 7", "Halftone 8", "Diffusion"});
    Fill(gGrayImageMode_list, {"Document", "Photo", "Normal"});
    Fill(gCacheMode_list, {"None", "Page Number", "Memory Size"});
    Fill(gAOMode_list, {"Quick", "Full text", "Complexity"});
    Fill(gBGProcessMode_list, {"None", "Smooth", "Removal"});
    Fill(gBgColor_list, {"No processing", "Black", "White"});
    Fill(gBGProcessModeSettingType1_list, {"Auto", "Moire"});
    Fill(gBGProcessModeSettingType2_list, {"Custom", "Auto"});
    Fill(gColorMatch_list, {"None", "Document", "Photo", "Mix"});
    Fill(gAutoColorNonColorMode_list, {"BW", "Gray"});
    Fill(gAutoColorMode_list, {"Normal", "Ignore Paper Color"});
    Fill(gSplitImageMode_list, {"None", "Horizontal", "Vertical"});
    Fill(gAutoScanSourceSetting_list, {"ADF Duplex", "ADF Front"});
    Fill(gFormLineRemovalMode_list, {"None", "Form", "Horizontal", "Vertical"});
    Fill(gFilter_list, {"None", "Blur", "Sharpen"});
    Fill(gMergeImageMode_list, {"Merge Horizontally", "Merge Vertically", "Merge Horizontally (Backside Flip)",
                                "Merge Vertically (Backside Flip)"});
    Fill(gFlipSideRotationMode_list, {"Book", "Fanfold"});
    Fill(gEdgeCleanupColorMode_list, {"White", "Black"});
    Fill(gStopScanAfterMultifeedMode_list, {"Stop", "Ask"});
    Fill(gBlankPageRemovalMode_list, {"Threshold", "Image Size"});
    Fill(gBgSetting_list, {"White Background", "Black Background", "Automatic"});
    Fill(gUltrasonicSensitivity_list, {"Auto", "Low", "Medium", "High"});
}

// The match is exact and case-sensitive. Index 0 is a valid hit, so callers test for >= 0; a null
// argument gives -1 like a missing text.
int ListIndex(const SANE_String_Const* list, const char* value) {
    if (!list || !value) return -1;
    for (int i = 0; list[i]; ++i)
        if (strcmp(list[i], value) == 0) return i;
    return -1;
}

SANE_Int max_string_size(const SANE_String_Const* list) {
    SANE_Int m = 0;
    for (int i = 0; list && list[i]; ++i) {
        // Counts the closing null: "Sharpen" gives 8. A null or empty list gives 0.
        SANE_Int n = (SANE_Int)strlen(list[i]) + 1;
        if (n > m) m = n;
    }
    return m;
}

}  // namespace ovrsane
