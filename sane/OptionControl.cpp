/* Getting and setting options, the device actions some of them trigger, and
 * the parameter query. */
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "Binding.h"
#include "EntryPoints.h"
#include "Internal.h"
#include "ScanThreads.h"
#include "sanei/SaneiConstrain.h"
#include "sanei/SaneiDebug.h"

namespace ovrsane {

// SetValue raises the first flag when the front end stores the table of OPT_GAMMA_VECTOR and the
// second for one of the tables after it; it does not lower them again. The third stays 1 except
// during the OnColorModeChange call that a new OPT_MULTISTREAM_LIST value makes.
int g_bAPSetGamma = 0, g_bAPSetRGBGamma = 0, g_bUpdateMultistreamInfo = 1;

// An option that holds no string matches no text, so callers need no null check of their own. The
// comparison is exact, including case.
bool ValueIs(const Orvane_Scanner* s, int o, const char* text) {
    return s->val[o].s && strcmp(s->val[o].s, text) == 0;
}

// The copy is made before the old string is freed: when memory runs out the option keeps its old
// value, and text may even point into the string being replaced. The option owns the copy, which
// must come from malloc because it is released with free.
void SetString(Orvane_Scanner* s, int o, const char* text) {
    char* copy = strdup(text);
    if (!copy) return;
    free(s->val[o].s);
    s->val[o].s = copy;
}

// Rounds to three decimals, halves away from zero. 25.39999 becomes 25399.99 + 0.5, floored to
// 25400, so 25.4; a negative value takes the ceil branch, so that -1.2346 gives -1.235.
double Round3(double mm) { return (mm < 0 ? std::ceil(mm * 1000.0 - 0.5) : std::floor(mm * 1000.0 + 0.5)) / 1000.0; }
// SANE_Fixed counts in 1/65536, so 25.4 mm is held as 1664614, which reads back as about 25.39999.
// Without the rounding, code that truncates afterwards would lose a unit: at 300 dpi GetParameters
// would get 299 pixels instead of 300.
double FloatRound(SANE_Word fixed) { return Round3(SANE_UNFIX(fixed)); }

namespace {

/* Driver writes of one NVM value; false when the driver reports a failure. */
bool WriteNvm(long tag, long type, void* data, uint16_t legacyTag, uint32_t legacySize, bool legacy) {
    // The two driver interfaces report success in opposite ways: the newer call returns 0, the
    // legacy one non-zero. An entry point the driver does not offer counts as success, so the
    // option can still be set.
    long r = 0;
    if (g_bNewOvraApi) {
        if (!g_OvrWriteNVMData) return true;
        r = g_OvrWriteNVMData(kAppId, &g_HDevice, tag, type, data, 1);
        DBG(3, "OvrWriteNVMData(tag %ld) = %ld\n", tag, r);
        return r == 0;
    }
    // A caller passes legacy = false for a value that has no legacy tag; the older driver is then
    // not called and the result is success.
    if (!legacy || !g_SetNVRAMValue) return true;
    return g_SetNVRAMValue(data, legacySize, legacyTag) != 0;
}

// Zero minutes is what SetValue sends for "Disable". The legacy arguments to WriteNvm are dummies
// here, as the older driver has its own function for this time.
bool SendPowerSaving(uint16_t minutes) {
    if (g_bNewOvraApi) return WriteNvm(6, 2, &minutes, 0, 0, false);
    return g_SetPowerSavingTime ? g_SetPowerSavingTime(minutes) != 0 : true;
}

bool SendPowerOff(uint16_t minutes) {
    if (g_bNewOvraApi) return WriteNvm(7, 2, &minutes, 0, 0, false);
    return g_SendPowerOffTime ? g_SendPowerOffTime(minutes) != 0 : true;
}

// True means paper is present or the driver has no way to tell. *failure is written only together
// with a false result, so a caller's SANE_STATUS_GOOD survives the other paths.
bool SensorPaper(SANE_Status* failure) {
    if (g_bNewOvraApi) {
        if (!g_OvrSensorStatus) return true;
        int64_t sensor = 0;
        uint8_t byte = 0;
        if (g_OvrSensorStatus(kAppId, &g_HDevice, &sensor, &byte, 0) != 0 || byte == 0) {
            *failure = SANE_STATUS_NO_DOCS;
            return false;
        }
        return true;
    }
    if (!g_GetADFStatus) return true;
    uint8_t byte = 0;
    // The legacy status is judged by bit 0 alone, whereas the newer interface takes a non-zero
    // byte as paper: a byte of 2 is paper there and no paper here.
    if (!g_GetADFStatus(&byte) || !(byte & 1)) {
        *failure = SANE_STATUS_NO_DOCS;
        return false;
    }
    return true;
}

// Blocks the caller for the whole calibration. The capability bit is tested first, so a scanner
// without it is not asked about paper; it gets SANE_STATUS_GOOD with nothing done, as does a
// driver without the reset call. Missing paper gives SANE_STATUS_NO_DOCS.
SANE_Status OnDoCalibration(Orvane_Scanner* s) {
    DBG(2, "=>OnDoCalibration()\n");
    SANE_Status st = SANE_STATUS_GOOD;
    if (g_bNewOvraApi) {
        if ((s->newAbility.ScannerCapability1 & 0x10) && SensorPaper(&st) && g_OvrResetCalibrationData) {
            uint32_t count = 0;
            long r = g_OvrResetCalibrationData(kAppId, &g_HDevice, &count);
            if (r != 0) {
                st = GetSaneStatus(ERR_TYPE_NEWAPI, &r, "OvrResetCalibrationData");
            } else {
                // The reset call filled in count, the number of passes to run. A count of 3 means
                // three calibration calls with a one-second pause after each; a count of 0 runs
                // none. A failing pass leaves the loop with its driver code translated.
                while (count != 0 && st == SANE_STATUS_GOOD) {
                    if (g_OvrDoCalibrationData && (r = g_OvrDoCalibrationData(kAppId, &g_HDevice)) != 0) {
                        st = GetSaneStatus(ERR_TYPE_NEWAPI, &r, "OvrDoCalibrationData");
                        break;
                    }
                    sleep(1);
                    --count;
                }
            }
        }
    } else if ((s->ability_ex.ScannerCapability & 0x100) && SensorPaper(&st) && g_ResetCalibrationData) {
        uint16_t count = 0;
        if (!g_ResetCalibrationData(&count)) {
            st = GetSaneStatus(ERR_TYPE_API, nullptr, "ResetCalibrationData");
        } else {
            while (count != 0) {
                if (g_DoCalibrationData && !g_DoCalibrationData()) {
                    if ((s->ability_ex.DriverFunctionSupport2 & 0x80000) && g_GetLastStatusCode) {
                        long code = -2002;
                        // code starts at -2002 so that the loop is entered, and the poll repeats
                        // once a second while the driver keeps answering that, at most 600 times
                        // or about ten minutes. Another code ends the wait at once.
                        for (int i = 0; i < 600 && code == -2002; ++i) {
                            g_GetLastStatusCode(nullptr, &code);
                            if (code == -2002) sleep(1);
                        }
                        if (code == 0) g_DoCalibrationData();
                    }
                    // The decrement below turns this 1 into 0, so a pass that failed is the last
                    // one whatever count was left.
                    count = 1;
                }
                sleep(1);
                --count;
            }
        }
    }
    DBG(2, "<=OnDoCalibration(), status = %s\n", get_error_string(st));
    return st;
}

// Succeeds without moving paper when the newer interface or its release call is absent. The third
// argument is the direction: 1 when OPT_EJECT_TO_OPPOSITE is set, 2 otherwise.
SANE_Status OnEjectPaper(Orvane_Scanner* s) {
    if (!g_bNewOvraApi || !g_OvrReleasePaper) return SANE_STATUS_GOOD;
    long r = g_OvrReleasePaper(kAppId, &g_HDevice, s->val[OPT_EJECT_TO_OPPOSITE].w ? 1 : 2, -1, 0);
    return r == 0 ? SANE_STATUS_GOOD : GetSaneStatus(ERR_TYPE_NEWAPI, &r, "OvrReleasePaper");
}

/* A counter reset; the counter reads 0 and its button goes inactive once the write succeeded. */
SANE_Status ResetCounter(Orvane_Scanner* s, int counter, int button, long tag, uint16_t legacyTag, bool legacy) {
    // Four bytes wide to agree with the size of 4 passed to WriteNvm for the legacy driver; change
    // the two together.
    uint32_t zero = 0;
    if (!WriteNvm(tag, 3, &zero, legacyTag, 4, legacy)) return SANE_STATUS_IO_ERROR;
    s->val[counter].w = 0;
    SetActive(s, button, false);
    return SANE_STATUS_GOOD;
}

// Supplies the value of OPT_GET_ADF_STATUS, and 0 when the driver has no status call. The newer
// interface's byte is passed on as it is. For the legacy one a set bit 0 is reduced to plain 1, so
// 5 reads as 1, while 4 stays 4.
uint8_t AdfStatusQuery() {
    uint8_t byte = 0;
    if (g_bNewOvraApi) {
        if (g_OvrSensorStatus) {
            int64_t sensor = 0;
            g_OvrSensorStatus(kAppId, &g_HDevice, &sensor, &byte, 0);
        }
        return byte;
    }
    if (!g_GetADFStatus) return 0;
    int ok = g_GetADFStatus(&byte);
    return (ok && (byte & 1)) ? 1 : byte;
}

/* Options whose set operates the device (NVM writes, calibration, paper
 * eject): not while a job holds it. */
bool IsDeviceAction(int o) {
    // ControlOption refuses these with SANE_STATUS_DEVICE_BUSY once a job has started. Other
    // options are then set on the pending copy, but SetValue would reach the real scanner for
    // these even when given the copy. An option whose case in SetValue gains a device call belongs
    // in this list.
    switch (o) {
    case OPT_POWERSAVING: case OPT_POWERSAVING_TIME: case OPT_POWEROFF: case OPT_POWEROFF_TIME:
    case OPT_RESET_PADSCAN_COUNT: case OPT_RESET_ROLLER_COUNT: case OPT_RESET_REVERSE_ROLLER_COUNT:
    case OPT_RESET_PICKUP_ROLLER_COUNT: case OPT_CALIBRATION: case OPT_EJECTPAPER: case OPT_PREFEED:
    case OPT_PREFEED_TIME:
        return true;
    default:
        return false;
    }
}

// Called before the value is constrained, so the log shows what the front end sent. The string is
// printed with d.size as its limit because it need not be terminated within that space. A fixed
// value appears as its raw integer, 25.4 as 1664614.
void LogValue(const SANE_Option_Descriptor& d, const void* value) {
    switch (d.type) {
    case SANE_TYPE_BOOL:
        DBG(3, "Type : SANE_TYPE_BOOL, val = [ %s ]\n", *(const SANE_Word*)value ? "SANE_TRUE" : "SANE_FALSE");
        break;
    case SANE_TYPE_INT: DBG(3, "Type : SANE_TYPE_INT, val = [ %d ]\n", *(const SANE_Word*)value); break;
    case SANE_TYPE_FIXED: DBG(3, "Type : SANE_TYPE_FIXED, val = [ %d ]\n", *(const SANE_Word*)value); break;
    case SANE_TYPE_STRING: DBG(3, "Type : SANE_TYPE_STRING, val = [ %.*s ]\n", d.size, (const char*)value); break;
    default: break;
    }
}

// Stores the value first and then runs the option's consequences, since the handlers read the new
// value from s->val. s is either the handle or its pending copy. The value must already have
// passed sanei_constrain_value. When a device write fails, the new value stays stored and the
// error is returned along with the reload flags.
SANE_Status SetValue(Orvane_Scanner* s, int o, void* value, SANE_Int* info) {
    SANE_Option_Descriptor& d = s->opt[o];
    const SANE_Int OPT = SANE_INFO_RELOAD_OPTIONS, PAR = SANE_INFO_RELOAD_PARAMS;
    SANE_Int flags = 0;
    SANE_Status st = SANE_STATUS_GOOD;
    // Keeps at most d.size characters of a string and adds its own terminator, so an unterminated
    // buffer is not read past its end. The old string is freed only once the copy exists; false
    // means no memory and an unchanged option.
    auto store = [&]() {
        if (d.type == SANE_TYPE_STRING) {
            size_t n = strnlen(static_cast<const char*>(value), (size_t)d.size);
            char* copy = static_cast<char*>(malloc(n + 1));
            if (!copy) return false;
            memcpy(copy, value, n);
            copy[n] = '\0';
            free(s->val[o].s);
            s->val[o].s = copy;
        } else if (d.type == SANE_TYPE_BOOL || d.type == SANE_TYPE_INT || d.type == SANE_TYPE_FIXED) {
            s->val[o].w = *static_cast<SANE_Word*>(value);
        }
        return true;
    };
    // The gamma vectors are arrays, so they must be handled before store(), which would take only
    // the first word of an integer option. The subtraction relies on the vector options being
    // consecutive and in the order of gamma_table.
    if (o >= OPT_GAMMA_VECTOR && o <= OPT_GAMMA_VECTOR_B) {
        memcpy(s->gamma_table[o - OPT_GAMMA_VECTOR], value, (size_t)d.size);
        if (o == OPT_GAMMA_VECTOR) g_bAPSetGamma = 1; else g_bAPSetRGBGamma = 1;
        DBG(3, "OPT_GAMMA_VECTOR(%d), option = %d\n", o - OPT_GAMMA_VECTOR, o);
        DBG(3, "AP Set gamma\n");
        return SANE_STATUS_GOOD;
    }
    // Setting the cache mode it already has skips UpdateCacheModeInfo and the option reload. The
    // test must precede store(), after which the two strings would always be equal.
    if (o == OPT_CACHE_MODE && ValueIs(s, o, static_cast<const char*>(value))) return SANE_STATUS_GOOD;
    // A button has no value to keep, and ControlOption lets its value pointer through even when it
    // is null.
    if (d.type != SANE_TYPE_BUTTON && !store()) return SANE_STATUS_NO_MEM;
    auto& adv = s->adv_setting;
    switch (o) {
    case OPT_MODE:
        // GetParameters chooses the frame format from c_mode, so it has to follow the option's
        // string.
        s->c_mode = match_color_mode(s->hw, s->val[o].s);
        OnColorModeChange(s);
        flags = OPT | PAR;
        break;
    case OPT_RESOLUTION:
        UpdateScanLengthRange(s);
        // Pixel counts depend on the resolution, so the parameters always need a reload; the
        // descriptors are reported as changed only while long paper scanning is on.
        flags = PAR | (s->val[OPT_LONG_PAPER_SCAN].w ? OPT : 0);
        break;
    case OPT_PREVIEW: flags = PAR; break;
    case OPT_SOURCE:
        s->source_mode = match_source_mode(s->hw, s->val[o].s);
        OnSourceModeChange(s);
        flags = OPT | PAR;
        break;
    case OPT_TL_X: case OPT_TL_Y: case OPT_BR_X: case OPT_BR_Y:
        OnScanSizeChange(s);
        flags = OPT | PAR;
        break;
    case OPT_CENTER_ALIGNMENT: s->bCenterAlignment = s->val[o].w ? 1 : 0; break;
    case OPT_LONG_PAPER_SCAN: UpdateScanLengthRange(s); flags = OPT | PAR; break;
    case OPT_ULTRASONIC: {
        const bool en = ValueIs(s, o, "Enable");
        SetSettable(s, OPT_ULTRASONIC_SENSITIVITY, en);
        // Either of the two multi-feed detections is enough to keep the stop option settable. When
        // both are off its value is cleared before OnStopScanAfterMultifeedChange runs, so that
        // the handler sees it as off.
        const bool any = en || ValueIs(s, OPT_ADDITIONAL_LENGTH_DETECTION, "Enable");
        if (!any) s->val[OPT_STOP_SCANNING_AFTER_MULTIFEED].w = 0;
        SetSettable(s, OPT_STOP_SCANNING_AFTER_MULTIFEED, any);
        OnStopScanAfterMultifeedChange(s);
        flags = OPT;
        break;
    }
    case OPT_ADDITIONAL_LENGTH_DETECTION: OnAdditionalLengthDetectionChange(s); flags = OPT; break;
    case OPT_STOP_SCANNING_AFTER_MULTIFEED: OnStopScanAfterMultifeedChange(s); flags = OPT; break;
    // The running job's answer goes to a global, and ControlOption lets this option through even
    // while a page is open.
    case OPT_STOP_SCANNING_AFTER_MULTIFEED_ASK_MODE_STATUS: g_askSelection = s->val[o].w; break;
    case OPT_STOP_SCANNING_AFTER_MULTIFEED_MODE:
        SetActive(s, OPT_STOP_SCANNING_AFTER_MULTIFEED_ASK_MODE_STATUS,
                  s->val[OPT_STOP_SCANNING_AFTER_MULTIFEED].w && ValueIs(s, o, "Ask"));
        flags = OPT;
        break;
    // "Disable" sends 0 and hides the time but leaves its value alone, so enabling again sends the
    // minutes that were set before. The power-off pair below works the same way.
    case OPT_POWERSAVING:
        if (ValueIs(s, o, "Disable")) {
            SetActive(s, OPT_POWERSAVING_TIME, false);
            if (!SendPowerSaving(0)) st = SANE_STATUS_IO_ERROR;
        } else {
            SetActive(s, OPT_POWERSAVING_TIME, true);
            if (!SendPowerSaving((uint16_t)s->val[OPT_POWERSAVING_TIME].w)) st = SANE_STATUS_IO_ERROR;
        }
        flags = OPT;
        break;
    case OPT_POWERSAVING_TIME:
        s->hw->powerofftime_range.min = s->val[o].w & 0xFFFF;
        if (!SendPowerSaving((uint16_t)s->val[o].w)) st = SANE_STATUS_IO_ERROR;
        flags = OPT;
        break;
    case OPT_POWEROFF:
        if (ValueIs(s, o, "Disable")) {
            SetActive(s, OPT_POWEROFF_TIME, false);
            if (!SendPowerOff(0)) st = SANE_STATUS_IO_ERROR;
        } else {
            SetActive(s, OPT_POWEROFF_TIME, true);
            if (!SendPowerOff((uint16_t)s->val[OPT_POWEROFF_TIME].w)) st = SANE_STATUS_IO_ERROR;
        }
        flags = OPT;
        break;
    case OPT_POWEROFF_TIME:
        if (!SendPowerOff((uint16_t)s->val[o].w)) st = SANE_STATUS_IO_ERROR;
        break;
    // The numbers are the newer interface's tag and the legacy tag. The reverse and pickup roller
    // counters have no legacy tag, hence their 0 and false.
    case OPT_RESET_PADSCAN_COUNT: st = ResetCounter(s, OPT_PADSCAN_COUNT, o, 4, 8, true); flags = OPT; break;
    case OPT_RESET_ROLLER_COUNT: st = ResetCounter(s, OPT_ROLLER_COUNT, o, 5, 9, true); flags = OPT; break;
    case OPT_RESET_REVERSE_ROLLER_COUNT:
        st = ResetCounter(s, OPT_REVERSE_ROLLER_COUNT, o, 11, 0, false);
        flags = OPT;
        break;
    case OPT_RESET_PICKUP_ROLLER_COUNT:
        st = ResetCounter(s, OPT_PICKUP_ROLLER_COUNT, o, 12, 0, false);
        flags = OPT;
        break;
    case OPT_CALIBRATION: st = OnDoCalibration(s); break;
    case OPT_AUTO_CROP_DESKEW: OnAutoCropDeskewChange(s); UpdateScanLengthRange(s); flags = OPT; break;
    case OPT_ROTATION: SetActive(s, OPT_AUTO_ORIENTATION_MODE, ValueIs(s, o, "Auto Orientation")); flags = OPT; break;
    case OPT_BLANKPAGE_REMOVAL:
        if (s->val[o].w) {
            SetSettable(s, OPT_BLANKPAGE_REMOVAL_MODE, true);
            OnBlankPageRemovalModeChange(s);
        } else {
            // Walks the enumerators by number, so everything between these two must be an option
            // of blank page removal. When switched on, only the mode is released here and its
            // handler deals with the rest.
            for (int x = OPT_BLANKPAGE_REMOVAL_MODE; x <= OPT_BLANKPAGE_REMOVAL_IMAGE_SIZE; ++x) SetSettable(s, x, false);
        }
        flags = OPT;
        break;
    case OPT_BLANKPAGE_REMOVAL_MODE: OnBlankPageRemovalModeChange(s); flags = OPT; break;
    case OPT_COLORDROPOUT: OnColorDropoutChange(s); flags = OPT; break;
    case OPT_ADV_COLORDROPOUT: OnAdvColorDropoutChange(s); flags = OPT; break;
    case OPT_ADV_COLORDROPOUT_MODE:
        SetSettable(s, OPT_ADV_COLORDROPOUT_Threshold, ValueIs(s, o, "Quality"));
        flags = OPT;
        break;
    case OPT_DESPECKLE: OnDespeckleModeChange(s); flags = OPT; break;
    case OPT_DESPECKLE_RATIO: {
        SANE_Word r = s->val[o].w;
        // The upper limit is one less than the pixels in a square of side 2r + 1: a ratio of 1
        // gives 3 * 3 - 1 = 8, a ratio of 2 gives 24.
        s->hw->despeckle_dots_range = {0, (2 * r + 1) * (2 * r + 1) - 1, 1};
        flags = OPT;
        break;
    }
    case OPT_FORM_LINE_REMOVAL:
        // The index is clamped at 0 before the cast, as a negative one would wrap: -1 would become
        // 255. The other list options below use the same clamp.
        adv.FormLineRemoval = (unsigned char)(ListIndex(gFormLineRemovalMode_list, s->val[o].s) > 0
                                                  ? ListIndex(gFormLineRemovalMode_list, s->val[o].s) : 0);
        OnFormLineRemovalChange(s);
        flags = OPT;
        break;
    case OPT_FILTER: {
        int i = ListIndex(gFilter_list, s->val[o].s);
        adv.Filter = (unsigned char)(i > 0 ? i : 0);
        break;
    }
    case OPT_SPLIT_IMAGE: {
        int i = ListIndex(gSplitImageMode_list, s->val[o].s);
        adv.SplitImage = (unsigned char)(i > 0 ? i : 0);
        break;
    }
    case OPT_EDGE_CLEANUP:
        for (int x : {OPT_EDGE_CLEANUP_COLOR, OPT_EDGE_CLEANUP_RANGE, OPT_EDGE_EXTEND}) Show(s, x, s->val[o].w);
        flags = OPT;
        break;
    case OPT_MERGE2SIDES_MODE: {
        int i = ListIndex(gMergeImageMode_list, s->val[o].s);
        adv.MergeTwoSidesMode = (unsigned char)(i > 0 ? i : 0);
        break;
    }
    case OPT_BG_PROCESS: UpdateBGProcessInfo(s); OnBGProcessChange(s); flags = OPT; break;
    case OPT_BG_PROCESS_SENSITIVITY: adv.BackgroundProcess.Sensitivity = (unsigned char)s->val[o].w; break;
    case OPT_BG_PROCESS_SETTING:
        OnBGProcessChange(s);
        // One option serves two background processes, and BGProcess tells which field it fills. In
        // both, the named choice is 0 and the alternative 1.
        if (adv.BackgroundProcess.BGProcess == 1) adv.BackgroundProcess.Mode = ValueIs(s, o, "Auto") ? 0 : 1;
        if (adv.BackgroundProcess.BGProcess == 2) adv.BackgroundProcess.FillColor = ValueIs(s, o, "Custom") ? 0 : 1;
        flags = OPT;
        break;
    case OPT_BG_PROCESS_FILLCOLOR_GRAY: adv.BackgroundProcess.FillColor_Gray = (unsigned char)s->val[o].w; break;
    case OPT_BG_PROCESS_FILLCOLOR_R: adv.BackgroundProcess.FillColor_R = (unsigned char)s->val[o].w; break;
    case OPT_BG_PROCESS_FILLCOLOR_G: adv.BackgroundProcess.FillColor_G = (unsigned char)s->val[o].w; break;
    case OPT_BG_PROCESS_FILLCOLOR_B: adv.BackgroundProcess.FillColor_B = (unsigned char)s->val[o].w; break;
    case OPT_GRAY_TYPE: {
        int i = ListIndex(gGrayImageMode_list, s->val[o].s);
        adv.Gray.GrayQuality = (unsigned char)(i > 0 ? i : 0);
        // The threshold can be set only with the first entry of the gray list, which is also what
        // an unlisted string falls back to.
        SetSettable(s, OPT_GRAY_THRESHOLD, adv.Gray.GrayQuality == 0);
        flags = OPT;
        break;
    }
    case OPT_GRAY_THRESHOLD: adv.Gray.Threshold = (unsigned char)s->val[o].w; break;
    case OPT_BINARIZATION: OnBinarizationChange(s); UpdateBinarizationInfo(s); flags = OPT; break;
    case OPT_BINARIZATION_SENSITIVITY_THRESHOLD:
        // The same option carries the sensitivity for binarization 0 and the threshold for 1; in
        // other modes neither field changes.
        if (adv.BW.Binarization == 0) adv.BW.Sensitivity = (unsigned char)s->val[o].w;
        if (adv.BW.Binarization == 1) adv.BW.Threshold = (unsigned char)s->val[o].w;
        break;
    // Turns the fixed value into a whole number, dropping the fraction toward zero: -1.5 is stored
    // as -98304 and gives -1, where a right shift would give -2.
    case OPT_BINARIZATION_BRIGHTNESS: adv.BW.Brightness = (short)(s->val[o].w / 65536); break;
    case OPT_CACHE_MODE: UpdateCacheModeInfo(s); flags = OPT; break;
    case OPT_CACHE_MODE_SETTING_1: SetSettable(s, OPT_CACHE_MODE_SETTING_2, !s->val[o].w); flags = OPT; break;
    case OPT_EJECTPAPER: st = OnEjectPaper(s); break;
    case OPT_PREFEED: {
        SetSettable(s, OPT_PREFEED_TIME, s->val[o].w);
        // The device value for off is 2, not 0.
        uint8_t b = s->val[o].w ? 1 : 2;
        if (!WriteNvm(8, 1, &b, 14, 1, true)) st = SANE_STATUS_IO_ERROR;
        flags = OPT;
        break;
    }
    case OPT_PREFEED_TIME: {
        // Sent in tenths. FloatRound matters because the cast truncates: 0.3 held as 19660 reads
        // back as 0.29999 and would be sent as 2, but rounded first it gives 3.
        uint8_t tenths = (uint8_t)(int)(FloatRound(s->val[o].w) * 10.0);
        if (!WriteNvm(9, 1, &tenths, 15, 1, true)) st = SANE_STATUS_IO_ERROR;
        break;
    }
    case OPT_MULTISTREAM_LIST: {
        const char* v = s->val[o].s;
        if (adv.MultistreamColorType == 0) {
            // The colour list skips mode 1, so its second entry stands for mode 2; the gray list
            // below needs no such map. A fifth entry in the colour list would need a fifth number
            // here.
            static const unsigned char kMap[4] = {0, 2, 3, 4};
            int i = ListIndex(gColorMultistream_list, v);
            if (i >= 0) adv.MultistreamListMode = kMap[i];
        } else if (adv.MultistreamColorType == 1) {
            int i = ListIndex(gGrayMultistream_list, v);
            if (i >= 0) adv.MultistreamListMode = (unsigned char)i;
        }
        // The flag is down only around this one call. It must be raised again on every way out, so
        // do not put a return between the two assignments.
        g_bUpdateMultistreamInfo = 0;
        OnColorModeChange(s);
        g_bUpdateMultistreamInfo = 1;
        flags = OPT;
        break;
    }
    case OPT_COLOR_MATCH: {
        int i = ListIndex(gColorMatch_list, s->val[o].s);
        // The first two entries are accepted in any case, later ones only if loadCM_success is
        // set; otherwise the ColorMatch setting keeps its previous number.
        if (i >= 0 && (g_pInitStatus->loadCM_success || i <= 1)) adv.Color.ColorMatch = (unsigned char)i;
        break;
    }
    case OPT_AUTO_SCAN_SOURCE_SETTING: OnAutoScanSourceSettingChange(s); flags = OPT; break;
    default: break;
    }
    // The flags are added, not assigned, because sanei_constrain_value may already have marked the
    // value as inexact in the same word.
    if (info) *info |= flags;
    return st;
}

}  // namespace

// The pointer leads into the handle itself, so the front end may keep it while the handle is open
// and sees later changes through it. An index out of range gives null.
const SANE_Option_Descriptor* GetOptionDescriptor(SANE_Handle h, SANE_Int option) {
    Orvane_Scanner* s = static_cast<Orvane_Scanner*>(h);
    if (!s || option < 0 || option >= NUM_OPTIONS) return nullptr;
    return &s->opt[option];
}

SANE_Status ControlOption(SANE_Handle h, SANE_Int o, SANE_Action action, void* value, SANE_Int* info) {
    Orvane_Scanner* s = static_cast<Orvane_Scanner*>(h);
    SANE_Status st = SANE_STATUS_GOOD;
    auto done = [&](SANE_Status r) {
        DBG(3, "<=sane_control_option(), status = %s\n", get_error_string(r));
        return r;
    };
    // Cleared before any check, so a refused call reports no reloads and SetValue can add its bits
    // to a known start.
    if (info) *info = 0;
    if (!s || o < 0 || o >= NUM_OPTIONS) return done(SANE_STATUS_INVAL);
    DBG(3, "=>sane_control_option(), option = %d, name = %s, %s\n", o, s->opt[o].name ? s->opt[o].name : "",
        action == SANE_ACTION_SET_VALUE ? "SANE_ACTION_SET_VALUE" : "SANE_ACTION_GET_VALUE");
    const bool askAnswer = o == OPT_STOP_SCANNING_AFTER_MULTIFEED_ASK_MODE_STATUS;
    // While a page is open, reading stays possible but setting is refused, except for the
    // multi-feed answer.
    if (s->bPageOpen && action == SANE_ACTION_SET_VALUE) {
        if (askAnswer) {
            DBG(3, "It is scanning, but this option is in the whitelist.\n");
        } else {
            DBG(3, "It is scanning. The value cannot be set.\n");
            return done(SANE_STATUS_DEVICE_BUSY);
        }
    }
    /* Between the pages of a job the options are set on a copy of the option
     * side; the job goes on with the values it started with. The answer to
     * a multi-feed question is for the job itself. */
    Orvane_Scanner* side = s;
    if (s->start_scan_job && !askAnswer) {
        if (action == SANE_ACTION_SET_VALUE) {
            if (IsDeviceAction(o)) {
                DBG(3, "The device is in a job. The action cannot run now.\n");
                return done(SANE_STATUS_DEVICE_BUSY);
            }
            // The first set between pages needs the copy; if it cannot be had, the call fails and
            // the job's own values stay untouched.
            if (!(side = PendingOptions(s))) return done(SANE_STATUS_NO_MEM);
        } else if (s->pendingOptions) {
            // Once a copy exists, reads come from it, so the front end gets back what it has just
            // set. Until then they show the job's values.
            side = s->pendingOptions;
        }
    }
    DBG(3, "Option Active : [ %s ]\n", IsActive(side, o) ? "TRUE" : "FALSE");
    DBG(3, "Option Settable : [ %s ]\n", IsSettable(side, o) ? "TRUE" : "FALSE");
    // An inactive option can be neither read nor set; one that is active but not settable can
    // still be read.
    if (!IsActive(side, o)) return done(SANE_STATUS_INVAL);
    const SANE_Option_Descriptor& d = side->opt[o];
    if (action == SANE_ACTION_GET_VALUE) {
        if (!value) return done(SANE_STATUS_INVAL);
        // The sensor is asked afresh on each read, and the switch below then returns the stored
        // result like any other value.
        if (o == OPT_GET_ADF_STATUS) side->val[o].w = AdfStatusQuery();
        switch (d.type) {
        case SANE_TYPE_BOOL: case SANE_TYPE_FIXED:
            *static_cast<SANE_Word*>(value) = side->val[o].w;
            break;
        case SANE_TYPE_INT:
            // A gamma vector is returned whole, d.size bytes of it, so the caller's buffer must be
            // that large.
            if (o >= OPT_GAMMA_VECTOR && o <= OPT_GAMMA_VECTOR_B)
                memcpy(value, side->val[o].wa, (size_t)d.size);
            else
                *static_cast<SANE_Word*>(value) = side->val[o].w;
            break;
        case SANE_TYPE_STRING: {
            // d.size includes the terminator, so at most d.size - 1 characters are copied: with a
            // size of 8, a string of ten characters is returned as its first seven and a null.
            size_t n = side->val[o].s ? strnlen(side->val[o].s, (size_t)d.size - 1) : 0;
            memcpy(value, side->val[o].s ? side->val[o].s : "", n);
            static_cast<char*>(value)[n] = '\0';
            break;
        }
        default: break;
        }
        return done(SANE_STATUS_GOOD);
    }
    /* No option of the table has an automatic setting (SANE_CAP_AUTOMATIC). */
    if (action == SANE_ACTION_SET_AUTO) return done(SANE_STATUS_INVAL);
    if (action != SANE_ACTION_SET_VALUE) return done(SANE_STATUS_INVAL);
    if (!IsSettable(side, o)) return done(SANE_STATUS_INVAL);
    // Buttons and groups carry no value, so a null pointer is accepted for them and nothing is
    // checked.
    if (d.type != SANE_TYPE_BUTTON && d.type != SANE_TYPE_GROUP) {
        if (!value) return done(SANE_STATUS_INVAL);
        LogValue(d, value);
        // May adjust the caller's value in place to fit the option's range or list and note that
        // in info. It has to come before SetValue, which stores the adjusted value.
        st = sanei_constrain_value(&d, value, info);
        if (st != SANE_STATUS_GOOD) return done(st);
    }
    if (o == OPT_NUM_OPTS || o == OPT_MODE_GROUP) return done(SANE_STATUS_GOOD);
    st = SetValue(side, o, value, info);
    /* The descriptors the front end holds are the handle's. */
    if (side != s) memcpy(s->opt, side->opt, sizeof s->opt);
    return done(st);
}

// Outside a scan the parameters are worked out from the options on each call and kept in the
// handle, even if params is null. During a scan nothing is recomputed and the caller gets the
// stored params_after_ip.
SANE_Status GetParameters(SANE_Handle h, SANE_Parameters* params) {
    Orvane_Scanner* s = static_cast<Orvane_Scanner*>(h);
    if (!s) return SANE_STATUS_INVAL;
    DBG(3, "=>sane_get_parameters()\n");
    if (!s->scanning) {
        // The width is divided by this number, so zero or a negative answer is replaced by 1,
        // which leaves the width as it is.
        int boundary = get_pixel_boundary(s);
        if (boundary <= 0) boundary = 1;
        const int res = s->val[OPT_RESOLUTION].w;
        Orvane_Dimensions& g = s->ovrdimen;
        // Millimetres to whole pixels, rounded down for positive lengths: 210 mm at 300 dpi is
        // 2480.3, so 2480.
        auto px = [&](int o) { return (long)std::trunc(FloatRound(s->val[o].w) * res / 25.4); };
        g.tlx = px(OPT_TL_X); g.tly = px(OPT_TL_Y); g.brx = px(OPT_BR_X); g.bry = px(OPT_BR_Y);
        g.xres = g.yres = res;
        SANE_Parameters p{};
        // The width is cut down to a multiple of the boundary: 2480 pixels with a boundary of 32
        // give 77 * 32 = 2464. The line count is not aligned but loses line_difference.
        p.pixels_per_line = (SANE_Int)(((g.brx - g.tlx) / boundary) * boundary);
        p.lines = (SANE_Int)(g.bry - g.tly - g.line_difference);
        // A width of 2464 takes 308 bytes a line in black and white, 2464 in gray and 7392 in
        // colour. Automatic detection is announced as colour, the largest of the three.
        switch (s->c_mode) {
        case Ovr_THRESHOLDED: p.format = SANE_FRAME_GRAY; p.bytes_per_line = p.pixels_per_line / 8; p.depth = 1; break;
        case Ovr_GRAYSCALE: p.format = SANE_FRAME_GRAY; p.bytes_per_line = p.pixels_per_line; p.depth = 8; break;
        case Ovr_TRUECOLOR: case Ovr_AUTO_DETECTION:
            p.format = SANE_FRAME_RGB; p.bytes_per_line = 3 * p.pixels_per_line; p.depth = 8;
            break;
        // Returns before the results are stored, so params and params_after_ip keep their earlier
        // contents, though ovrdimen already has the new dimensions.
        default:
            DBG(1, "sane_get_parameters : Invalid Mode = %d\n", s->c_mode);
            return SANE_STATUS_INVAL;
        }
        // Colour comes as one interleaved RGB frame, not as three separate ones, so the first
        // frame is also the last.
        p.last_frame = SANE_TRUE;
        s->params = p;
        s->params_after_ip = p;
    }
    if (params) {
        *params = s->params_after_ip;
        DBG(3, "format = %d\n", params->format);
        DBG(3, "depth = %d\n", params->depth);
        DBG(3, "pixels_per_line = %d\n", params->pixels_per_line);
        DBG(3, "bytes_per_line = %d\n", params->bytes_per_line);
        DBG(3, "lines = %d\n", params->lines);
        DBG(3, "last_frame = %d\n", params->last_frame);
    }
    return SANE_STATUS_GOOD;
}

}  // namespace ovrsane
