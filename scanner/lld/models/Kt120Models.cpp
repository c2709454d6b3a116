/*
 * Prepares device parameters and page chains for models whose front and rear pages need different
 * cuts. The preparation turns the request into a window the device can scan, widens and lengthens
 * it for the offset between the two sides, and records per side what has to be cut off again. The
 * chain builder reads those records afterwards, so it must run second. Variant flags select the
 * differences between models, while CKt120C2L uses the base form with one set of cuts for both
 * sides.
 */
#include "Kt120Models.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "BaseModelRules.h"
#include "ImageChains.h"
#include "ModelCommon.h"

namespace ovrlld {

using model::Inq;

namespace {

constexpr double kCutTopDefault = -0.5;  // inch
// Scaled by the vertical resolution where it is used: 12 lines at 600 dpi are 6 at 300.
constexpr uint32_t kLineDifference600Dpi = 12;
// Indexed by ColorFilter 0 to 3, with entry 4 for other values. The numbers are in 1/600 inch,
// like the leading-edge difference they are subtracted from.
constexpr int32_t kCorrectionA[5] = {48, -24, 0, 24, -24};
constexpr int32_t kCorrectionB[5] = {-48, 24, 0, -24, 24};

bool InRange(int32_t v, int32_t limit) { return v >= -limit && v <= limit; }

CKt120::Variant Vb110Variant() {
    CKt120::Variant v;
    v.resolutionsOf150To300As200 = true;
    return v;
}

// The variant keeps the correction as a pointer, so the table has to outlive the model object; the
// constant tables above do.
CKt120::Variant ColourVariant(bool vbResolutions, const int32_t* correction) {
    CKt120::Variant v;
    v.resolutionsOf150To300As200 = vbResolutions;
    v.gray600AsColour = true;
    v.filterCorrection = correction;
    v.lineDifference = true;
    return v;
}

/* The scale of the per-side models: nearest for a preview or a speed scan
 * (and, for some, when it enlarges), bilinear otherwise. */
uint32_t ScaleStage(const CScanner& s, const CImageProcess_Parameter_Scale& r, bool nearestWhenEnlarging) {
    if ((s.m_NewScanParameter.ExtScanParam & 0x4000) || !s.m_bQualityMode) return kStageNearestScale;
    if (nearestWhenEnlarging) {
        // Growth in one direction is enough. The vertical test compares whichever pair FillScale
        // has set, rates or lengths.
        const bool enlarging = r.dwDestWidth > r.dwSrcWidth ||
                               (r.blYByRate ? r.dwYRateFraction[0] > r.dwYRateFraction[1]
                                            : r.dwDestLength > r.dwSrcLength);
        if (enlarging) return kStageNearestScale;
    }
    return kStageBiLinearScale;
}

// The record is filled in a local copy first, because the choice of stage depends on its finished
// sizes; it is then copied into the pool record that both chains share.
void AppendScale(ChainBuilder& c, CScanner& s, uint32_t left, uint32_t right, uint32_t top, bool nearestWhenEnlarging) {
    const SCANPARAMETER& n = s.m_NewScanParameter;
    CImageProcess_Parameter_Scale r = {};
    FillScale(r, s.m_SaveScanParameter, n, n.ScanMode == 4, n.PixelNum - left - right,
              model::LineCount(s.m_SaveScanParameter) == 0xFFFFFFFF, s.m_dwScanLines - top - s.m_dwExtraLines);
    *c.Add<CImageProcess_Parameter_Scale>(ScaleStage(s, r, nearestWhenEnlarging)) = r;
}

ConversionOptions PerSideConversion() {
    ConversionOptions o;
    o.compressionFromRequest = true;
    o.halftoneByDevicePattern = true;
    o.ycc422 = false;
    return o;
}

}  // namespace

Vb110::Vb110() : CKt120(CatalogueRow(ModelId::Vb110), Vb110Variant()) {}
CLx110::CLx110() : CKt120(CatalogueRow(ModelId::CLx110), Vb110Variant()) {}
CKt160H::CKt160H() : CKt120(CatalogueRow(ModelId::CKt160H), [] {
    Variant v = ColourVariant(true, kCorrectionA);
    v.nearestWhenEnlarging = true;
    return v;
}()) {}
CYv120::CYv120() : CKt120(CatalogueRow(ModelId::CYv120), [] {
    Variant v = ColourVariant(true, kCorrectionA);
    v.nearestWhenEnlarging = true;
    return v;
}()) {}
CKt170G::CKt170G() : CKt120(CatalogueRow(ModelId::CKt170G), ColourVariant(false, kCorrectionA)) {}
// Takes the correction table with reversed signs and the reversed line order between the sides,
// and ignores the side edges stored in the NVM data.
CKt220U::CKt220U() : CKt120(CatalogueRow(ModelId::CKt220U), [] {
    Variant v = ColourVariant(false, kCorrectionB);
    v.lineDifferenceFrontLate = true;
    v.leadingEdgesOnly = true;
    return v;
}()) {}

// The order matters: resolution and mode are settled first, the window is recomputed from them,
// the offsets between the sides are added, and the width is aligned last. The cut records collect
// each addition, so what is added to the window here is removed again by the page chains.
void CKt120::InitializeNewScanParameter() {
    SCANPARAMETER& n = m_NewScanParameter;
    const SCANPARAMETER& s = m_SaveScanParameter;
    m_bGrayForBinary = false;
    n = s;
    // The cuts below are added up with +=, so leftovers from an earlier request would widen them.
    m_FrontCut = CutRecord{};
    m_RearCut = CutRecord{};
    m_dwColorLineDifference = 0;
    m_dwScanLines = model::LineCount(n);
    m_dwScanLength = model::LengthOf(n);
    m_dwExtraLines = 0;
    if (GetFeature(DF_DRIVER_BACKGROUND_LINES)) SettleBackgroundLines(n.byBackgroundLines, n.ScanMode, false, true);
    RearByDuplex(*this);

    NVMDATA& nvm = m_NvmData;
    // One value out of range discards the whole NVM block, not just that value. The zeros stay in
    // the object until SetNvmData is called again.
    bool bad = !InRange(nvm.LeadingEdgeADFRearPage, 1800) || !InRange(nvm.LeadingEdgeADFFrontPage, 1800);
    if (!variant_.leadingEdgesOnly)
        bad = bad || !InRange(nvm.SideEdgeADFRearPage, 600) || !InRange(nvm.SideEdgeADFFrontPage, 600);
    if (bad) std::memset(&nvm, 0, sizeof nvm);
    m_nRearLeadingEdgeDiff = int32_t(nvm.LeadingEdgeADFRearPage) - nvm.LeadingEdgeADFFrontPage;
    m_nRearSideEdgeDiff =
        variant_.leadingEdgesOnly ? 0 : int32_t(nvm.SideEdgeADFRearPage) - nvm.SideEdgeADFFrontPage;

    bool changed = false;
    const uint16_t x = n.XRes;
    if (variant_.resolutionsOf150To300As200) {
        if (x == 600 || x == 200 || x == 150) {
            m_bNeedResize = false;
        } else {
            // Both directions get the same device resolution: 100 becomes 150, 240 and 300 become
            // 200, and 400 becomes 600. The scale stage later restores the requested size.
            n.XRes = n.YRes = x < 150 ? 150 : x <= 300 ? 200 : 600;
            m_bNeedResize = changed = true;
        }
    } else if (x == 600 || x == 300 || x == 200 || x == 150) {
        m_bNeedResize = false;
    } else {
        // This list has 300 as well: 180 becomes 200, 240 becomes 300 and 400 becomes 600.
        n.XRes = n.YRes = x < 150 ? 150 : x < 200 ? 200 : x < 300 ? 300 : 600;
        m_bNeedResize = changed = true;
    }

    if (n.ScanMode < 2) {
        n.ScanMode = 2;
        n.BitsPerPixel = 8;
        m_bGrayForBinary = true;
        changed = true;
    }
    // Comes after the step above so that line art and halftone at 600 dpi, by now gray, are
    // scanned in colour too. The conversion stages bring the data back to the requested format.
    if (variant_.gray600AsColour && n.ScanMode == 2 && n.YRes == 600 && n.ColorFilter == 0) {
        n.ScanMode = 4;
        n.BitsPerPixel = 24;
        changed = true;
    }
    const uint32_t a = model::Divisor(model::Alignment(n));

    if (changed) {
        // Width counts 1/300 inch. A width of 2550 at 200 dpi gives 1700 pixels; with an alignment
        // of 32 that becomes (53 + 1) * 32 = 1728. An exact multiple also gains one step: 1600
        // becomes 1632.
        const uint32_t q = uint32_t(n.Width) * n.XRes / 300;
        const uint16_t p = uint16_t((q / a + 1) * a);
        n.PixelNum = p;
        m_dwScanLines = n.YRes * m_dwScanLength / 300;
        if (!m_bNeedResize) {
            /* A window narrower than the request is scaled, not cut by a
             * wrapped-around count. */
            if (p < s.PixelNum) m_bNeedResize = true;
            else m_FrontCut.right = m_RearCut.right = p - s.PixelNum;
        }
    }

    if (n.ScanMethod == 4) {
        const int32_t d = m_nRearSideEdgeDiff;
        // The window grows by the side offset, and each side cuts the surplus at the opposite
        // edge. A difference of 30 at 300 dpi is 15 pixels: cut right on the front, left on the
        // rear.
        if (d >= 0) {
            const uint32_t t = uint32_t(n.XRes) * uint32_t(d) / 600;
            m_FrontCut.right += t;
            m_RearCut.left += t;
            n.PixelNum = uint16_t(n.PixelNum + t);
            n.Width = uint16_t(n.Width + n.XRes * t / 300);
        } else {
            // From here on the member holds the size of the offset; its direction lives on in the
            // cut records.
            m_nRearSideEdgeDiff = -d;
            const uint32_t t = uint32_t(n.XRes) * uint32_t(-d) / 600;
            m_FrontCut.left += t;
            m_RearCut.right += t;
            n.PixelNum = uint16_t(n.PixelNum + t);
            n.Width = uint16_t(n.Width + n.XRes * t / 300);
        }
        if (variant_.filterCorrection && n.ScanMode < 3)
            m_nRearLeadingEdgeDiff -= variant_.filterCorrection[n.ColorFilter < 4 ? n.ColorFilter : 4];
        // The result counts 1/300 inch. A difference of 0 gives 150, which is 100 lines at 200
        // dpi; 150 gives 225, or 150 lines; -300 gives 0 and no top cut.
        const uint32_t c = uint32_t(std::fabs(kCutTopDefault - m_nRearLeadingEdgeDiff / 600.0) * 300.0);
        if (c) {
            const uint32_t lines = n.YRes * c / 300;
            m_FrontCut.top = m_RearCut.top = lines;
            m_dwScanLength += c;
            m_dwScanLines += lines;
        }
        // The colour lines lie l apart, so the outermost needs 2 * l more lines. At 300 dpi that
        // is 12 lines, which matches the 12 added to the length in 1/300 inch.
        if (variant_.lineDifference) {
            const uint32_t l = kLineDifference600Dpi * n.YRes / 600;
            m_dwColorLineDifference = l;
            m_dwScanLength += kLineDifference600Dpi;
            m_dwScanLines += 2 * l;
        }
    }

    // The side offset can break the alignment: 1728 + 15 = 1743 leaves 15 over a multiple of 32,
    // so 17 pixels are added and both sides cut them on the right.
    if (n.PixelNum % a) {
        const uint32_t e = a - n.PixelNum % a;
        n.PixelNum = uint16_t(n.PixelNum + e);
        m_FrontCut.right += e;
        m_RearCut.right += e;
    }
    YccOrRgb(*this);
    ContinuousByLength(*this);
    LineBoundaryStep(*this);
    EvenCounts(*this, false);
    WriteBack(*this);
}

void CKt120::InitializeImageVariables() {
    ClearImageStages();
    m_bOwnRearStages = true;
    const SCANPARAMETER& n = m_NewScanParameter;
    ChainBuilder c{*this, &m_ImageStages, &m_RearStages};
    // Comes before the cuts, while lines still have the full device width. The sides skip in
    // opposite order: with a difference of 6, one skips 0, 6 and 12 lines for its three colours
    // and the other 12, 6 and 0.
    if (variant_.lineDifference && n.ScanMode == 4 && n.ScanMethod == 4) {
        const uint32_t d = m_dwColorLineDifference;
        const bool frontLate = variant_.lineDifferenceFrontLate;
        auto* front = c.AddTo<CImageProcess_Parameter_LineDifference>(c.front, kStageLineDifference);
        auto* rear = c.AddTo<CImageProcess_Parameter_LineDifference>(c.rear, kStageLineDifference);
        front->Pixel = rear->Pixel = n.PixelNum;
        const uint32_t early[3] = {0, d, 2 * d}, late[3] = {2 * d, d, 0};
        std::memcpy(front->dwSkipLines, frontLate ? late : early, sizeof early);
        std::memcpy(rear->dwSkipLines, frontLate ? early : late, sizeof early);
    }
    const bool colour = n.ScanMode == 4;
    const CutRecord& f = m_FrontCut;
    const CutRecord& r = m_RearCut;
    // The sides get separate cut records. Just the front asks for a delayed top cut; a side with
    // nothing to cut gets no stage.
    if (f.left || f.right || f.top)
        FillCut(*c.AddTo<CImageProcess_Parameter_CutImage>(c.front, kStageCutImage), n.PixelNum, n.BitsPerPixel, colour, f.left, f.right,
                f.top, f.top != 0);
    if (r.left || r.right || r.top)
        FillCut(*c.AddTo<CImageProcess_Parameter_CutImage>(c.rear, kStageCutImage), n.PixelNum, n.BitsPerPixel, colour, r.left, r.right,
                r.top, false);
    // One scale serves both sides although it is given the front cuts: the preparation adds each
    // side cut to both records, left or right, so their totals agree.
    if (m_bNeedResize) AppendScale(c, *this, f.left, f.right, f.top, variant_.nearestWhenEnlarging);
    AppendConversion(c, n.ScanMode, n.BitsPerPixel, PerSideConversion());
}

void CKt120C2L::InitializeNewScanParameter() {
    BaseFormOptions o;
    o.resolution = BaseFormOptions::Resolution::Kt120C2L;
    m_bGrayForBinary = false;
    PrepareBaseForm(*this, o);
}

// Both sides cut the same amounts here, yet the rear needs a chain of its own because the front
// alone delays its top cut. Scale and conversion are appended to both chains with shared records.
void CKt120C2L::InitializeImageVariables() {
    ClearImageStages();
    m_bOwnRearStages = true;
    const SCANPARAMETER& n = m_NewScanParameter;
    ChainBuilder c{*this, &m_ImageStages, &m_RearStages};
    const uint32_t l = m_dwCutLeftPixels, r = m_dwCutRightPixels, t = m_dwCutTopLines;
    if (l || r || t) {
        FillCut(*c.AddTo<CImageProcess_Parameter_CutImage>(c.front, kStageCutImage), n.PixelNum, n.BitsPerPixel, n.ScanMode == 4, l, r, t,
                t != 0);
        FillCut(*c.AddTo<CImageProcess_Parameter_CutImage>(c.rear, kStageCutImage), n.PixelNum, n.BitsPerPixel, n.ScanMode == 4, l, r, t,
                false);
    }
    if (m_bNeedResize) AppendScale(c, *this, l, r, t, false);
    AppendConversion(c, n.ScanMode, n.BitsPerPixel, PerSideConversion());
}

}  // namespace ovrlld
