/* Cores of the strip-wise crop-deskew exports: the input side hands a strip
 * (or a whole page) to the crop-deskew engine with the settings of NIDATA
 * and "Imvara.ini"; the output side reads the finished page back. */
#include <cstring>

#include "CDCCommon.h"
#include "CDCCropDeskewCont.h"
#include "CDCSMergeTwoSides.h"
#include "ImvaDebug.h"
#include "ImvaFrame.h"
#include "ImvaIni.h"
#include "ImvaLifecycle.h"
#include "InterfaceCropSettings.h"
#include "InterfaceINT.h"
#include "InterfaceOrientation.h"

namespace imva {
namespace {

constexpr const char* kSrc = "Interface_INT.c";
constexpr uint32_t kLog = 0x80000001u;

/* Process-wide state of the interface (one caller at a time: the busy flag). */
long g_imageNum = 1;
bool g_sheetTypeSet = false;

/* Takes the engine's busy flag for a scope. */
struct Busy {
    Busy() { cdcRun(); }
    ~Busy() { cdcRelease(); }
};

long Fail(long* status, long code, long result) {
    if (status) *status = code;
    return result;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

uint16_t Hex4(const char* p) {
    return uint16_t(HexDigit(p[0]) << 12 | HexDigit(p[1]) << 8 | HexDigit(p[2]) << 4 | HexDigit(p[3]));
}

long StepOf(const NIDATA* ni) {
    const auto& in = ni->InImage;
    const long packed = (long(in.BitsPerPixel) * in.Pixel + 7) / 8;
    return long(in.BytesPerLine) > packed ? long(in.BytesPerLine) : packed;
}

const uint8_t* StripStart(const uint8_t* src, const NIDATA* ni) {
    const auto& in = ni->InImage;
    return src + size_t(in.y) * StepOf(ni) + (size_t(in.BitsPerPixel) * in.x + 7) / 8;
}

/* Side of a call by the paper path; -1 for an unknown path. */
int SideOf(const NIDATA* ni, long imageNum, bool byPage) {
    switch (ni->InImage.ScanType) {
        case 1: return 0;
        case 3: return 1;
        case 2: return byPage ? (ni->InImage.CurPages % 2 == 0 ? 1 : 0) : (imageNum % 2 == 1 ? 0 : 1);
        default: return -1;
    }
}

bool FixedSize(const NIDATA* ni) {
    if (!(ni->OutImage.AutoCrop & 0x04)) return false;
    if (ni->OutImage.ImageWidth && ni->OutImage.ImageHeight) return true;
    IMVA_LOG(kLog, kSrc, "Warning!!Wrong parameter settings. pNi->OutImage.ImageWidth=%d, pNi->OutImage.ImageHeight=%d\n",
             int(ni->OutImage.ImageWidth), int(ni->OutImage.ImageHeight));
    IMVA_LOG(kLog, kSrc, "Warning!!Disable fix size cropping mode.\n");
    return false;
}

/* A length of the caller's resolution in units of 300 dpi, rounded away from zero. */
long ToUnit(long value, long resolution) {
    if (resolution == 0) return 0;
    const double v = double(value) * 300.0 / double(resolution);
    return long(v > 0 ? v + 0.5 : v < 0 ? v - 0.5 : 0);
}

/* Resets both engines after a failure or on a reset call. */
void ResetBoth() {
    cdcResetCDC();
    m2sResetM2S();
}

/* A failure resets the side it happened on; the other side's carried state
 * (a duplex feed interleaves them) stays. The carrier-sheet engine keeps
 * one page at a time and is reset whole. */
void ResetAfterFailure(int side, bool carrierSheet) {
    IMVA_LOG(kLog, kSrc, "Reset.\n");
    if (carrierSheet) m2sResetM2S();
    if (side >= 0) {
        cdcResetSide(side);
    } else {
        ResetBoth();
        cdcClearKeepState(0);
        cdcClearKeepState(1);
    }
}

}  // namespace

long INT_DeskewCropCont(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, LDOCUMENTINFO* pDocInfo, long* pStatus,
                        long* plRequestLines) {
    IMVA_LOG(kLog, kSrc, "In\n");
    Busy busy;
    long status = 0, msg = 0;
    int side = -1;
    bool carrierSheet = false;
    do {
        if (pNi && (msg = ImvaProbeInput(pSrc, pNi, 0, &status)) < 0) break;
        IMVA_LOG(kLog, kSrc, "In: pSrc=%p, pDes=%p, pNi=%p, pDocInfo=%p, plSrcRequestLines=%p\n",
                 static_cast<const void*>(pSrc), static_cast<void*>(pDes), static_cast<void*>(pNi),
                 static_cast<void*>(pDocInfo), static_cast<void*>(plRequestLines));
        if (!pNi || !plRequestLines) {
            IMVA_LOG(kLog, kSrc, "Error!!Bad value: pNi=%p, plSrcRequestLines=%p\n", static_cast<void*>(pNi),
                     static_cast<void*>(plRequestLines));
            msg = Fail(&status, -1013, -4003);
            break;
        }
        *plRequestLines = 0;
        auto& in = pNi->InImage;
        auto& out = pNi->OutImage;
        ImvaLogInput(kSrc, __LINE__, __func__, pNi);
        IMVA_LOG(kLog, kSrc, "In: pNi->OutImage.AutoCrop=0x%X, pNi->OutImage.Rotate=%d\n", out.AutoCrop, out.Rotate);
        g_imageNum = in.CurPages < 2 ? 1 : g_imageNum + 1;
        IMVA_LOG(kLog, kSrc, "nImageNum=%ld\n", g_imageNum);
        if (!pSrc && !pDes) {
            IMVA_LOG(kLog, kSrc, "Reset.\n");
            ResetBoth();
            cdcClearKeepState(0);
            cdcClearKeepState(1);
            break;
        }
        if (!pSrc) {
            IMVA_LOG(kLog, kSrc, "Error!!Illegal input buffer: pSrc=%p\n", static_cast<const void*>(pSrc));
            msg = Fail(&status, -1018, -4007);
            break;
        }
        if ((in.ScanMode & 0x7F) < 2) {
            IMVA_LOG(kLog, kSrc, "Error!!Bad value: pNi->InImage.ScanMode=%d\n", in.ScanMode);
            msg = Fail(&status, -1006, -4003);
            break;
        }
        if (!g_sheetTypeSet) {
            uint32_t type = 0;
            if (ReadDeviceValue(pNi->Model, "M2SSHEETTYPE", &type, 0, sizeof type) != 0) type = 0;
            m2sSetCarrierSheetType(1, type);
            g_sheetTypeSet = true;
        }
        const int seq = ImvaChannelSequence(in.ScanMode);
        const bool fixed = FixedSize(pNi);
        carrierSheet = !(out.AutoCrop & 0x10);
        int angle = 0, deskew = 0;
        switch (out.Rotate) {
            case 1: deskew = 1; break;
            case 2: deskew = 1; break;
            case 3: angle = 90, deskew = 1; break;
            case 4: angle = 270, deskew = 1; break;
            case 5: angle = 180, deskew = 1; break;
            default: break;
        }
        if (out.Rotate == 2 || out.Rotate == 6)
            IMVA_LOG(kLog, kSrc, "AO: no orientation engine is installed; the page keeps its orientation.\n");
        side = SideOf(pNi, g_imageNum, false);
        if (side < 0) {
            msg = Fail(&status, -1007, -4002);
            break;
        }
        const bool readBefore = CropSettingsRead();
        const CropSettings& set = CropSettingsFor(pNi, side);
        if (!readBefore && set.carrierSheetType) m2sSetCarrierSheetType(1, uint32_t(set.carrierSheetType));
        bool firstDoc = in.ScanType == 2 ? g_imageNum < 3 : g_imageNum < 2;
        if (!readBefore || GetInitializeCount() <= 0) firstDoc = true;
        const int crop = out.AutoCrop & 0x01;
        const int referFront = in.ScanType == 2 && crop && !(out.AutoCrop & 0x40);
        /* Edge modes. */
        int padMode = 1, erode = 0, docType = 0;
        if (out.EdgeCleanup & 0x02) {
            if (out.EdgeCleanup & 0x01) {
                IMVA_LOG(kLog, kSrc,
                         "Warning!! Don't support EDGE_AUTOMODE + EDGE_FIXMODE mode at the same time. Disable "
                         "EDGE_AUTOMODE.\n");
            } else {
                padMode = 2;
                erode = (out.EdgeCleanup & 0x80) || set.autoTear ? 5 : 1;
                if (!(out.EdgeCleanup & 0x80) && set.autoTear)
                    IMVA_LOG(kLog, kSrc, "Enable EDGE_AUTOTEARMODE by INI settings.\n");
            }
        }
        if (out.EdgeCleanup & 0x04) docType = (out.EdgeCleanup & 0x08) ? 3 : 1;
        if (set.detectTaiwanBorder >= 1) docType = 3;
        if (set.supportTaiwanBorder >= 1 && docType == 3) docType = 1;
        CdcContParams p{};
        p.wPID = Hex4(pNi->Model);
        p.wVID = Hex4(pNi->Model + 4);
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
        const bool knownBg = in.BackgroundColor < 64 || in.BackgroundColor >= 240;
        p.nEnableBGColor = knownBg;
        p.nBGColor = knownBg ? in.BackgroundColor : 0;
        p.nUserDefinedBGColor = set.userDefinedBGColor || (in.BackgroundType & 1);
        p.nNonuniformBlackBG = set.nonuniformBlackBG || (in.BackgroundType & 2);
        p.nDoUseBackgroundLum = set.useBackgroundLum;
        p.nDoUseBackgroundChr = set.useBackgroundChr;
        p.nDoDetectBGOnBottomOnly = set.bgOnBottomOnly || (in.BackgroundType & 4);
        p.lSrcBitsPerPixel = in.BitsPerPixel;
        p.lSrcChannelSeq = seq;
        p.lSrcWidth = in.Pixel;
        p.lSrcHeight = in.Line;
        p.lSrcBytesPerLine = StepOf(pNi);
        p.lXResolution = in.XRes;
        p.lYResolution = in.YRes;
        p.lResolutionUnit = 300;
        p.lExtraCrop_Top = set.extraTop + ToUnit(out.AdjCrop.Top, in.YRes);
        p.lExtraCrop_Bottom = set.extraBottom + ToUnit(out.AdjCrop.Bottom, in.YRes);
        p.lExtraCrop_Left = set.extraLeft + ToUnit(out.AdjCrop.Left, in.XRes);
        p.lExtraCrop_Right = set.extraRight + ToUnit(out.AdjCrop.Right, in.XRes);
        p.lExtraCropCompensationDocMax = set.compensationDocMax;
        p.lExtraCropCompensation = set.compensation;
        const long* shadow = side ? set.shadowRear : set.shadowFront;
        p.lShadow_Top = shadow[0], p.lShadow_Left = shadow[1], p.lShadow_Right = shadow[2], p.lShadow_Bottom = shadow[3];
        if (out.Edge.Top || out.Edge.Left || out.Edge.Right || out.Edge.Bottom) {
            auto edge = [](long v, long res) { return res ? long(v * 300.0 / res + 0.5) : 0; };
            p.lEdgeFill_Top = edge(out.Edge.Top, in.YRes), p.lEdgeFill_Bottom = edge(out.Edge.Bottom, in.YRes);
            p.lEdgeFill_Left = edge(out.Edge.Left, in.XRes), p.lEdgeFill_Right = edge(out.Edge.Right, in.XRes);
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
        if (firstDoc || set.resetSettings) {
            for (int k = 0; k < 2; ++k) {
                cdcAdjustBgSettings(k, set.lumStep, set.lumVStep, set.blackLumStep, set.blackLumVStep, set.chrStep);
                cdcSetBadPixelsSettings(k, set.side[k].badAdaptive, set.side[k].badRegion);
            }
            cdcClearKeepState(side);
        }
        CdcContResult r;
        if (carrierSheet) {
            M2sCarrierSheetParams cs{};
            cs.cdc = p;
            cs.nIsDuplex = in.ScanType == 2;
            cs.nIsA5Sheet = !(out.AutoCrop & 0x08);
            cs.nIsNotTopAlignedDoc = set.csNotTopAligned || (out.AutoCrop & 0x80);
            if (in.ScanType == 2) {
                const uint8_t m = out.Merge2Side;
                cs.nIsMergeMode = m & 0x01;
                cs.nDisableSideRecognize = (m & 0x01) && (m & 0x08);
                cs.nDoSideInvert = cs.nDisableSideRecognize && (m & 0x10);
                cs.nIsVerticalMerge = (m & 0x80) != 0;
                if (m & 0x20) (side ? cs.nRearRotateAngle : cs.nFrontRotateAngle) = angle;
                cs.nFrontVerticalNoFlip = (m & 0x80) && ((m & 0x20) || (m & 0x40));
            }
            msg = m2sCarrierSheet(cs, StripStart(pSrc, pNi), &r, &status);
        } else {
            msg = cdcCropDeskewCont(p, StripStart(pSrc, pNi), &r, &status);
        }
        /* A strip without a document leaves nothing to carry over: the side
         * starts a page at its next strip instead of refusing it. */
        if (msg < 0 || set.resetSettings || status == -1024)
            cdcClearKeepState(side);
        else
            cdcSetKeepState(side);
        if (pDocInfo) {
            pDocInfo->fSkewedAngle = -r.angle;
            pDocInfo->wBadPixelsCount = uint16_t(r.badPixels > 0 ? r.badPixels : 0);
        }
        *plRequestLines = r.requestLines;
        if (fixed) {
            IMVA_LOG(kLog, kSrc, "Out: Fixed Size Cropping mode.\n");
        } else {
            out.ImageWidth = uint32_t(r.dstWidth);
            out.ImageHeight = uint32_t(r.dstHeight);
        }
        if (carrierSheet && msg >= 0 && side == 0 && in.ScanType == 2 && (out.Merge2Side & 0x01) &&
            m2sIsCarrierSheet()) {
            /* This side yields no image: the merged image comes with the rear. */
            status = -1003;
            out.ImageWidth = out.ImageHeight = 0;
        }
        IMVA_LOG(kLog, kSrc,
                 "Out: pfSkewedAngle=%f, plSrcRequestLines=%ld, OutImage.ImageWidth=%d, OutImage.ImageHeight=%d\n",
                 double(r.angle), r.requestLines, int(out.ImageWidth), int(out.ImageHeight));
    } while (false);
    if (pStatus) *pStatus = status;
    if (msg < 0) ResetAfterFailure(side, carrierSheet);
    IMVA_LOG(kLog, kSrc, "Out: msg=%ld, status=%ld\n", msg, status);
    return msg;
}

long INT_GetDeskewCropContImage(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, const uint8_t* pSrcRequest,
                                long* pStatus, long lSrcRequestLines) {
    IMVA_LOG(kLog, kSrc, "In\n");
    Busy busy;
    long status = 0, msg = 0;
    int side = -1;
    bool carrierSheet = false;
    if (lSrcRequestLines < 0) lSrcRequestLines = 0;
    do {
        if (!pNi) {
            IMVA_LOG(kLog, kSrc, "Error!!Bad value: pNi=%p\n", static_cast<void*>(pNi));
            msg = Fail(&status, -1013, -4003);
            break;
        }
        if ((msg = ImvaProbeInput(pSrc, pNi, 0, &status)) < 0) break;
        auto& in = pNi->InImage;
        auto& out = pNi->OutImage;
        if (lSrcRequestLines >= 1 && pSrcRequest) {
            NIDATA head = *pNi;
            head.InImage.Line = uint32_t(lSrcRequestLines);
            head.InImage.y = 0;
            if ((msg = ImvaProbeInput(pSrcRequest, &head, 0, &status)) < 0) break;
        }
        IMVA_LOG(kLog, kSrc, "In: pSrc=%p, pDes=%p, pNi=%p, pSrcRequest=%p, lSrcRequestLines=%ld\n",
                 static_cast<const void*>(pSrc), static_cast<void*>(pDes), static_cast<void*>(pNi),
                 static_cast<const void*>(pSrcRequest), lSrcRequestLines);
        if (!pSrc || !pDes) {
            IMVA_LOG(kLog, kSrc, "Error!!Illegal input buffer: pSrc=%p, pDes=%p\n", static_cast<const void*>(pSrc),
                     static_cast<void*>(pDes));
            msg = Fail(&status, -1018, -4007);
            break;
        }
        if ((in.ScanMode & 0x7F) < 2) {
            IMVA_LOG(kLog, kSrc, "Error!!Bad value: pNi->InImage.ScanMode=0x%d\n", in.ScanMode);
            msg = Fail(&status, -1006, -4003);
            break;
        }
        if (out.OutMode == 0) out.OutMode = uint16_t(in.ScanMode & 0x7F);
        const int srcSeq = ImvaChannelSequence(in.ScanMode);
        int dstSeq = srcSeq;
        if (in.BitsPerPixel != 8) {
            switch (out.OutMode & 0x7F) {
                case 8: dstSeq = 2; break;
                case 16: dstSeq = 5; break;
                case 4: dstSeq = 1; break;
                default: break;
            }
        }
        side = SideOf(pNi, g_imageNum, true);
        if (side < 0) {
            msg = Fail(&status, -1007, -4002);
            break;
        }
        const bool fixed = FixedSize(pNi);
        carrierSheet = !(out.AutoCrop & 0x10);
        const bool merged = carrierSheet && in.ScanType == 2 && (out.Merge2Side & 0x01) && m2sIsCarrierSheet();
        CdcReadParams q{};
        q.lSrcBitsPerPixel = in.BitsPerPixel;
        q.lSrcChannelSeq = srcSeq;
        q.lDstChannelSeq = dstSeq;
        q.lSrcWidth = in.Pixel;
        q.lSrcHeight = in.Line;
        q.lSrcHeightReq = lSrcRequestLines;
        q.lSrcBytesPerLine = StepOf(pNi);
        q.lXResolution = in.XRes;
        q.lYResolution = in.YRes;
        q.nDoFixedSizeCrop = fixed;
        long type = 0, width = fixed ? long(out.ImageWidth) : 0, height = fixed ? long(out.ImageHeight) : 0;
        const uint8_t* request = pSrcRequest ? pSrcRequest + (size_t(in.BitsPerPixel) * in.x + 7) / 8 : nullptr;
        if (merged && side == 0) {
            /* The front of a merged pair yields no image. */
            status = -1003;
            if (!fixed) out.ImageWidth = out.ImageHeight = 0;
            break;
        }
        if (merged) {
            const long bits = dstSeq == 0 ? 8 : (dstSeq == 1 || dstSeq == 3) ? 24 : 32;
            msg = m2sCSReadMergedImage(pDes, bits, dstSeq, nullptr, fixed, &width, &height, &status);
        } else if (carrierSheet) {
            msg = m2sCSReadImage(q, StripStart(pSrc, pNi), request, pDes, nullptr, &type, &width, &height, &status);
        } else {
            msg = cdcReadImage(q, StripStart(pSrc, pNi), request, pDes, nullptr, &type, &width, &height, &status);
        }
        if (msg < 0) {
            cdcClearKeepState(side);
            break;
        }
        if (type == 1) status = -1038;
        if (type == 2) status = -1039;
        out.ImageWidth = uint32_t(width);
        out.ImageHeight = uint32_t(height);
    } while (false);
    if (pNi)
        IMVA_LOG(kLog, kSrc, "Out: OutImage.ImageWidth=%d, OutImage.ImageHeight=%d\n", int(pNi->OutImage.ImageWidth),
                 int(pNi->OutImage.ImageHeight));
    if (pStatus) *pStatus = status;
    if (msg < 0) ResetAfterFailure(side, carrierSheet);
    IMVA_LOG(kLog, kSrc, "Out: msg=%ld, status=%ld\n", msg, status);
    return msg;
}

long INT_DeskewCrop(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, LDOCUMENTINFO* pDocInfo, long* pStatus) {
    IMVA_LOG(kLog, kSrc, "DeskewCrop In\n");
    long status = 0, msg = 0;
    do {
        if (!pSrc) {
            msg = Fail(&status, -1018, -4007);
            break;
        }
        if (!pNi || (pNi->InImage.ScanMode & 0x7F) < 2) {
            msg = Fail(&status, pNi ? -1006 : -1013, -4003);
            break;
        }
        if (pNi->InImage.ScanType == 0) {
            IMVA_LOG(kLog, kSrc, "Error!!Not supported: the multi-document engine of flatbed pages is not available.\n");
            msg = Fail(&status, -1014, -4002);
            break;
        }
        if ((msg = ImvaProbeInput(pSrc, pNi, 0, &status)) < 0) break;
        cdcSetWholeImageMode(1);
        cdcSetSwitchBackgroundMode(0);
        long lines = 0;
        msg = INT_DeskewCropCont(pSrc, pDes, pNi, pDocInfo, &status, &lines);
        if (msg < 0 || status == -1003) break;
        cdcSetWholeImageMode(1);
        cdcSetSwitchBackgroundMode(0);
        msg = INT_GetDeskewCropContImage(pSrc, pDes, pNi, nullptr, &status, 0);
        if (msg < 0 || status == -1003) break;
        msg = OrientCroppedPage(pDes, pNi, msg, &status);
    } while (false);
    if (pStatus) *pStatus = status;
    if (pDocInfo) IMVA_LOG(kLog, kSrc, "Out: SkewedAngle=%f\n", double(pDocInfo->fSkewedAngle));
    IMVA_LOG(kLog, kSrc, "Out: msg=%ld, status=%ld\n", msg, status);
    return msg;
}

}  // namespace imva
