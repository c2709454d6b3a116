/*
 * Turns one call's NIDATA and the scanner's CropSettings into the parameter blocks for the crop
 * engines, keeping nothing between calls. CropRotation splits the rotate code into an angle and a
 * deskew switch, the form in which CropEngineInputs takes them as arguments. CarrierSheetInputs
 * starts from a finished crop block and adds the sheet and merge switches, so the crop block has
 * to be built first. The small converters supply the ids, the 300 dpi lengths and the line step.
 */
#include "InterfaceCropInputs.h"

#include "core/ImvaDebug.h"

namespace imva {
namespace {

constexpr const char* kSrc = "Interface_INT.c";
constexpr uint32_t kLog = 0x80000001u;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

}  // namespace

// The first character lands in the top four bits, and a character that is no digit still holds its
// place: "12G4" gives 0x1204. Four characters are read whatever they are, so p needs four readable
// ones.
uint16_t Hex4(const char* p) {
    return uint16_t(HexDigit(p[0]) << 12 | HexDigit(p[1]) << 8 | HexDigit(p[2]) << 4 | HexDigit(p[3]));
}

/* A length of the caller's resolution in units of 300 dpi, rounded away from zero. */
long ToUnit(long value, long resolution) {
    if (resolution == 0) return 0;
    const double v = double(value) * 300.0 / double(resolution);
    // The cast to long cuts towards zero, so half a unit is added with the sign of v: 1 at 200 dpi
    // is 1.5 and gives 2, -1 gives -2.
    return long(v > 0 ? v + 0.5 : v < 0 ? v - 0.5 : 0);
}

/* An edge margin of the caller's resolution in units of 300 dpi. */
long EdgeUnit(long value, long resolution) { return resolution ? long(value * 300.0 / resolution + 0.5) : 0; }

long StepOf(const NIDATA* ni) {
    const auto& in = ni->InImage;
    // Adding 7 before the division rounds a partly filled last byte up: 1001 pixels of 1 bit need
    // 126 bytes. A BytesPerLine of 0, or one below this figure, gives way to it.
    const long packed = (long(in.BitsPerPixel) * in.Pixel + 7) / 8;
    return long(in.BytesPerLine) > packed ? long(in.BytesPerLine) : packed;
}

void CropRotation(uint8_t rotate, int* angle, int* deskew) {
    *angle = 0, *deskew = 0;
    // Codes 1 and 2 deskew without a quarter turn; 3, 4 and 5 add 90, 270 and 180 degrees. Other
    // codes keep both outputs at 0.
    switch (rotate) {
        case 1: *deskew = 1; break;
        case 2: *deskew = 1; break;
        case 3: *angle = 90, *deskew = 1; break;
        case 4: *angle = 270, *deskew = 1; break;
        case 5: *angle = 180, *deskew = 1; break;
        default: break;
    }
}

CdcContParams CropEngineInputs(const NIDATA* ni, const CropSettings& set, int side, bool firstDoc, int channelSeq,
                               int angle, int deskew) {
    const auto& in = ni->InImage;
    const auto& out = ni->OutImage;
    const int crop = out.AutoCrop & 0x01;
    const int referFront = in.ScanType == 2 && crop && !(out.AutoCrop & 0x40);
    /* Edge modes. */
    int padMode = 1, erode = 0, docType = 0;
    // Bit 0x02 counts only while bit 0x01 is clear; with both set, padMode stays 1 and erode 0. So
    // 0x82 gives padMode 2 and erode 5, while 0x02 gives erode 1 unless autoTear raises it to 5.
    if (out.EdgeCleanup & 0x02) {
        if (out.EdgeCleanup & 0x01) {
            IMVA_LOG(kLog, kSrc,
                     "Warning!! Don't support EDGE_AUTOMODE + EDGE_FIXMODE mode at the same time. Disable "
                     "EDGE_AUTOMODE.\n");
        } else {
            padMode = 2;
            erode = (out.EdgeCleanup & 0x80) || set.autoTear ? 5 : 1;
        }
    }
    if (out.EdgeCleanup & 0x04) docType = (out.EdgeCleanup & 0x08) ? 3 : 1;
    if (set.detectTaiwanBorder >= 1) docType = 3;
    // Has to follow the line that forces 3: with both settings on, the result is 1 whatever
    // EdgeCleanup asked for.
    if (set.supportTaiwanBorder >= 1 && docType == 3) docType = 1;
    CdcContParams p{};
    // Model holds two ids back to back, so it must have at least eight characters.
    p.wPID = Hex4(ni->Model);
    p.wVID = Hex4(ni->Model + 4);
    p.nIsRearSide = side;
    p.nDoInternalSettings = 1;
    p.nAdaptiveMode = set.adaptiveMode;
    p.nIsFirstDoc = firstDoc || set.resetSettings;
    p.nDoCropping = crop;
    p.nDoCropReferFront = referFront;
    p.nDoCropWithinImage = (out.AutoCrop & 0x02) && out.Rotate == 0;
    p.nDisableCropWithCornersT = set.side[side].noCornersTop;
    p.nDisableCropWithCornersB = set.side[side].noCornersBottom;
    p.nDoDeskewing = deskew;
    p.nDoDeskewReferFront = in.ScanType == 2 ? deskew && referFront : 0;
    p.nDoKeepShadow = set.keepShadow;
    p.nDoSwitchBackground = set.switchBackground;
    p.nDoSetPaddedColor = padMode;
    p.nDoFillBadPixels = set.fillBadPixels;
    p.nDoErodeDarkBorder = erode;
    p.nDetectDocType = docType;
    /* The engine's page mode comes from the settings (a whole page is
     * marked with the whole-image mode); the interface's fixed 1 is the
     * engine's "infrared edges only", which needs an infrared image. */
    p.nIsPageMode = set.pageMode;
    p.nDoUseIREdgeOnly = 1;
    // Values from 64 to 239 do not count as a known background: 255 is passed on, 128 leaves the
    // switch off and the colour 0.
    const bool knownBg = in.BackgroundColor < 64 || in.BackgroundColor >= 240;
    p.nEnableBGColor = knownBg;
    p.nBGColor = knownBg ? in.BackgroundColor : 0;
    p.nUserDefinedBGColor = set.userDefinedBGColor || (in.BackgroundType & 1);
    p.nNonuniformBlackBG = set.nonuniformBlackBG || (in.BackgroundType & 2);
    p.nDoUseBackgroundLum = set.useBackgroundLum;
    p.nDoUseBackgroundChr = set.useBackgroundChr;
    p.nDoDetectBGOnBottomOnly = set.bgOnBottomOnly || (in.BackgroundType & 4);
    p.lSrcBitsPerPixel = in.BitsPerPixel;
    p.lSrcChannelSeq = channelSeq;
    p.lSrcWidth = in.Pixel;
    p.lSrcHeight = in.Line;
    p.lSrcBytesPerLine = StepOf(ni);
    p.lXResolution = in.XRes;
    p.lYResolution = in.YRes;
    p.lResolutionUnit = 300;
    // The settings' extra margins are already in 300 dpi units and are added unconverted: extraTop
    // 3 and a caller's 10 at 200 dpi give 3 + 15 = 18. Top and bottom scale with YRes, left and
    // right with XRes.
    p.lExtraCrop_Top = set.extraTop + ToUnit(out.AdjCrop.Top, in.YRes);
    p.lExtraCrop_Bottom = set.extraBottom + ToUnit(out.AdjCrop.Bottom, in.YRes);
    p.lExtraCrop_Left = set.extraLeft + ToUnit(out.AdjCrop.Left, in.XRes);
    p.lExtraCrop_Right = set.extraRight + ToUnit(out.AdjCrop.Right, in.XRes);
    p.lExtraCropCompensationDocMax = set.compensationDocMax;
    p.lExtraCropCompensation = set.compensation;
    const long* shadow = side ? set.shadowRear : set.shadowFront;
    p.lShadow_Top = shadow[0], p.lShadow_Left = shadow[1], p.lShadow_Right = shadow[2], p.lShadow_Bottom = shadow[3];
    // One nonzero edge makes the caller's four margins count as a set, so a 0 among them stays 0
    // and is not filled from the settings.
    if (out.Edge.Top || out.Edge.Left || out.Edge.Right || out.Edge.Bottom) {
        p.lEdgeFill_Top = EdgeUnit(out.Edge.Top, in.YRes), p.lEdgeFill_Bottom = EdgeUnit(out.Edge.Bottom, in.YRes);
        p.lEdgeFill_Left = EdgeUnit(out.Edge.Left, in.XRes), p.lEdgeFill_Right = EdgeUnit(out.Edge.Right, in.XRes);
    } else {
        p.lEdgeFill_Top = set.edgeTop, p.lEdgeFill_Bottom = set.edgeBottom;
        p.lEdgeFill_Left = set.edgeLeft, p.lEdgeFill_Right = set.edgeRight;
    }
    p.lDetectSideRange = set.side[side].detectSideRange;
    p.lOrientationAngle = angle;
    if (in.BitsPerPixel == 8) {
        p.byFillR = p.byFillG = p.byFillB = out.Gray.BackgroundColor;
    } else {
        p.byFillR = out.Color.BackgroundColorR, p.byFillG = out.Color.BackgroundColorG;
        p.byFillB = out.Color.BackgroundColorB;
    }
    return p;
}

M2sCarrierSheetParams CarrierSheetInputs(const CdcContParams& p, const NIDATA* ni, const CropSettings& set, int side,
                                         int angle) {
    const auto& in = ni->InImage;
    const auto& out = ni->OutImage;
    M2sCarrierSheetParams cs{};
    cs.cdc = p;
    cs.nIsDuplex = in.ScanType == 2;
    cs.nIsA5Sheet = !(out.AutoCrop & 0x08);
    cs.nIsNotTopAlignedDoc = set.csNotTopAligned || (out.AutoCrop & 0x80);
    if (in.ScanType == 2) {
        const uint8_t m = out.Merge2Side;
        cs.nIsMergeMode = m & 0x01;
        // Side inversion depends on this switch, which itself needs merge mode: m = 0x19 turns on
        // all three, m = 0x11 only the merge. For other scan types the merge fields keep the zeros
        // from the initialisation above.
        cs.nDisableSideRecognize = (m & 0x01) && (m & 0x08);
        cs.nDoSideInvert = cs.nDisableSideRecognize && (m & 0x10);
        cs.nIsVerticalMerge = (m & 0x80) != 0;
        // Only the side being prepared gets the angle; the other side's field stays 0.
        if (m & 0x20) (side ? cs.nRearRotateAngle : cs.nFrontRotateAngle) = angle;
        cs.nFrontVerticalNoFlip = (m & 0x80) && ((m & 0x20) || (m & 0x40));
    }
    return cs;
}

}  // namespace imva
