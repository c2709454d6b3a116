/*
 * Prepares gray and colour scans over the full width of a four-section sensor and builds the chain
 * that restores the requested window. InitializeNewScanParameter gathers the sensor's widths and
 * switches from the inquiry bytes, lets configuration keys override the switches, and derives side
 * shifts in pixels from the NVM edges. InitializeImageVariables depends on these members: it fills
 * a pack stage that orders the sections, cuts them and takes the window, then adds cut, scale and
 * conversion stages as needed. Only the Kt240 sensor kind gets a rear chain of its own.
 */
#include "SectionedSensorModels.h"

#include <cstring>

#include "BaseModelRules.h"
#include "ImageChains.h"
#include "ModelCommon.h"
#include "ModelConfig.h"
#include "OvrDriverState.h"

namespace ovrlld {

using model::Inq;

namespace {

bool InRange(int32_t v, int32_t limit) { return v >= -limit && v <= limit; }

/* A switch of the debug configuration: non-zero sets it, 0 clears it. */
void Switch(const std::map<std::string, std::string>& keys, const char* key, bool& flag) {
    // A key that is present but not numeric gives 0 and so clears the flag; an absent key leaves
    // what the inquiry answer chose.
    const int32_t v = ModelKeyNumber(keys, key, -1);
    if (keys.count(key)) flag = v != 0;
}

constexpr uint8_t kDefaultCuts300[8] = {0, 24, 0, 24, 0, 42, 0, 24};
// Each entry is twice its 300 dpi counterpart, so the same share of a section is dropped at both
// resolutions.
constexpr uint8_t kDefaultCuts600[8] = {0, 48, 0, 48, 0, 84, 0, 48};
constexpr uint8_t kDefaultOrder[4] = {3, 0, 1, 2};

}  // namespace

void CSectionedSensorModel::InitializeNewScanParameter() {
    SCANPARAMETER& n = m_NewScanParameter;
    const bool wq120 = sensor_ == Sensor::Wq120;
    n = m_SaveScanParameter;
    m_dwScanLines = model::LineCount(n);
    m_dwScanLength = model::LengthOf(n);
    m_dwExtraLines = m_dwCutLeftPixels = m_dwCutRightPixels = 0;

    m_wCisPixels300 = model::InqWord(98);
    m_wCisPixels600 = model::InqWord(100);
    if (!m_wCisPixels300) m_wCisPixels300 = 4096;
    if (!m_wCisPixels600) m_wCisPixels600 = 8064;

    const uint8_t flags = Inq(102);
    // Bit 7 tells whether the device filled in the other switches. Without it, reordering, cutting
    // and the flatbed or CWq120 mirror default to on, and the two UADF mirrors to off.
    const bool given = flags & 0x80;
    m_bCisReorderSection = given ? (flags & 0x02) : true;
    m_bCisCutSection = given ? (flags & 0x04) : true;
    // Read again at each preparation, so an edited key counts from the next one; it is applied
    // after the inquiry flags and thus wins.
    const std::map<std::string, std::string> keys = ReadModelKeys();
    if (wq120) {
        m_bCisReverse = given ? (flags & 0x01) : true;
        Switch(keys, "Wq120CISReverse", m_bCisReverse);
        Switch(keys, "Wq120CISReorderSection", m_bCisReorderSection);
        Switch(keys, "Wq120CISCutSection", m_bCisCutSection);
    } else {
        m_bCisReverseFlatbed = given ? (flags & 0x01) : true;
        m_bCisReverseUADFUpward = given && (flags & 0x08);
        m_bCisReverseUADFDownward = given && (flags & 0x10);
        Switch(keys, "Kt230CISReverseFlatbed", m_bCisReverseFlatbed);
        Switch(keys, "Kt230CISReorderSection", m_bCisReorderSection);
        Switch(keys, "Kt230CISCutSection", m_bCisCutSection);
        Switch(keys, "Kt230CISReverseUADFUpward", m_bCisReverseUADFUpward);
        Switch(keys, "Kt230CISReverseUADFDownward", m_bCisReverseUADFDownward);
    }

    if (GetFeature(DF_DRIVER_BACKGROUND_LINES)) SettleBackgroundLines(n.byBackgroundLines, n.ScanMode, true, false);

    NVMDATA& nvm = m_NvmData;
    // One value out of range discredits the whole record: everything is zeroed, the flatbed edge
    // included, before the edges are copied out.
    if (!InRange(nvm.LeadingEdgeADFRearPage, 1800) || !InRange(nvm.LeadingEdgeADFFrontPage, 1800) ||
        !InRange(nvm.SideEdgeADFRearPage, 600) || !InRange(nvm.SideEdgeADFFrontPage, 600))
        std::memset(&nvm, 0, sizeof nvm);
    m_nSideEdgeFlatbed = nvm.SideEdgeFlatbed;
    m_nSideEdgeFront = nvm.SideEdgeADFFrontPage;
    if (!wq120) m_nSideEdgeRear = nvm.SideEdgeADFRearPage;

    RearByDuplex(*this);
    m_bNeedResize = false;
    bool changed = false;
    if (n.XRes != 300 && n.XRes != 600) {
        n.XRes = n.YRes = n.XRes < 300 ? 300 : 600;
        m_bNeedResize = changed = true;
    }
    if (n.ScanMode < 2) {
        model::TurnToGray(n);
        changed = true;
    }
    // Taken from the global saved record, as the mode in n may just have been turned to gray.
    const uint32_t a = model::Alignment(gSaveScanParameter);
    if (changed) {
        const uint16_t p = model::RoundDown(uint16_t(uint32_t(n.Width) * n.XRes / 300), a);
        if (!m_bNeedResize) {
            if (n.PixelNum < p) m_dwCutRightPixels += p - n.PixelNum;
            else m_bNeedResize = true;
        }
        n.PixelNum = p;
        m_dwScanLines = n.YRes * m_dwScanLength / 300;
    }
    // Replaces the width computed above with the full sensor line; the pack stage takes the window
    // out later. Width counts 1/300 inch, so 8064 pixels at 600 dpi are 4032.
    if (n.ScanMode == 2 || n.ScanMode == 4) {
        if (n.XRes == 300) {
            n.Left = 0;
            n.PixelNum = n.Width = m_wCisPixels300;
        } else if (n.XRes == 600) {
            n.Left = 0;
            n.PixelNum = m_wCisPixels600;
            n.Width = uint16_t(m_wCisPixels600 / 2);
        }
    }
    const int32_t x = n.XRes;
    if (n.ScanMethod == 0) {
        // Edges count 1/600 inch: an edge of 60 is 30 pixels at 300 dpi. This needs the final
        // XRes, so it follows the resolution step.
        m_nSideShiftFront = m_nSideEdgeFlatbed * x / 600;
    } else if (model::FeederMethod(n.ScanMethod)) {
        if (!wq120) m_nSideShiftRear = m_nSideEdgeRear * x / 600;
        m_nSideShiftFront = m_nSideEdgeFront * x / 600;
    }
    YccOrRgb(*this);
    ContinuousByLength(*this);
    LineBoundaryStep(*this);
    EvenCounts(*this, true);
    WriteBack(*this);
}

void CSectionedSensorModel::InitializeImageVariables() {
    ClearImageStages();
    const bool both = sensor_ == Sensor::Kt240;
    m_bOwnRearStages = both;
    const SCANPARAMETER& s = m_SaveScanParameter;
    const SCANPARAMETER& n = m_NewScanParameter;
    ChainBuilder c{*this, &m_ImageStages, both ? &m_RearStages : nullptr};

    if ((Inq(94) & 0x40) && n.ScanMode == 4 && n.BitsPerPixel == 24)
        c.Add<CImageProcess_Parameter_Pixel>(kStageQX771ColorPack)->Pixel = n.PixelNum;
    if (GetFeature(DF_BINARY_AS_GRAY) && (n.ScanMode == 4 || n.ScanMode == 2))
        FillGamma(*c.Add<CImageProcess_Parameter_SWGamma>(kStageSWGamma), n, n.PixelNum, n.ScanMode, n.ColorFilter,
                  false);

    uint32_t w = n.PixelNum;
    if ((n.ScanMode == 4 && n.BitsPerPixel == 24) || (n.ScanMode == 2 && n.BitsPerPixel == 8)) {
        m_nTuneScanLength2 = wTuneScanDirection[2] ? wTuneScanLength[2] : -int32_t(wTuneScanLength[2]);
        m_nTuneScanLength3 = wTuneScanDirection[3] ? wTuneScanLength[3] : -int32_t(wTuneScanLength[3]);
        const int32_t x = n.XRes;
        int32_t shift = int32_t(s.Left) * x / 300;
        // The tune length is first brought from the units per inch of inquiry word 89 to 1/300
        // inch, then to pixels: 12 at 1200 is 3, and at 600 dpi 6 pixels.
        if (sensor_ != Sensor::Wq120)
            shift -= m_nTuneScanLength2 * 300 / int32_t(model::Divisor(model::InqWord(89))) * x / 300;
        // dwLeft is unsigned, so a negative start is held at 0 instead of wrapping to a huge
        // offset.
        auto left = [shift](int32_t sideShift) { return uint32_t(sideShift + shift < 0 ? 0 : sideShift + shift); };

        CImageProcess_Parameter_Wq120RgbCisPack r = {};
        r.dwPixelsPerSection = (n.XRes == 300 ? m_wCisPixels300 : m_wCisPixels600) / 4u;
        r.dwBytesPerPixel = n.BitsPerPixel / 8u;
        // 1700 pixels asked at 200 dpi are 2550 at 300 dpi.
        r.dwPixels = uint32_t(s.PixelNum) * n.XRes / model::Divisor(s.XRes);
        r.dwLeft = left(m_nSideShiftFront);
        r.blNotReorderSection = m_bCisReorderSection ? 0 : 1;
        r.blNotCutUnUsedPixels = m_bCisCutSection ? 0 : 1;
        if (Inq(102) & 0x80) {
            const uint8_t order = Inq(103);
            // Two bits per section, highest pair first: a byte of 0xC6 gives 3, 0, 1, 2, the
            // default order.
            for (int k = 0; k < 4; ++k) r.bSectionOrder[k] = uint8_t(order >> (6 - 2 * k) & 3);
            for (int k = 0; k < 8; ++k) r.bCutSection[k] = Inq(size_t((n.XRes == 300 ? 104 : 112) + k));
        } else {
            std::memcpy(r.bSectionOrder, kDefaultOrder, sizeof kDefaultOrder);
            std::memcpy(r.bCutSection, n.XRes == 300 ? kDefaultCuts300 : kDefaultCuts600, 8);
        }
        const uint8_t m = n.ScanMethod;
        // Copied once the common fields are filled; start and mirror are then set per side.
        CImageProcess_Parameter_Wq120RgbCisPack rear = r;
        switch (sensor_) {
        case Sensor::Wq120: r.blReverse = m_bCisReverse; break;
        case Sensor::Kt230: r.blReverse = m == 1 ? m_bCisReverseUADFUpward : m_bCisReverseFlatbed; break;
        case Sensor::Kt240:
            r.blReverse = m == 0   ? m_bCisReverseFlatbed
                          : m == 1 || m == 4 ? m_bCisReverseUADFUpward
                          : m == 5 ? m_bCisReverseUADFDownward
                                   : 0;
            rear.dwLeft = left(m_nSideShiftRear);
            rear.blReverse = m == 4 ? m_bCisReverseUADFDownward : 0;
            break;
        }
        *c.AddTo<CImageProcess_Parameter_Wq120RgbCisPack>(c.front, kStageWq120RgbCisPack) = r;
        if (both) *c.AddTo<CImageProcess_Parameter_Wq120RgbCisPack>(c.rear, kStageWq120RgbCisPack) = rear;
        // From here on a line holds just the window.
        w = r.dwPixels;
    }
    if (m_dwCutLeftPixels || m_dwCutRightPixels || m_dwCutTopLines)
        FillCut(*c.Add<CImageProcess_Parameter_CutImage>(kStageCutImage), w, n.BitsPerPixel, n.ScanMode == 4,
                m_dwCutLeftPixels, m_dwCutRightPixels, m_dwCutTopLines, false);
    if (m_bNeedResize) {
        const bool bilinear = !(n.ExtScanParam & 0x4000) && m_bQualityMode && n.ScanMode >= 2;
        FillScale(*c.Add<CImageProcess_Parameter_Scale>(bilinear ? kStageBiLinearScale : kStageNearestScale), s, n,
                  n.ScanMode == 4, w, model::LineCount(s) == 0xFFFFFFFF, m_dwScanLines - m_dwExtraLines);
    }
    AppendConversion(c, n.ScanMode, n.BitsPerPixel, ConversionOptions{});
}

}  // namespace ovrlld
