/* The base page chain and the record recipes and conversions the model
 * chains share. */
#include "ImageChains.h"

#include <cstring>

#include "BaseModelRules.h"
#include "ModelCommon.h"
#include "OvrDriverState.h"

namespace ovrlld {

using model::Inq;

// For 1-bit data the widths are divided by 8 and lose their remainder: a left cut of 20 pixels
// becomes 2 bytes, so just multiples of 8 are cut exactly. The top cut stays a number of lines.
void FillCut(CImageProcess_Parameter_CutImage& r, uint32_t pixels, uint8_t bits, bool colour, uint32_t left,
             uint32_t right, uint32_t top, bool delayTop) {
    r.blColor = colour ? 1 : 0;
    r.blDelayCutTop = delayTop ? 1 : 0;
    r.Pixel = pixels;
    r.dwCutLeft = left;
    r.dwCutRight = right;
    r.dwCutTop = top;
    if (bits == 1) {
        r.Pixel /= 8;
        r.dwCutLeft /= 8;
        r.dwCutRight /= 8;
    }
}

// The record has to arrive cleared, because each branch sets just its own length fields. The rate
// is request over device resolution: 240 and 300 shrink five device lines to four. That form needs
// no line count, which a continuous scan cannot give in advance.
void FillScale(CImageProcess_Parameter_Scale& r, const SCANPARAMETER& s, const SCANPARAMETER& n, bool colour,
               uint32_t srcWidth, bool noLength, uint32_t deviceLines) {
    r.blLineart = n.ScanMode < 2 ? 1 : 0;
    r.blColor = colour ? 1 : 0;
    r.dwSrcWidth = srcWidth;
    r.dwDestWidth = s.PixelNum;
    if (noLength || (n.ExtScanParam & 0x2000)) {
        r.blYByRate = 1;
        r.dwYRateFraction[0] = s.YRes;
        r.dwYRateFraction[1] = n.YRes;
    } else {
        r.blYByRate = 0;
        r.dwSrcLength = deviceLines;
        r.dwDestLength = model::LineCount(s);
    }
}

// The rear tables start four places after the front ones. With mode 2 and filter 2 the rear side
// takes table 6 into the first slot; without a filter, tables 5 to 7 fill the three slots.
void FillGamma(CImageProcess_Parameter_SWGamma& r, const SCANPARAMETER& n, uint32_t pixels, uint8_t mode,
               uint8_t filter, bool rear) {
    const int half = rear ? 4 : 0;
    r.dwPixels = pixels;
    if (mode == 2 && filter >= 1 && filter <= 3) {
        r.dwBytesPerPixel = 1;
        std::memcpy(r.bTable[0], bGammaTable[half + filter], 256);
        return;
    }
    (void)n;
    r.dwBytesPerPixel = mode == 4 ? 3 : 1;
    for (int c = 0; c < 3; ++c) std::memcpy(r.bTable[c], bGammaTable[half + 1 + c], 256);
}

// The gamma tables are copied into the record, so a later change of the store does not reach a
// chain already built. Without gamma the table keeps its cleared content.
void FillYccToColour(CImageProcess_Parameter_YCCToC24& r, uint32_t pixels, bool gamma) {
    r.Pixel = pixels;
    r.fYCCRPart = fYCCComponents[0];
    r.fYCCGPart = fYCCComponents[1];
    r.fYCCBPart = fYCCComponents[2];
    r.blApplyGamma = gamma ? 1 : 0;
    if (gamma) std::memcpy(r.bGammaTable, bGammaTable, sizeof r.bGammaTable);
}

namespace {

void AppendToGray(ChainBuilder& c, uint32_t id, const SCANPARAMETER& s) {
    auto* r = c.Add<CImageProcess_Parameter_C24ToGray>(id);
    r->Pixel = s.PixelNum;
    r->CofficientR = model::kGrayWeights[0];
    r->CofficientG = model::kGrayWeights[1];
    r->CofficientB = model::kGrayWeights[2];
    r->ColorFilter = s.ColorFilter;
}

void AppendPixel(ChainBuilder& c, uint32_t id, uint32_t pixels) {
    c.Add<CImageProcess_Parameter_Pixel>(id)->Pixel = pixels;
}

// Expects 8-bit gray at the request's width, so it follows the scale or a stage that made gray
// from colour. Mode 0 is cut at a threshold of 128; mode 1 becomes a halftone or error diffusion.
void AppendFromGray(ChainBuilder& c, const SCANPARAMETER& s, const ConversionOptions& o) {
    if (s.ScanMode == 2 || s.BitsPerPixel == 8) {
        /* A 16-bit gray request gets its depth: the page is sized for it. */
        if (s.ScanMode == 2 && s.BitsPerPixel == 16) AppendPixel(c, kStageG8ToG16, s.PixelNum);
        return;
    }
    if (s.BitsPerPixel != 1) return;
    if (s.ScanMode == 0) {
        auto* r = c.Add<CImageProcess_Parameter_G8ToLineart>(kStageG8ToLineart);
        r->Pixel = s.PixelNum;
        r->bThreshold = 128;
        return;
    }
    if (s.ScanMode != 1) return;
    const uint8_t p = s.HTPatternNo;
    bool halftone;
    // The two rules number the tables differently. By device pattern the number itself is the
    // index. Under the base rule it is the number less one, or a lookup: pattern 3 reads inquiry
    // byte 67 and subtracts one. A looked-up 0 wraps to 255 and, like other results from 16 up,
    // falls back to table 0.
    uint8_t index = 0;
    if (o.halftoneByDevicePattern) {
        halftone = p != 0 && p <= Inq(63);
        index = p;
    } else {
        const uint32_t limit = c.scanner.GetFeature(DF_HALFTONE_AS_GRAY) ? 5 : Inq(63);
        halftone = p >= 1 && p <= 9 && p <= limit;
        if (model::CurrentHasFeature(DF_HALFTONE_AS_GRAY)) {
            index = uint8_t(p - 1);
        } else {
            index = uint8_t(Inq(64 + p) - 1);
            if (index >= 16) index = 0;
        }
    }
    // A pattern number outside the accepted range, 0 included, ends here in error diffusion and
    // not in an error.
    if (!halftone) {
        AppendPixel(c, kStageG8ToErrorDiffusion, s.PixelNum);
        return;
    }
    auto* r = c.Add<CImageProcess_Parameter_G8ToHalftone>(kStageG8ToHalftone);
    r->Pixel = s.PixelNum;
    r->blCustomHalftoneTable = 0;
    r->bTableIndex = index;
}

// Expects 24-bit colour. Formats with a direct stage leave early; the rest go through 8-bit gray
// and on to AppendFromGray, so a line-art request gets two stages, C24 to G8 and G8 to line art.
void AppendFromColour(ChainBuilder& c, const SCANPARAMETER& s, const ConversionOptions& o) {
    if (s.ScanMode == 4 || s.BitsPerPixel == 24) {
        /* A 48-bit colour request gets its depth: the page is sized for it. */
        if (s.ScanMode == 4 && s.BitsPerPixel == 48) AppendPixel(c, kStageC24ToC48, s.PixelNum);
        return;
    }
    if (s.ScanMode == 2 && s.BitsPerPixel == 16) {
        AppendToGray(c, kStageC24ToG16, s);
        return;
    }
    if (s.ScanMode == 6 && s.BitsPerPixel == 12) {
        /* A compressed YCC request (refused by the parameter check) gets no
         * conversion instead of turning into gray. */
        if (s.CompressionArgument != 0) return;
        auto* r = c.Add<CImageProcess_Parameter_C24ToKv9YCC>(kStageC24ToKv9YCC);
        r->Pixel = s.PixelNum;
        r->fYCCRPart = fYCCComponents[0];
        r->fYCCGPart = fYCCComponents[1];
        r->fYCCBPart = fYCCComponents[2];
        return;
    }
    AppendToGray(c, kStageC24ToG8, s);
    AppendFromGray(c, s, o);
}

}  // namespace

void AppendConversion(ChainBuilder& c, uint8_t m, uint8_t b, const ConversionOptions& o) {
    const SCANPARAMETER& s = c.scanner.m_SaveScanParameter;
    const SCANPARAMETER& n = c.scanner.m_NewScanParameter;
    if (m == s.ScanMode || b == s.BitsPerPixel) return;
    // Folding the codes to 4 and 2 lets them take the two plain branches at the end of the
    // function.
    if (o.jpegCodes) {
        if (m >= 7 && m <= 9) m = 4;
        else if (m == 10 || m == 11) m = 2;
    }
    // YCC data is first turned into 24-bit colour and then follows the colour path. Data that is
    // compressed or not 12 bits deep gets no stage. Gamma is applied within this stage, while the
    // mode 12 conversion below goes without it.
    if (m == 6) {
        const uint8_t argument = o.compressionFromRequest ? s.CompressionArgument : n.CompressionArgument;
        if (b != 12 || argument != 0) return;
        FillYccToColour(*c.Add<CImageProcess_Parameter_YCCToC24>(kStageKv9YCCToC24), s.PixelNum, true);
        AppendFromColour(c, s, o);
        return;
    }
    if (m == 12) {
        if (!o.ycc422 || b != 16 || n.CompressionArgument != 0) return;
        FillYccToColour(*c.Add<CImageProcess_Parameter_YCCToC24>(kStageBrakkYCC422ToC24), s.PixelNum, false);
        AppendFromColour(c, s, o);
        return;
    }
    if (m == 4 && b == 24) AppendFromColour(c, s, o);
    else if (m == 2 && b == 8) AppendFromGray(c, s, o);
}

// The order of the stages follows the line width: packing, gamma and cut work on the device's
// PixelNum, the scale on what the cuts leave, and the conversion on the request's PixelNum. A
// stage moved across the cut or the scale would have the wrong width in its record. No separate
// rear chain is built, so the rear page is served by the front one.
void BuildBaseImageChain(CScanner& scanner) {
    CScanner& sc = scanner;
    sc.ClearImageStages();
    sc.m_bOwnRearStages = false;
    ChainBuilder c{sc, &sc.m_ImageStages, nullptr};
    const SCANPARAMETER& s = sc.m_SaveScanParameter;
    const SCANPARAMETER& n = sc.m_NewScanParameter;
    if ((Inq(94) & 0x40) && n.ScanMode == 4 && n.BitsPerPixel == 24)
        c.Add<CImageProcess_Parameter_Pixel>(kStageQX771ColorPack)->Pixel = n.PixelNum;
    if (sc.GetFeature(DF_BINARY_AS_GRAY) && (n.ScanMode == 4 || n.ScanMode == 2))
        FillGamma(*c.Add<CImageProcess_Parameter_SWGamma>(kStageSWGamma), n, n.PixelNum, n.ScanMode, n.ColorFilter,
                  false);
    if (sc.m_dwCutLeftPixels || sc.m_dwCutRightPixels || sc.m_dwCutTopLines)
        FillCut(*c.Add<CImageProcess_Parameter_CutImage>(kStageCutImage), n.PixelNum, n.BitsPerPixel, n.ScanMode == 4, sc.m_dwCutLeftPixels,
                sc.m_dwCutRightPixels, sc.m_dwCutTopLines, false);
    // A line count of 0xFFFFFFFF means the length is unknown, so the scale goes by the resolution
    // rate. Otherwise the extra lines are taken off, since they are not part of the page.
    if (sc.m_bNeedResize)
        FillScale(*c.Add<CImageProcess_Parameter_Scale>(kStageBiLinearScale), s, n, n.ScanMode == 4,
                  n.PixelNum - sc.m_dwCutLeftPixels - sc.m_dwCutRightPixels, sc.m_dwScanLines == 0xFFFFFFFF,
                  sc.m_dwScanLines - sc.m_dwExtraLines);
    AppendConversion(c, n.ScanMode, n.BitsPerPixel, ConversionOptions{});
}

}  // namespace ovrlld
