/* The SANE client's options: lookup by name, setting from text and reading
 * back as text or number. */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <new>
#include <vector>

#include "VexoSane.h"
#include "VexoSaneState.h"

// Option numbers in the open device, -1 while not found. Vexo_FetchOptions fills them through
// kKnownOptions and the named setters and getters only read them. Opening or closing a device
// leaves them as they are, so they must be fetched anew after each open.
int serialnumber_optind = -1, mode_optind = -1, resolution_optind = -1, source_optind = -1,
    BSeriersSource_optind = -1, preview_optind = -1, brightness_optind = -1, contrast_optind = -1, tlx_optind = -1,
    tly_optind = -1, brx_optind = -1, bry_optind = -1, ultrasonic_optind = -1, multiFedStop_optind = -1,
    multiFedStopMode_optind = -1, powerSave_optind = -1, powerOff_optind = -1, rotate_optind = -1,
    autoRotate_optind = -1, autoCropDeskew_optind = -1, punch_hole_remove_optind = -1, delBlankPage_optind = -1,
    blank_page_removal_mode_optind = -1, blank_page_threshold_optind = -1, mutiStream_optind = -1,
    split_optind = -1, merge_optind = -1, rollerCount_optind = -1, resetRollerCount_optind = -1,
    padScanCount_optind = -1, resetPadScanCount_optind = -1, adfSimpleCount_optind = -1,
    adfDuplexCount_optind = -1;

namespace {

/* A known option: its name and the value type it must have, or for the
 * geometry options the unit (millimetres) instead of a type. */
struct KnownOption {
    const char* name;
    int type;  // SANE_Value_Type, or -1 when the unit decides
    // Points at the global above that receives the option's number, so one loop can fill or reset
    // them all.
    int* index;
};

// SANE's value types start at 0, so -1 cannot collide with a real one.
constexpr int kByUnit = -1;

// The order of rows does not matter. An option number needs a row here both to be found and to be
// reset: without one it would keep its value across devices.
const KnownOption kKnownOptions[] = {
    {"serial-number", SANE_TYPE_STRING, &serialnumber_optind},
    {"mode", SANE_TYPE_STRING, &mode_optind},
    {"resolution", SANE_TYPE_INT, &resolution_optind},
    {"source", SANE_TYPE_STRING, &source_optind},
    {"duplex", SANE_TYPE_BOOL, &BSeriersSource_optind},
    {"preview", SANE_TYPE_STRING, &preview_optind},
    {"brightness", SANE_TYPE_FIXED, &brightness_optind},
    {"contrast", SANE_TYPE_FIXED, &contrast_optind},
    {"tl-x", kByUnit, &tlx_optind},
    {"tl-y", kByUnit, &tly_optind},
    {"br-x", kByUnit, &brx_optind},
    {"br-y", kByUnit, &bry_optind},
    {"ultrasonic", SANE_TYPE_STRING, &ultrasonic_optind},
    {"stop-scanning-after-multifeed", SANE_TYPE_BOOL, &multiFedStop_optind},
    {"stop-scanning-after-multifeed-mode", SANE_TYPE_STRING, &multiFedStopMode_optind},
    {"powersaving", SANE_TYPE_STRING, &powerSave_optind},
    {"poweroff", SANE_TYPE_STRING, &powerOff_optind},
    {"rotate", SANE_TYPE_STRING, &rotate_optind},
    {"auto-orientation-mode", SANE_TYPE_STRING, &autoRotate_optind},
    {"autocropdeskew", SANE_TYPE_BOOL, &autoCropDeskew_optind},
    {"punch-hole-removal", SANE_TYPE_BOOL, &punch_hole_remove_optind},
    {"blank-page-removal", SANE_TYPE_BOOL, &delBlankPage_optind},
    {"blank-page-removal-mode", SANE_TYPE_STRING, &blank_page_removal_mode_optind},
    {"blank-page-threshold", SANE_TYPE_INT, &blank_page_threshold_optind},
    {"multistream-list", SANE_TYPE_STRING, &mutiStream_optind},
    {"split-image", SANE_TYPE_STRING, &split_optind},
    {"merge-two-sides-mode", SANE_TYPE_STRING, &merge_optind},
    {"roller-count", SANE_TYPE_INT, &rollerCount_optind},
    {"reset-roller-count", SANE_TYPE_BUTTON, &resetRollerCount_optind},
    {"padscan-count", SANE_TYPE_INT, &padScanCount_optind},
    {"reset-padscan-count", SANE_TYPE_BUTTON, &resetPadScanCount_optind},
    {"adf-simplex-count", SANE_TYPE_INT, &adfSimpleCount_optind},
    {"adf-duplex-count", SANE_TYPE_INT, &adfDuplexCount_optind},
};

// Name and type must both agree, so a device whose "resolution" is a fixed-point number counts as
// lacking the option. A descriptor may come without a name, hence the null test before strcmp. The
// geometry options accept any value type as long as the unit is millimetres.
bool Matches(const KnownOption& known, const SANE_Option_Descriptor& desc) {
    if (!desc.name || std::strcmp(desc.name, known.name) != 0) return false;
    return known.type == kByUnit ? desc.unit == SANE_UNIT_MM : int(desc.type) == known.type;
}

// Cuts text to fit and always ends it: "Color" into 5 bytes gives "Colo". strnlen looks at no more
// than size - 1 characters, and size 0 is turned away first because size - 1 would wrap to a huge
// count.
void CopyText(const char* text, Vexo_Char* buf, size_t size) {
    if (!buf || size == 0) return;
    const size_t n = strnlen(text, size - 1);
    std::memcpy(buf, text, n);
    buf[n] = '\0';
}

/* The common guard of the named operations: 9 for an option the device
 * lacks, 6 when no device is open, else GOOD. */
Vexo_Status Guard(int index) {
    // Tested before the handle, so the answer is 9 as long as no options have been fetched, even
    // with no device open. After a fetch and a close the number is still set and the answer is 6.
    if (index == -1) return Vexo_STATUS_NO_SUPPORT;
    if (!device || !hand) return Vexo_STATUS_DEVICE_NOOPEN;
    return Vexo_STATUS_GOOD;
}

// Every named setter ends here, the numeric ones by way of SetNumber. The guard keeps -1 from
// being passed to SANE as an option number.
Vexo_Status SetText(int index, const Vexo_Char* value) {
    const Vexo_Status guard = Guard(index);
    return guard != Vexo_STATUS_GOOD ? guard : Vexo_SetOption(index, value ? value : "");
}

// Goes through text so that Vexo_SetOption alone decides how a number is stored: 50 becomes the
// word 50 for an integer option and 50 * 65536 = 3276800 for a fixed-point one. The longest text,
// "-2147483648", needs 12 bytes with its NUL.
Vexo_Status SetNumber(int index, Vexo_Int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return SetText(index, text);
}

/* The value of an option as text, through the common guard. */
Vexo_Status GetText(int index, Vexo_Char* buf, size_t size) {
    const Vexo_Status guard = Guard(index);
    if (guard != Vexo_STATUS_GOOD) return guard;
    const SANE_Option_Descriptor* desc = sane_get_option_descriptor(hand, index);
    if (!desc) return Vexo_STATUS_GET_OPTION_ERR;
    GetCurScanValue(desc, index, buf, size);
    // GOOD means that the descriptor was found. A value that is inactive or could not be read
    // shows only as an empty buf.
    return Vexo_STATUS_GOOD;
}

/* The guard of the integer getters: -1, -2 or -3, or 0 with the descriptor. */
int IntGuard(int index, const SANE_Option_Descriptor** desc) {
    if (index == -1) return -1;
    if (!device || !hand) return -2;
    *desc = sane_get_option_descriptor(hand, index);
    return *desc ? 0 : -3;
}

// Reads the value as text and parses it back, sharing the checks in GetCurScanValue. An inactive
// or unreadable option leaves the text empty, which strtol turns into 0.
Vexo_Int GetNumber(int index) {
    const SANE_Option_Descriptor* desc = nullptr;
    const int guard = IntGuard(index, &desc);
    if (guard != 0) return guard;
    if (desc->type != SANE_TYPE_INT) return -4;
    char text[32];
    GetCurScanValue(desc, index, text, sizeof text);
    return Vexo_Int(std::strtol(text, nullptr, 10));
}

// The member pointer picks min, max or quant. Only integer options pass, because a fixed-point
// range would hold words scaled by 65536. The constraint is a union, so its type is tested before
// the range pointer is looked at.
Vexo_Int GetRange(int index, SANE_Word SANE_Range::*field) {
    const SANE_Option_Descriptor* desc = nullptr;
    const int guard = IntGuard(index, &desc);
    if (guard != 0) return guard;
    if (desc->type != SANE_TYPE_INT || desc->constraint_type != SANE_CONSTRAINT_RANGE || !desc->constraint.range)
        return -4;
    return desc->constraint.range->*field;
}

// The list ends with a null pointer. Call this only after IsStringList has said yes, since the
// same union member may otherwise hold a range or a word list.
int ListCount(const SANE_Option_Descriptor* desc) {
    int count = 0;
    while (desc->constraint.string_list[count]) ++count;
    return count;
}

bool IsStringList(const SANE_Option_Descriptor* desc) {
    return desc->constraint_type == SANE_CONSTRAINT_STRING_LIST && desc->constraint.string_list;
}

Vexo_Int GetListCount(int index) {
    const SANE_Option_Descriptor* desc = nullptr;
    const int guard = IntGuard(index, &desc);
    if (guard != 0) return guard;
    // The -1 for another kind of constraint is the same number as IntGuard's answer for a missing
    // option; callers cannot tell the two apart.
    return IsStringList(desc) ? ListCount(desc) : -1;
}

Vexo_Status GetListEntry(int index, Vexo_Int entry, Vexo_Char* buf, size_t size) {
    const Vexo_Status guard = Guard(index);
    if (guard != Vexo_STATUS_GOOD) return guard;
    const SANE_Option_Descriptor* desc = sane_get_option_descriptor(hand, index);
    // The order of the tests matters: ListCount may run only once the descriptor is known to carry
    // a string list. With three entries, 0 to 2 are accepted and 3 gets the error.
    if (!desc || entry < 0 || !IsStringList(desc) || entry >= ListCount(desc)) return Vexo_STATUS_GET_OPTION_ERR;
    CopyText(desc->constraint.string_list[entry], buf, size);
    return Vexo_STATUS_GOOD;
}

}  // namespace

void ResetOptionIndexes() {
    for (const KnownOption& known : kKnownOptions) *known.index = -1;
}

Vexo_Status Vexo_FetchOptions() {
    if (!device || !hand) return Vexo_STATUS_DEVICE_NOEXIST;
    // Indexes found for an earlier device mean nothing for this one.
    ResetOptionIndexes();
    // Option 0 is the one SANE reserves for the number of options, so it must be there before its
    // value is asked for.
    if (!sane_get_option_descriptor(hand, 0)) return Vexo_STATUS_GET_OPTION_ERR;
    SANE_Int count = 0;
    if (sane_control_option(hand, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        return Vexo_STATUS_CONTROL_ERR;
    // The count includes option 0 itself: a count of 3 leaves options 1 and 2 to look at. Should
    // two options match the same row, the later one wins. If a descriptor is missing, the search
    // stops and the numbers found so far stay set.
    for (SANE_Int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor* desc = sane_get_option_descriptor(hand, i);
        if (!desc) return Vexo_STATUS_GET_OPTION_ERR;
        for (const KnownOption& known : kKnownOptions)
            if (Matches(known, *desc)) *known.index = i;
    }
    return Vexo_STATUS_GOOD;
}

// Converts the text by the option's own type into a buffer laid out as SANE expects, then hands it
// over. The named setters arrive here through SetText, but it can also be called directly with a
// number, so it checks the handle and descriptor itself.
Vexo_Status Vexo_SetOption(Vexo_Int index, const Vexo_Char* value) {
    if (!hand) return Vexo_STATUS_DEVICE_NOOPEN;
    const SANE_Option_Descriptor* desc = sane_get_option_descriptor(hand, index);
    if (!desc) return Vexo_STATUS_GET_OPTION_ERR;
    if (desc->cap & SANE_CAP_INACTIVE) return Vexo_STATUS_OPT_ERR;
    if (!value) value = "";

    if ((desc->cap & SANE_CAP_AUTOMATIC) && strncasecmp(value, "auto", 4) == 0 &&
        sane_control_option(hand, index, SANE_ACTION_SET_AUTO, nullptr, nullptr) != SANE_STATUS_GOOD)
        return Vexo_STATUS_CONTROL_ERR;

    // Bytes the device expects for the value; a negative size is treated as 0.
    const size_t size = desc->size > 0 ? size_t(desc->size) : 0;
    std::vector<unsigned char> buffer;
    void* data = nullptr;
    try {
        switch (desc->type) {
            case SANE_TYPE_BOOL:
            case SANE_TYPE_INT:
            case SANE_TYPE_FIXED: {
                // At least one word, so the copy below fits even if the device states a smaller
                // size. For an option of several words the rest stay 0.
                buffer.assign(std::max(size, sizeof(SANE_Word)), 0);
                // Numbers past what one word holds are clamped, never wrapped.
                const long limit = desc->type == SANE_TYPE_FIXED ? 32767 : 2147483647;
                // strtol stops at the first character that is no digit: "300dpi" gives 300 and a
                // text without a leading number gives 0. Booleans take the same path, so they are
                // switched with "1" and "0".
                const long number = std::max(-limit - 1, std::min(limit, std::strtol(value, nullptr, 10)));
                // SANE's fixed-point format keeps 16 bits for the fraction. The limits of -32768
                // and 32767 keep the product within a 32-bit word: 32767 * 65536 = 2147418112.
                const SANE_Word word = desc->type == SANE_TYPE_FIXED ? SANE_Word(number * 65536) : SANE_Word(number);
                std::memcpy(buffer.data(), &word, sizeof word);
                data = buffer.data();
                break;
            }
            case SANE_TYPE_STRING:
            case SANE_TYPE_BUTTON:
                // A button of size 0 (the counter resets) gets an empty buffer.
                buffer.assign(size > 0 ? size : 1, 0);
                // A text longer than the option allows is cut to size - 1 characters, and the
                // zeroed buffer leaves NULs behind a shorter one.
                if (size > 0) CopyText(value, reinterpret_cast<char*>(buffer.data()), size);
                data = buffer.data();
                break;
            case SANE_TYPE_GROUP: break;
        }
    } catch (const std::bad_alloc&) {
        return Vexo_STATUS_OPT_NO_MEMORY;
    }

    SANE_Int info = 0;
    if (sane_control_option(hand, index, SANE_ACTION_SET_VALUE, data, &info) != SANE_STATUS_GOOD)
        return Vexo_STATUS_CONTROL_ERR;
    // A one-word value the device rounded counts as an error, so GOOD means that the exact number
    // was taken. The device has by then already adopted its rounded value. Options of any other
    // size skip this test.
    if ((info & SANE_INFO_INEXACT) && desc->size == SANE_Int(sizeof(SANE_Word))) return Vexo_STATUS_CONTROL_ERR;
    return Vexo_STATUS_GOOD;
}

// Writes the value as text, or leaves buf empty when there is nothing to show: buf is cleared
// first, so each early return below ends with an empty text. The caller must supply a non-null
// descriptor that belongs to index.
void GetCurScanValue(const SANE_Option_Descriptor* desc, int index, Vexo_Char* buf, size_t size) {
    CopyText("", buf, size);
    if (desc->cap & SANE_CAP_INACTIVE) return;
    // Numbers are read only when they are exactly one word; an array such as a gamma table gives
    // an empty text.
    if (desc->type != SANE_TYPE_STRING && desc->size != SANE_Int(sizeof(SANE_Word))) return;
    if (desc->type != SANE_TYPE_STRING && desc->type != SANE_TYPE_INT && desc->type != SANE_TYPE_BOOL &&
        desc->type != SANE_TYPE_FIXED)
        return;
    // One byte more than the option's size, so that a string always ends.
    std::vector<char> value(size_t(desc->size > 0 ? desc->size : 0) + sizeof(SANE_Word) + 1, 0);
    if (sane_control_option(hand, index, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD) return;
    value.back() = '\0';
    SANE_Word word = 0;
    // Done for strings too, where the word goes unused. The extra room in value keeps this copy in
    // bounds even for an option of size 0.
    std::memcpy(&word, value.data(), sizeof word);
    char text[64];
    switch (desc->type) {
        case SANE_TYPE_INT: std::snprintf(text, sizeof text, "%d", word); break;
        case SANE_TYPE_BOOL: std::snprintf(text, sizeof text, "%s", word ? "yes" : "no"); break;
        // Undoes the scaling of Vexo_SetOption: the word 3276800 prints as "50" and 98304 as
        // "1.5".
        case SANE_TYPE_FIXED: std::snprintf(text, sizeof text, "%g", word / 65536.0); break;
        default: CopyText(value.data(), buf, size); return;
    }
    CopyText(text, buf, size);
}

// The text setters pass their text on unchanged, so whether a word is acceptable is settled by the
// device, whose refusal comes back as Vexo_STATUS_CONTROL_ERR.
Vexo_Status Vexo_SetScanMode(const Vexo_Char* mode) { return SetText(mode_optind, mode); }
Vexo_Status Vexo_SetScanSource(const Vexo_Char* source) { return SetText(source_optind, source); }
// A boolean option in kKnownOptions, like those behind Vexo_DelBlank, Vexo_PunchHoleRemove and
// Vexo_SetMultiFeedStop: the text is parsed as a number.
Vexo_Status Vexo_SetBSeriesScanSource(const Vexo_Char* duplex) { return SetText(BSeriersSource_optind, duplex); }
Vexo_Status Vexo_SetScanResolution(Vexo_Int dpi) { return SetNumber(resolution_optind, dpi); }
Vexo_Status Vexo_DelBlank(const Vexo_Char* on) { return SetText(delBlankPage_optind, on); }
Vexo_Status Vexo_DelBlankMode(const Vexo_Char* mode) { return SetText(blank_page_removal_mode_optind, mode); }
Vexo_Status Vexo_DelBlankThreshold(Vexo_Int threshold) {
    return SetNumber(blank_page_threshold_optind, threshold);
}
Vexo_Status Vexo_PunchHoleRemove(const Vexo_Char* on) { return SetText(punch_hole_remove_optind, on); }
// Brightness and contrast are fixed-point options, but whole numbers are all that can be set here.
Vexo_Status Vexo_SetBrightness(Vexo_Int brightness) { return SetNumber(brightness_optind, brightness); }
Vexo_Status Vexo_SetContrast(Vexo_Int contrast) { return SetNumber(contrast_optind, contrast); }
Vexo_Status Vexo_SplitImage(const Vexo_Char* split) { return SetText(split_optind, split); }
Vexo_Status Vexo_CombineImage(const Vexo_Char* mode) { return SetText(merge_optind, mode); }
Vexo_Status Vexo_MultiStream(const Vexo_Char* mode) { return SetText(mutiStream_optind, mode); }
// Unlike the other setters with an "on" parameter this one sets a string option, so the text
// reaches the device as a word and not as a number.
Vexo_Status Vexo_SetScanUltrasonic(const Vexo_Char* on) { return SetText(ultrasonic_optind, on); }
Vexo_Status Vexo_SetMultiFeedStop(const Vexo_Char* on) { return SetText(multiFedStop_optind, on); }
Vexo_Status Vexo_SetMultiFeedStopMode(const Vexo_Char* mode) { return SetText(multiFedStopMode_optind, mode); }
Vexo_Status Vexo_RotatePage(const Vexo_Char* rotate) { return SetText(rotate_optind, rotate); }
Vexo_Status Vexo_AutoRotate(const Vexo_Char* mode) { return SetText(autoRotate_optind, mode); }
Vexo_Status Vexo_ClosePowerSave() { return SetText(powerSave_optind, "Disable"); }
Vexo_Status Vexo_ClosePowerOff() { return SetText(powerOff_optind, "Disable"); }
// The reset options are buttons: setting them is what triggers the action. The "0" is copied only
// if the device gives the button a size.
Vexo_Status Vexo_ResetRollerCount() { return SetText(resetRollerCount_optind, "0"); }
Vexo_Status Vexo_ResetPadScanCount() { return SetText(resetPadScanCount_optind, "0"); }

Vexo_Status Vexo_GetSerialNumber(Vexo_Char* buf, size_t size) { return GetText(serialnumber_optind, buf, size); }
Vexo_Status Vexo_GetCurScanMode(Vexo_Char* buf, size_t size) { return GetText(mode_optind, buf, size); }
Vexo_Status Vexo_GetCurScanSource(Vexo_Char* buf, size_t size) { return GetText(source_optind, buf, size); }
Vexo_Status Vexo_GetCurScanUltrasonic(Vexo_Char* buf, size_t size) {
    return GetText(ultrasonic_optind, buf, size);
}
// Here index counts within the option's string list, from 0 to Vexo_GetScanModeCounts() - 1; it is
// not an option number.
Vexo_Status Vexo_GetScanMode(Vexo_Int index, Vexo_Char* buf, size_t size) {
    return GetListEntry(mode_optind, index, buf, size);
}
Vexo_Status Vexo_GetScanSource(Vexo_Int index, Vexo_Char* buf, size_t size) {
    return GetListEntry(source_optind, index, buf, size);
}

Vexo_Int Vexo_GetRollerCount() { return GetNumber(rollerCount_optind); }
Vexo_Int Vexo_GetPadScanCount() { return GetNumber(padScanCount_optind); }
Vexo_Int Vexo_GetADFSimpleCount() { return GetNumber(adfSimpleCount_optind); }
Vexo_Int Vexo_GetADFDuplexCount() { return GetNumber(adfDuplexCount_optind); }
Vexo_Int Vexo_GetCurScanResolution() { return GetNumber(resolution_optind); }
// The three range getters answer -4 on a device that offers its resolutions as a list, although
// Vexo_GetCurScanResolution still works there.
Vexo_Int Vexo_GetScanResolutionMin() { return GetRange(resolution_optind, &SANE_Range::min); }
Vexo_Int Vexo_GetScanResolutionMax() { return GetRange(resolution_optind, &SANE_Range::max); }
Vexo_Int Vexo_GetScanResolutionStep() { return GetRange(resolution_optind, &SANE_Range::quant); }
Vexo_Int Vexo_GetScanModeCounts() { return GetListCount(mode_optind); }
Vexo_Int Vexo_GetScanSourceCounts() { return GetListCount(source_optind); }
