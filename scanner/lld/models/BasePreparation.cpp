/* The base scan-parameter preparation and the steps the model preparations
 * share with it: from the application's request to the device-side record,
 * with the counts and cuts by which the image chain undoes the difference. */
#include "BaseModelRules.h"
#include "CScanner.h"
#include "ModelCommon.h"
#include "OvrDriverState.h"
#include "dbg.h"

namespace ovrlld {

using namespace ovrshared;

using model::Inq;

uint32_t GetGCD(uint32_t a, uint32_t b) {
    while (b) {
        const uint32_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

uint32_t GetLCM(uint32_t a, uint32_t b) {
    const uint32_t g = GetGCD(a, b);
    return g ? a / g * b : 0;
}

void SettleBackgroundLines(uint8_t& lines, uint8_t mode, bool mode12AsYcc, bool above6) {
    if (lines == 0) {
        if (mode == 6 || (mode12AsYcc && mode == 12)) lines = 2;
        else if (mode < 6 || above6) lines = 1;
        DbgPrintf(1, "Reset Background Line to %d", lines);
    } else if (lines > 100) {
        lines = 100;
        DbgPrintf(1, "Reset Background Line to %d", lines);
    }
}

void RearByDuplex(CScanner& s) {
    SCANPARAMETER& n = s.m_NewScanParameter;
    if (n.ScanMethod != 5 || !s.GetFeature(DF_REAR_BY_DUPLEX)) return;
    n.ScanMethod = 4;
    n.ExtScanParam |= 0x0800;
    DbgPrintf(1, "Device does not support rear page reset to duplex to simulate");
}

void YccOrRgb(CScanner& s) {
    SCANPARAMETER& n = s.m_NewScanParameter;
    const bool allowed = s.GetFeature(DF_YCC420_ANY_RESOLUTION) || (n.YRes == 150 && s.GetFeature(DF_YCC420_AT_150DPI)) ||
                         (n.YRes == 200 && s.GetFeature(DF_YCC420_AT_200DPI)) ||
                         (n.YRes == 300 && s.GetFeature(DF_YCC420_AT_300DPI)) ||
                         (n.YRes == 600 && s.GetFeature(DF_YCC420_AT_600DPI));
    if (allowed) {
        if (n.ScanMode == 4 && !s.m_bQualityMode) {
            n.ScanMode = 6;
            n.BitsPerPixel = 12;
            DbgPrintf(1, "Reset Scan Mode to YCC4:2:0");
        }
    } else if (n.ScanMode == 6) {
        n.ScanMode = 4;
        n.BitsPerPixel = 24;
        DbgPrintf(1, "Reset Scan mode to RGB24");
    }
}

void ContinuousByLength(CScanner& s) {
    SCANPARAMETER& n = s.m_NewScanParameter;
    if (!(s.GetFeature(DF_CONTINUOUS_SCAN_BY_LENGTH) || s.GetFeature(DF_CONTINUOUS_SCAN_BY_LENGTH_ALT))) return;
    if (!(n.ExtScanParam & 0x2000)) return;
    n.Top = 0;
    s.m_dwScanLength = model::InqWord(87);
    s.m_dwScanLines = n.YRes * s.m_dwScanLength / 300;
    DbgPrintf(1, "Simulate continuous scan: reset length to %d/%dLine", int(s.m_dwScanLength), int(s.m_dwScanLines));
}

void LineBoundaryStep(CScanner& s) {
    const uint32_t l = model::Divisor(s.GetLineBoundary());
    if (s.m_dwScanLines % l == 0) return;
    const uint32_t e = l - s.m_dwScanLines % l;
    s.m_dwExtraLines += e;
    s.m_dwScanLines += e;
}

void EvenCounts(CScanner& s, bool mode12) {
    SCANPARAMETER& n = s.m_NewScanParameter;
    if (n.ScanMode != 6 && !(mode12 && n.ScanMode == 12)) return;
    if (s.m_dwScanLines & 1) {
        ++s.m_dwScanLines;
        ++s.m_dwExtraLines;
    }
    if (n.byBackgroundLines & 1) ++n.byBackgroundLines;
}

void WriteBack(CScanner& s) {
    SCANPARAMETER& n = s.m_NewScanParameter;
    if (model::OpenLength(n)) return;
    n.LineNum = uint16_t(s.m_dwScanLines);
    n.HiWordLineNum = uint16_t(s.m_dwScanLines >> 16);
    n.Length = uint16_t(s.m_dwScanLength);
    n.HiWordLength = uint16_t(s.m_dwScanLength >> 16);
}

namespace {

using Resolution = BaseFormOptions::Resolution;

}  // namespace

void HalftoneRule(CScanner& s, bool patternLimit, bool& changed) {
    SCANPARAMETER& n = s.m_NewScanParameter;
    if (n.ScanMode != 1) return;
    if (s.GetFeature(DF_HALFTONE_AS_GRAY)) {
        model::TurnToGray(n);
        changed = true;
    } else if (patternLimit && s.GetFeature(DF_HALFTONE_PATTERN_LIMIT) && (Inq(63) == 0 || Inq(63) < n.HTPatternNo)) {
        model::TurnToGray(n);
        changed = true;
    }
}

bool Floor75(CScanner& s, bool binary, bool& changed) {
    SCANPARAMETER& n = s.m_NewScanParameter;
    if (n.XRes >= 75 && n.YRes >= 75) return false;
    n.XRes = n.YRes = 75;
    s.m_bNeedResize = true;
    changed = true;
    if (binary && n.ScanMode < 2) model::TurnToGray(n);
    return true;
}

namespace {

void SetBoth(CScanner& s, uint16_t value, bool& changed) {
    s.m_NewScanParameter.XRes = s.m_NewScanParameter.YRes = value;
    s.m_bNeedResize = true;
    changed = true;
}

void ResolutionStep(CScanner& s, const BaseFormOptions& o, bool& changed) {
    SCANPARAMETER& n = s.m_NewScanParameter;
    switch (o.resolution) {
    case Resolution::Base:
        s.m_bNeedResize = false;
        if (!Floor75(s, true, changed)) HalftoneRule(s, o.halftonePatternLimit, changed);
        return;
    case Resolution::Ceiling200:
        s.m_bNeedResize = false;
        if (n.XRes >= 201 && n.XRes <= 300) {
            SetBoth(s, 200, changed);
            if (n.ScanMode < 2) model::TurnToGray(n);
        } else if (!Floor75(s, true, changed)) {
            HalftoneRule(s, o.halftonePatternLimit, changed);
        }
        return;
    case Resolution::Binary100:
        s.m_bNeedResize = false;
        if (n.ScanMode < 2 && (n.XRes <= 100 || n.YRes <= 100)) {
            const bool exact = n.XRes == 100 && n.YRes == 100;
            n.XRes = n.YRes = 100;
            model::TurnToGray(n, true);
            changed = true;
            s.m_bNeedResize = !exact;
        } else if (n.ScanMode >= 2) {
            Floor75(s, false, changed);
        } else {
            HalftoneRule(s, o.halftonePatternLimit, changed);
        }
        return;
    case Resolution::Kt120C2L:
        if (n.ScanMode >= 5) return;  // the resize flag of the previous preparation stays
        if (n.XRes == 600 || n.XRes == 300 || n.XRes == 200) s.m_bNeedResize = false;
        else SetBoth(s, n.XRes < 200 ? 200 : n.XRes < 300 ? 300 : 600, changed);
        if (n.ScanMode < 2) {
            model::TurnToGray(n, true);
            s.m_bGrayForBinary = true;
            changed = true;
        }
        return;
    case Resolution::Hn110:
    case Resolution::Gp110:
    case Resolution::Gp120: {
        s.m_bNeedResize = false;
        const uint16_t x = n.XRes;
        if (o.resolution == Resolution::Hn110) {
            if (x != 600 && x != 300) SetBoth(s, x < 300 ? 300 : 600, changed);
        } else if (x != 1200 && x != 600 && x != 300) {
            SetBoth(s, x > 600 ? 1200 : x > 300 ? 600 : 300, changed);
        }
        if (o.resolution == Resolution::Gp110) {
            if (n.ScanMode <= 2) {
                if (n.ScanMode < 2) n.HTPatternNo = 0;
                n.ScanMode = 4;
                n.BitsPerPixel = 24;
                changed = true;
            }
        } else if (n.ScanMode < 2) {
            model::TurnToGray(n);
            changed = true;
        }
        if (n.YRes < 75) SetBoth(s, 75, changed);
        return;
    }
    }
}

}  // namespace

void EdgeMargin(CScanner& s, uint32_t a) {
    SCANPARAMETER& n = s.m_NewScanParameter;
    if (!s.GetFeature(DF_EDGE_PIXEL_MARGIN) || n.XRes != n.YRes) return;
    const bool format = (n.ScanMode == 4 && n.BitsPerPixel == 24) || (n.ScanMode == 2 && n.BitsPerPixel == 8) ||
                        (n.ScanMode < 2 && n.BitsPerPixel == 1);
    const uint16_t x = n.XRes;
    if (!format || !(x == 600 || x == 300 || x == 200 || x == 150 || x == 75)) return;
    s.m_dwCutLeftPixels += a;
    s.m_dwCutRightPixels += a;
    n.PixelNum = uint16_t(n.PixelNum + 2 * a);
    if (n.Left != 0) {
        const uint16_t d = uint16_t(a * 300 / x);
        n.Left = n.Left < d ? 0 : uint16_t(n.Left - d);
    }
}

namespace {

void LengthCap(CScanner& s, const BaseFormOptions& o) {
    SCANPARAMETER& n = s.m_NewScanParameter;
    if (o.cap == BaseFormOptions::Cap::None) return;
    if (Inq(91) != 0x80 && Inq(91) != 0x81) return;
    if (o.cap == BaseFormOptions::Cap::Feature55 && model::CurrentHasFeature(DF_NO_600DPI_ADF_LENGTH_LIMIT)) return;
    const uint32_t maximum = model::InqWord(87);
    if (n.YRes != 600 || s.m_dwScanLength <= maximum || !model::FeederMethod(n.ScanMethod)) return;
    const uint32_t l = model::Divisor(s.GetLineBoundary());
    s.m_dwScanLength = maximum;
    s.m_dwScanLines = 600 * maximum / 300 / l * l;
    DbgPrintf(1, "QX771 600 DPI ADF Mode adjust scan length to %d/%dLine", int(s.m_dwScanLength),
              int(s.m_dwScanLines));
}

}  // namespace

void PrepareBaseForm(CScanner& s, const BaseFormOptions& o) {
    SCANPARAMETER& n = s.m_NewScanParameter;
    n = s.m_SaveScanParameter;
    s.m_dwScanLines = model::LineCount(n);
    s.m_dwScanLength = model::LengthOf(n);
    s.m_dwExtraLines = s.m_dwCutLeftPixels = s.m_dwCutRightPixels = 0;

    if (s.GetFeature(DF_DRIVER_BACKGROUND_LINES) && (!o.backgroundNeedsInquiry || (Inq(95) & 0x04)) &&
        (!o.backgroundNeedsFeeder || model::FeederMethod(n.ScanMethod)))
        SettleBackgroundLines(n.byBackgroundLines, n.ScanMode, o.backgroundMode12, o.backgroundAbove6);
    RearByDuplex(s);

    bool changed = false;
    ResolutionStep(s, o, changed);
    if (o.binaryAsGray && s.GetFeature(DF_BINARY_AS_GRAY) && n.ScanMode < 2) {
        model::TurnToGray(n);
        changed = true;
    }
    const uint32_t a = model::Alignment(gSaveScanParameter);
    if (changed) {
        const uint16_t p = model::RoundUp(uint32_t(n.Width) * n.XRes / 300, a);
        if (!s.m_bNeedResize) {
            if (p < n.PixelNum || (o.resizeWhenEqual && p == n.PixelNum)) s.m_bNeedResize = true;
            else s.m_dwCutRightPixels += p - n.PixelNum;
        }
        n.PixelNum = p;
        s.m_dwScanLines = n.YRes * s.m_dwScanLength / 300;
    }
    EdgeMargin(s, a);
    YccOrRgb(s);
    ContinuousByLength(s);
    LineBoundaryStep(s);
    LengthCap(s, o);
    EvenCounts(s, o.evenCountsMode12);
    WriteBack(s);
    if (o.pageCountBySide) n.byTotalpages = n.ScanMethod == 4 ? 2 : 1;
}

}  // namespace ovrlld
