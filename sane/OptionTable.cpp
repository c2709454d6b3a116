/* The 134 options of a handle, built at open from the device's abilities. */
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Binding.h"
#include "Internal.h"
#include "sanei/SaneiDebug.h"

namespace ovrsane {

namespace {

constexpr SANE_Int S = SANE_CAP_SOFT_SELECT, D = SANE_CAP_SOFT_DETECT, I = SANE_CAP_INACTIVE,
                   A = SANE_CAP_ADVANCED;
// 655 in 16.16 fixed point, just under 0.01 mm. Millimetre ranges step by it, so their ends are
// put on multiples of it by MmOnStep.
constexpr SANE_Word kMmStep = 0x28F;

// Fills what the option kinds have in common and returns the descriptor for the caller to refine.
// Unit and constraint are not touched: they keep the zeros of the memset in BuildOptionTable,
// which mean no unit and no constraint. The strings are stored as pointers, so they must outlive
// the handle's table.
SANE_Option_Descriptor& Base(Orvane_Scanner* s, int o, const char* name, const char* title, SANE_Value_Type type,
                             SANE_Int cap) {
    SANE_Option_Descriptor& d = s->opt[o];
    d.name = name;
    d.title = title;
    d.desc = title;
    d.type = type;
    d.cap = cap;
    // Right for a single number or boolean; the string, group, button and gamma helpers replace
    // it.
    d.size = sizeof(SANE_Word);
    return d;
}

void Group(Orvane_Scanner* s, int o, const char* title, SANE_Int cap) {
    SANE_Option_Descriptor& d = Base(s, o, "", title, SANE_TYPE_GROUP, cap);
    d.desc = "";
    d.size = 0;
}

void Bool(Orvane_Scanner* s, int o, const char* name, const char* title, SANE_Int cap, SANE_Bool def) {
    Base(s, o, name, title, SANE_TYPE_BOOL, cap);
    s->val[o].w = def;
}

// The descriptor keeps the pointer to the range, not a copy. That is why most ranges live in the
// device record: they must outlast this call, and a later SetRange on one shows in the option at
// once. A null range leaves the number unconstrained.
void Number(Orvane_Scanner* s, int o, SANE_Value_Type type, const char* name, const char* title, SANE_Unit unit,
            const SANE_Range* range, SANE_Int cap, SANE_Word def) {
    SANE_Option_Descriptor& d = Base(s, o, name, title, type, cap);
    d.unit = unit;
    if (range) {
        d.constraint_type = SANE_CONSTRAINT_RANGE;
        d.constraint.range = range;
    }
    s->val[o].w = def;
}

void List(Orvane_Scanner* s, int o, const char* name, const char* title, const SANE_String_Const* list,
          SANE_Int cap, const char* def) {
    SANE_Option_Descriptor& d = Base(s, o, name, title, SANE_TYPE_STRING, cap);
    // Measured now, so the list must already hold its texts. If the option may later switch to a
    // list with longer texts, the size has to be raised by hand, as is done for
    // OPT_BG_PROCESS_SETTING.
    d.size = max_string_size(list);
    d.constraint_type = SANE_CONSTRAINT_STRING_LIST;
    d.constraint.string_list = list;
    // The copy is heap memory that FreeOptionValues releases. It is just long enough for the
    // default, not d.size bytes, so a longer text needs a new buffer. A failed copy leaves null,
    // which the last loop of BuildOptionTable reports.
    s->val[o].s = strdup(def ? def : "");
}

void Text(Orvane_Scanner* s, int o, const char* name, const char* title, SANE_Int size, SANE_Int cap,
          const char* value) {
    SANE_Option_Descriptor& d = Base(s, o, name, title, SANE_TYPE_STRING, cap);
    d.size = size;
    // Unlike List, this allocates the full size, zero-filled, and at least one byte even for size
    // 0, so that a null pointer means failed allocation and nothing else.
    char* v = static_cast<char*>(calloc(size > 0 ? size : 1, 1));
    // Cuts the value to size - 1 characters and always ends it with a null.
    if (v && value) snprintf(v, size, "%s", value);
    s->val[o].s = v;
}

void Button(Orvane_Scanner* s, int o, const char* name, const char* title, SANE_Int cap) {
    SANE_Option_Descriptor& d = Base(s, o, name, title, SANE_TYPE_BUTTON, cap);
    d.size = 0;
}

// Builds a 256-entry table option that starts inactive. The table argument picks the array in the
// handle: BuildOptionTable uses 0 for the common curve and 1, 2, 3 for red, green and blue. The
// entries themselves are not filled here.
void Gamma(Orvane_Scanner* s, int o, const char* name, const char* title, const char* desc, int table) {
    SANE_Option_Descriptor& d = Base(s, o, name, title, SANE_TYPE_INT, S | D | I);
    d.desc = desc;
    d.size = 256 * sizeof(SANE_Word);
    d.constraint_type = SANE_CONSTRAINT_RANGE;
    d.constraint.range = &u8_range;
    // Points into the handle, so this value must not be freed. FreeOptionValues passes over it
    // because the type is INT, not STRING.
    s->val[o].wa = s->gamma_table[table];
}

void SetRange(SANE_Range* r, SANE_Word min, SANE_Word max, SANE_Word quant) {
    r->min = min;
    r->max = max;
    r->quant = quant;
}

// Turns a length in 1/perInch inch into 16.16 millimetres, dropping the fraction. For example 2550
// units at 300 per inch are 8.5 inches or 215.9 mm, which gives 14149222. perInch must not be 0.
SANE_Word MmFixed(double units, double perInch) { return (SANE_Word)(units * 25.4 / perInch * 65536.0); }

}  // namespace

// The highest value not above max that can be reached from min in whole steps, since the integer
// division drops the remainder. For 0x8000, 0x50000 and 0x1999 it fits 45 steps of 6553 and
// returns 327653, just under 5.0. quant must not be 0.
SANE_Word StepBelow(SANE_Word min, SANE_Word max, SANE_Word quant) { return min + (max - min) / quant * quant; }

// Rounds the magnitude up to a multiple of the step and puts the sign back, so values move away
// from zero: 14149222 becomes 21602 * 655 = 14149310, and its negative becomes -14149310. A value
// already on the step, 0 included, stays as it is.
SANE_Word MmOnStep(SANE_Word mm) {
    // Widened before the negation, because the smallest 32-bit word has no positive counterpart in
    // 32 bits.
    const long long q = kMmStep, m = mm < 0 ? -(long long)mm : mm;
    long long v = (m + q - 1) / q * q;
    // Rounding up near the top can pass the largest SANE_Word; one step back brings it into range
    // again.
    if (v > 0x7FFFFFFF) v -= q;
    return (SANE_Word)(mm < 0 ? -v : v);
}

// Gives the physical memory free at this moment in whole MiB, held between 1 and the largest
// SANE_Word. 524288 free pages of 4096 bytes give 2048. When sysconf can't tell, the result is 1,
// so a range that starts at 1 still has its maximum no lower than its minimum.
SANE_Word AvailableMemoryMiB() {
    long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || size <= 0) return 1;
    // The product is taken in 64 bits, as the byte count can pass what a 32-bit long holds.
    long long mib = (long long)pages * size / (1 << 20);
    return mib > 0x7FFFFFFF ? 0x7FFFFFFF : (SANE_Word)(mib < 1 ? 1 : mib);
}

namespace {

/* The largest width (or length) of a source in FIXED millimetres on the step: the
 * flatbed's, the feeder's, or for "Automatic" the larger of the two. */
SANE_Word SourceMax(const Orvane_Scanner* s, source_mode m, bool width) {
    // The old interface's sizes are taken as 300ths of an inch; the new one brings its own unit in
    // BaseRes.
    double fb, adf, per = 300;
    if (g_bNewOvraApi) {
        const DEVICEABILITY_VER200& a = s->newAbility;
        fb = width ? a.FlatbedMaxWidth : a.FlatbedMaxLength;
        adf = width ? a.ADFMaxWidth : a.ADFMaxLength;
        // A BaseRes of 0 falls back to 300, which also keeps MmFixed from dividing by zero.
        per = a.BaseRes ? a.BaseRes : 300;
    } else {
        const SCANNERABILITYEX& a = s->ability_ex;
        fb = width ? a.FlatbedMaxWidth : a.FlatbedMaxLength;
        adf = width ? a.ADFMaxWidth : a.ADFMaxLength;
    }
    // Any source other than flatbed and automatic counts as the feeder, including rear, duplex and
    // merged sides.
    double v = m == Ovr_NORMAL ? fb : m == Ovr_AUTOMATIC ? (fb > adf ? fb : adf) : adf;
    // Rounded up to the step, so the full size can be reached: 215.9 mm becomes about 215.901 mm.
    return MmOnStep(MmFixed(v, per));
}

}  // namespace

SANE_Word SourceMaxWidth(const Orvane_Scanner* s, source_mode m) { return SourceMax(s, m, true); }
SANE_Word SourceMaxLength(const Orvane_Scanner* s, source_mode m) { return SourceMax(s, m, false); }

// Puts a mode in the first free slot. color_list and color_list_num run in parallel, so one index
// gives both the name and the mode. The name is copied to the heap. A fifth mode finds no slot and
// gets SANE_STATUS_NO_MEM.
SANE_Status add_color_mode(Orvane_Device* dev, color_mode mode, const char* name) {
    for (int i = 0; i < 4; ++i) {
        if (!dev->color_list[i]) {
            dev->color_list[i] = strdup(name);
            dev->color_list_num[i] = mode;
            return SANE_STATUS_GOOD;
        }
    }
    DBG(1, "add_color_mode: failed\n");
    return SANE_STATUS_NO_MEM;
}

// Works like add_color_mode, with seven slots. The order of the calls matters: the source added
// first becomes the default in BuildOptionTable.
SANE_Status add_source_mode(Orvane_Device* dev, source_mode mode, const char* name) {
    for (int i = 0; i < 7; ++i) {
        if (!dev->source_list[i]) {
            dev->source_list[i] = strdup(name);
            dev->source_list_num[i] = mode;
            return SANE_STATUS_GOOD;
        }
    }
    return SANE_STATUS_NO_MEM;
}

// Turns an option text back into its mode. The scan stops at the first null, which works because
// slots are filled from the front. An unknown name is logged and treated as the flatbed; name must
// not be null, as strcmp reads it.
source_mode match_source_mode(const Orvane_Device* dev, const char* name) {
    for (int i = 0; i < 7 && dev->source_list[i]; ++i)
        if (strcmp(dev->source_list[i], name) == 0) return dev->source_list_num[i];
    DBG(1, "match_source_mode: source mode invalid\n");
    return Ovr_NORMAL;
}

// Same scan over the colour modes; an unknown name falls back to grayscale.
color_mode match_color_mode(const Orvane_Device* dev, const char* name) {
    for (int i = 0; i < 4 && dev->color_list[i]; ++i)
        if (strcmp(dev->color_list[i], name) == 0) return dev->color_list_num[i];
    DBG(1, "match_color_mode: source mode invalid\n");
    return Ovr_GRAYSCALE;
}

// Returns an index, not a count. An empty list also gives 0, so 0 doesn't prove that an entry
// exists.
int last_color_mode(const Orvane_Device* dev) {
    int last = 0;
    for (int i = 0; i < 4; ++i)
        if (dev->color_list[i]) last = i;
    return last;
}

// Releases the texts made by List and Text. It tells them by the descriptor type, because the
// other kinds keep plain numbers or pointers into the handle in the same union, so it must run
// while the descriptors are still in place. Pointers are set to null, so a second call does
// nothing.
void FreeOptionValues(Orvane_Scanner* s) {
    for (int o = 0; o < NUM_OPTIONS; ++o) {
        if (s->opt[o].type == SANE_TYPE_STRING && s->val[o].s) {
            free(s->val[o].s);
            s->val[o].s = nullptr;
        }
    }
}

// Builds the table group by group from the device's abilities and stored counters, then lets the
// On...Change handlers adjust it. The device record's mode, source and status lists, its overscan
// ranges and the ability data must be filled in beforehand. Options that don't apply are marked
// inactive and not left out, so option numbers are the same for each device. On SANE_STATUS_NO_MEM
// the texts already made stay in the table, for FreeOptionValues to release.
SANE_Status BuildOptionTable(Orvane_Scanner* s) {
    Orvane_Device* hw = s->hw;
    // Chooses which of the two sets of ability and NVM structures is read throughout the function.
    const bool ovr = g_bNewOvraApi;
    const NVMDATA_COMMON& nvm = s->newNvmdata200.Data;
    // Clears without freeing: to build a second time, call FreeOptionValues first or the old texts
    // leak. The zeros are also the defaults that Base relies on.
    memset(s->opt, 0, sizeof(s->opt));
    memset(s->val, 0, sizeof(s->val));

    const unsigned optical = ovr ? s->newAbility.OpticalRes : s->ability_ex.OpticalRes;
    // Allows up to twice the optical resolution: an optical 600 gives 75 to 1200.
    SetRange(&hw->dpi_range, 75, 2 * (SANE_Word)optical, 1);
    // The first listed source is the default, with the flatbed for an empty list. Many
    // capabilities below depend on it.
    source_mode src = hw->source_list[0] ? hw->source_list_num[0] : Ovr_NORMAL;
    s->source_mode = src;
    s->c_mode = Ovr_TRUECOLOR;
    // Must come before the geometry options, which take the range maxima as their default
    // bottom-right corner.
    SetRange(&hw->x_range, 0, SourceMaxWidth(s, src), kMmStep);
    SetRange(&hw->y_range, 0, SourceMaxLength(s, src), kMmStep);

    // Left at 0 for the old interface, so each plain test of a cap1 or cap2 bit fails there and
    // the option comes up inactive.
    const uint32_t cap1 = ovr ? s->newAbility.ScannerCapability1 : 0;
    const uint32_t cap2 = ovr ? s->newAbility.ScannerCapability2 : 0;

    // SANE clients read this value to learn how many options to ask for. It has no S, as the count
    // can't be set.
    Number(s, OPT_NUM_OPTS, SANE_TYPE_INT, "", "Number of options", SANE_UNIT_NONE, nullptr, D, NUM_OPTIONS);
    s->opt[OPT_NUM_OPTS].desc = "";
    Group(s, OPT_MODE_GROUP, "Scan Mode", 0);
    List(s, OPT_MODE, "mode", "Scan Mode", hw->color_list, S | D, "Color");
    Number(s, OPT_RESOLUTION, SANE_TYPE_INT, "resolution", "Scan Resolution", SANE_UNIT_DPI, &hw->dpi_range, S | D,
           300);
    Bool(s, OPT_PREVIEW, "preview", "Preview", S | D, SANE_FALSE);
    // With an empty source list the default is null, which List turns into an empty text.
    List(s, OPT_SOURCE, "source", "Scan Source", hw->source_list, S | D, hw->source_list[0]);

    Group(s, OPT_GEOMETRY_GROUP, "Geometry", 0);
    Number(s, OPT_TL_X, SANE_TYPE_FIXED, "tl-x", "Top-left x", SANE_UNIT_MM, &hw->x_range, S | D, 0);
    Number(s, OPT_TL_Y, SANE_TYPE_FIXED, "tl-y", "Top-left y", SANE_UNIT_MM, &hw->y_range, S | D, 0);
    // Together with the zero top-left corner this selects the whole area of the default source.
    Number(s, OPT_BR_X, SANE_TYPE_FIXED, "br-x", "Bottom-right x", SANE_UNIT_MM, &hw->x_range, S | D, hw->x_range.max);
    Number(s, OPT_BR_Y, SANE_TYPE_FIXED, "br-y", "Bottom-right y", SANE_UNIT_MM, &hw->y_range, S | D, hw->y_range.max);
    Bool(s, OPT_CENTER_ALIGNMENT, "center-alignment", "Center Alignment", S | D, SANE_TRUE);
    Bool(s, OPT_LONG_PAPER_SCAN, "long-paper-scan", "Long paper scan", S | D | (s->bSupportLongPageScan ? 0 : I),
         SANE_FALSE);

    Group(s, OPT_MULTIFEED_GROUP, "Multi-Feed Detection", A);
    // A second entry means there is a choice to make. With fewer, the option can still be read but
    // not set.
    const bool ultrasonic = hw->ultrasonic_status_list[1] != nullptr;
    List(s, OPT_ULTRASONIC, "ultrasonic", "Ultrasonic Detection", hw->ultrasonic_status_list,
         (ultrasonic ? S : 0) | D | A, "Disable");
    // Has no S, so it comes up read-only even on a device with the capability bit, while detection
    // stands at "Disable".
    List(s, OPT_ULTRASONIC_SENSITIVITY, "ultrasonic-sensitivity", "Ultrasonic Detection Sensitivity",
         gUltrasonicSensitivity_list, D | A | ((ovr && (cap2 & (1u << 29))) ? 0 : I), "Auto");
    List(s, OPT_ADDITIONAL_LENGTH_DETECTION, "additional-length-detection", "Additional Length Detection",
         hw->additional_length_detection_status_list, S | D | A, "Disable");
    // Minimum and maximum are both 0, so 0 is the one value allowed at this point, and the option
    // starts inactive.
    SetRange(&hw->additional_length_detection_range, 0, 0, kMmStep);
    Number(s, OPT_ADDITIONAL_LENGTH_DETECTION_LENGTH, SANE_TYPE_FIXED, "additional-length-detection-length",
           "Length", SANE_UNIT_NONE, &hw->additional_length_detection_range, S | D | A | I, 0);
    Bool(s, OPT_STOP_SCANNING_AFTER_MULTIFEED, "stop-scanning-after-multifeed", "Stop Scanning after Multi-Feed",
         D | A, SANE_FALSE);
    List(s, OPT_STOP_SCANNING_AFTER_MULTIFEED_MODE, "stop-scanning-after-multifeed-mode",
         "Stop Scanning after Multi-Feed Mode", gStopScanAfterMultifeedMode_list,
         S | D | A | ((ovr && (cap2 & (1u << 2))) ? 0 : I), "Stop");
    SetRange(&hw->multifeed_ask_mode_range, 0, 3, 1);
    Number(s, OPT_STOP_SCANNING_AFTER_MULTIFEED_ASK_MODE_STATUS, SANE_TYPE_INT,
           "stop-scanning-after-multifeed-ask-mode-status", "Status", SANE_UNIT_NONE, &hw->multifeed_ask_mode_range,
           S | D | A | I, 0);

    /* Power management, from the NVM times. */
    Group(s, OPT_POWERMANAGEMENT_GROUP, "Power Management", 0);
    const unsigned savingTime = ovr ? nvm.PowerSavingTime : s->nvmdata.PowerSavingTime;
    const unsigned offTime = ovr ? nvm.PowerOffTime : s->nvmdata.PowerOffTime;
    // A stored time of 0 means switched off. Only a supported function with a nonzero time starts
    // as "Enable"; otherwise the time option is inactive and shows a fallback of 15 minutes, or
    // 240 for power off.
    const bool savingOn = s->bSupportPowerSaving && savingTime != 0;
    const bool offOn = s->bSupportPoweroff && offTime != 0;
    SetRange(&hw->powersavingtime_range, 1, 240, 1);
    List(s, OPT_POWERSAVING, "powersaving", "Energy Saving", hw->powersaving_status_list,
         (s->bSupportPowerSaving ? S : 0) | D, savingOn ? "Enable" : "Disable");
    Number(s, OPT_POWERSAVING_TIME, SANE_TYPE_INT, "powersaving-time", "Energy Saving [minute]", SANE_UNIT_NONE,
           &hw->powersavingtime_range, S | D | (savingOn ? 0 : I), savingOn ? (SANE_Word)savingTime : 15);
    // The scanner may not power off before it starts saving energy, so the lower limit is the
    // energy saving time. That value must therefore be set first. With the fallback of 15 the
    // range is 15 to 480 minutes, even while energy saving is disabled.
    SetRange(&hw->powerofftime_range, s->val[OPT_POWERSAVING_TIME].w, 480, 1);
    List(s, OPT_POWEROFF, "poweroff", "Power Off", hw->poweroff_status_list, (s->bSupportPoweroff ? S : 0) | D,
         offOn ? "Enable" : "Disable");
    Number(s, OPT_POWEROFF_TIME, SANE_TYPE_INT, "poweroff-time", "Power off [minute]", SANE_UNIT_NONE,
           &hw->powerofftime_range, S | D | (offOn ? 0 : I), offOn ? (SANE_Word)offTime : 240);

    Group(s, OPT_ENHANCEMENT_GROUP, "Enhancement", 0);
    Number(s, OPT_BRIGHTNESS, SANE_TYPE_FIXED, "brightness", "Brightness", SANE_UNIT_PERCENT, &percentage_range,
           S | D, 0);
    Number(s, OPT_CONTRAST, SANE_TYPE_FIXED, "contrast", "Contrast", SANE_UNIT_PERCENT, &percentage_range, S | D, 0);
    Gamma(s, OPT_GAMMA_VECTOR, "gamma-table", "Image intensity",
          "Gamma-correction table.  In color mode this option equally affects the red, green, and blue channels "
          "simultaneously (i.e., it is an intensity gamma table).",
          0);
    Gamma(s, OPT_GAMMA_VECTOR_R, "red-gamma-table", "Red intensity", "Gamma-correction table for the red band.", 1);
    Gamma(s, OPT_GAMMA_VECTOR_G, "green-gamma-table", "Green intensity",
          "Gamma-correction table for the green band.", 2);
    Gamma(s, OPT_GAMMA_VECTOR_B, "blue-gamma-table", "Blue intensity", "Gamma-correction table for the blue band.",
          3);

    /* Scanner information and counters. */
    Group(s, OPT_SCANNER_INFO_GROUP, "Scanner Information", 0);
    char sn[24] = {0};
    // Copies one byte less than the buffer holds, so the last zero ends the text even if the
    // stored field has no null.
    memcpy(sn, ovr ? nvm.SN : s->nvmdata.SN, 23);
    Text(s, OPT_SCANNER_SN, "serial-number", "Serial Number", 24, S | D, sn);
    if (ovr) {
        // A device without a model name gets an empty text of size 1.
        const char* model = s->newAbility.pModelName ? s->newAbility.pModelName : "";
        Text(s, OPT_SCANNER_MODEL_NAME, "scanner-model-name", "Scanner Model", (SANE_Int)strlen(model) + 1, S | D,
             model);
    } else {
        char model[20] = {0};
        // As with the serial number, the twentieth byte stays 0 and ends the text.
        memcpy(model, s->ability_ex.ModelName, 19);
        Text(s, OPT_SCANNER_MODEL_NAME, "scanner-model-name", "Scanner Model", 20, S | D, model);
    }
    // Tells whether a counter is in use. The new interface treats both 0 and all ones as unused,
    // the old one just 0, so 0xFFFFFFFF counts as a real value there.
    auto counterActive = [&](uint32_t v) { return ovr ? (v != 0 && v != 0xFFFFFFFFu) : v != 0; };
    const uint32_t pad = ovr ? nvm.PadScanCount : s->nvmdata.PadScanCount;
    const uint32_t roller = ovr ? nvm.RollerCount : s->nvmdata.RollerCount;
    // Read from the new structures alone; under the old interface these two counters are 0 and
    // inactive.
    const uint32_t reverse = ovr ? s->newNvmdata200.ReverseRollerCount : 0;
    const uint32_t pickup = ovr ? s->newNvmdata200.PickupRollerCount : 0;
    // Adds a counter and its reset button with the same activity, so a button is never offered for
    // a counter that isn't in use. The number has no S: it changes through the button, not by
    // being set.
    auto counter = [&](int o, int button, const char* name, const char* title, const char* bname, const char* btitle,
                       uint32_t v, bool active) {
        Number(s, o, SANE_TYPE_INT, name, title, SANE_UNIT_NONE, nullptr, D | (active ? 0 : I), (SANE_Word)v);
        Button(s, button, bname, btitle, S | D | (active ? 0 : I));
    };
    counter(OPT_PADSCAN_COUNT, OPT_RESET_PADSCAN_COUNT, "padscan-count", "ADF Pad Count", "reset-padscan-count",
            "Reset Pad Count", pad, counterActive(pad));
    counter(OPT_ROLLER_COUNT, OPT_RESET_ROLLER_COUNT, "roller-count", "ADF Roller Count", "reset-roller-count",
            "Reset Roller Count", roller, counterActive(roller));
    counter(OPT_REVERSE_ROLLER_COUNT, OPT_RESET_REVERSE_ROLLER_COUNT, "reverse-roller-count",
            "Reverse Roller Count", "reset-reverse-roller-count", "Reset Reverse Roller Count", reverse,
            ovr && counterActive(reverse));
    counter(OPT_PICKUP_ROLLER_COUNT, OPT_RESET_PICKUP_ROLLER_COUNT, "pickup-roller-count", "Pickup Roller Count",
            "reset-pickup-roller-count", "Reset Pickup Roller Count", pickup, ovr && counterActive(pickup));
    bool simplex, duplex, flatbed;
    const uint32_t fbCount = ovr ? nvm.FlatbedScanCount : s->nvmdata.FlatbedScanCount;
    if (ovr) {
        const uint32_t M = s->newAbility.ScanMethod, T = s->newAbility.DeviceType;
        simplex = M & (0x10 | 0x20 | 0x80);
        duplex = T & 0x04;
        // The new interface needs both a matching device type and a used counter; the two counts
        // above go by the type or method bits alone.
        flatbed = (T & (0x20 | 0x80)) && counterActive(fbCount);
    } else {
        const uint32_t M = s->ability_ex.ScanMethod;
        // Bit 0x04 also gives simplex unless both bits of 0x300 are set. So 0x104 counts as
        // simplex and duplex, and 0x304 as duplex alone.
        simplex = (M & (0x10 | 0x40)) || ((M & 0x04) && (M & 0x300) != 0x300);
        duplex = M & 0x04;
        flatbed = (M & (0x20 | 0x80)) && fbCount != 0;
    }
    // An inactive count is shown as 0 and not as whatever the NVM holds. The duplex and flatbed
    // counts follow the same rule.
    Number(s, OPT_ADF_SIMPLEX_COUNT, SANE_TYPE_INT, "adf-simplex-count", "ADF Simplex Count", SANE_UNIT_NONE, nullptr,
           D | (simplex ? 0 : I),
           simplex ? (SANE_Word)(ovr ? nvm.ADFSingleModeScanCount : s->nvmdata.ADFSingleModeScanCount) : 0);
    Number(s, OPT_ADF_DUPLEX_COUNT, SANE_TYPE_INT, "adf-duplex-count", "ADF Duplex Count", SANE_UNIT_NONE, nullptr,
           D | (duplex ? 0 : I),
           duplex ? (SANE_Word)(ovr ? nvm.ADFDuplexModeScanCount : s->nvmdata.ADFDuplexModeScanCount) : 0);
    Number(s, OPT_FLATBED_COUNT, SANE_TYPE_INT, "flatbed-count", "Flatbed Count", SANE_UNIT_NONE, nullptr,
           D | (flatbed ? 0 : I), flatbed ? (SANE_Word)fbCount : 0);
    Number(s, OPT_GET_ADF_STATUS, SANE_TYPE_INT, "get-adf-status", "ADFStatus", SANE_UNIT_NONE, nullptr, D, 0);
    char born[32];
    if (ovr)
        snprintf(born, sizeof(born), "%04d/%02d/%02d", nvm.BornYear, nvm.BornMonth,
                 nvm.BornDay);
    else
        snprintf(born, sizeof(born), "%04d/%02d/%02d", s->nvmdata.BornYear, s->nvmdata.BornMonth, s->nvmdata.BornDay);
    // Sized to the formatted text, so a four-digit year gives 11 bytes with the null.
    Text(s, OPT_GET_BORN_DATE, "get-born-date", "Born Date", (SANE_Int)strlen(born) + 1, S | D, born);

    Group(s, OPT_CALIBRATION_GROUP, "Calibration", 0);
    // The two interfaces report this ability in different words and bits, so both tests must be
    // kept in step with their own structure.
    const bool calib = ovr ? (cap1 & (1u << 1)) : (s->ability_ex.ScannerCapability2 & (1u << 30));
    Button(s, OPT_CALIBRATION, "manual-calibration", "Calibration", S | D | (calib ? 0 : I));

    /* Image processing. */
    Group(s, OPT_IMAGE_PROCESS_GROUP, "Image Processing", A);
    Bool(s, OPT_AUTO_CROP_DESKEW, "autocropdeskew", "Auto Crop Deskew", S | D | A, SANE_TRUE);
    /* Both ends on the step, so that 0 (no adjustment) is a value of the range. */
    const SANE_Word minus1inch = MmOnStep(-(SANE_Word)(25.4 * 65536));
    // Reads the overscan ranges of the device record, so those must be set before the table is
    // built.
    SetRange(&hw->crop_adj_top_range, minus1inch, MmOnStep(hw->overscan_top_range.max), kMmStep);
    SetRange(&hw->crop_adj_bottom_range, minus1inch, MmOnStep(hw->overscan_bottom_range.max), kMmStep);
    SetRange(&hw->crop_adj_left_range, minus1inch, MmOnStep(hw->overscan_left_range.max), kMmStep);
    SetRange(&hw->crop_adj_right_range, minus1inch, MmOnStep(hw->overscan_right_range.max), kMmStep);
    Number(s, OPT_AUTO_CROP_DESKEW_ADJ_TOP, SANE_TYPE_FIXED, "crop-adjust-top", "Adjust Top", SANE_UNIT_MM,
           &hw->crop_adj_top_range, S | D | A, 0);
    Number(s, OPT_AUTO_CROP_DESKEW_ADJ_BOTTOM, SANE_TYPE_FIXED, "crop-adjust-bottom", "Adjust Bottom", SANE_UNIT_MM,
           &hw->crop_adj_bottom_range, S | D | A, 0);
    Number(s, OPT_AUTO_CROP_DESKEW_ADJ_LEFT, SANE_TYPE_FIXED, "crop-adjust-left", "Adjust Left", SANE_UNIT_MM,
           &hw->crop_adj_left_range, S | D | A, 0);
    Number(s, OPT_AUTO_CROP_DESKEW_ADJ_RIGHT, SANE_TYPE_FIXED, "crop-adjust-right", "Adjust Right", SANE_UNIT_MM,
           &hw->crop_adj_right_range, S | D | A, 0);
    Bool(s, OPT_BAD_PIXEL_REMOVAL, "bad-pixel-removal", "Bad Pixel Removal", S | D | A, SANE_TRUE);
    Bool(s, OPT_FLATBED_MULTICROP, "flatbed-multi-crop", "Flatbed Multiple Crop", S | D | A, SANE_FALSE);
    List(s, OPT_BACKGROUND_SETTING, "bg-setting", "Background Setting", gBgSetting_list, S | D | A, "Automatic");
    // Comes after the crop options exist. Base overwrites the capabilities of each option it
    // builds, so nothing this handler did to an option further down would last; that is why the
    // background colour option below tests the crop setting itself.
    OnAutoCropDeskewChange(s);
    List(s, OPT_ROTATION, "rotate", "Rotate", gRotate_list, S | D | A, "None");
    // Starts inactive, as rotation stands at "None" and not at "Auto Orientation".
    List(s, OPT_AUTO_ORIENTATION_MODE, "auto-orientation-mode", "Auto Orientation Mode", gAOMode_list, S | D | A | I,
         "Quick");
    Bool(s, OPT_PUNCH_HOLE_REMOVAL, "punch-hole-removal", "Punch Hole Removal", S | D | A, SANE_FALSE);
    Bool(s, OPT_BLANKPAGE_REMOVAL, "blank-page-removal", "Blank Page Removal", S | D | A, SANE_FALSE);
    // This and the two options after it have no S: they can be read but not set while blank page
    // removal is off by default.
    List(s, OPT_BLANKPAGE_REMOVAL_MODE, "blank-page-removal-mode", "Blank Page Removal Mode",
         gBlankPageRemovalMode_list, D | A, "Threshold");
    Number(s, OPT_BLANKPAGE_REMOVAL_THRESHOLD, SANE_TYPE_INT, "blank-page-threshold", "Blank Page Removal Threshold",
           SANE_UNIT_PERCENT, &percentage_range_int, D | A, 50);
    // About 0.1 to 999.9 in steps of about 0.1. StepBelow turns the limit of 1000 into 10000 *
    // 6553 = 65530000, since 65536000 is not on the step.
    SetRange(&hw->blank_page_removal_image_size_range, 0x1999, StepBelow(0x1999, 1000 << 16, 0x1999), 0x1999);
    Number(s, OPT_BLANKPAGE_REMOVAL_IMAGE_SIZE, SANE_TYPE_FIXED, "blank-page-image-size",
           "Blank Page Removal Image Size (KB)", SANE_UNIT_NONE, &hw->blank_page_removal_image_size_range, D | A,
           3 << 16);
    List(s, OPT_COLORDROPOUT, "color-dropout", "Color Dropout", gColorDropout_list, D | A, "No color dropout");
    Bool(s, OPT_ADV_COLORDROPOUT, "adv-color-dropout", "Advanced Color Dropout", D | A, SANE_FALSE);
    // Has to follow the two calls above, because Base sets desc to the title.
    s->opt[OPT_COLORDROPOUT].desc =
        "Color Dropout. Auto and Custom turn the advanced color dropout on and make its option read-only";
    s->opt[OPT_ADV_COLORDROPOUT].desc =
        "Advanced Color Dropout. The Auto and Custom color dropouts turn it on and make it read-only: give it before "
        "them or leave it out";
    List(s, OPT_ADV_COLORDROPOUT_MODE, "adv-color-dropout-mode", "Mode", gAdvColorDropoutMode_list, D | A, "Normal");
    SetRange(&hw->adv_color_dropout_threshold_range, 0, 20, 1);
    Number(s, OPT_ADV_COLORDROPOUT_Threshold, SANE_TYPE_INT, "adv-color-dropout-threshold", "Threshold",
           SANE_UNIT_NONE, &hw->adv_color_dropout_threshold_range, D | A, 10);
    SetRange(&hw->color_dropout_custom_color_r_range, 0, 255, 1);
    SetRange(&hw->color_dropout_custom_color_g_range, 0, 255, 1);
    SetRange(&hw->color_dropout_custom_color_b_range, 0, 255, 1);
    Number(s, OPT_COLORDROPOUT_CUSTOM_R, SANE_TYPE_INT, "color-dropout-custom-color-red", "Red", SANE_UNIT_NONE,
           &hw->color_dropout_custom_color_r_range, D | A, 128);
    Number(s, OPT_COLORDROPOUT_CUSTOM_G, SANE_TYPE_INT, "color-dropout-custom-color-green", "Green", SANE_UNIT_NONE,
           &hw->color_dropout_custom_color_g_range, D | A, 128);
    Number(s, OPT_COLORDROPOUT_CUSTOM_B, SANE_TYPE_INT, "color-dropout-custom-color-blue", "Blue", SANE_UNIT_NONE,
           &hw->color_dropout_custom_color_b_range, D | A, 128);
    Bool(s, OPT_DESPECKLE, "despeckle", "Despeckle", D | A, SANE_FALSE);
    SetRange(&hw->despeckle_ratio_range, 1, 30, 1);
    Number(s, OPT_DESPECKLE_RATIO, SANE_TYPE_INT, "despeckle-ratio", "Noise Radius", SANE_UNIT_NONE,
           &hw->despeckle_ratio_range, S | D | A | I, 1);
    SetRange(&hw->despeckle_dots_range, 0, 8, 1);
    Number(s, OPT_DESPECKLE_DOTSNUMBER, SANE_TYPE_INT, "despeckle-dotsnumber", "Noise Number", SANE_UNIT_NONE,
           &hw->despeckle_dots_range, S | D | A | I, 0);
    // Needs the ratio and dots options in place: their Number calls would overwrite any value or
    // capability set for them earlier.
    OnDespeckleModeChange(s);
    List(s, OPT_FORM_LINE_REMOVAL, "form-line-removal", "Line Removal", gFormLineRemovalMode_list, D | A, "None");
    SetRange(&hw->form_line_removal_line_length_range, 10, 2500, 1);
    Number(s, OPT_FORM_LINE_REMOVAL_LINE_LENGTH, SANE_TYPE_INT, "form-line-removal-line-length",
           "Line Removal Line Length (mm)", SANE_UNIT_NONE, &hw->form_line_removal_line_length_range, S | D | A | I,
           100);
    // Follows the line length option for the same reason.
    OnFormLineRemovalChange(s);
    Bool(s, OPT_INVERT, "invert", "Invert", S | D | A, SANE_FALSE);
    Bool(s, OPT_DESCREEN, "descreen", "Descreen", S | D | A, SANE_FALSE);
    List(s, OPT_FILTER, "filter-mode", "Filter", gFilter_list, S | D | A, "None");
    Bool(s, OPT_MIRROR, "mirror", "Mirror", S | D | A, SANE_FALSE);
    // Automatic is not counted as a feeder source, since it may end up on the flatbed.
    const bool feederSource = src == Ovr_ADF || src == Ovr_ADF_REAR || src == Ovr_ADF_DUPLEX || src == Ovr_MERGE_TWO_SIDES;
    List(s, OPT_BG_COLOR_SETTING, "bg-color-setting", "Background Color Setting", gBgColor_list,
         feederSource ? I : (D | A | (s->val[OPT_AUTO_CROP_DESKEW].w ? 0 : S)), "No processing");
    List(s, OPT_SPLIT_IMAGE, "split-image", "Split Image", gSplitImageMode_list, S | D | A, "None");
    Bool(s, OPT_EDGE_CLEANUP, "edge-cleanup", "Edge Cleanup", S | D | A, SANE_FALSE);
    List(s, OPT_EDGE_CLEANUP_COLOR, "edge-cleanup-color", "Edge Cleanup Color", gEdgeCleanupColorMode_list, D | A | I,
         "White");
    // Allows just the value 1 at this point; the option that uses it starts inactive.
    SetRange(&hw->edge_cleanup_range, 1, 1, 1);
    Number(s, OPT_EDGE_CLEANUP_RANGE, SANE_TYPE_INT, "edge-cleanup-range", "Edge Cleanup Range", SANE_UNIT_MM,
           &hw->edge_cleanup_range, D | A | I, 1);
    Bool(s, OPT_EDGE_EXTEND, "edge-extend", "Edge Extend", D | A | I, SANE_FALSE);
    Bool(s, OPT_BOOK_SCAN_CORRECTION, "book-scan-correction", "Book Scan Correction", feederSource ? I : (S | D | A),
         SANE_FALSE);

    Group(s, OPT_MERGE2SIDES_GROUP, "Merge Two Sides", A);
    // Active only when the default source is the merging one; otherwise it is listed but inactive.
    List(s, OPT_MERGE2SIDES_MODE, "merge-two-sides-mode", "Merge Two Sides Mode", gMergeImageMode_list,
         S | D | A | (src == Ovr_MERGE_TWO_SIDES ? 0 : I), "Merge Horizontally");

    Group(s, OPT_BG_PROCESS_GROUP, "Background processing", A);
    List(s, OPT_BG_PROCESS, "background-processing", "Background processing", gBGProcessMode_list, S | D | A, "None");
    SetRange(&hw->bg_process_sensitivity_range, 0, 4, 1);
    Number(s, OPT_BG_PROCESS_SENSITIVITY, SANE_TYPE_INT, "background-processing-sensitivity", "Sensitivity",
           SANE_UNIT_NONE, &hw->bg_process_sensitivity_range, S | D | A | I, 0);
    // Starts with the "Auto", "Moire" list; "Auto" is in both setting lists, so this default is
    // valid for either.
    List(s, OPT_BG_PROCESS_SETTING, "background-processing-setting", "Mode", gBGProcessModeSettingType1_list,
         S | D | A | I, "Auto");
    // List measured 6 bytes for "Moire" and its null, but "Custom" needs 7.
    s->opt[OPT_BG_PROCESS_SETTING].size = 8; /* room for either list ("Custom", "Auto", "Moire") */
    SetRange(&hw->bg_process_fillcolor_gray_range, 0, 255, 1);
    SetRange(&hw->bg_process_fillcolor_r_range, 0, 255, 1);
    SetRange(&hw->bg_process_fillcolor_g_range, 0, 255, 1);
    SetRange(&hw->bg_process_fillcolor_b_range, 0, 255, 1);
    Number(s, OPT_BG_PROCESS_FILLCOLOR_GRAY, SANE_TYPE_INT, "background-processing-fillcolor-gray", "Gray",
           SANE_UNIT_NONE, &hw->bg_process_fillcolor_gray_range, S | D | A | I, 255);
    Number(s, OPT_BG_PROCESS_FILLCOLOR_R, SANE_TYPE_INT, "background-processing-fillcolor-r", "Red", SANE_UNIT_NONE,
           &hw->bg_process_fillcolor_r_range, S | D | A | I, 255);
    Number(s, OPT_BG_PROCESS_FILLCOLOR_G, SANE_TYPE_INT, "background-processing-fillcolor-g", "Green",
           SANE_UNIT_NONE, &hw->bg_process_fillcolor_g_range, S | D | A | I, 255);
    Number(s, OPT_BG_PROCESS_FILLCOLOR_B, SANE_TYPE_INT, "background-processing-fillcolor-b", "Blue", SANE_UNIT_NONE,
           &hw->bg_process_fillcolor_b_range, S | D | A | I, 255);

    Group(s, OPT_PATCH_CODE_GROUP, "Patch Code", A);
    Bool(s, OPT_PATCH_CODE_DETECTION, "patch-code-detection", "Patch Code Detection", S | D | A, SANE_FALSE);

    Group(s, OPT_DOCUMENT_TYPE_GROUP, "Document Type", 0);
    List(s, OPT_GRAY_TYPE, "gray_doc_type", "Gray", gGrayImageMode_list, D, "Document");
    SetRange(&hw->gray_doc_threshold_range, 0, 255, 1);
    Number(s, OPT_GRAY_THRESHOLD, SANE_TYPE_INT, "gray_doc_threshold", "Threshold", SANE_UNIT_NONE,
           &hw->gray_doc_threshold_range, D, 230);
    /* The binarization list cut to the device's halftone count. */
    const unsigned halftones = ovr ? s->newAbility.HalftoneNum : s->ability_ex.HalftoneNum;
    {
        int n = 0;
        hw->binarization_list[n++] = gBinarization_list[0];
        hw->binarization_list[n++] = gBinarization_list[1];
        // The full list has eight halftones, at 2 to 9, so a larger device count is cut to 8. With
        // 3 the result is entries 0 and 1, halftones 2 to 4, then "Diffusion" at index 5 and a
        // null at 6. The place of "Diffusion" thus depends on the device, so find it by its text.
        // With 8 the list fills 12 slots, null included.
        unsigned keep = halftones < 8 ? halftones : 8;
        for (unsigned i = 0; i < keep; ++i) hw->binarization_list[n++] = gBinarization_list[2 + i];
        hw->binarization_list[n++] = gBinarization_list[10];
        hw->binarization_list[n] = nullptr;
    }
    List(s, OPT_BINARIZATION, "binarization", "Binarization", hw->binarization_list, S | D, "Dynamic Threshold");
    SetRange(&hw->binarization_sensitivity_threshold_range, 1, 30, 1);
    Number(s, OPT_BINARIZATION_SENSITIVITY_THRESHOLD, SANE_TYPE_INT, "binarization-value", "Sensitivity",
           SANE_UNIT_NONE, &hw->binarization_sensitivity_threshold_range, S | D, 20);
    Number(s, OPT_BINARIZATION_BRIGHTNESS, SANE_TYPE_FIXED, "binarization-brightness", "Brightness", SANE_UNIT_PERCENT,
           &percentage_range, S | D, 0);

    Group(s, OPT_CACHE_MODE_GROUP, "Cache", A);
    List(s, OPT_CACHE_MODE, "cachemode", "Mode", gCacheMode_list, S | D | A, "Memory Size");
    Bool(s, OPT_CACHE_MODE_SETTING_1, "cachemode-use-default", "Default", S | D | A, SANE_TRUE);
    // The upper limit is the memory free when the table is built; it doesn't follow later changes
    // by itself.
    SetRange(&hw->cache_mode_setting_2_range, 1, AvailableMemoryMiB(), 1);
    // Readable but not settable, as the "Default" switch above starts on.
    Number(s, OPT_CACHE_MODE_SETTING_2, SANE_TYPE_INT, "cachemode-value", "Memory Size", SANE_UNIT_NONE,
           &hw->cache_mode_setting_2_range, D | A, 1);

    Group(s, OPT_EXTRA_SCAN_SETTING_GROUP, "Extra Scan Settings", 0);
    Bool(s, OPT_EJECT_TO_OPPOSITE, "eject-paper-opposite-side", "Eject paper to opposite side",
         S | D | ((ovr && (cap1 & (1u << 23))) ? 0 : I), SANE_FALSE);
    // One ability bit decides both the switch and the eject button.
    const bool stopEject = ovr && (cap1 & (1u << 28));
    Bool(s, OPT_STOP_EJECT_AFTER_SCAN_LENGTH, "stop-eject-after-scan-length", "Stop eject paper after scan length",
         S | D | (stopEject ? 0 : I), SANE_FALSE);
    Button(s, OPT_EJECTPAPER, "eject-paper", "Eject paper", S | D | (stopEject ? 0 : I));

    Group(s, OPT_PREFEED_GROUP, "Feeding", 0);
    const bool prefeed = ovr ? (cap1 & (1u << 12)) : (s->ability_ex.ScannerCapability3 & (1u << 3));
    Bool(s, OPT_PREFEED, "prefeed", "Pre-Feed", S | D | (prefeed ? 0 : I), SANE_FALSE);
    // From 0.5 to just under 5 seconds in steps of about 0.1; StepBelow keeps the maximum on a
    // step counted from 0x8000.
    SetRange(&hw->prefeed_time_range, 0x8000, StepBelow(0x8000, 0x50000, 0x1999), 0x1999);
    Number(s, OPT_PREFEED_TIME, SANE_TYPE_FIXED, "prefeed-time", "Pre-Feed time (seconds)", SANE_UNIT_NONE,
           &hw->prefeed_time_range, S | D | (prefeed ? 0 : I), 2 << 16);

    Group(s, OPT_MULTISTREAM_GROUP, "Multi-Stream", A);
    List(s, OPT_MULTISTREAM_LIST, "multistream-list", "Multi-Stream List", gColorMultistream_list, S | D | A,
         "No Multi-Stream");
    // 18 bytes, for "Color + Gray + BW" and its null. The longest text of the gray list needs 16,
    // so this size has room for either list.
    s->opt[OPT_MULTISTREAM_LIST].size = max_string_size(gColorMultistream_list);

    Group(s, OPT_COLOR_MATCH_GROUP, "Color Match", A);
    // Copied into the device record, so that the cut below shortens this device's list and leaves
    // the shared one whole.
    for (int i = 0; i < 5; ++i) hw->color_match_list[i] = gColorMatch_list[i];
    // The null ends the list early: without the colour matching library just "None" and "Document"
    // remain. "Document" is the default, so it must stay ahead of the cut.
    if (!g_pInitStatus->loadCM_success) hw->color_match_list[2] = nullptr;
    List(s, OPT_COLOR_MATCH, "color-match-type", "Color Match", hw->color_match_list, S | D | A, "Document");

    Group(s, OPT_AUTO_COLOR_DETECTION_GROUP, "Auto Color Detection", 0);
    // One range serves both the front and back sensitivity options, so changing it affects both.
    SetRange(&hw->auto_color_sensitivity_range, 1, 99, 1);
    List(s, OPT_AUTO_COLOR_FRONT_NON_COLOR_OUTMODE, "auto-color-front-noncolor-mode",
         "Front Page Non Color Output Mode", gAutoColorNonColorMode_list, D, "BW");
    Number(s, OPT_AUTO_COLOR_FRONT_SENSITIVITY, SANE_TYPE_INT, "auto-color-front-sensitivity",
           "Front Page Auto Color Sensitivity", SANE_UNIT_NONE, &hw->auto_color_sensitivity_range, D, 37);
    List(s, OPT_AUTO_COLOR_FRONT_MODE, "auto-color-front-mode", "Front Page Auto Color Mode", gAutoColorMode_list, D,
         "Normal");
    List(s, OPT_AUTO_COLOR_BACK_NON_COLOR_OUTMODE, "auto-color-back-noncolor-mode", "Back Page Non Color Output Mode",
         gAutoColorNonColorMode_list, D, "BW");
    Number(s, OPT_AUTO_COLOR_BACK_SENSITIVITY, SANE_TYPE_INT, "auto-color-back-sensitivity",
           "Back Page Auto Color Sensitivity", SANE_UNIT_NONE, &hw->auto_color_sensitivity_range, D, 37);
    List(s, OPT_AUTO_COLOR_BACK_MODE, "auto-color-back-mode", "Back Page Auto Color Mode", gAutoColorMode_list, D,
         "Normal");

    Group(s, OPT_ADVANCED_SCAN_SOURCE_SETTING_GROUP, "Advanced Scan Source Setting", 0);
    const bool hasAuto = ListIndex(hw->source_list, "Automatic") >= 0;
    // Three states: inactive if the device has no "Automatic" source, readable if it has one, and
    // settable only if that source is also the current one.
    List(s, OPT_AUTO_SCAN_SOURCE_SETTING, "auto-scan-source-setting", "Auto Scan Source Setting",
         gAutoScanSourceSetting_list, D | (hasAuto ? 0 : I) | (src == Ovr_AUTOMATIC ? S : 0), "ADF Duplex");
    Group(s, OPT_FLIP_SIDE_ROTATION_GROUP, "Flip Side Rotation", 0);
    // Turning the back side makes sense only when both sides are scanned. For other sources the
    // option stays active but read-only.
    const bool flip = src == Ovr_ADF_DUPLEX || (src == Ovr_AUTOMATIC && g_bSupportDuplex);
    List(s, OPT_FLIP_SIDE_ROTATION, "flip-side-rotation", "Flip Side Rotation", gFlipSideRotationMode_list,
         D | (flip ? S : 0), "Book");

    /* The colour mode's rules give the activity of the tables above. */
    g_bUpdateMultistreamInfo = 0;
    // Runs after the last group, since later Base calls would undo its capability changes. The
    // flag around it is a global, 0 for this call only, and must be back at 1 for the calls that
    // follow.
    OnColorModeChange(s);
    g_bUpdateMultistreamInfo = 1;
    OnScanSizeChange(s);
    // The one place where a failed allocation in List or Text is noticed. The helpers return
    // nothing and leave a null value, so this loop must stay after the last option is built.
    for (int o = 0; o < NUM_OPTIONS; ++o)
        if (s->opt[o].type == SANE_TYPE_STRING && !s->val[o].s) return SANE_STATUS_NO_MEM;
    return SANE_STATUS_GOOD;
}

}  // namespace ovrsane
