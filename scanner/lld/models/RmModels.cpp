/*
 * Prepares a scan for the Rm models in two steps that share the object's members.
 * InitializeNewScanParameter turns the saved request into what the device can scan and notes the
 * differences as cuts per page side, a resize flag and line counts. InitializeImageVariables then
 * reads these to build the front and rear image chains that bring the data back to the request, so
 * it must run second. The background chain is left to the shared base builder.
 */
#include "RmModels.h"

#include "BaseModelRules.h"
#include "ImageChains.h"
#include "ModelCommon.h"

namespace ovrlld {

using model::Inq;

bool CRmModel::DeviceJpeg() const { return model::CurrentHasFeature(DF_HARDWARE_JPEG) && (Inq(129) & 0x08); }

void CRmModel::InitializeNewScanParameter() {
    SCANPARAMETER& n = m_NewScanParameter;
    m_bGrayForBinary = false;
    n = m_SaveScanParameter;
    m_FrontCut = CutRecord{};
    m_RearCut = CutRecord{};
    m_dwScanLines = model::LineCount(n);
    m_dwScanLength = model::LengthOf(n);
    m_dwExtraLines = 0;
    if (GetFeature(DF_DRIVER_BACKGROUND_LINES)) SettleBackgroundLines(n.byBackgroundLines, n.ScanMode, false, true);
    RearByDuplex(*this);

    bool changed = false;
    const bool deviceCompresses = Inq(129) & 0x08;
    const bool requestedColour = n.ScanMode == 3 || n.ScanMode == 4;
    if (n.ScanMode < 5) {
        const uint16_t x = n.XRes;
        if (variant_ == Variant::Rm140) {
            if (x == 300) {
                m_bNeedResize = false;
                // The resolution stays, but without device compression the width is still
                // recomputed below to meet the alignment.
                changed = !deviceCompresses;
            } else {
                // A request of 200 dpi is scanned at 300 x 200, one of 400 dpi at 600 x 600.
                n.XRes = x < 300 ? 300 : 600;
                n.YRes = x < 300 ? 200 : 600;
                m_bNeedResize = changed = true;
            }
        } else {
            if (x == 600 || x == 300 || x == 200) {
                m_bNeedResize = false;
                changed = !deviceCompresses;
            } else {
                n.XRes = n.YRes = x < 200 ? 200 : x < 300 ? 300 : 600;
                m_bNeedResize = changed = true;
            }
        }
    }
    /* CRm150: the inquiry data's largest resolutions hold for every mode,
     * those of colour for a colour request, else those of gray. */
    if (variant_ == Variant::Rm150) {
        const uint16_t cx = model::InqWord(requestedColour ? 44 : 40);
        const uint16_t cy = model::InqWord(requestedColour ? 46 : 42);
        if (n.XRes > cx || n.YRes > cy) {
            n.XRes = cx;
            n.YRes = cy;
            m_bNeedResize = true;
        }
    }
    if (n.ScanMode < 2) {
        n.ScanMode = 2;
        n.BitsPerPixel = 8;
        m_bGrayForBinary = true;
        changed = true;
    }
    if (DeviceJpeg() && (n.ScanMode == 4 || n.ScanMode == 2)) {
        // The bits are set first because both choices test the old mode: 4 becomes 8 with 24 bits,
        // 2 becomes 11 with 8 bits. Binary requests, already turned to gray above, take the second
        // way.
        n.BitsPerPixel = n.ScanMode == 4 ? 24 : 8;
        n.ScanMode = n.ScanMode == 4 ? 8 : 11;
        n.CompressionArgument = 128;
        changed = true;
    }
    const uint32_t a = model::Divisor(model::Alignment(n, true));
    if (changed) {
        const uint32_t q = uint32_t(n.Width) * n.XRes / 300;
        uint16_t p;
        // With a = 32 at 300 dpi, a width of 2560 stays for the other variants, while 2550 gives
        // 79 + 1 units, again 2560. Rm120 adds the unit in both cases, so 2560 gives 2592.
        if (variant_ == Variant::Rm120) p = uint16_t((q / a + 1) * a);
        else if (a == 1) p = uint16_t(q);
        else p = uint16_t(n.Width % a == 0 ? q / a * a : (q / a + 1) * a);
        // Without a resize, surplus pixels are cut off again: 2550 asked and 2560 scanned leave a
        // cut of 10, at the left for Rm150 and at the right otherwise. A width below the request
        // has to be scaled up.
        if (!m_bNeedResize) {
            if (p < n.PixelNum) {
                m_bNeedResize = true;
            } else if (variant_ == Variant::Rm150) {
                m_FrontCut.left += p - n.PixelNum;
                m_RearCut.left = m_FrontCut.left;
            } else {
                m_FrontCut.right += p - n.PixelNum;
                m_RearCut.right = m_FrontCut.right;
            }
        }
        n.PixelNum = p;
        m_dwScanLines = n.YRes * m_dwScanLength / 300;
    }
    YccOrRgb(*this);
    ContinuousByLength(*this);
    LineBoundaryStep(*this);
    EvenCounts(*this, false);
    WriteBack(*this);
}

void CRmModel::InitializeImageVariables() {
    ClearImageStages();
    m_bOwnRearStages = true;
    const SCANPARAMETER& s = m_SaveScanParameter;
    const SCANPARAMETER& n = m_NewScanParameter;
    ChainBuilder c{*this, &m_ImageStages, &m_RearStages};
    bool colour = n.ScanMode == 4;
    const bool jpeg = DeviceJpeg();
    if (jpeg && n.ScanMode >= 7 && n.ScanMode <= 9) colour = true;
    if (jpeg && (n.ScanMode == 10 || n.ScanMode == 11)) colour = false;
    const CutRecord& f = m_FrontCut;
    const CutRecord& r = m_RearCut;
    if (f.left || f.right || f.top)
        FillCut(*c.AddTo<CImageProcess_Parameter_CutImage>(c.front, kStageCutImage), n.PixelNum, n.BitsPerPixel, colour, f.left, f.right,
                f.top, f.top != 0);
    if (r.left || r.right || r.top)
        FillCut(*c.AddTo<CImageProcess_Parameter_CutImage>(c.rear, kStageCutImage), n.PixelNum, n.BitsPerPixel, colour, r.left, r.right,
                r.top, false);
    // The scaler sees the lines after the cut stage, hence the width and line count less the cuts.
    if (m_bNeedResize)
        FillScale(*c.Add<CImageProcess_Parameter_Scale>(kStageBiLinearScale), s, n, colour,
                  n.PixelNum - f.left - f.right, model::LineCount(s) == 0xFFFFFFFF,
                  m_dwScanLines - f.top - m_dwExtraLines);
    ConversionOptions o;
    o.compressionFromRequest = true;
    o.halftoneByDevicePattern = true;
    o.ycc422 = false;
    o.jpegCodes = jpeg;
    AppendConversion(c, n.ScanMode, n.BitsPerPixel, o);
}

uint32_t CRmModel::InitializeBackgroundVariables() {
    BackgroundOptions o;
    o.colourPack = false;
    // Same test as DeviceJpeg, but the feature is asked of this object and not of the current
    // scanner.
    o.jpegModesAsClasses = GetFeature(DF_HARDWARE_JPEG) && (Inq(129) & 0x08);
    return BuildBaseBackgroundChain(*this, o);
}

}  // namespace ovrlld
