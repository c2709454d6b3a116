/* What setting one option does to the others: activity, settability, ranges,
 * lists and the job-setting fields that follow a value. */
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "Binding.h"
#include "Internal.h"
#include "sanei/SaneiDebug.h"

namespace ovrsane {

// Automatic detection counts as colour, so the colour options stay open in that mode.
bool color_mode_has_color(const Orvane_Scanner* s) {
    return s->c_mode == Ovr_TRUECOLOR || s->c_mode == Ovr_AUTO_DETECTION;
}

// True for a grey job and also when multi-stream adds a grey image. MultistreamColorType is 0 for
// the list of a colour job and 1 for that of a grey job. A colour job with list mode 4 therefore
// has colour, grey and black-and-white at once.
bool color_mode_has_gray(const Orvane_Scanner* s) {
    const auto& a = s->adv_setting;
    return s->c_mode == Ovr_GRAYSCALE ||
           (a.MultistreamColorType == 0 && (a.MultistreamListMode == 2 || a.MultistreamListMode == 4)) ||
           (a.MultistreamColorType == 1 && a.MultistreamListMode == 1);
}

// The same scheme for black-and-white: list modes 3 and 4 of a colour job, or mode 1 of a grey
// job, add such an image.
bool color_mode_has_bw(const Orvane_Scanner* s) {
    const auto& a = s->adv_setting;
    return s->c_mode == Ovr_THRESHOLDED ||
           (a.MultistreamColorType == 0 && (a.MultistreamListMode == 3 || a.MultistreamListMode == 4)) ||
           (a.MultistreamColorType == 1 && a.MultistreamListMode == 1);
}

namespace {

// The last argument is the settable state, despite the name: false locks the options and true
// opens them.
void SetReadOnly(Orvane_Scanner* s, std::initializer_list<int> opts, bool settable) {
    for (int o : opts) SetSettable(s, o, settable);
}

bool AdvDrop(const Orvane_Scanner* s) { return s->val[OPT_ADV_COLORDROPOUT].w != 0; }

/* 70 settable for "Quality", read-only for "Normal". */
void ThresholdByMode(Orvane_Scanner* s) {
    SetSettable(s, OPT_ADV_COLORDROPOUT_Threshold, ValueIs(s, OPT_ADV_COLORDROPOUT_MODE, "Quality"));
}

// A dynamic threshold uses the sensitivity and no brightness, fixed processing uses the threshold
// and the brightness, and the other methods use the brightness alone.
void BinarizationSettable(Orvane_Scanner* s) {
    SetSettable(s, OPT_BINARIZATION, true);
    const bool dyn = ValueIs(s, OPT_BINARIZATION, "Dynamic Threshold");
    SetSettable(s, OPT_BINARIZATION_SENSITIVITY_THRESHOLD, dyn || ValueIs(s, OPT_BINARIZATION, "Fixed Processing"));
    SetSettable(s, OPT_BINARIZATION_BRIGHTNESS, !dyn);
}

// Colour and grey jobs have different multi-stream lists. The descriptor's size follows the list,
// since a SANE frontend sizes its string buffer by it. The choice goes back to "No Multi-Stream"
// because a list mode number means something else in the other list. Other colour modes leave the
// option as it is.
void UpdateMultistreamInfo(Orvane_Scanner* s) {
    SANE_Option_Descriptor& d = s->opt[OPT_MULTISTREAM_LIST];
    if (s->c_mode == Ovr_TRUECOLOR) {
        d.constraint.string_list = gColorMultistream_list;
        d.size = max_string_size(gColorMultistream_list);
        s->adv_setting.MultistreamColorType = 0;
    } else if (s->c_mode == Ovr_GRAYSCALE) {
        d.constraint.string_list = gGrayMultistream_list;
        d.size = max_string_size(gGrayMultistream_list);
        s->adv_setting.MultistreamColorType = 1;
    } else {
        return;
    }
    SetString(s, OPT_MULTISTREAM_LIST, "No Multi-Stream");
    SetSettable(s, OPT_MULTISTREAM_LIST, true);
    s->adv_setting.MultistreamListMode = 0;
}

// The cast cuts towards zero, so half is added away from zero first: 2.5 gives 3 and -2.5 gives
// -3.
SANE_Word RoundMm(double mm) { return (SANE_Word)(mm < 0 ? mm - 0.5 : mm + 0.5); }

}  // namespace

// Locks the options of both sides and clears both flags first, then opens the sides that the
// source delivers, so nothing remains from the former source or mode. The loops walk option
// numbers and need the front options, then the back options, to be consecutive.
void AutoColorSideRule(Orvane_Scanner* s) {
    for (int o = OPT_AUTO_COLOR_FRONT_NON_COLOR_OUTMODE; o <= OPT_AUTO_COLOR_BACK_MODE; ++o) SetSettable(s, o, false);
    s->adv_setting.FrontAutoColorDetection = s->adv_setting.BackAutoColorDetection = 0;
    if (s->c_mode != Ovr_AUTO_DETECTION) return;
    bool front = false, back = false;
    switch (s->source_mode) {
    case Ovr_NORMAL: case Ovr_ADF: case Ovr_MERGE_TWO_SIDES: front = true; break;
    case Ovr_ADF_REAR: back = true; break;
    case Ovr_ADF_DUPLEX: front = back = true; break;
    // The automatic source can always give a front side; a back side comes only with the duplex
    // feeder setting.
    case Ovr_AUTOMATIC:
        front = true;
        back = ValueIs(s, OPT_AUTO_SCAN_SOURCE_SETTING, "ADF Duplex");
        break;
    default: break;
    }
    if (front) {
        for (int o = OPT_AUTO_COLOR_FRONT_NON_COLOR_OUTMODE; o <= OPT_AUTO_COLOR_FRONT_MODE; ++o) SetSettable(s, o, true);
        s->adv_setting.FrontAutoColorDetection = 1;
    }
    if (back) {
        for (int o = OPT_AUTO_COLOR_BACK_NON_COLOR_OUTMODE; o <= OPT_AUTO_COLOR_BACK_MODE; ++o) SetSettable(s, o, true);
        s->adv_setting.BackAutoColorDetection = 1;
    }
}

// Expects c_mode to be set already. It opens or locks the options that depend on the kinds of
// image the job makes, and calls the handlers of the dependent groups in turn.
void OnColorModeChange(Orvane_Scanner* s) {
    const bool color = color_mode_has_color(s), gray = color_mode_has_gray(s), bw = color_mode_has_bw(s);
    for (int o = OPT_GAMMA_VECTOR_R; o <= OPT_GAMMA_VECTOR_B; ++o) SetActive(s, o, color);
    SetActive(s, OPT_GAMMA_VECTOR, color || gray);
    SetReadOnly(s, {OPT_BRIGHTNESS, OPT_CONTRAST}, color || gray);
    if (g_bUpdateMultistreamInfo) UpdateMultistreamInfo(s);
    if (gray || bw) {
        SetSettable(s, OPT_COLORDROPOUT, true);
    } else {
        // With neither a grey nor a black-and-white image there is nothing to drop a colour from,
        // so the whole group returns to its defaults and no former choice lingers behind a locked
        // option.
        SetSettable(s, OPT_COLORDROPOUT, false);
        SetString(s, OPT_COLORDROPOUT, "No color dropout");
        s->val[OPT_ADV_COLORDROPOUT].w = SANE_FALSE;
        SetString(s, OPT_ADV_COLORDROPOUT_MODE, "Normal");
        s->val[OPT_ADV_COLORDROPOUT_Threshold].w = 10;
        s->val[OPT_COLORDROPOUT_CUSTOM_R].w = s->val[OPT_COLORDROPOUT_CUSTOM_G].w =
            s->val[OPT_COLORDROPOUT_CUSTOM_B].w = 128;
    }
    // Reads the dropout string and the advanced switch, so it has to follow the reset above.
    OnColorDropoutChange(s);
    if (bw) {
        SetSettable(s, OPT_DESPECKLE, true);
        Show(s, OPT_DESPECKLE_RATIO, s->val[OPT_DESPECKLE].w);
        Show(s, OPT_DESPECKLE_DOTSNUMBER, s->val[OPT_DESPECKLE].w);
        SetSettable(s, OPT_FORM_LINE_REMOVAL, true);
        OnFormLineRemovalChange(s);
    } else {
        SetSettable(s, OPT_DESPECKLE, false);
        Show(s, OPT_DESPECKLE_RATIO, false);
        Show(s, OPT_DESPECKLE_DOTSNUMBER, false);
        SetSettable(s, OPT_FORM_LINE_REMOVAL, false);
        Show(s, OPT_FORM_LINE_REMOVAL_LINE_LENGTH, false);
    }
    // Narrows what OnColorDropoutChange has just opened: the grey threshold is settable only while
    // GrayQuality is 0. Run earlier, this would be overwritten.
    if (gray && !AdvDrop(s)) {
        SetSettable(s, OPT_GRAY_TYPE, true);
        SetSettable(s, OPT_GRAY_THRESHOLD, s->adv_setting.Gray.GrayQuality == 0);
    } else {
        SetReadOnly(s, {OPT_GRAY_TYPE, OPT_GRAY_THRESHOLD}, false);
    }
    OnBinarizationChange(s);
    OnBGProcessChange(s);
    SetSettable(s, OPT_COLOR_MATCH, color);
    SetSettable(s, OPT_MULTISTREAM_LIST, s->c_mode != Ovr_AUTO_DETECTION);
    AutoColorSideRule(s);
}

// Derives the state of the dropout options from the chosen dropout colour, then locks or opens the
// grey and binarization options, which give way to advanced dropout.
void OnColorDropoutChange(Orvane_Scanner* s) {
    const bool gray = color_mode_has_gray(s), bw = color_mode_has_bw(s);
    if (!gray && !bw) {
        // A walk over option numbers from the advanced switch to custom blue; an option inserted
        // between them would be locked too.
        for (int o = OPT_ADV_COLORDROPOUT; o <= OPT_COLORDROPOUT_CUSTOM_B; ++o) SetSettable(s, o, false);
        return;
    }
    const char* v = s->val[OPT_COLORDROPOUT].s;
    // Locked up front, so that only the "Custom" branch has to open them.
    SetReadOnly(s, {OPT_COLORDROPOUT_CUSTOM_R, OPT_COLORDROPOUT_CUSTOM_G, OPT_COLORDROPOUT_CUSTOM_B}, false);
    if (strcmp(v, "No color dropout") == 0) {
        SetSettable(s, OPT_ADV_COLORDROPOUT, true);
        SetReadOnly(s, {OPT_ADV_COLORDROPOUT_MODE, OPT_ADV_COLORDROPOUT_Threshold}, false);
    } else if (strcmp(v, "Custom") == 0) {
        // A custom colour implies advanced dropout: the switch is forced on and locked, and the
        // mode is locked with it. Just the three colour values remain open.
        s->val[OPT_ADV_COLORDROPOUT].w = SANE_TRUE;
        SetReadOnly(s, {OPT_ADV_COLORDROPOUT, OPT_ADV_COLORDROPOUT_MODE, OPT_ADV_COLORDROPOUT_Threshold}, false);
        SetReadOnly(s, {OPT_COLORDROPOUT_CUSTOM_R, OPT_COLORDROPOUT_CUSTOM_G, OPT_COLORDROPOUT_CUSTOM_B}, true);
    } else if (strcmp(v, "Auto") == 0) {
        // "Auto" forces the switch on as well but leaves the mode to the user, and the threshold
        // follows the mode.
        s->val[OPT_ADV_COLORDROPOUT].w = SANE_TRUE;
        SetSettable(s, OPT_ADV_COLORDROPOUT, false);
        SetSettable(s, OPT_ADV_COLORDROPOUT_MODE, true);
        ThresholdByMode(s);
    } else { /* Red, Green, Blue */
        SetSettable(s, OPT_ADV_COLORDROPOUT, true);
        if (AdvDrop(s)) {
            SetSettable(s, OPT_ADV_COLORDROPOUT_MODE, true);
            ThresholdByMode(s);
        } else {
            SetReadOnly(s, {OPT_ADV_COLORDROPOUT_MODE, OPT_ADV_COLORDROPOUT_Threshold}, false);
        }
    }
    // Tests the switch after the branches above may have forced it on, so "Custom" and "Auto" take
    // the first path here.
    if (AdvDrop(s)) {
        if (gray) SetReadOnly(s, {OPT_GRAY_TYPE, OPT_GRAY_THRESHOLD}, false);
        if (bw)
            SetReadOnly(s, {OPT_BINARIZATION, OPT_BINARIZATION_SENSITIVITY_THRESHOLD, OPT_BINARIZATION_BRIGHTNESS},
                        false);
    } else {
        if (gray) SetReadOnly(s, {OPT_GRAY_TYPE, OPT_GRAY_THRESHOLD}, true);
        if (bw) BinarizationSettable(s);
    }
}

// Reacts to the advanced switch itself. It changes no values, only what may be set: the mode opens
// for Red, Green or Blue with the switch on, and the grey and binarization options open when it is
// off.
void OnAdvColorDropoutChange(Orvane_Scanner* s) {
    const char* v = s->val[OPT_COLORDROPOUT].s;
    const bool rgb = strcmp(v, "Red") == 0 || strcmp(v, "Green") == 0 || strcmp(v, "Blue") == 0;
    const bool on = AdvDrop(s);
    if (rgb && on) {
        SetSettable(s, OPT_ADV_COLORDROPOUT_MODE, true);
        ThresholdByMode(s);
    } else {
        SetReadOnly(s, {OPT_ADV_COLORDROPOUT_MODE, OPT_ADV_COLORDROPOUT_Threshold}, false);
    }
    const bool gray = color_mode_has_gray(s), bw = color_mode_has_bw(s);
    if (!on) {
        if (gray) SetReadOnly(s, {OPT_GRAY_TYPE, OPT_GRAY_THRESHOLD}, true);
        if (bw) BinarizationSettable(s);
    } else {
        if (gray) SetReadOnly(s, {OPT_GRAY_TYPE, OPT_GRAY_THRESHOLD}, false);
        if (bw)
            SetReadOnly(s, {OPT_BINARIZATION, OPT_BINARIZATION_SENSITIVITY_THRESHOLD, OPT_BINARIZATION_BRIGHTNESS},
                        false);
    }
}

// Binarization is open only when the job makes a black-and-white image and advanced dropout is
// off.
void OnBinarizationChange(Orvane_Scanner* s) {
    if (color_mode_has_bw(s) && !AdvDrop(s))
        BinarizationSettable(s);
    else
        SetReadOnly(s, {OPT_BINARIZATION, OPT_BINARIZATION_SENSITIVITY_THRESHOLD, OPT_BINARIZATION_BRIGHTNESS}, false);
}

// One option serves as sensitivity or as threshold, depending on the method. Title, range and
// value change together, since a threshold of 128 would lie outside the sensitivity range of 1 to
// 30. Each call puts the defaults back, so it belongs to a change of method and not to a mere
// refresh.
void UpdateBinarizationInfo(Orvane_Scanner* s) {
    Orvane_Device* hw = s->hw;
    auto& bw = s->adv_setting.BW;
    const char* v = s->val[OPT_BINARIZATION].s;
    SANE_Option_Descriptor& d = s->opt[OPT_BINARIZATION_SENSITIVITY_THRESHOLD];
    if (strcmp(v, "Dynamic Threshold") == 0) {
        hw->binarization_sensitivity_threshold_range = {1, 30, 1};
        d.title = d.desc = "Sensitivity";
        s->val[OPT_BINARIZATION_SENSITIVITY_THRESHOLD].w = 20;
        bw.Binarization = 0;
        bw.Sensitivity = 20;
        bw.Brightness = 0;
        return;
    }
    hw->binarization_sensitivity_threshold_range = {0, 255, 1};
    d.title = d.desc = "Threshold";
    s->val[OPT_BINARIZATION_SENSITIVITY_THRESHOLD].w = 128;
    bw.Threshold = 128;
    bw.Brightness = 0;
    if (strcmp(v, "Fixed Processing") == 0) {
        bw.Binarization = 1;
    } else if (strcmp(v, "Diffusion") == 0) {
        bw.Binarization = 7;
    } else if (strncmp(v, "Halftone ", 9) == 0) {
        // The digit follows the nine characters of "Halftone ". "Halftone 1" gives code 2,
        // "Halftone 4" gives 5, and a higher digit gives 6.
        int n = v[9] - '0';
        bw.Binarization = (unsigned char)(n <= 4 ? n + 1 : 6);
    }
}

// Background processing needs a colour or grey image. The fill colours show only for "Removal"
// with the setting "Custom". UpdateBGProcessInfo rewrites that setting, so after a change of
// process this has to run second.
void OnBGProcessChange(Orvane_Scanner* s) {
    const int fills[4] = {OPT_BG_PROCESS_FILLCOLOR_GRAY, OPT_BG_PROCESS_FILLCOLOR_R, OPT_BG_PROCESS_FILLCOLOR_G,
                          OPT_BG_PROCESS_FILLCOLOR_B};
    if (!color_mode_has_color(s) && !color_mode_has_gray(s)) {
        SetSettable(s, OPT_BG_PROCESS, false);
        for (int o = OPT_BG_PROCESS_SENSITIVITY; o <= OPT_BG_PROCESS_FILLCOLOR_B; ++o) SetActive(s, o, false);
        return;
    }
    SetSettable(s, OPT_BG_PROCESS, true);
    const char* v = s->val[OPT_BG_PROCESS].s;
    const bool none = strcmp(v, "None") == 0;
    SetActive(s, OPT_BG_PROCESS_SENSITIVITY, !none);
    SetActive(s, OPT_BG_PROCESS_SETTING, !none);
    const bool custom = strcmp(v, "Removal") == 0 && ValueIs(s, OPT_BG_PROCESS_SETTING, "Custom");
    for (int o : fills) SetActive(s, o, custom);
}

// The setting option shows the smoothing mode or the fill colour, depending on the process. Its
// list is swapped before the string is set, and the string is taken from the stored number, so
// each process gets its own last choice back. A stored number above 1 falls back to the first
// entry.
void UpdateBGProcessInfo(Orvane_Scanner* s) {
    auto& bg = s->adv_setting.BackgroundProcess;
    const char* v = s->val[OPT_BG_PROCESS].s;
    SANE_Option_Descriptor& d = s->opt[OPT_BG_PROCESS_SETTING];
    if (strcmp(v, "None") == 0) {
        bg.BGProcess = 0;
    } else if (strcmp(v, "Smooth") == 0) {
        bg.BGProcess = 1;
        d.title = d.desc = "Mode";
        d.constraint.string_list = gBGProcessModeSettingType1_list;
        SetString(s, OPT_BG_PROCESS_SETTING, gBGProcessModeSettingType1_list[bg.Mode <= 1 ? bg.Mode : 0]);
    } else if (strcmp(v, "Removal") == 0) {
        bg.BGProcess = 2;
        d.title = d.desc = "Fill Color";
        d.constraint.string_list = gBGProcessModeSettingType2_list;
        SetString(s, OPT_BG_PROCESS_SETTING, gBGProcessModeSettingType2_list[bg.FillColor <= 1 ? bg.FillColor : 0]);
    }
}

// Applies a new source in a fixed order: size limits, feeder options, colour detection sides,
// length detection, two-side merge, cropping and at last the long-page range. Later steps read
// values that earlier ones force, and may lock again what those opened.
void OnSourceModeChange(Orvane_Scanner* s) {
    const source_mode m = s->source_mode;
    Orvane_Device* hw = s->hw;
    SetSettable(s, OPT_AUTO_SCAN_SOURCE_SETTING, m == Ovr_AUTOMATIC);
    hw->x_range.max = SourceMaxWidth(s, m);
    hw->y_range.max = SourceMaxLength(s, m);
    // A smaller source may leave the old corner outside the new range, so it is pulled in to the
    // maximum.
    if (s->val[OPT_BR_X].w > hw->x_range.max) s->val[OPT_BR_X].w = hw->x_range.max;
    if (s->val[OPT_BR_Y].w > hw->y_range.max) s->val[OPT_BR_Y].w = hw->y_range.max;
    if (m != Ovr_NORMAL) {
        SetReadOnly(s, {OPT_CACHE_MODE, OPT_CACHE_MODE_SETTING_1}, true);
        // The second cache value is locked while the first one, "Infinite" or "Default", is on. In
        // mode 1, page number, the first has no part and the second stays open.
        SetSettable(s, OPT_CACHE_MODE_SETTING_2,
                    !(s->adv_setting.CacheMode.Mode != 1 && s->val[OPT_CACHE_MODE_SETTING_1].w));
        SetSettable(s, OPT_CENTER_ALIGNMENT, true);
        SetSettable(s, OPT_LONG_PAPER_SCAN, m != Ovr_MERGE_TWO_SIDES);
        SetActive(s, OPT_MERGE2SIDES_MODE, m == Ovr_MERGE_TWO_SIDES);
    } else {
        SetReadOnly(s, {OPT_CACHE_MODE, OPT_CACHE_MODE_SETTING_1, OPT_CACHE_MODE_SETTING_2, OPT_CENTER_ALIGNMENT,
                        OPT_LONG_PAPER_SCAN},
                    false);
        SetActive(s, OPT_MERGE2SIDES_MODE, false);
    }
    AutoColorSideRule(s);
    if (m == Ovr_ADF || m == Ovr_ADF_REAR || m == Ovr_ADF_DUPLEX || m == Ovr_MERGE_TWO_SIDES) {
        SetActive(s, OPT_BG_COLOR_SETTING, false);
        SetActive(s, OPT_BOOK_SCAN_CORRECTION, false);
        SetReadOnly(s, {OPT_ADDITIONAL_LENGTH_DETECTION, OPT_ADDITIONAL_LENGTH_DETECTION_LENGTH}, true);
    } else {
        SetActive(s, OPT_BG_COLOR_SETTING, true);
        SetActive(s, OPT_BOOK_SCAN_CORRECTION, true);
        const bool flatbed = m == Ovr_NORMAL;
        SetReadOnly(s, {OPT_ADDITIONAL_LENGTH_DETECTION, OPT_ADDITIONAL_LENGTH_DETECTION_LENGTH}, !flatbed);
        // Length detection is not offered on the flatbed, so its value is put to "Disable" before
        // the handler below reads it.
        if (flatbed) SetString(s, OPT_ADDITIONAL_LENGTH_DETECTION, "Disable");
    }
    OnAdditionalLengthDetectionChange(s);
    if (m == Ovr_MERGE_TWO_SIDES) {
        s->adv_setting.MergeTwoSides = 1;
        // Merging two sides works with cropping on, so the switch is forced on and locked until
        // another source is chosen.
        s->val[OPT_AUTO_CROP_DESKEW].w = SANE_TRUE;
        SetSettable(s, OPT_AUTO_CROP_DESKEW, false);
    } else {
        s->adv_setting.MergeTwoSides = 0;
        SetSettable(s, OPT_AUTO_CROP_DESKEW, true);
    }
    // Runs after the merge rule so that it sees a value just forced on. With cropping on, it locks
    // the centre alignment and length detection opened above.
    OnAutoCropDeskewChange(s);
    if (s->val[OPT_AUTO_CROP_DESKEW].w) OnAutoCropDeskewChange(s);
    // Flipping needs a back side: the duplex feeder, or the automatic source on a device that can
    // do duplex.
    SetSettable(s, OPT_FLIP_SIDE_ROTATION, m == Ovr_ADF_DUPLEX || (m == Ovr_AUTOMATIC && g_bSupportDuplex));
    // Comes last because it may replace the length limit set at the top, and because it checks
    // whether the long-paper option was left settable.
    UpdateScanLengthRange(s);
}

void OnAutoScanSourceSettingChange(Orvane_Scanner* s) { AutoColorSideRule(s); }

// Cropping and the options for centre alignment, length detection and background colour exclude
// each other: turning it on shows its own settings and locks those.
void OnAutoCropDeskewChange(Orvane_Scanner* s) {
    const source_mode m = s->source_mode;
    if (s->val[OPT_AUTO_CROP_DESKEW].w) {
        for (int o = OPT_AUTO_CROP_DESKEW_ADJ_TOP; o <= OPT_BACKGROUND_SETTING; ++o) Show(s, o, true);
        // Multiple crops apply to the flatbed and the automatic source; for other sources the
        // switch is cleared before it is locked.
        if (!(m == Ovr_NORMAL || m == Ovr_AUTOMATIC)) {
            s->val[OPT_FLATBED_MULTICROP].w = SANE_FALSE;
            SetSettable(s, OPT_FLATBED_MULTICROP, false);
        }
        SetReadOnly(s, {OPT_CENTER_ALIGNMENT, OPT_ADDITIONAL_LENGTH_DETECTION, OPT_ADDITIONAL_LENGTH_DETECTION_LENGTH},
                    false);
        // The string is null while the options are still being built. Once it exists it is reset
        // first, so the handler below hides the length and updates the multifeed options.
        if (s->val[OPT_ADDITIONAL_LENGTH_DETECTION].s) SetString(s, OPT_ADDITIONAL_LENGTH_DETECTION, "Disable");
        OnAdditionalLengthDetectionChange(s);
        SetSettable(s, OPT_BG_COLOR_SETTING, false);
    } else {
        for (int o = OPT_AUTO_CROP_DESKEW_ADJ_TOP; o <= OPT_BACKGROUND_SETTING; ++o) Show(s, o, false);
        // On the flatbed these options stay as OnSourceModeChange locked them.
        if (m != Ovr_NORMAL) {
            SetReadOnly(s, {OPT_CENTER_ALIGNMENT, OPT_ADDITIONAL_LENGTH_DETECTION,
                            OPT_ADDITIONAL_LENGTH_DETECTION_LENGTH},
                        true);
            OnAdditionalLengthDetectionChange(s);
        }
        SetSettable(s, OPT_BG_COLOR_SETTING, true);
    }
}

// Shows the extra length when detection is in use and passes the change on to the multifeed
// options. It returns early while a string it needs is not yet built.
void OnAdditionalLengthDetectionChange(Orvane_Scanner* s) {
    if (!s->val[OPT_ADDITIONAL_LENGTH_DETECTION].s) return; /* not built yet */
    if (!ValueIs(s, OPT_ADDITIONAL_LENGTH_DETECTION, "Disable")) {
        SetActive(s, OPT_ADDITIONAL_LENGTH_DETECTION_LENGTH, true);
        // The longest extra length depends on the scan area, so the range is worked out when the
        // option comes into view.
        OnScanSizeChange(s);
    } else {
        SetActive(s, OPT_ADDITIONAL_LENGTH_DETECTION_LENGTH, false);
    }
    if (!s->val[OPT_ULTRASONIC].s) return;
    const bool any = ValueIs(s, OPT_ULTRASONIC, "Enable") || ValueIs(s, OPT_ADDITIONAL_LENGTH_DETECTION, "Enable");
    // Stopping after a multifeed needs a detector. Without one the switch is cleared before the
    // handler below reads it, so the mode falls back to "Stop" as well.
    if (!any) s->val[OPT_STOP_SCANNING_AFTER_MULTIFEED].w = SANE_FALSE;
    SetSettable(s, OPT_STOP_SCANNING_AFTER_MULTIFEED, any);
    OnStopScanAfterMultifeedChange(s);
}

void OnStopScanAfterMultifeedChange(Orvane_Scanner* s) {
    if (!s->val[OPT_STOP_SCANNING_AFTER_MULTIFEED_MODE].s) return;
    if (!s->val[OPT_STOP_SCANNING_AFTER_MULTIFEED].w) {
        SetSettable(s, OPT_STOP_SCANNING_AFTER_MULTIFEED_MODE, false);
        SetString(s, OPT_STOP_SCANNING_AFTER_MULTIFEED_MODE, "Stop");
        SetActive(s, OPT_STOP_SCANNING_AFTER_MULTIFEED_ASK_MODE_STATUS, false);
    } else {
        SetSettable(s, OPT_STOP_SCANNING_AFTER_MULTIFEED_MODE, true);
        // The status option has a use only when the mode is something other than a plain stop.
        SetActive(s, OPT_STOP_SCANNING_AFTER_MULTIFEED_ASK_MODE_STATUS,
                  !ValueIs(s, OPT_STOP_SCANNING_AFTER_MULTIFEED_MODE, "Stop"));
    }
}

// The two settings exclude each other: the threshold mode uses the threshold, and the other modes
// use the image size.
void OnBlankPageRemovalModeChange(Orvane_Scanner* s) {
    const bool threshold = ValueIs(s, OPT_BLANKPAGE_REMOVAL_MODE, "Threshold");
    SetSettable(s, OPT_BLANKPAGE_REMOVAL_THRESHOLD, threshold);
    SetSettable(s, OPT_BLANKPAGE_REMOVAL_IMAGE_SIZE, !threshold);
}

// A line length is needed only when lines of a single direction are removed.
void OnFormLineRemovalChange(Orvane_Scanner* s) {
    Show(s, OPT_FORM_LINE_REMOVAL_LINE_LENGTH,
         ValueIs(s, OPT_FORM_LINE_REMOVAL, "Horizontal") || ValueIs(s, OPT_FORM_LINE_REMOVAL, "Vertical"));
}

void OnDespeckleModeChange(Orvane_Scanner* s) {
    Show(s, OPT_DESPECKLE_RATIO, s->val[OPT_DESPECKLE].w);
    Show(s, OPT_DESPECKLE_DOTSNUMBER, s->val[OPT_DESPECKLE].w);
}

// The two cache options change meaning with the mode, so titles, range, values and the stored mode
// are replaced together. Values return to defaults: one image, locked by "Infinite"; three pages;
// or one unit of memory, locked by "Default". OnSourceModeChange later applies the same locking
// rule from the stored mode.
void UpdateCacheModeInfo(Orvane_Scanner* s) {
    Orvane_Device* hw = s->hw;
    SANE_Option_Descriptor& d110 = s->opt[OPT_CACHE_MODE_SETTING_1];
    SANE_Option_Descriptor& d111 = s->opt[OPT_CACHE_MODE_SETTING_2];
    const char* v = s->val[OPT_CACHE_MODE].s;
    if (strcmp(v, "None") == 0) {
        d110.title = d110.desc = "Infinite";
        d111.title = d111.desc = "Image Count";
        hw->cache_mode_setting_2_range = {1, 100, 1};
        s->val[OPT_CACHE_MODE_SETTING_1].w = SANE_TRUE;
        s->val[OPT_CACHE_MODE_SETTING_2].w = 1;
        s->adv_setting.CacheMode.Mode = 0;
        SetActive(s, OPT_CACHE_MODE_SETTING_1, true);
        SetSettable(s, OPT_CACHE_MODE_SETTING_2, false);
    } else if (strcmp(v, "Page Number") == 0) {
        d111.title = d111.desc = "Page Number";
        hw->cache_mode_setting_2_range = {1, 25, 1};
        s->val[OPT_CACHE_MODE_SETTING_1].w = SANE_FALSE;
        s->val[OPT_CACHE_MODE_SETTING_2].w = 3;
        s->adv_setting.CacheMode.Mode = 1;
        SetActive(s, OPT_CACHE_MODE_SETTING_1, false);
        SetSettable(s, OPT_CACHE_MODE_SETTING_2, true);
    } else if (strcmp(v, "Memory Size") == 0) {
        d110.title = d110.desc = "Default";
        d111.title = d111.desc = "Memory Size";
        // The upper limit is the figure obtained when the mode is chosen; it is not refreshed here
        // afterwards.
        hw->cache_mode_setting_2_range = {1, AvailableMemoryMiB(), 1};
        s->val[OPT_CACHE_MODE_SETTING_1].w = SANE_TRUE;
        s->val[OPT_CACHE_MODE_SETTING_2].w = 1;
        s->adv_setting.CacheMode.Mode = 2;
        SetActive(s, OPT_CACHE_MODE_SETTING_1, true);
        SetSettable(s, OPT_CACHE_MODE_SETTING_2, false);
    }
}

// Raises the length limit to the long-page maximum while long paper is on and settable, and
// restores the source's limit when it is not. bEnableLongPage remembers that the limit was raised.
void UpdateScanLengthRange(Orvane_Scanner* s) {
    Orvane_Device* hw = s->hw;
    if (s->val[OPT_LONG_PAPER_SCAN].w && IsSettable(s, OPT_LONG_PAPER_SCAN)) {
        SANE_Word max = hw->y_range.max;
        if (g_bNewOvraApi) {
            // Without a table of long-page lengths the present range stays as it is.
            if (!s->pLongPageIndex || s->newAbility.LongPageLengthIndex == 0) return;
            const int R = s->val[OPT_RESOLUTION].w;
            int target = 0, targetRes = 0;
            const int n = s->newAbility.LongPageLengthIndex;
            // Later hits replace earlier ones, so the table must be in ascending order of
            // resolution. With entries for 200, 300 and 600, a resolution of 300 takes its own
            // entry, 400 takes the 600 one, and 800 takes the last.
            for (int i = 0; i < n; ++i) {
                int r = s->pLongPageIndex[i].ResDivideTen * 10;
                if (r == R) {
                    target = i;
                    targetRes = R;
                } else if (r < R) {
                    if (i + 1 < n) {
                        target = i + 1;
                        targetRes = s->pLongPageIndex[i + 1].ResDivideTen * 10;
                    } else {
                        target = i;
                        targetRes = r;
                    }
                }
            }
            // No entry was at or below the resolution, so the first one serves: 100 takes the
            // entry for 200.
            if (targetRes == 0) {
                target = 0;
                targetRes = s->pLongPageIndex[0].ResDivideTen * 10;
            }
            // The resolution is a divisor below, so a zero entry ends the search without a change.
            if (targetRes == 0) return;
            const uint32_t len = s->pLongPageIndex[target].Length;
            DBG(3, "targetRes = %d, s->pLongPageIndex[targetIndex].Length = %u\n", targetRes, len);
            // Turns lines at the entry's resolution into millimetres in SANE fixed point, where
            // 65536 is 1.0. A length of 6000 at 300 gives 508 mm, stored as 33292288. The next
            // line holds larger results to the greatest SANE_Word.
            double v = (double)len * 25.4 / targetRes * 65536.0;
            max = v > 0x7FFFFFFF ? 0x7FFFFFFF : (SANE_Word)v;
            // With cropping on, lengths of 217 whole inches or more are held to 5486.4 mm, which
            // is 216 inches in fixed point. The integer division drops any part of an inch.
            if (s->val[OPT_AUTO_CROP_DESKEW].w && len / (unsigned)targetRes > 216) max = 359556710;
        } else {
            // The legacy driver gives the length in units of 1/300 inch.
            max = (SANE_Word)((double)s->dwLongPageLength * 25.4 / 300.0 * 65536.0);
        }
        max = MmOnStep(max);
        hw->y_range.max = max;
        // The scan area is extended to the full new length, not just allowed to reach it.
        s->val[OPT_BR_Y].w = max;
        s->bEnableLongPage = 1;
    } else if (s->bEnableLongPage) {
        // Reached only when the limit had been raised, so an ordinary change of source or
        // resolution does not overwrite the length the user set.
        hw->y_range.max = SourceMaxLength(s, s->source_mode);
        s->val[OPT_BR_Y].w = hw->y_range.max;
        s->bEnableLongPage = 0;
    }
}

// Recomputes two limits that depend on the scan area: the extra length allowed by the feeder and
// the width of edge cleanup.
void OnScanSizeChange(Orvane_Scanner* s) {
    const double tlx = FloatRound(s->val[OPT_TL_X].w), tly = FloatRound(s->val[OPT_TL_Y].w);
    const double brx = FloatRound(s->val[OPT_BR_X].w), bry = FloatRound(s->val[OPT_BR_Y].w);
    if (s->val[OPT_ADDITIONAL_LENGTH_DETECTION].s && !ValueIs(s, OPT_ADDITIONAL_LENGTH_DETECTION, "Disable")) {
        const double res = g_bNewOvraApi ? (s->newAbility.BaseRes ? s->newAbility.BaseRes : 300) : 300;
        const double h = std::trunc(bry * res / 25.4 - tly * res / 25.4);
        const double L = g_bNewOvraApi ? s->newAbility.ADFMaxLength : s->ability_ex.ADFMaxLength;
        // The room left in the feeder, in inches as fixed point. With the legacy driver, a maximum
        // of 4200 and an area 254 mm high give 14 - 10 = 4 inches, stored as 262144.
        double max = std::trunc((L / 300.0 - h / 300.0) * 65536.0);
        // An area longer than the feeder's maximum leaves no room, and a negative limit would put
        // the range upside down.
        if (max < 0) max = 0;
        SANE_Range& r = s->hw->additional_length_detection_range;
        r.max = StepBelow(r.min, (SANE_Word)max, r.quant);
        SANE_Word& length = s->val[OPT_ADDITIONAL_LENGTH_DETECTION_LENGTH].w;
        // A value set for a shorter area may now exceed the limit, so it is lowered with it.
        if (length > r.max) length = r.max;
    }
    const SANE_Word W = RoundMm(brx - tlx), H = RoundMm(bry - tly);
    // Cleanup may reach at most half the shorter side, so that opposite edges do not overlap: 210
    // by 297 mm gives 105. The next line keeps the limit at 1 or more for tiny areas.
    SANE_Word m = (SANE_Word)((W < H ? W : H) * 0.5);
    s->hw->edge_cleanup_range.max = m < 1 ? 1 : m;
}

}  // namespace ovrsane
