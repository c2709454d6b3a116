/* The job's settings, taken from the options when a job starts. */
#include <cmath>
#include <cstring>

#include "Binding.h"
#include "Internal.h"
#include "sanei/SaneiDebug.h"

namespace ovrsane {

namespace {

// Turns the option values into the adv_setting record of a job and picks its scan mode, true
// colour or grayscale. GetAllJobSettings settles the dropout of the gray and black-and-white
// images first, then the page treatment, then the real source. Later steps lean on earlier ones:
// JPEG use, the output mask and the flatbed multi-crop test the settled source, and the scan mode
// comes from the mask and the dropout fields. Results also go to s->source_mode, s->nRealRes and
// g_bScannerSupportJpegScan.
bool ActiveSettable(const Orvane_Scanner* s, int o) { return IsActive(s, o) && IsSettable(s, o); }

// The neutral values, from which Dropout also starts, so that no filter, threshold or drop colour
// of an earlier job survives.
template <typename G>
void NoDropout(G& g) {
    g.ColorDropOut = 0;
    g.AdvanceDrop = 0;
    g.AdvanceDropMode = 0;
    g.FilterThreshold = 10;
    g.RedDropValue = g.GreenDropValue = g.BlueDropValue = 128;
}

// Maps the index of the choice in gColorDropout_list to the record's fields; an index outside 0 to
// 5 leaves the neutral values. For example, index 2 with the advanced option at 1, mode "Quality"
// and threshold 20 gives ColorDropOut 2, AdvanceDrop 1, AdvanceDropMode 1 and FilterThreshold 20.
template <typename G>
void Dropout(const Orvane_Scanner* s, G& g) {
    NoDropout(g);
    const char* v = s->val[OPT_COLORDROPOUT].s;
    const bool adv = s->val[OPT_ADV_COLORDROPOUT].w == 1;
    const bool quality = ValueIs(s, OPT_ADV_COLORDROPOUT_MODE, "Quality");
    int i = ListIndex(gColorDropout_list, v);
    if (i == 0) {
        if (adv) g.AdvanceDrop = 1;
    } else if (i >= 1 && i <= 3) {
        g.ColorDropOut = (unsigned char)i;
        if (adv) g.AdvanceDrop = 1;
        if (quality) {
            g.AdvanceDropMode = 1;
            g.FilterThreshold = (unsigned char)s->val[OPT_ADV_COLORDROPOUT_Threshold].w;
        }
    } else if (i == 4) {
        // Choices 4 and 5 set AdvanceDrop whatever the advanced option says, which also leads to a
        // true colour scan.
        g.ColorDropOut = 4;
        g.AdvanceDrop = 1;
        g.RedDropValue = (unsigned char)s->val[OPT_COLORDROPOUT_CUSTOM_R].w;
        g.GreenDropValue = (unsigned char)s->val[OPT_COLORDROPOUT_CUSTOM_G].w;
        g.BlueDropValue = (unsigned char)s->val[OPT_COLORDROPOUT_CUSTOM_B].w;
    } else if (i == 5) {
        g.ColorDropOut = 5;
        g.AdvanceDrop = 1;
        if (quality) {
            g.AdvanceDropMode = 1;
            g.FilterThreshold = (unsigned char)s->val[OPT_ADV_COLORDROPOUT_Threshold].w;
        }
    }
}

}  // namespace

// Reads the dropout fields of adv_setting, so these must already be set for this job. With auto
// crop on, a gray-only job with ColorDropOut 2 and AdvanceDrop 0 gives true.
bool FilterAfterCrop(const Orvane_Scanner* s) {
    const auto& a = s->adv_setting;
    const auto plain = [](unsigned char drop, unsigned char adv) { return drop >= 1 && drop <= 3 && !adv; };
    return s->val[OPT_AUTO_CROP_DESKEW].w &&
           ((color_mode_has_gray(s) && plain(a.Gray.ColorDropOut, a.Gray.AdvanceDrop)) ||
            (color_mode_has_bw(s) && plain(a.BW.ColorDropOut, a.BW.AdvanceDrop)));
}

namespace {

// An entry point that is not bound counts as an empty feeder, so an automatic source then falls to
// the flatbed. The two interfaces report success in opposite ways: 0 in the new one, non-zero in
// the old one.
bool FeederHasPaper() {
    if (g_bNewOvraApi && g_OvrSensorStatus) {
        int64_t sensor = 0;
        uint8_t byte = 0;
        return g_OvrSensorStatus(kAppId, &g_HDevice, &sensor, &byte, 0) == 0 && byte == 1;
    }
    if (!g_bNewOvraApi && g_GetADFStatus) {
        uint8_t byte = 0;
        return g_GetADFStatus(&byte) != 0 && (byte & 1);
    }
    return false;
}

}  // namespace

int GetAllJobSettings(Orvane_Scanner* s) {
    auto& a = s->adv_setting;
    /* A kind of image the mode leaves out has no dropout: an earlier job's
     * would pick the scanner's filter and the scan mode. */
    if (color_mode_has_gray(s)) Dropout(s, a.Gray);
    else NoDropout(a.Gray);
    if (color_mode_has_bw(s)) Dropout(s, a.BW);
    else NoDropout(a.BW);
    int flip = ListIndex(gFlipSideRotationMode_list, s->val[OPT_FLIP_SIDE_ROTATION].s);
    if (flip >= 0) a.FlipSide = (unsigned char)flip;
    // The neutral values are written first, so switching the option off clears what an earlier job
    // set.
    a.EdgeCleanup = 0;
    a.EdgeFillColor = 255;
    a.EdgeFillRange = 0.0;
    a.EdgeExtend = 0;
    if (s->val[OPT_EDGE_CLEANUP].w) {
        a.EdgeCleanup = 1;
        if (ValueIs(s, OPT_EDGE_CLEANUP_COLOR, "Black")) a.EdgeFillColor = 0;
        a.EdgeFillRange = s->val[OPT_EDGE_CLEANUP_RANGE].w;
        if (s->val[OPT_EDGE_EXTEND].w) a.EdgeExtend = 1;
    }
    a.StopScanMultifeed =
        ActiveSettable(s, OPT_STOP_SCANNING_AFTER_MULTIFEED) && s->val[OPT_STOP_SCANNING_AFTER_MULTIFEED].w ? 1 : 0;
    a.StopScanMultifeedMode = ActiveSettable(s, OPT_STOP_SCANNING_AFTER_MULTIFEED_MODE) &&
                                      ValueIs(s, OPT_STOP_SCANNING_AFTER_MULTIFEED_MODE, "Ask")
                                  ? 1 : 0;
    a.ShowSelectionsLCD =
        g_bNewOvraApi && (s->newAbility.ShowSelectionsLCD & 0x8000) && a.StopScanMultifeedMode == 1 ? 1 : 0;
    a.BlankPageRemoval = 0;
    a.BlankPageRemovalMode = 0;
    a.BlankPageThreshold = 50;
    a.BlankPageImageSize = 3072;
    if (s->val[OPT_BLANKPAGE_REMOVAL].w) {
        a.BlankPageRemoval = 1;
        if (ValueIs(s, OPT_BLANKPAGE_REMOVAL_MODE, "Threshold")) {
            a.BlankPageThreshold = (unsigned char)s->val[OPT_BLANKPAGE_REMOVAL_THRESHOLD].w;
        } else if (ValueIs(s, OPT_BLANKPAGE_REMOVAL_MODE, "Image Size")) {
            a.BlankPageRemovalMode = 1;
            double kb = SANE_UNFIX(s->val[OPT_BLANKPAGE_REMOVAL_IMAGE_SIZE].w);
            // Rounding to one decimal undoes the loss of the fixed-point form: 3.1 KB, held as
            // 203161/65536 = 3.09999, becomes 3.1 again and gives 3174 bytes.
            kb = std::floor(kb * 10.0 + 0.5) / 10.0;
            a.BlankPageImageSize = (unsigned int)(kb * 1024.0);
        }
    }
    int bg = ListIndex(gBgSetting_list, s->val[OPT_BACKGROUND_SETTING].s);
    if (bg >= 0) a.BgSetting = (unsigned char)bg;
    a.UltrasonicSensitivity = 0;
    if (ActiveSettable(s, OPT_ULTRASONIC_SENSITIVITY)) {
        int u = ListIndex(gUltrasonicSensitivity_list, s->val[OPT_ULTRASONIC_SENSITIVITY].s);
        if (u > 0) a.UltrasonicSensitivity = (unsigned char)u;
    }

    /* The source really scanned. */
    source_mode m = match_source_mode(s->hw, s->val[OPT_SOURCE].s);
    // Automatic is resolved once, from the paper in the feeder at this moment; the code below
    // works with the resolved source.
    if (m == Ovr_AUTOMATIC) {
        if (FeederHasPaper())
            m = (g_bSupportDuplex && ValueIs(s, OPT_AUTO_SCAN_SOURCE_SETTING, "ADF Duplex")) ? Ovr_ADF_DUPLEX : Ovr_ADF;
        else
            m = Ovr_NORMAL;
    } else if (m == Ovr_MERGE_TWO_SIDES) {
        m = Ovr_ADF_DUPLEX;
    } else if (m > Ovr_ADF_DUPLEX) {
        m = Ovr_NORMAL;
    }
    s->source_mode = m;
    s->bCenterAlignment = (m != Ovr_NORMAL && s->val[OPT_CENTER_ALIGNMENT].w) ? 1 : 0;

    auto& c = a.CacheMode;
    // Zeroing all three leaves at most one limit set. Modes 0 and 2 take the number if
    // OPT_CACHE_MODE_SETTING_1 is off, mode 1 takes it either way.
    c.ImageCount = c.PageNumber = c.MemorySize = 0;
    const unsigned v = (unsigned)s->val[OPT_CACHE_MODE_SETTING_2].w;
    if (c.Mode == 0 && !s->val[OPT_CACHE_MODE_SETTING_1].w) c.ImageCount = v;
    else if (c.Mode == 1) c.PageNumber = v;
    else if (c.Mode == 2 && !s->val[OPT_CACHE_MODE_SETTING_1].w) c.MemorySize = v;
    s->nRealRes = (unsigned short)s->val[OPT_RESOLUTION].w;

    memset(&a.JpegTransferInfo, 0, sizeof(a.JpegTransferInfo));
    a.JpegTransferInfo.Quality = 50;
    bool jpeg;
    // The new interface needs both type bits. The old one gets no JPEG for long paper or the
    // flatbed.
    if (g_bNewOvraApi)
        jpeg = (s->newAbility.ImageType & 0x1000) && (s->newAbility.ImageType & 0x10000);
    else
        jpeg = !s->val[OPT_LONG_PAPER_SCAN].w && m != Ovr_NORMAL && (s->ability_ex.YCbCrCapability & 0x08);
    g_bScannerSupportJpegScan = jpeg;
    a.JpegTransferInfo.JpegScan = a.JpegTransferInfo.DoJpegDecode = jpeg ? 1 : 0;

    /* Output images of each side. */
    const bool front = m == Ovr_NORMAL || m == Ovr_TRANSPARENT || m == Ovr_ADF;
    const bool rear = m == Ovr_ADF_REAR;
    // Chooses the mask for the front, the rear or both sides. In the cases below the rear mask is
    // the front one shifted left by one bit, and the duplex mask joins the two, as in 0x05, 0x0A
    // and 0x0F.
    auto pick = [&](unsigned char f, unsigned char r, unsigned char d) -> unsigned char {
        return front ? f : rear ? r : (m == Ovr_ADF_DUPLEX ? d : 0);
    };
    unsigned char mask = 0;
    const unsigned lm = a.MultistreamListMode;
    switch (s->c_mode) {
    case Ovr_THRESHOLDED: mask = pick(0x01, 0x02, 0x03); break;
    case Ovr_GRAYSCALE: mask = lm == 1 ? pick(0x05, 0x0A, 0x0F) : pick(0x04, 0x08, 0x0C); break;
    case Ovr_TRUECOLOR:
        mask = lm == 2 ? pick(0x14, 0x28, 0x3C)
             : lm == 3 ? pick(0x11, 0x22, 0x33)
             : lm == 4 ? pick(0x15, 0x2A, 0x3F)
                       : pick(0x10, 0x20, 0x30);
        break;
    case Ovr_AUTO_DETECTION: mask = pick(0x10, 0x20, 0x30); break;
    default: break;
    }
    a.MultistreamInternal = mask;
    // Bits 0x30 are the colour images of the two sides. A lineart job from the front feeder has
    // mask 0x01, so without dropout it scans in grayscale unless the colour detection flags below
    // raise it.
    int scanMode = ((mask & 0x30) || a.Gray.AdvanceDrop || a.BW.AdvanceDrop || FilterAfterCrop(s)) ? Ovr_TRUECOLOR
                                                                                                     : Ovr_GRAYSCALE;
    a.FlatbedMultiCrop = (s->val[OPT_AUTO_CROP_DESKEW].w && s->val[OPT_FLATBED_MULTICROP].w && m == Ovr_NORMAL) ? 1 : 0;
    if (a.FrontAutoColorDetection || a.BackAutoColorDetection) scanMode = Ovr_TRUECOLOR;
    DBG(3, "job: source %d, mask 0x%02X, scan mode %d, JPEG %d\n", m, mask, scanMode, jpeg);
    return scanMode;
}

}  // namespace ovrsane
