/*
 * Turns the saved request into the parameters to scan with and, for one model, builds the software
 * stages that bring the scanned page back to what was asked for. The preparation starts again from
 * m_SaveScanParameter, lets the form adjust resolution and mode, and then derives pixel and line
 * counts from the result. m_NewScanParameter, m_bNeedResize and the cut members carry its
 * decisions to the stage chains, so InitializeNewScanParameter has to run before
 * InitializeImageVariables.
 */
#include "Kt180Jx4Models.h"

#include "BaseModelRules.h"
#include "ImageChains.h"
#include "ModelCommon.h"
#include "OvrDriverState.h"

namespace ovrlld {

using model::Inq;

namespace {

/* Line art and halftone at 100 dpi or less: both resolutions 100, gray with
 * the pattern kept; resized unless both were exactly 100. */
bool Binary100(CScanner& s, bool& changed) {
    SCANPARAMETER& n = s.m_NewScanParameter;
    // One axis at 100 or less is enough: 100 x 200 becomes 100 x 100 with resizing, while 150 x
    // 200 returns false and leaves the request and both flags alone.
    if (n.ScanMode >= 2 || (n.XRes > 100 && n.YRes > 100)) return false;
    const bool exact = n.XRes == 100 && n.YRes == 100;
    n.XRes = n.YRes = 100;
    model::TurnToGray(n, true);
    changed = true;
    s.m_bNeedResize = !exact;
    return true;
}

// Lowers a request to the limits in the inquiry data. Both axes are replaced as soon as one
// exceeds its limit: with bit 0x20 of Inq(39) clear and Inq(38) at 3, a 600 x 200 colour request
// becomes 300 x 300 and is resized.
void InquiryCeilings(CScanner& s, bool& changed) {
    SCANPARAMETER& n = s.m_NewScanParameter;
    uint16_t gx, gy, cx, cy;
    if (Inq(39) & 0x20) {
        gx = model::InqWord(40);
        gy = model::InqWord(42);
        cx = model::InqWord(44);
        cy = model::InqWord(46);
    } else {
        gx = gy = cx = cy = uint16_t(Inq(38) * 100);
    }
    if (n.ScanMode >= 2) {
        Floor75(s, false, changed);
        if (cx < n.XRes || cy < n.YRes) {
            n.XRes = cx;
            n.YRes = cy;
            s.m_bNeedResize = true;
            changed = true;
        }
        return;
    }
    if (n.XRes <= 100 || n.YRes <= 100) {
        const bool exact = n.XRes == 100 && n.YRes == 100;
        n.XRes = n.YRes = 100;
        s.m_bNeedResize = !exact;
    }
    // Tested after the raise to 100, so the ceiling has the last word; it can turn resizing on but
    // not off.
    if (gx < n.XRes || gy < n.YRes) {
        n.XRes = gx;
        n.YRes = gy;
        s.m_bNeedResize = true;
    }
    model::TurnToGray(n);
    changed = true;
}

}  // namespace

void CKt180Jx4::PrepareFamilyForm() {
    SCANPARAMETER& n = m_NewScanParameter;
    n = m_SaveScanParameter;
    m_dwScanLines = model::LineCount(n);
    m_dwScanLength = model::LengthOf(n);
    m_dwExtraLines = m_dwCutLeftPixels = m_dwCutRightPixels = 0;
    if (GetFeature(DF_DRIVER_BACKGROUND_LINES)) SettleBackgroundLines(n.byBackgroundLines, n.ScanMode, true, false);
    RearByDuplex(*this);

    m_bNeedResize = false;
    bool changed = false;
    switch (form_) {
    case Form::Family:
    case Form::NoBinaryAsGray:
        if (Binary100(*this, changed)) break;
        if (n.ScanMode == 1) HalftoneRule(*this, true, changed);
        else if ((n.ScanMode >= 2 && n.ScanMode <= 4) || (form_ == Form::NoBinaryAsGray && n.ScanMode >= 2))
            Floor75(*this, false, changed);
        break;
    case Form::Ceiling300:
        if (n.XRes > 300) {
            n.XRes = n.YRes = 300;
            m_bNeedResize = changed = true;
            if (n.ScanMode < 2) model::TurnToGray(n);
        } else if (n.ScanMode < 2) {
            Binary100(*this, changed);
        } else {
            Floor75(*this, false, changed);
        }
        break;
    case Form::InquiryCeilings:
        InquiryCeilings(*this, changed);
        break;
    case Form::Base:
        break;
    }
    // Runs after the switch so that it sees the mode the form left. Ceiling300 converts halftone
    // only, NoBinaryAsGray nothing, and the other forms both binary modes.
    if (form_ == Form::Ceiling300) {
        if (GetFeature(DF_HALFTONE_AS_GRAY) && n.ScanMode == 1) {
            model::TurnToGray(n);
            changed = true;
        }
    } else if (form_ != Form::NoBinaryAsGray && GetFeature(DF_BINARY_AS_GRAY) && n.ScanMode < 2) {
        model::TurnToGray(n);
        changed = true;
    }
    const uint32_t a = model::Alignment(gSaveScanParameter);
    if (changed) {
        // Width counts in 300ths of an inch: 2550 at 100 dpi gives 850, which an alignment of 8
        // would round down to 848.
        const uint16_t p = model::RoundDown(uint16_t(uint32_t(n.Width) * n.XRes / 300), a);
        // Without resizing, a scan wider than the request is trimmed on the right: 840 requested
        // pixels against 848 scanned add 8 to the right cut.
        if (!m_bNeedResize) {
            if (n.PixelNum < p) m_dwCutRightPixels += p - n.PixelNum;
            else m_bNeedResize = true;
        }
        n.PixelNum = p;
        m_dwScanLines = n.YRes * m_dwScanLength / 300;
    }
    EdgeMargin(*this, a);
}

void CKt180Jx4::InitializeNewScanParameter() {
    if (form_ == Form::Base) {
        PrepareBaseForm(*this, BaseFormOptions{});
        return;
    }
    PrepareFamilyForm();
    YccOrRgb(*this);
    ContinuousByLength(*this);
    LineBoundaryStep(*this);
    EvenCounts(*this, true);
    WriteBack(*this);
}

void CTz230::InitializeImageVariables() {
    ClearImageStages();
    m_bOwnRearStages = true;
    const SCANPARAMETER& s = m_SaveScanParameter;
    const SCANPARAMETER& n = m_NewScanParameter;
    ChainBuilder c{*this, &m_ImageStages, &m_RearStages};
    if ((Inq(94) & 0x40) && n.ScanMode == 4 && n.BitsPerPixel == 24)
        c.Add<CImageProcess_Parameter_Pixel>(kStageQX771ColorPack)->Pixel = n.PixelNum;
    // Front and rear need separate stages here because the last argument differs between the
    // sides.
    if (GetFeature(DF_BINARY_AS_GRAY) && (n.ScanMode == 4 || n.ScanMode == 2)) {
        FillGamma(*c.AddTo<CImageProcess_Parameter_SWGamma>(c.front, kStageSWGamma), n, n.PixelNum, n.ScanMode,
                  n.ColorFilter, false);
        FillGamma(*c.AddTo<CImageProcess_Parameter_SWGamma>(c.rear, kStageSWGamma), n, n.PixelNum, n.ScanMode,
                  n.ColorFilter, true);
    }
    // Cutting has to precede scaling, whose source width is the pixel count less both side cuts.
    if (m_dwCutLeftPixels || m_dwCutRightPixels || m_dwCutTopLines)
        FillCut(*c.Add<CImageProcess_Parameter_CutImage>(kStageCutImage), n.PixelNum, n.BitsPerPixel,
                n.ScanMode == 4, m_dwCutLeftPixels, m_dwCutRightPixels, m_dwCutTopLines, false);
    if (m_bNeedResize) {
        const bool bilinear = !(n.ExtScanParam & 0x4000) && m_bQualityMode && n.ScanMode >= 2;
        FillScale(*c.Add<CImageProcess_Parameter_Scale>(bilinear ? kStageBiLinearScale : kStageNearestScale), s, n,
                  n.ScanMode == 4, n.PixelNum - m_dwCutLeftPixels - m_dwCutRightPixels,
                  model::LineCount(s) == 0xFFFFFFFF, m_dwScanLines - m_dwExtraLines);
    }
    AppendConversion(c, n.ScanMode, n.BitsPerPixel, ConversionOptions{});
}

uint32_t CTz230::InitializeBackgroundVariables() {
    BackgroundOptions o;
    o.rearGamma = true;
    return BuildBaseBackgroundChain(*this, o);
}

}  // namespace ovrlld
