/* The job's scan parameter record for either driver interface, the page
 * set-up that sends it, and the gamma curves. */
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Binding.h"
#include "Internal.h"
#include "ScanThreads.h"
#include "sanei/SaneiDebug.h"

namespace ovrsane {

// While g_bScannerSupportJpegScan is nonzero, both record builders pick the JPEG variants of
// ScanMode and compression, and the new-interface buffers get 4096 extra bytes.
int g_bScannerSupportJpegScan = 0, g_bSetGamma10 = 0;
// A value of 1 leaves the step to software. SetParameterAndAllocBuffer puts all three back to 1 at
// each job's first page and clears one only when it hands that step to the device.
int g_SWImageProcess_Crop = 1, g_SWImageProcess_AutoOrientation = 1, g_SWImageProcess_Rotate = 1;

namespace {

// The millimetre corners never include overscan, while right and bottom do. Left and Top in the
// records therefore follow the requested corner, and the pixel and line counts cover the extra
// margin.
struct Area {
    double tlx, tly, brx, bry; /* millimetres */
    int left, right, top, bottom;
    unsigned r;
    int topOver, bottomOver, leftOver, rightOver; /* pixels added by overscan */
};

// Gives the resolution the device scans at, which can differ from the option: at least MinimumRes
// (150 on the older interface) and at most 600. The option's own value stays untouched.
unsigned DeviceResolution(const Orvane_Scanner* s) {
    unsigned r = (unsigned)s->val[OPT_RESOLUTION].w;
    if (g_bNewOvraApi) r = r > s->newAbility.MinimumRes ? r : s->newAbility.MinimumRes;
    else r = r > 150 ? r : 150;
    // Descreen replaces the value outright: a request for 200 scans at 300, and a request for 300
    // already goes to 600.
    if (s->val[OPT_DESCREEN].w) r = r < 300 ? 300 : 600;
    else if (r > 600) r = 600;
    return r;
}

// Crop and side merging need the entire scannable area, so the user's corners are ignored for the
// scan itself.
bool WholeDeviceRange(const Orvane_Scanner* s) {
    return s->val[OPT_AUTO_CROP_DESKEW].w || s->adv_setting.MergeTwoSides;
}

// Turns the options into one rectangle that both record builders share: pick the corners, limit
// them to the source in use, convert to pixels, then add overscan. The order matters, because the
// limits apply to the area without overscan.
Area BuildArea(Orvane_Scanner* s) {
    Area a{};
    const Orvane_Device* hw = s->hw;
    if (WholeDeviceRange(s)) {
        a.tlx = FloatRound(hw->x_range.min); a.tly = FloatRound(hw->y_range.min);
        a.brx = FloatRound(hw->x_range.max); a.bry = FloatRound(hw->y_range.max);
    } else {
        a.tlx = FloatRound(s->val[OPT_TL_X].w); a.tly = FloatRound(s->val[OPT_TL_Y].w);
        a.brx = FloatRound(s->val[OPT_BR_X].w); a.bry = FloatRound(s->val[OPT_BR_Y].w);
    }
    if (ValueIs(s, OPT_SOURCE, "Automatic")) {
        const double base = g_bNewOvraApi ? s->newAbility.BaseRes : 300.0;
        const double fbW = g_bNewOvraApi ? s->newAbility.FlatbedMaxWidth : s->ability_ex.FlatbedMaxWidth;
        const double fbL = g_bNewOvraApi ? s->newAbility.FlatbedMaxLength : s->ability_ex.FlatbedMaxLength;
        const double adW = g_bNewOvraApi ? s->newAbility.ADFMaxWidth : s->ability_ex.ADFMaxWidth;
        const double adL = g_bNewOvraApi ? s->newAbility.ADFMaxLength : s->ability_ex.ADFMaxLength;
        // Width and height are put in units of 1/base inch, the unit of the ability maxima, so
        // they can be compared directly. With base 300, a width of 210 mm becomes 2480.
        const double w = (unsigned)(base * a.brx / 25.4 - base * a.tlx / 25.4);
        const double h = (unsigned)(base * a.bry / 25.4 - base * a.tly / 25.4);
        if (s->source_mode == Ovr_NORMAL) {
            // The limit applies only when the flatbed is the narrower of the two sources and the
            // area is wider than it. The area then restarts at 0 and spans the full flatbed width.
            if (fbW < adW && fbW < w) {
                DBG(3, g_bNewOvraApi ? "dwCurrentWidth > s->newAbility.FlatbedMaxWidth\n"
                                     : "dwCurrentWidth > s->ability_ex.FlatbedMaxWidth\n");
                a.tlx = 0;
                // FloatRound takes a SANE fixed-point word, so the millimetres are scaled by 65536
                // before they pass through it like the option values.
                a.brx = FloatRound((SANE_Word)(fbW * 25.4 / base * 65536));
            }
            // Long paper mode drops the condition that the flatbed be the shorter source, so a
            // tall area is cut to the flatbed length in that mode as well.
            if ((fbL < adL || s->val[OPT_LONG_PAPER_SCAN].w) && fbL < h) {
                a.tly = 0;
                a.bry = FloatRound((SANE_Word)(fbL * 25.4 / base * 65536));
            }
        } else {
            if (adW < fbW && adW < w) { a.tlx = 0; a.brx = FloatRound((SANE_Word)(adW * 25.4 / base * 65536)); }
            if (adL < fbL && adL < h) { a.tly = 0; a.bry = FloatRound((SANE_Word)(adL * 25.4 / base * 65536)); }
        }
    }
    const unsigned r = DeviceResolution(s);
    a.r = r;
    // The casts drop the fraction: 210 mm at 200 dpi is 1653.5 and gives 1653 pixels.
    a.left = (int)(r * a.tlx / 25.4);
    a.right = (int)(a.brx * r / 25.4);
    a.top = (int)(r * a.tly / 25.4);
    a.bottom = (int)(a.bry * r / 25.4);
    // Crop calls for overscan only on the feeder, whereas side merging calls for it on any source.
    // OverscanMm repeats this test and the two must stay the same, or the tuning sent to the
    // driver no longer matches the pixels added here.
    const bool over = (s->val[OPT_AUTO_CROP_DESKEW].w && s->source_mode != Ovr_NORMAL) || s->adv_setting.MergeTwoSides;
    if (over) {
        if (s->bSupportVertOverScan) {
            a.topOver = (int)(r * FloatRound(hw->overscan_top_range.max) / 25.4);
            a.bottomOver = (int)(r * FloatRound(hw->overscan_bottom_range.max) / 25.4);
            // Both margins are added to the far edge and top stays put, so bottom minus top is the
            // full line count including overscan.
            a.bottom += a.topOver + a.bottomOver;
        }
        if (s->bSupportHorzOverScan) {
            a.leftOver = (int)(r * FloatRound(hw->overscan_left_range.max) / 25.4);
            a.rightOver = (int)(r * FloatRound(hw->overscan_right_range.max) / 25.4);
            a.right += a.leftOver + a.rightOver;
        }
    }
    return a;
}

// Selects one margin by number: 0 top, 1 bottom, 2 left, anything else right. The result is 0 when
// overscan is off or the device lacks it in that direction.
double OverscanMm(const Orvane_Scanner* s, int which) {
    const bool over = (s->val[OPT_AUTO_CROP_DESKEW].w && s->source_mode != Ovr_NORMAL) || s->adv_setting.MergeTwoSides;
    if (!over) return 0;
    const Orvane_Device* hw = s->hw;
    switch (which) {
    case 0: return s->bSupportVertOverScan ? FloatRound(hw->overscan_top_range.max) : 0;
    case 1: return s->bSupportVertOverScan ? FloatRound(hw->overscan_bottom_range.max) : 0;
    case 2: return s->bSupportHorzOverScan ? FloatRound(hw->overscan_left_range.max) : 0;
    default: return s->bSupportHorzOverScan ? FloatRound(hw->overscan_right_range.max) : 0;
    }
}

// The gray drop-out colour goes first, and the black-and-white one counts only when gray has none.
// A gray colour with AdvanceDrop set gives 0 even if black-and-white names a colour. It also gives
// 0 when FilterAfterCrop holds, leaving the record without a filter.
uint8_t ColorFilterOf(const Orvane_Scanner* s) {
    const auto& g = s->adv_setting.Gray;
    const auto& b = s->adv_setting.BW;
    if (FilterAfterCrop(s)) return 0;
    for (uint8_t v = 1; v <= 3; ++v) {
        if (g.ColorDropOut == v && g.AdvanceDrop == 0) return v;
        if (g.ColorDropOut == 0 && b.ColorDropOut == v && b.AdvanceDrop == 0) return v;
    }
    return 0;
}

const char* MethodName(unsigned m) {
    switch (m) {
    case Ovr_NORMAL: return "Flatbed";
    case Ovr_ADF: return "ADF Front";
    case Ovr_TRANSPARENT: return "Transparence";
    case Ovr_ADF_DUPLEX: return "ADF Duplex";
    case Ovr_ADF_REAR: return "ADF Back";
    case Ovr_MERGE_TWO_SIDES: return "Merge Two Sides";
    default: return "?";
    }
}

// Merging two sides needs both images, so it scans as duplex. BuildScanParameter relies on the
// value 4 to count two pages per sheet.
uint16_t ScanMethodOf(source_mode m) {
    switch (m) {
    case Ovr_ADF: return 1;
    case Ovr_TRANSPARENT: return 2;
    case Ovr_ADF_DUPLEX: case Ovr_MERGE_TWO_SIDES: return 4;
    case Ovr_ADF_REAR: return 5;
    default: return 0;
    }
}

// With crop or merging on, the area is the whole device range and says nothing about the expected
// sheet length, so there is nothing to compare a sheet against.
bool DetectFeedLengthApplies(const Orvane_Scanner* s) {
    return s->source_mode != Ovr_NORMAL && !s->val[OPT_AUTO_CROP_DESKEW].w && !s->adv_setting.MergeTwoSides &&
           !ValueIs(s, OPT_ADDITIONAL_LENGTH_DETECTION, "Disable");
}

// Called once for the ultrasonic sensor and once for length detection. It only ORs bits in, so the
// second call keeps what the first one set. With device_lcd the LCD bit needs the matching ability
// bit; without it the bit is set regardless.
void MultiFeedBits(const Orvane_Scanner* s, SCANPARAMETER_VER200* p, bool device_lcd) {
    if (!s->val[OPT_STOP_SCANNING_AFTER_MULTIFEED].w) {
        DBG(3, "Continue Scan if multiple feed\n");
    } else if (s->adv_setting.StopScanMultifeedMode == 0) {
        DBG(3, "Stop scan when multifeed detected\n");
        p->ExtParam0 |= 0x20;
    } else {
        DBG(3, "Stop scan and eject current scan page but cannot feed next page\n");
        p->ExtParam0 |= 0x10;
        if (!device_lcd || (s->newAbility.ShowSelectionsLCD & 0x8000)) {
            p->ShowSelectionsLCD |= 0x8000;
            DBG(3, "ShowSelectionsLCD\n");
        }
    }
}

}  // namespace

// Works on a local record and copies it to pParam only on success, so a failed call leaves the
// caller's record as it was. The status is written on either outcome. Modes 0 and 1 give the same
// 8-bit record; only mode 2 differs, with 24 bits.
int BuildNewScanParameter(Orvane_Scanner* s, SCANPARAMETER_VER200* pParam, int mode, SANE_Status* status) {
    DBG(3, "=>BuildNewScanParameter()\n");
    SCANPARAMETER_VER200 p{};
    auto fail = [&]() {
        *status = SANE_STATUS_INVAL;
        DBG(3, "<=BuildNewScanParameter(), ret = %d\n", 0);
        return 0;
    };
    if (mode < 0 || mode > 2) {
        DBG(1, "Invalid mode. %d\n", mode);
        return fail();
    }
    Area a = BuildArea(s);
    int boundary = get_pixel_boundary(s);
    // The boundary is a divisor below, so a zero or negative one becomes 1, meaning no rounding.
    if (boundary <= 0) boundary = 1;
    const unsigned base = s->newAbility.BaseRes ? s->newAbility.BaseRes : 300;
    const unsigned r = a.r;
    p.Version = 200;
    p.Size = 116;
    p.BaseRes = (uint16_t)base;
    // The pixel count is rounded down to a multiple of the boundary: 1653 with a boundary of 8
    // gives 1648. Width keeps the unrounded span, so the two can differ slightly.
    p.PixelNum = (uint32_t)(((a.right - a.left) / boundary) * boundary);
    p.LineNum = (uint32_t)(a.bottom - a.top);
    // The 64-bit product avoids overflow before the division. 1653 pixels at 200 dpi with base 300
    // become 2479 units.
    p.Width = (uint32_t)((uint64_t)(a.right - a.left) * base / r);
    p.Length = (uint32_t)((uint64_t)p.LineNum * base / r);
    if (s->bCenterAlignment) {
        const double maxW = s->source_mode == Ovr_NORMAL ? s->newAbility.FlatbedMaxWidth : s->newAbility.ADFMaxWidth;
        // Half the space left beside the area becomes the left offset: a maximum of 2600 and a
        // width of 2550 give 25. The user's left corner then affects only the width.
        p.Left = (uint32_t)(std::fabs(maxW - (double)p.Width) * 0.5);
        DBG(3, "center image turn on\n");
    } else {
        p.Left = (uint32_t)(a.tlx * base / 25.4);
    }
    p.Top = (uint32_t)(a.tly * base / 25.4);
    p.XRes = p.YRes = (uint16_t)r;
    p.BytesPerLine = mode == 2 ? p.PixelNum * 3 : p.PixelNum;
    if (mode == 2) p.ScanMode = g_bScannerSupportJpegScan ? 0x05000004 : 4;
    else p.ScanMode = g_bScannerSupportJpegScan ? 0x06000002 : 2;
    p.ScanMethod = ScanMethodOf(s->source_mode);
    DBG(3, "ScanMethod is %s\n", MethodName(s->source_mode));
    p.Compression = g_bScannerSupportJpegScan ? 0x84 : 0;
    p.BitsPerPixel = mode == 2 ? 24 : 8;
    p.Highlight = 255;
    p.Threshold = 128;
    p.ColorFilter = ColorFilterOf(s);
    /* Page mode on the feeder, whatever the cache mode: the driver feeds a
     * sheet only for a page the reader starts (in batch mode it scans on
     * ahead, and a front end that stops throws those sheets away). */
    if (s->val[OPT_PREVIEW].w || s->source_mode != Ovr_NORMAL || s->val[OPT_STOP_EJECT_AFTER_SCAN_LENGTH].w)
        p.CtrlMode |= 1;
    if (!s->val[OPT_AUTO_CROP_DESKEW].w && !s->adv_setting.MergeTwoSides) p.CtrlMode |= 2;
    if (s->source_mode != Ovr_NORMAL) {
        if (s->adv_setting.CacheMode.Mode == 1) {
            p.CacheMode = 1;
            p.CacheSize = s->adv_setting.CacheMode.PageNumber;
        } else if (s->adv_setting.CacheMode.Mode == 2 && s->adv_setting.CacheMode.MemorySize < 4096) {
            // MemorySize is shifted by 20 into bytes. 4096 would become 2 to the power 32, which
            // does not fit in 32 bits, so such sizes leave both cache fields at zero.
            p.CacheMode = 0;
            p.CacheSize = s->adv_setting.CacheMode.MemorySize << 20;
        }
    }
    if (DetectFeedLengthApplies(s)) {
        const double L = FloatRound(s->val[OPT_ADDITIONAL_LENGTH_DETECTION_LENGTH].w);
        const double tly = FloatRound(s->val[OPT_TL_Y].w), bry = FloatRound(s->val[OPT_BR_Y].w);
        const uint32_t h = (uint32_t)(base * bry / 25.4 - base * tly / 25.4);
        // The extra length is in inches. With base 300, an area 3300 units high and 0.5 inch extra
        // give 3450. An extra of 0 uses one unit more than the scan length, which keeps the field
        // nonzero; the check further down reads zero as no detection.
        p.DetectFeedLength = L == 0 ? p.Length + 1 : (uint32_t)(base * ((double)h / base + L));
    }
    const unsigned optical = s->newAbility.OpticalRes;
    // Millimetres become optical pixels, with the top bit marking a positive value: 3 mm at 600
    // gives 70, stored as 0x8046. Zero stays 0.
    auto tune = [&](double mm) -> uint16_t {
        uint16_t v = (uint16_t)(int)(std::fabs(mm) / 25.4 * optical);
        return mm > 0 ? (uint16_t)(v | 0x8000) : v;
    };
    if (s->bSupportVertOverScan) {
        p.TuneScanLengthTop = tune(OverscanMm(s, 0));
        p.TuneScanLengthBottom = tune(OverscanMm(s, 1));
    }
    if (s->bSupportHorzOverScan) {
        p.TuneScanLengthLeft = tune(OverscanMm(s, 2));
        p.TuneScanLengthRight = tune(OverscanMm(s, 3));
    }
    if (ValueIs(s, OPT_ULTRASONIC, "Enable")) {
        p.UltrasonicSensitivity = s->adv_setting.UltrasonicSensitivity;
        p.ExtParam0 |= 0x8;
        MultiFeedBits(s, &p, true);
    }
    if (ValueIs(s, OPT_ADDITIONAL_LENGTH_DETECTION, "Enable") && p.DetectFeedLength != 0) MultiFeedBits(s, &p, false);
    if (s->val[OPT_EJECT_TO_OPPOSITE].w) p.ExtParam0 |= 0x1;
    if (s->val[OPT_LONG_PAPER_SCAN].w) p.ExtParam0 |= 0x400;
    if (s->val[OPT_STOP_EJECT_AFTER_SCAN_LENGTH].w) p.ExtParam0 |= 0x8000;
    // Checked after all rounding, so an area narrower than the pixel boundary is refused too, not
    // just an empty one.
    if (p.PixelNum == 0 || p.LineNum == 0 || p.Width == 0 || p.Length == 0) return fail();
    *pParam = p;
    *status = SANE_STATUS_GOOD;
    DBG(3, "<=BuildNewScanParameter(), ret = %d\n", 1);
    return 1;
}

// Fills the older record from the same Area, with positions and sizes in fixed units of 1/300
// inch. As in the newer builder, pParam is written only on success, but overscan goes to the
// driver during the call instead of into the record.
int BuildScanParameter(Orvane_Scanner* s, SCANPARAMETER* pParam, int mode, SANE_Status* status) {
    SCANPARAMETER p{};
    auto fail = [&]() {
        *status = SANE_STATUS_INVAL;
        DBG(3, "<=BuildNewScanParameter(), ret = %d\n", 0);
        return 0;
    };
    if (mode < 0 || mode > 2) {
        DBG(1, "Invalid mode. %d\n", mode);
        return fail();
    }
    Area a = BuildArea(s);
    int boundary = get_pixel_boundary(s);
    if (boundary <= 0) boundary = 1;
    const unsigned r = a.r;
    const uint32_t lines = (uint32_t)(a.bottom - a.top);
    const uint32_t width = (uint32_t)((uint64_t)(a.right - a.left) * 300 / r);
    const uint32_t length = (uint32_t)((uint64_t)lines * 300 / r);
    if (s->bCenterAlignment) {
        const double maxW = s->source_mode == Ovr_NORMAL ? s->ability_ex.FlatbedMaxWidth : s->ability_ex.ADFMaxWidth;
        p.Left = (uint16_t)(std::fabs(maxW - (double)width) * 0.5);
    } else {
        p.Left = (uint16_t)(a.tlx * 300 / 25.4);
    }
    p.Top = (uint16_t)(a.tly * 300 / 25.4);
    p.Width = (uint16_t)width;
    // The fields are 16 bits wide, so lengths and line counts are split in two: 70000 is stored as
    // 4464 with a high word of 1.
    p.Length = (uint16_t)(length & 0xFFFF);
    p.HiWordLength = (uint16_t)(length >> 16);
    p.PixelNum = (uint16_t)((((a.right - a.left) % 65536) / boundary) * boundary);
    p.LineNum = (uint16_t)(lines & 0xFFFF);
    p.HiWordLineNum = (uint16_t)(lines >> 16);
    const bool jpeg = g_bScannerSupportJpegScan;
    // Mode 0 is true 1-bit data here, unlike in the newer record. JPEG carries 8-bit samples, so
    // with JPEG on it becomes the same as mode 1.
    if (mode == 0) { p.ScanMode = jpeg ? 11 : 0; p.BitsPerPixel = jpeg ? 8 : 1; }
    else if (mode == 1) { p.ScanMode = jpeg ? 11 : 2; p.BitsPerPixel = 8; }
    else { p.ScanMode = jpeg ? 8 : 4; p.BitsPerPixel = 24; }
    p.ScanMethod = (uint8_t)ScanMethodOf(s->source_mode);
    p.HTPatternNo = 1;
    p.Highlight = 255;
    p.ColorFilter = ColorFilterOf(s);
    p.ExtScanParam = (jpeg && !s->val[OPT_AUTO_CROP_DESKEW].w) ? 0x9001 : 0x9000;
    if (s->val[OPT_PREVIEW].w) p.ExtScanParam |= 0x4000;
    const bool stop = s->val[OPT_STOP_SCANNING_AFTER_MULTIFEED].w;
    if (ValueIs(s, OPT_ULTRASONIC, "Enable")) p.ExtScanParam |= 0x10 | (stop ? 0x8 : 0x400);
    p.RExposure = p.GExposure = p.BExposure = 100;
    p.XRes = p.YRes = (uint16_t)r;
    p.CompressionArgument = jpeg ? 0x80 : 0;
    /* One sheet a job on the feeder, as for page mode above. */
    p.EnableBatchScan = 1;
    // Batch scanning survives only on the flatbed, outside preview, with a cache mode set.
    // Otherwise the page total is fixed: two for methods that scan both sides, one for the rest.
    if (s->val[OPT_PREVIEW].w || s->adv_setting.CacheMode.Mode == 0 || s->source_mode != Ovr_NORMAL) {
        p.EnableBatchScan = 0;
        p.byTotalpages = p.ScanMethod == 4 ? 2 : 1;
    }
    if (DetectFeedLengthApplies(s)) {
        const double L = FloatRound(s->val[OPT_ADDITIONAL_LENGTH_DETECTION_LENGTH].w);
        const double tly = FloatRound(s->val[OPT_TL_Y].w), bry = FloatRound(s->val[OPT_BR_Y].w);
        const double inches = (uint32_t)(bry * 300 / 25.4 - tly * 300 / 25.4) / 300;
        p.wPaperLength = L == 0 ? (uint16_t)((int16_t)(inches * 1200) + 1) : (uint16_t)(int16_t)((inches + L) * 1200);
    }
    if (ValueIs(s, OPT_ADDITIONAL_LENGTH_DETECTION, "Enable") && p.wPaperLength != 0)
        p.ExtScanParam |= stop ? 0x8 : 0x400;
    if (g_TuneScanLength) {
        const unsigned optical = s->ability_ex.OpticalRes;
        // The sign travels as a separate first argument here, not as a top bit. A zero margin is
        // still sent explicitly. The last argument names the edge: 1 top, 0 bottom, 2 left, 3
        // right.
        auto tune = [&](double mm, uint8_t portion) {
            uint16_t v = (uint16_t)(int)(std::fabs(mm) / 25.4 * optical);
            if (mm > 0) g_TuneScanLength(1, v, portion);
            else if (mm < 0) g_TuneScanLength(0, v, portion);
            else g_TuneScanLength(1, 0, portion);
        };
        if (s->bSupportVertOverScan) { tune(OverscanMm(s, 0), 1); tune(OverscanMm(s, 1), 0); }
        if (s->bSupportHorzOverScan) { tune(OverscanMm(s, 2), 2); tune(OverscanMm(s, 3), 3); }
    }
    if (p.PixelNum == 0 || lines == 0 || p.Width == 0 || length == 0) return fail();
    *pParam = p;
    *status = SANE_STATUS_GOOD;
    DBG(3, "<=BuildNewScanParameter(), ret = %d\n", 1);
    return 1;
}

// Builds a 256-entry curve in a fixed order: contrast, then brightness, then gamma. Gamma is in
// hundredths, so 100 with no contrast or brightness leaves each value unchanged.
void BuildGammaTable(unsigned char* t, int brightness, int contrast, unsigned short gamma) {
    int v[256];
    for (int i = 0; i < 256; ++i) v[i] = i;
    const int c = contrast;
    if (c < 0) {
        // Negative contrast squeezes the range towards the middle: at -27, input 0 becomes 27 and
        // input 255 becomes 228.
        for (int i = 0; i < 256; ++i) v[i] = (i * (2 * c + 255)) / 255 - c;
    } else if (c > 0 && c <= 127) {
        // Positive contrast cuts c levels off each end and stretches the rest: at 50, inputs below
        // 50 give 0, inputs from 205 up give 255, and 127 gives 126. At 127 the divisor is down to
        // 1, the last usable value.
        for (int i = 0; i < 256; ++i) {
            if (i < c) v[i] = 0;
            else if (i >= 255 - c) v[i] = 255;
            else v[i] = (i - c) * 255 / (255 - 2 * c);
        }
    } else if (c >= 128) {
        // From 128 the stretch would divide by a negative number, so the curve becomes a plain
        // step at c.
        for (int i = 0; i < 256; ++i) v[i] = i < c ? 0 : 255;
    }
    if (brightness != 0)
        for (int i = 0; i < 256; ++i) v[i] = std::min(255, std::max(0, v[i] + brightness));
    for (int i = 0; i < 256; ++i) {
        // Gamma 0 would divide by zero in the exponent, so it yields an all-zero table.
        if (gamma == 0) { t[i] = 0; continue; }
        float base = (float)v[i] / 255.0f, expo = 100.0f / (float)gamma;
        // Adding 0.5 rounds to the nearest level. With gamma 180, level 128 rises to 174.
        t[i] = (unsigned char)(std::pow((double)base, (double)expo) * 255.0 + 0.5);
    }
}

// Folds three curves into one table per channel. The front end's tables are read only when their
// flag is set, and the channel table wins when both flags are on.
void BuildAPIGammaTable(unsigned char* out, int bUseDefaultGamma, const SANE_Int* gammaTable,
                        const SANE_Int* channelTable, int brightness, int contrast) {
    unsigned char A[256], B[256], C[256];
    if (g_bAPSetGamma || g_bAPSetRGBGamma) {
        for (int i = 0; i < 256; ++i) {
            int v = 0;
            if (g_bAPSetGamma) v = gammaTable[i];
            if (g_bAPSetRGBGamma) v = channelTable[i];
            A[i] = (unsigned char)std::min(255, std::max(0, v));
        }
    } else {
        BuildGammaTable(A, 0, 0, 100);
    }
    BuildGammaTable(B, 0, 0, bUseDefaultGamma ? 180 : 100);
    BuildGammaTable(C, brightness, contrast, 100);
    // Read from the inside out: brightness and contrast first, then the default gamma, then the
    // front end's curve. Swapping the lookups changes the result, since the curves do not commute.
    for (int i = 0; i < 256; ++i) out[i] = A[B[C[i]]];
}

// Prepares the device once per job: check for paper, size and allocate buffers, send the record,
// then the gamma, then the hardware processing. param must point to the record type that matches
// g_bNewOvraApi, because it is cast without a check. Returns 1 on success, otherwise 0 with the
// reason in status.
int SetParameterAndAllocBuffer(Orvane_Scanner* s, void* param, unsigned char gamma[4][256], SANE_Status* status) {
    auto done = [&](int r, SANE_Status st) {
        *status = st;
        DBG(3, "<=SetParameterAndAllocBuffer(), status = %s\n", get_error_string(st));
        return r;
    };
    // Later pages reuse the buffers and settings of the first one, so only the page counter moves.
    if (!FirstPageScan(s)) {
        ++s->page;
        return done(1, SANE_STATUS_GOOD);
    }
    const bool ovr = g_bNewOvraApi;
    // An empty feeder is reported before anything is allocated or sent. The newer interface
    // reports paper as a nonzero byte, the older one in bit 0.
    if (s->source_mode != Ovr_NORMAL) {
        if (ovr && g_OvrSensorStatus) {
            int64_t sensor = 0;
            uint8_t byte = 0;
            long r = g_OvrSensorStatus(kAppId, &g_HDevice, &sensor, &byte, 0);
            if (r != 0) return done(0, GetSaneStatus(ERR_TYPE_NEWAPI, &r, "OvrSensorStatus"));
            if (byte == 0) return done(0, SANE_STATUS_NO_DOCS);
        } else if (!ovr && g_GetADFStatus) {
            uint8_t byte = 0;
            if (!g_GetADFStatus(&byte)) return done(0, GetSaneStatus(ERR_TYPE_API, nullptr, "GetADFStatus"));
            if (!(byte & 1)) return done(0, SANE_STATUS_NO_DOCS);
        }
    }
    /* Counter logs start fresh at the job's first page. */
    if (ValueIs(s, OPT_ULTRASONIC, "Enable") || ValueIs(s, OPT_ADDITIONAL_LENGTH_DETECTION, "Enable"))
        TruncateLog("MultiFeed_vexo_adv.log");
    if (s->val[OPT_PATCH_CODE_DETECTION].w) TruncateLog("PatchCode_vexo_adv.log");
    TruncateLog("BlankPage_vexo_adv.log");
    TruncateLog("Additional_Scan_Result.log");

    uint64_t size;
    uint32_t xres, pixels, lines, bpp;
    if (ovr) {
        SCANPARAMETER_VER200* p = static_cast<SCANPARAMETER_VER200*>(param);
        // One-bit rows are padded to whole bytes, so 1653 pixels become 1656. The value is written
        // back to the caller's record so that the driver and the buffer size agree.
        if (p->BitsPerPixel == 1) p->PixelNum = (p->PixelNum + 7) / 8 * 8;
        xres = p->XRes; pixels = p->PixelNum; lines = p->LineNum; bpp = p->BitsPerPixel;
    } else {
        SCANPARAMETER* p = static_cast<SCANPARAMETER*>(param);
        if (p->BitsPerPixel == 1) p->PixelNum = (uint16_t)((p->PixelNum + 7) / 8 * 8);
        xres = p->XRes; pixels = p->PixelNum;
        lines = p->LineNum | ((uint32_t)p->HiWordLineNum << 16);
        bpp = p->BitsPerPixel;
    }
    // xres divides in the size calculation below.
    if (xres == 0) return done(0, SANE_STATUS_INVAL);
    /* With the crop on, the low-level driver's feeder scans its whole range,
     * up to the end of the sheet: the buffers start at the size of the area
     * asked for, and the reader grows them with a longer sheet. */
    if (!ovr && WholeDeviceRange(s) && s->source_mode != Ovr_NORMAL) {
        const double range = FloatRound(s->hw->y_range.max) - FloatRound(s->hw->y_range.min);
        const double asked = FloatRound(s->val[OPT_BR_Y].w) - FloatRound(s->val[OPT_TL_Y].w);
        // Only the local line count shrinks; the record still asks for the full range. With a
        // range of 400 mm, 300 mm asked for and 4800 lines, the buffers start at 3600 lines.
        if (asked > 0 && asked < range) lines = (uint32_t)std::ceil(lines * asked / range);
    }
    // When the requested resolution is above the device's, the buffer must hold the enlarged
    // image. Going from 600 to 1200 dpi, 5100 by 6600 pixels become 10200 by 13200, four times the
    // data.
    if (xres < s->nRealRes) {
        uint64_t l = (uint64_t)s->nRealRes * lines / xres, px = (uint64_t)pixels * s->nRealRes / xres;
        size = l * ((px * bpp + 7) / 8);
    } else {
        size = (uint64_t)(pixels * bpp / 8) * lines;
    }
    /* Room for a turn of the page or its row padding. */
    size += (uint64_t)((pixels > lines ? pixels : lines) + 8) * 3;
    if (ovr && g_bScannerSupportJpegScan) size += 4096;
    // This also guarantees that the narrowing to 32 bits in the allocation call loses nothing.
    if (size > 0x7FFFFFFFu) return done(0, SANE_STATUS_NO_MEM);
    SANE_Status st;
    // Long paper and resolutions above 600 make very large pages, so one buffer is used instead of
    // four.
    g_bMaxNumScanTransferBuffer = (s->val[OPT_LONG_PAPER_SCAN].w || s->nRealRes > 600) ? 1 : 4;
    for (int i = 0; i < g_bMaxNumScanTransferBuffer; ++i) {
        if (!AllocScanTransferBuffer(&g_ScanTransferBuffer[i], (uint32_t)size, &st)) {
            DBG(1, "AllocScanTransferBuffer failed!\n");
            return done(0, st);
        }
    }
    // The newer record already carries its cache settings; the older interface takes them through
    // this separate call, either as a page count or as megabytes turned into bytes.
    if (!ovr && g_SetBatchScanParameter && s->adv_setting.CacheMode.Mode != 0) {
        BatchScanParameter b{};
        if (s->adv_setting.CacheMode.Mode == 1) b.dwMaximumCachePage = s->adv_setting.CacheMode.PageNumber;
        else b.dwMaximumCacheSize = s->adv_setting.CacheMode.MemorySize << 20;
        if (!g_SetBatchScanParameter(&b)) return done(0, GetSaneStatus(ERR_TYPE_API, nullptr, "SetBatchScanParameter"));
    }
    DBG(3, "----------------scan parameter---------------------\n");
    if (ovr) {
        const SCANPARAMETER_VER200* p = static_cast<const SCANPARAMETER_VER200*>(param);
        DBG(3, "BaseRes %u Left %u Top %u Width %u Length %u XRes %u PixelNum %u LineNum %u BytesPerLine %u\n",
            p->BaseRes, p->Left, p->Top, p->Width, p->Length, p->XRes, p->PixelNum, p->LineNum, p->BytesPerLine);
        DBG(3, "ScanMode 0x%X ScanMethod %u Compression 0x%X BitsPerPixel %u CtrlMode 0x%X ExtParam0 0x%X\n",
            p->ScanMode, p->ScanMethod, p->Compression, p->BitsPerPixel, p->CtrlMode, p->ExtParam0);
    }
    DBG(3, "---------------------------------------------------\n");
    // Sends the record up to 32 times, one second apart, while the driver gives a code that is
    // worth waiting for. Other errors end the job at once, and a driver without the entry point
    // skips the step.
    for (int attempt = 1;; ++attempt) {
        if (ovr) {
            if (!g_OvrSetParameter) break;
            long r = g_OvrSetParameter(kAppId, &g_HDevice, static_cast<SCANPARAMETER_VER200*>(param));
            if (r == 0) break;
            if (r != -2009 || attempt >= 32) return done(0, GetSaneStatus(ERR_TYPE_NEWAPI, &r, "OvrSetParameter"));
        } else {
            if (!g_SetScanParameter) break;
            if (g_SetScanParameter(static_cast<SCANPARAMETER*>(param))) break;
            long code = 0;
            SANE_Status e = GetSaneStatus(ERR_TYPE_API, &code, "SetScanParameter");
            /* The driver refused the record while its lamp came on and, asked
             * why, found the lamp ready (0): the reason is gone and the record
             * goes again at once (a warming lamp gives -2000 and waits). */
            if (code == 0 && attempt < 32) {
                DBG(2, "SetScanParameter refused while the lamp came on: sent again\n");
                continue;
            }
            if ((code != -2000 && code != 2009) || attempt >= 32) return done(0, e);
        }
        // Checked before each wait, so a cancel does not have to sit through the remaining
        // attempts.
        if (CancelRequested()) return done(0, SANE_STATUS_CANCELLED);
        sleep(1);
    }
    // Rows 1 to 3 are the channel tables, and the row number doubles as the driver's channel
    // number. Row 0 is not sent.
    for (int i = 1; i <= 3; ++i) {
        if (ovr && g_OvrSetGamma) {
            long r = g_OvrSetGamma(kAppId, &g_HDevice, gamma[i], 256, 8, i, 0);
            if (r != 0) return done(0, GetSaneStatus(ERR_TYPE_NEWAPI, &r, "OvrSetGamma"));
        } else if (!ovr && g_SetGammaTable) {
            if (!g_SetGammaTable(gamma[i], (uint8_t)i, 256))
                return done(0, GetSaneStatus(ERR_TYPE_API, nullptr, "SetGammaTable"));
        }
    }
    // Reset first, so that a step the device took over in an earlier job is not skipped in
    // software for this one.
    g_SWImageProcess_Crop = g_SWImageProcess_AutoOrientation = g_SWImageProcess_Rotate = 1;
    if (ovr && g_OvrSetHWProcess) {
        const SCANPARAMETER_VER200* p = static_cast<const SCANPARAMETER_VER200*>(param);
        // Device-side processing is used only up to 300 dpi and never for long paper; otherwise
        // all three steps stay with software.
        if (p->XRes <= 300 && !s->val[OPT_LONG_PAPER_SCAN].w) {
            HWIMAGEPROCPARAMETER_VER200 hw{};
            hw.Version = 200;
            hw.Size = 132;
            bool any = false;
            const HW_Ability& a = s->hw_ability;
            const bool merge = s->adv_setting.MergeTwoSides;
            if (a.AutoCrop && a.AutoDeskew && !merge && s->source_mode != Ovr_NORMAL && s->val[OPT_AUTO_CROP_DESKEW].w &&
                !s->val[OPT_FLATBED_MULTICROP].w) {
                hw.CropDeskew = 3;
                // Margins are in pixels at the scan resolution, and here the top bit marks a
                // negative value, the reverse of the overscan tuning: -5 mm at 300 dpi gives 59,
                // stored as 0x803B.
                auto margin = [&](int o) {
                    double adj = FloatRound(s->val[o].w);
                    uint16_t v = (uint16_t)(std::fabs(adj) / 25.4 * p->XRes);
                    return adj < 0 ? (uint16_t)(v | 0x8000) : v;
                };
                hw.CropDeskewMarginTop = margin(OPT_AUTO_CROP_DESKEW_ADJ_TOP);
                hw.CropDeskewMarginBottom = margin(OPT_AUTO_CROP_DESKEW_ADJ_BOTTOM);
                hw.CropDeskewMarginLeft = margin(OPT_AUTO_CROP_DESKEW_ADJ_LEFT);
                hw.CropDeskewMarginRight = margin(OPT_AUTO_CROP_DESKEW_ADJ_RIGHT);
                g_SWImageProcess_Crop = 0;
                any = true;
            }
            if (a.Horz_Magnification_Correction) { hw.Hori_MagSwitch = 1; any = true; }
            if (a.Vert_Magnification_Correction) { hw.Ver_MagSwitch = 1; any = true; }
            if (a.AutoOrientation && !merge && !s->adv_setting.FlatbedMultiCrop && ValueIs(s, OPT_ROTATION, "Auto Orientation")) {
                hw.AutoOrientation = 1;
                g_SWImageProcess_AutoOrientation = 0;
                any = true;
            }
            if (a.Rotate && !merge) {
                int i = ListIndex(gRotate_list, s->val[OPT_ROTATION].s);
                // The position in gRotate_list is itself the device's rotation value, so
                // reordering that list would change what is sent. Entry 0 and later entries leave
                // the flag at 1.
                if (i >= 1 && i <= 3) {
                    hw.Rotate = (uint8_t)i;
                    g_SWImageProcess_Rotate = 0;
                    any = true;
                }
            }
            // The record goes out only if at least one step was switched on.
            if (any) {
                DBG(3, "hwImageProcParam.CropDeskew = %d\n", hw.CropDeskew);
                DBG(3, "hwImageProcParam.AutoOrientation = %d\n", hw.AutoOrientation);
                DBG(3, "hwImageProcParam.Rotate = %d\n", hw.Rotate);
                long r = g_OvrSetHWProcess(kAppId, &g_HDevice, &hw, 0);
                if (r != 0) return done(0, GetSaneStatus(ERR_TYPE_NEWAPI, &r, "OvrSetHWProcess"));
            }
        }
    }
    DBG(3, "g_SWImageProcess_Crop = %d, AutoOrientation = %d, Rotate = %d\n", g_SWImageProcess_Crop,
        g_SWImageProcess_AutoOrientation, g_SWImageProcess_Rotate);
    return done(1, SANE_STATUS_GOOD);
}

}  // namespace ovrsane
