/*
 * Prepares scans for several related designs, whose differences are chosen by design_.
 * InitializeNewScanParameter settles resolution and mode, then widths, the top cut for scan method
 * 4, the colour transfer type and finally the side cuts; later steps read what earlier ones left
 * in m_NewScanParameter and m_nCutPixels. InitializeImageVariables and
 * InitializeBackgroundVariables turn those members into processing stages, so they must run
 * afterwards. The transfer types live in file-level records shared by objects of the same design,
 * not in the object.
 */
#include "SideCropModels.h"

#include <cmath>
#include <cstring>

#include "BaseModelRules.h"
#include "ImageChains.h"
#include "ModelCommon.h"
#include "ModelConfig.h"
#include "OvrDriverState.h"
#include "dbg.h"

namespace ovrlld {

using namespace ovrshared;

using model::Inq;

namespace {

constexpr uint32_t kFullWidth = 2580;  // 1/300 inch
constexpr double kCutTopDefault = 0.0;

// Kept between preparations. ColourTransfer sets them for colour scans, so after a gray scan they
// still hold the type of an earlier colour scan.
ColourTransferTypes gKt130, gTz140, gQuell, gKt200, gKt210;

bool InRange(int32_t v, int32_t limit) { return v >= -limit && v <= limit; }

uint32_t SensorPixels(uint16_t xres) { return xres == 300 ? 2580 : 5160; }

}  // namespace

// Designs without a record of their own, such as Pyh110 and Kt140, share gKt130.
ColourTransferTypes& CSideCropModel::TypesOf(Design design) {
    switch (design) {
    case Design::Tz140: return gTz140;
    case Design::Quell: return gQuell;
    case Design::Kt200: return gKt200;
    case Design::Kt210: return gKt210;
    default: return gKt130;
    }
}

ColourTransferTypes& CSideCropModel::Types() const { return TypesOf(design_); }

// Picks the scan resolution and mode the design can deliver. It sets changed when the width has to
// be recomputed, and m_bNeedResize when the chain has to scale back.
void CSideCropModel::Resolution(bool& changed) {
    SCANPARAMETER& n = m_NewScanParameter;
    const uint16_t x = n.XRes;
    const bool feeder = n.ScanMethod != 0;
    auto set = [&](uint16_t xres, uint16_t yres, bool widthChanged) {
        n.XRes = xres;
        n.YRes = yres;
        m_bNeedResize = true;
        changed = changed || widthChanged;
    };
    /* XRes 600 for a resolution above 300: YRes 600, or 400 or 600 for the Quell models. */
    auto to600 = [&] { set(600, design_ == Design::Quell ? (n.YRes > 400 ? 600 : 400) : 600, true); };
    // Does the change as well as telling whether it made one. At 150 dpi Pyh110 and a Kt140 feeder
    // get 300 x 200, others 300 x 300.
    auto low = [&]() -> bool {
        if ((design_ == Design::Pyh110 || (design_ == Design::Kt140 && feeder)) && x < 201) {
            set(300, 200, true);
            return true;
        }
        if (x < 300) {
            set(300, 300, true);
            return true;
        }
        return false;
    };

    if (n.ScanMode != 4) {
        if (design_ == Design::Kt210) {
            if (n.ScanMode > 2) return;
            /* Gray at the sensor's own resolutions is scanned as asked. */
            const bool own = x == 300 || x == 600;
            if (own && n.ScanMode == 2) return;
            // Binary at 300 or 600 dpi falls through both tests and is just turned to gray, with
            // no resize.
            if (x < 300) set(300, 300, true);
            else if (!own) set(600, 600, true);
            model::TurnToGray(n);
            changed = true;
            return;
        }
        // The tests rely on x being the requested value: low() may already have changed n.XRes,
        // and its true result keeps to600 from running.
        if (design_ == Design::Kt200 && x < 300) set(300, feeder && n.YRes <= 200 ? 200 : 300, true);
        else if (!low() && x != 300 && x != 600) to600();
        if (design_ == Design::Kt200) {
            if (n.ScanMode < 2) {
                model::TurnToGray(n);
                changed = true;
            }
        } else if (n.ColorFilter == 0 && n.ScanMode <= 2) {
            // Without a colour filter, binary and gray are scanned in 24-bit colour and converted
            // in the image chain; with one, gray stays and binary becomes gray.
            n.ScanMode = 4;
            n.BitsPerPixel = 24;
            n.HTPatternNo = 0;
            changed = true;
        } else if (n.ColorFilter != 0 && n.ScanMode < 2) {
            model::TurnToGray(n);
            changed = true;
        }
        return;
    }
    if (design_ == Design::Kt210) {
        if (x < 300) set(300, 300, true);
        else if (x != 300) set(600, 600, true);
        return;
    }
    if (x == 300 && n.PixelNum > 2580) {
        // changed stays as it was, so the width is not recomputed from Width and this limit holds.
        n.PixelNum = 2580;
        m_bNeedResize = true;
    } else if (x == 600 && n.PixelNum > 5160) {
        n.PixelNum = 5160;
        m_bNeedResize = true;
    } else if (design_ == Design::Kt200 && x < 300) {
        set(300, n.YRes <= 150 ? 150 : n.YRes <= 200 ? 200 : 300, true);
    } else if (x != 300 && x != 600 && !low()) {
        to600();
    }
}

void CSideCropModel::ColourTransfer() {
    SCANPARAMETER& n = m_NewScanParameter;
    ColourTransferTypes& t = Types();
    /* The debug folder stays the driver's own: a model key does not move it
     * into a folder that every user can write. */
    const int32_t v = ModelKeyNumber(ReadModelKeys(), "BrakkColorTransferType", 0);
    // One number holds both choices: 259 is 0x0103, so type 3 at 300 dpi and type 1 at 600 dpi.
    const int32_t t300 = v & 0xFF, t600 = v >> 8 & 0xFF;
    t.ColorInputDataType_300DPI = t300 >= 1 && t300 <= 5 ? t300 : 0;
    t.ColorInputDataType_600DPI = t600 >= 1 && t600 <= 5 ? t600 : 0;
    int32_t type = n.XRes == 300 ? t.ColorInputDataType_300DPI : t.ColorInputDataType_600DPI;
    if (type == 0) type = design_ == Design::Kt200 ? 1 : n.XRes == 300 ? 3 : 1;
    t.ColorInputDataType_Current = type;
    if (type == 4 || type == 5) {
        n.ScanMode = 12;
        n.BitsPerPixel = 16;
        n.CompressionArgument = 0;
        DbgPrintf(1, "Reset Scan Mode to Brakk YCC4:2:2");
    }
    if (type == 2 || type == 3 || type == 5) {
        const uint32_t x = n.XRes;
        // Computed before Left and PixelNum are overwritten. At 300 dpi, Left 30 and 2480 pixels
        // leave cuts of 30 and 2550 - 2480 = 70, and 30 + 2480 + 70 is the full 2580.
        m_nCutPixels[0] += int32_t(n.Left * x / 300);
        m_nCutPixels[1] = int32_t((kFullWidth - n.Left) * x / 300) + m_nCutPixels[1] - n.PixelNum;
        n.Width = kFullWidth;
        n.Left = 0;
        n.PixelNum = uint16_t(SensorPixels(n.XRes));
        DbgPrintf(1, "Reset width to %d Ovr unit / %d pixels", int(kFullWidth), n.PixelNum);
    }
    // Pays for the one line that the line-difference stage skips; Kt200 has no such stage.
    if (design_ != Design::Kt200) ++m_dwScanLines;
}

// Moves the window of both sides by the NVM side edges while keeping its width, and turns what
// lies beyond the sensor into padding.
void CSideCropModel::SideCuts() {
    SCANPARAMETER& n = m_NewScanParameter;
    m_nCutPixels[2] = m_nCutPixels[0];
    m_nCutPixels[3] = m_nCutPixels[1];
    const int32_t type = Types().ColorInputDataType_Current;
    // Other types scan just the window, so there are no spare pixels to shift into.
    if (!((n.ScanMode == 4 || n.ScanMode == 12) && (type == 2 || type == 3 || type == 5))) return;
    int32_t front = m_nSideEdgeFront, rear = m_nSideEdgeRear, flatbed = m_nSideEdgeFlatbed;
    if (design_ != Design::Kt200) {
        // The members are reloaded from the NVM at each preparation, so the offset does not add up
        // over scans.
        front = m_nSideEdgeFront += 33;
        rear = m_nSideEdgeRear += 33;
        if (design_ == Design::Kt140) flatbed = m_nSideEdgeFlatbed += 25;
    }
    const int32_t x = n.XRes;
    const int32_t shift[2] = {(design_ == Design::Kt140 && n.ScanMethod == 0 ? flatbed : front) * x / 600,
                              rear * x / 600};
    for (int side = 0; side < 2; ++side) {
        int32_t& l = m_nCutPixels[2 * side];
        int32_t& r = m_nCutPixels[2 * side + 1];
        const int32_t d = shift[side];
        int32_t nl, nr;
        // With cuts of 30 and 70 and d = 16 the result is 46 and 54; the sum of 100 is kept, and
        // with it the width.
        if (l + d >= 0 && r - d >= 0) {
            nl = l + d;
            nr = r - d;
        } else {
            // There is not room for the whole shift, so it is limited to the smaller cut: 10 and
            // 70 with d = -16 become 0 and 80. The unsigned comparison makes a negative cut count
            // as the larger.
            int32_t k = uint32_t(l) < uint32_t(r) ? l : r;
            if (d <= 0) k = -k;
            nl = l + k;
            nr = r - k;
        }
        const int32_t results[2] = {nl, nr};
        for (int edge = 0; edge < 2; ++edge) {
            const int32_t v = results[edge];
            m_nCutPixels[2 * side + edge] = v < 0 ? 0 : v;
            // A cut of -4 means four pixels missing at that edge: it becomes 0 and 12 padding
            // bytes, three per pixel.
            if (v < 0) m_nPaddingBytes[2 * side + edge] = -v * 3;
        }
    }
}

void CSideCropModel::InitializeNewScanParameter() {
    SCANPARAMETER& n = m_NewScanParameter;
    n = m_SaveScanParameter;
    m_dwScanLines = model::LineCount(n);
    m_dwScanLength = model::LengthOf(n);
    m_dwExtraLines = m_dwCutLeftPixels = m_dwCutRightPixels = m_dwCutTopLines = 0;
    std::memset(m_nCutPixels, 0, sizeof m_nCutPixels);
    std::memset(m_nPaddingBytes, 0, sizeof m_nPaddingBytes);
    if (GetFeature(DF_DRIVER_BACKGROUND_LINES) && (Inq(95) & 0x04))
        SettleBackgroundLines(n.byBackgroundLines, n.ScanMode, true, false);
    RearByDuplex(*this);

    NVMDATA& nvm = m_NvmData;
    bool bad = !InRange(nvm.LeadingEdgeADFRearPage, 1800) || !InRange(nvm.LeadingEdgeADFFrontPage, 1800) ||
               !InRange(nvm.SideEdgeADFRearPage, 600) || !InRange(nvm.SideEdgeADFFrontPage, 600);
    if (design_ == Design::Kt140)
        bad = bad || !InRange(nvm.LeadingEdgeFlatbed, 1800) || !InRange(nvm.SideEdgeFlatbed, 600);
    if (bad) std::memset(&nvm, 0, sizeof nvm);
    m_nSideEdgeRear = nvm.SideEdgeADFRearPage;
    m_nSideEdgeFront = nvm.SideEdgeADFFrontPage;
    m_nRearLeadingEdgeDiff = int32_t(nvm.LeadingEdgeADFRearPage) - nvm.LeadingEdgeADFFrontPage;
    if (design_ == Design::Kt140) m_nSideEdgeFlatbed = nvm.SideEdgeFlatbed;
    if (design_ == Design::Kt210 && model::JpegMode(n.ScanMode))
        m_nRearLeadingEdgeDiff = m_nSideEdgeFront = m_nSideEdgeRear = 0;
    m_bNeedResize = false;

    bool changed = false;
    Resolution(changed);
    if (changed) {
        const uint32_t a = model::Divisor(model::Alignment(gSaveScanParameter));
        const uint32_t q = (uint32_t(n.Width) * n.XRes / 300) & 0xFFFF;
        const uint16_t p = uint16_t(q / a * a);
        if (!m_bNeedResize) {
            // Where the mode alone changed, spare pixels go to the right cut.
            if (n.XRes == m_SaveScanParameter.XRes && p >= n.PixelNum) m_nCutPixels[1] += p - n.PixelNum;
            else m_bNeedResize = true;
        }
        n.PixelNum = p;
        m_dwScanLines = n.YRes * m_dwScanLength / 300;
    }
    if (n.ScanMethod == 4) {
        // The difference counts 1/600 inch: 150 gives -0.25 inch, so u is 75 and at YRes 200 the
        // cut is 50 lines. They are added after the line count may have been recomputed, which
        // would otherwise drop them.
        const double c = kCutTopDefault - m_nRearLeadingEdgeDiff / 600.0;
        m_fCutTop = c;
        const uint32_t u = uint32_t(std::fabs(c) * 300);
        if (u) {
            const uint32_t lines = n.YRes * u / 300;
            m_dwScanLines += lines;
            m_dwScanLength += u;
            m_dwCutTopLines = lines;
        }
    } else {
        m_fCutTop = 0.0;
    }
    if (n.ScanMode == 4 && design_ != Design::Kt210) ColourTransfer();
    SideCuts();
    LineBoundaryStep(*this);
    EvenCounts(*this, true);
    WriteBack(*this);
}

void CSideCropModel::InitializeImageVariables() {
    ClearImageStages();
    m_bOwnRearStages = true;
    const SCANPARAMETER& s = m_SaveScanParameter;
    const SCANPARAMETER& n = m_NewScanParameter;
    ChainBuilder c{*this, &m_ImageStages, &m_RearStages};
    const int32_t type = Types().ColorInputDataType_Current;
    const bool plainYcc = design_ == Design::Kt200 || design_ == Design::Kt210;
    // m, b, p and pr follow the data through the chain: mode, bits and the widths of front and
    // rear after the stages added so far.
    uint8_t m = n.ScanMode, b = n.BitsPerPixel;
    uint32_t p = n.PixelNum, pr = n.PixelNum;
    uint32_t cut[4] = {};
    // Leaves the cuts to a later cut stage. pack below takes the window out itself, so cut stays 0
    // and nothing is cut twice.
    auto takeCuts = [&] {
        for (int i = 0; i < 4; ++i) cut[i] = uint32_t(m_nCutPixels[i]);
    };
    auto pack = [&](uint32_t pixelSize) {
        const uint32_t whole = SensorPixels(n.XRes);
        auto* f = c.AddTo<CImageProcess_Parameter_BrakkCisPack>(c.front, kStageBrakkCisPack);
        auto* r = c.AddTo<CImageProcess_Parameter_BrakkCisPack>(c.rear, kStageBrakkCisPack);
        f->dwResolution = r->dwResolution = n.XRes;
        f->dwPixelSize = r->dwPixelSize = pixelSize;
        f->dwLeft = uint32_t(m_nCutPixels[0]);
        f->dwPixels = whole - uint32_t(m_nCutPixels[0]) - uint32_t(m_nCutPixels[1]);
        f->blReverse = n.ScanMethod != 5 ? 1 : 0;
        r->dwLeft = uint32_t(m_nCutPixels[2]);
        r->dwPixels = whole - uint32_t(m_nCutPixels[2]) - uint32_t(m_nCutPixels[3]);
        p = f->dwPixels;
        pr = r->dwPixels;
    };
    auto perSideYcc = [&](uint32_t id) {
        auto* f = c.AddTo<CImageProcess_Parameter_YCCToC24>(c.front, id);
        auto* r = c.AddTo<CImageProcess_Parameter_YCCToC24>(c.rear, id);
        FillYccToColour(*f, p, false);
        FillYccToColour(*r, pr, false);
    };
    bool lineDifference = false;
    if (m == 12 && b == 16 && n.CompressionArgument == 0 && s.ScanMode != 12 && s.BitsPerPixel != 16) {
        if (type == 5) pack(1);
        else takeCuts();
        if (plainYcc || design_ == Design::Quell || (s.ScanMode == 4 && s.BitsPerPixel == 24)) {
            perSideYcc(kStageBrakkYCC422ToC24);
            m = 4;
            b = 24;
            lineDifference = !plainYcc;
        } else if (s.ScanMode < 3) {
            auto* f = c.AddTo<CImageProcess_Parameter_YCC422ToTrueGray>(c.front, kStageBrakkYCC422ToTrueGray);
            auto* r = c.AddTo<CImageProcess_Parameter_YCC422ToTrueGray>(c.rear, kStageBrakkYCC422ToTrueGray);
            f->Pixel = p;
            r->Pixel = pr;
            m = 2;
            b = 8;
        }
    } else if (m == 4 && b == 24) {
        if (type == 3) pack(3);
        else takeCuts();
        lineDifference = !plainYcc;
    } else if (m == 4) {
        lineDifference = !plainYcc;
    } else if (m == 2 && b == 8) {
        takeCuts();
    }
    if (lineDifference) {
        auto* f = c.AddTo<CImageProcess_Parameter_LineDifference>(c.front, kStageLineDifference);
        auto* r = c.AddTo<CImageProcess_Parameter_LineDifference>(c.rear, kStageLineDifference);
        f->Pixel = p;
        r->Pixel = pr;
        f->dwSkipLines[0] = r->dwSkipLines[0] = 1;
    }

    const uint32_t top = m_dwCutTopLines;
    if (top || cut[0] || cut[1]) {
        FillCut(*c.AddTo<CImageProcess_Parameter_CutImage>(c.front, kStageCutImage), p, b, m == 4, cut[0], cut[1], top,
                m_fCutTop < 0.0);
        p -= cut[0] + cut[1];
    }
    if (top || cut[2] || cut[3]) {
        FillCut(*c.AddTo<CImageProcess_Parameter_CutImage>(c.rear, kStageCutImage), pr, b, m == 4, cut[2], cut[3],
                top, m_fCutTop >= 0.0);
        pr -= cut[2] + cut[3];
    }
    auto pad = [&](StageChain* chain, uint32_t& pixels, int32_t left, int32_t right) {
        if (!left && !right) return;
        auto* r = c.AddTo<CImageProcess_Parameter_LeftRightPadding>(chain, kStageLeftRightPadding);
        // 2480 pixels of 24 bits are 7440 source bytes; 12 padding bytes add 4 pixels.
        r->dwSourceBytesPerLine = b * pixels / 8;
        r->dwLeftPaddingBytes = uint32_t(left);
        r->dwRightPaddingBytes = uint32_t(right);
        r->bPaddingValue = 0;
        pixels += uint32_t(left + right) * 8 / model::Divisor(b);
    };
    pad(c.front, p, m_nPaddingBytes[0], m_nPaddingBytes[1]);
    pad(c.rear, pr, m_nPaddingBytes[2], m_nPaddingBytes[3]);

    if (m_bNeedResize) {
        const bool nearest = (n.ExtScanParam & 0x4000) || m < 2;
        auto* r = c.Add<CImageProcess_Parameter_Scale>(nearest ? kStageNearestScale : kStageBiLinearScale);
        FillScale(*r, s, n, m == 4, p, model::LineCount(s) == 0xFFFFFFFF, m_dwScanLines - m_dwExtraLines - top);
        r->blLineart = m < 2 ? 1 : 0;
    }
    AppendConversion(c, m, b, ConversionOptions{});
    // For scan method 4 an empty rear chain beside a filled front one gets a stage of its own, so
    // that both sides have a chain.
    if (m_ImageStages.count && !m_RearStages.count && n.ScanMethod == 4)
        c.AddTo<CImageProcess_Parameter_Pixel>(c.rear, kStageNoProcessing)->Pixel = p;
}

uint32_t CSideCropModel::InitializeBackgroundVariables() {
    BackgroundOptions o;
    o.colourPack = false;
    o.cisPack = true;
    o.colourType = Types().ColorInputDataType_Current;
    o.cutLeft = uint32_t(m_nCutPixels[0]);
    o.cutRight = uint32_t(m_nCutPixels[1]);
    // Comparing addresses also catches Pyh110 and Kt140, which share this record.
    o.packToSensorWidth = &Types() == &gKt130;
    return BuildBaseBackgroundChain(*this, o);
}

}  // namespace ovrlld
