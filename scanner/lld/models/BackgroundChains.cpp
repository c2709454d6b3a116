/* The background chain: the stages that turn the background lines of a job,
 * delivered in the device-side format, into the request's format and width. */
#include <cstring>

#include "BaseModelRules.h"
#include "CScanner.h"
#include "ImageChains.h"
#include "ModelCommon.h"
#include "OvrDriverState.h"

namespace ovrlld {

using model::Inq;

namespace {

uint8_t ModeClass(uint8_t m, bool jpegAsClasses) {
    if (jpegAsClasses) {
        if (m >= 7 && m <= 9) return 4;
        if (m == 10 || m == 11) return 2;
    }
    if (m >= 7 && m <= 10) return 4;
    if (m == 11) return 2;
    return m;
}

void AppendGray(ChainBuilder& c, uint32_t id, uint32_t d, const SCANPARAMETER& s) {
    auto* r = c.Add<CImageProcess_Parameter_C24ToGray>(id);
    r->Pixel = d;
    r->CofficientR = model::kGrayWeights[0];
    r->CofficientG = model::kGrayWeights[1];
    r->CofficientB = model::kGrayWeights[2];
    r->ColorFilter = s.ColorFilter;
}

void FromGray(ChainBuilder& c, uint8_t ma, uint8_t ba, uint32_t d, const SCANPARAMETER& s) {
    if (ma == 2 || ba == 8) return;
    if (ma == 0 && ba == 1) {
        auto* r = c.Add<CImageProcess_Parameter_G8ToLineart>(kStageG8ToLineart);
        r->Pixel = d;
        r->bThreshold = 128;
        return;
    }
    if (ma != 1 || ba != 1) return;
    const bool asGray = c.scanner.GetFeature(DF_HALFTONE_AS_GRAY);
    const uint32_t n = asGray ? 5 : Inq(63);
    const uint8_t p = s.HTPatternNo;
    if (p >= 1 && p <= 9 && p <= n) {
        auto* r = c.Add<CImageProcess_Parameter_G8ToHalftone>(kStageG8ToHalftone);
        r->Pixel = d;
        uint8_t index = asGray ? uint8_t(p - 1) : uint8_t(Inq(64 + p) - 1);
        if (!asGray && index >= 16) index = 0;
        r->bTableIndex = index;
    } else {
        c.Add<CImageProcess_Parameter_Pixel>(kStageG8ToErrorDiffusion)->Pixel = d;
    }
}

/* The side-cropping models' sensor pack in front of the chain; the device
 * side it leaves (mode class and depth) and the packed width. */
void CisPack(ChainBuilder& c, const BackgroundOptions& o, uint8_t& md, uint8_t& bd, uint32_t& w) {
    const SCANPARAMETER& s = c.scanner.m_SaveScanParameter;
    const SCANPARAMETER& n = c.scanner.m_NewScanParameter;
    auto pack = [&](uint32_t pixelSize, uint32_t pixels) {
        auto* r = c.Add<CImageProcess_Parameter_BrakkCisPack>(kStageBrakkCisPack);
        r->dwResolution = n.XRes;
        r->dwPixelSize = pixelSize;
        r->dwLeft = uint32_t(s.Left) * s.XRes / 300;
        r->dwPixels = pixels;
        r->blReverse = n.ScanMethod != 5 ? 1 : 0;
        w = pixels;
    };
    const uint32_t window = uint32_t(s.Width) * n.XRes / 300;
    const SCANPARAMETER& a = s;
    if (md == 12 && bd == 16 && n.CompressionArgument == 0 && ModeClass(a.ScanMode, false) != 12 &&
        a.BitsPerPixel != 16) {
        if (o.colourType == 5) pack(1, window);
        FillYccToColour(*c.Add<CImageProcess_Parameter_YCCToC24>(kStageBrakkYCC422ToC24), w, false);
        md = 4;
        bd = 24;
    } else if (md == 4 && bd == 24 && o.colourType == 3) {
        const uint32_t sensor = n.XRes == 300 ? 2580 : 5160;
        pack(3, o.packToSensorWidth ? sensor - o.cutLeft - o.cutRight : window);
    }
}

}  // namespace

uint32_t BuildBaseBackgroundChain(CScanner& sc, const BackgroundOptions& o) {
    sc.ClearBackgroundStages();
    sc.m_bOwnRearBackgroundStages = o.rearGamma;
    ChainBuilder c{sc, &sc.m_BackgroundStages, o.rearGamma ? &sc.m_RearBackgroundStages : nullptr, true};
    const SCANPARAMETER& s = sc.m_SaveScanParameter;
    const SCANPARAMETER& n = sc.m_NewScanParameter;

    const uint32_t b = model::Divisor(CScanner::GetPixelBoundaryFWSide(&n));
    uint32_t w;
    if (sc.GetFeature(DF_BACKGROUND_WINDOW_WIDTH)) w = n.PixelNum / b * b;
    else w = uint32_t(int32_t(n.XRes) * int32_t(model::InqWord(85)) / 300) / b * b;
    const uint32_t d = s.PixelNum;

    if (o.colourPack && (Inq(94) & 0x40) && n.ScanMode == 4 && n.BitsPerPixel == 24)
        c.Add<CImageProcess_Parameter_Pixel>(kStageQX771ColorPack)->Pixel = w;
    if (o.rearGamma && sc.GetFeature(DF_BINARY_AS_GRAY) && (n.ScanMode == 4 || n.ScanMode == 2)) {
        FillGamma(*c.AddTo<CImageProcess_Parameter_SWGamma>(c.front, kStageSWGamma), n, w, n.ScanMode,
                  n.ColorFilter, false);
        FillGamma(*c.AddTo<CImageProcess_Parameter_SWGamma>(c.rear, kStageSWGamma), n, w, n.ScanMode,
                  n.ColorFilter, true);
    }

    uint8_t md = ModeClass(n.ScanMode, o.jpegModesAsClasses);
    uint8_t bd = n.BitsPerPixel;
    if (o.cisPack) CisPack(c, o, md, bd, w);

    if (w != d) {
        auto* r = c.Add<CImageProcess_Parameter_Scale>(kStageNearestScale);
        r->dwSrcWidth = w;
        r->dwDestWidth = d;
        r->dwSrcLength = r->dwDestLength = n.byBackgroundLines;
        r->blLineart = n.ScanMode < 2 ? 1 : 0;
        bool colour = n.ScanMode == 4;
        if (o.jpegModesAsClasses) colour = colour || (n.ScanMode >= 7 && n.ScanMode <= 9);
        r->blColor = colour ? 1 : 0;
    }

    const uint8_t ma = ModeClass(s.ScanMode, false);
    const uint8_t ba = s.BitsPerPixel;
    if (md != ma && bd != ba) {
        bool fromColour = false, fromGray = false;
        if (md == 6) {
            if (bd == 12 && n.CompressionArgument == 0) {
                FillYccToColour(*c.Add<CImageProcess_Parameter_YCCToC24>(kStageKv9YCCToC24), d, true);
                fromColour = true;
            }
        } else if (md == 12) {
            if (bd == 16 && n.CompressionArgument == 0 && ma != 12 && ba != 16) {
                FillYccToColour(*c.Add<CImageProcess_Parameter_YCCToC24>(kStageBrakkYCC422ToC24), d, false);
                fromColour = true;
            }
        } else if (md == 4) {
            fromColour = bd == 24;
        } else if (md == 2 && bd == 8) {
            fromGray = true;
        }
        if (fromColour && ma != 4 && ba != 24) {
            if (ma == 2 && ba == 16) {
                AppendGray(c, kStageC24ToG16, d, s);
            } else if (ma == 6 && ba == 12 && s.CompressionArgument == 0) {
                auto* r = c.Add<CImageProcess_Parameter_C24ToKv9YCC>(kStageC24ToKv9YCC);
                r->Pixel = d;
                r->fYCCRPart = fYCCComponents[0];
                r->fYCCGPart = fYCCComponents[1];
                r->fYCCBPart = fYCCComponents[2];
            } else {
                AppendGray(c, kStageC24ToG8, d, s);
                fromGray = true;
            }
        }
        if (fromGray) FromGray(c, ma, ba, d, s);
    }

    if (sc.m_BackgroundStages.count == 1 && sc.m_BackgroundStages.entries[0].dwStageId == kStageQX771ColorPack) {
        sc.m_BackgroundStages.Clear();
        sc.m_RearBackgroundStages.Clear();
        return 0;
    }
    if (ma == 4 && ba == 24) c.Add<CImageProcess_Parameter_Pixel>(kStageBackgroundColorUnpack)->Pixel = d;
    return sc.m_BackgroundStages.count;
}

}  // namespace ovrlld
