/* The two-side merge export: NIDATA, the scanner's settings and an optional
 * orientation detection turned into the merge's inputs; the engine's
 * per-side state is kept from sheet to sheet and dropped after a failure. */
#include <cstdio>

#include "CDC/CDCCommon.h"
#include "CDCS/CDCSMergeTwoSides.h"
#include "core/ImvaDebug.h"
#include "core/ImvaFrame.h"
#include "core/ImvaLifecycle.h"
#include "core/ImvaSettings.h"
#include "InterfaceCropInputs.h"
#include "InterfaceCropSettings.h"
#include "InterfaceINT.h"
#include "InterfaceOrientation.h"

namespace imva {
namespace {

// Joins the front and rear scans of a duplex sheet into one image. INT_Merge2Side checks both
// pages, turns the flags of OutImage and the scanner's settings into one M2sMergeParams, and hands
// it to m2sMergeTwoSides. Settings and the engine's per-side keep state live on between calls, so
// sheets have to arrive in scan order. The body is a loop that runs once: each break leads to the
// shared tail, which logs, stores the status and resets the engine after a failure. A call with a
// record but no image pointers is a plain reset.
constexpr const char* kSrc = "Interface_INT.c";
constexpr uint32_t kLog = 0x80000001u;

/* Process-wide state of this export, its own apart from the strip-wise
 * crop's: the settings are read by the first call that reaches the merge
 * and kept while the library is loaded; every first sheet then takes the
 * bad-pixel fill and adaptive modes of its record. */
bool g_settingsRead = false;
// Set once the default carrier sheet type has gone to the engine; a reset does not clear it, so
// the default is sent only once.
bool g_sheetTypeSet = false;
// When set, each sheet is handled as a first one and the keep state is dropped after every merge.
int g_resetSettings = 0;
CropSettings InitialSettings() {
    CropSettings s;
    s.fillBadPixels = 1;
    return s;
}
// Kept across sheets; a reset of the engine leaves it alone.
CropSettings g_set = InitialSettings();

// Brackets the whole call, so that cdcRelease follows cdcRun on every way out.
struct Busy {
    Busy() { cdcRun(); }
    ~Busy() { cdcRelease(); }
};

// Stores the status and returns the result, so that a refusal sets both in one assignment.
long Fail(long* status, long code, long result) {
    *status = code;
    return result;
}

int32_t DumpKind(int bits) { return bits == 1 ? kImgBW : bits == 8 ? kImgGray : kImgColor; }

void Dump(const uint8_t* image, const NIDATA* ni, long width, long height, long step, const char* what) {
    char name[64];
    // The number is taken modulo 10000 to keep four digits: page 10003 writes over the dump of
    // page 3.
    snprintf(name, sizeof name, "ImvaM2S_%04u_%s.tif", unsigned(ni->InImage.CurPages % 10000), what);
    MDBG_IMG(1, image, int32_t(width), int32_t(height), int32_t(step), DumpKind(ni->InImage.BitsPerPixel),
             ni->InImage.XRes, ni->InImage.YRes, name);
}

int ReadSwitch(const char* id, const char* key) {
    int32_t v = 0;
    uint32_t size = sizeof v;
    // A setting that cannot be read counts as off.
    return ReadScannerSettings(kIniFileName, id, key, &v, &size, 'i') == 0 && v != 0;
}

}  // namespace

// pStatus may be null: the codes are collected in a local and copied out at the end. A record is
// needed even for the reset call.
long INT_Merge2Side(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, const uint8_t* pSrc2, long* pStatus) {
    IMVA_LOG(kLog, kSrc, "In\n");
    Busy busy;
    long status = 0, msg = 0;
    do {
        if (!pNi) {
            IMVA_LOG(kLog, kSrc, "In: pSrc=%p, pDes=%p, pNi=%p, pSrc2=%p\n", static_cast<const void*>(pSrc),
                     static_cast<void*>(pDes), static_cast<void*>(pNi), static_cast<const void*>(pSrc2));
            IMVA_LOG(kLog, kSrc, "Error!!Bad value: pNi=%p\n", static_cast<void*>(pNi));
            msg = Fail(&status, -1013, -4003);
            break;
        }
        if ((msg = ImvaProbeInput(pSrc, pNi, 0, &status)) < 0) break;
        if ((msg = ImvaProbeInput(pSrc2, pNi, 0, &status)) < 0) break;
        IMVA_LOG(kLog, kSrc, "In: pSrc=%p, pDes=%p, pNi=%p, pSrc2=%p\n", static_cast<const void*>(pSrc),
                 static_cast<void*>(pDes), static_cast<void*>(pNi), static_cast<const void*>(pSrc2));
        auto& in = pNi->InImage;
        auto& out = pNi->OutImage;
        if (pSrc) Dump(pSrc, pNi, in.Pixel, in.Line, in.BytesPerLine, "pSrc1");
        if (pSrc2) Dump(pSrc2, pNi, in.Pixel, in.Line, in.BytesPerLine, "pSrc2");
        ImvaLogInput(kSrc, __LINE__, __func__, pNi);
        IMVA_LOG(kLog, kSrc, "In: pNi->OutImage.AutoCrop=0x%X, pNi->OutImage.Rotate=%d\n", out.AutoCrop, out.Rotate);
        IMVA_LOG(kLog, kSrc, "In: pNi->OutImage.Merge2Side=0x%X, pNi->OutImage.EdgeCleanup=0x%X\n", out.Merge2Side,
                 out.EdgeCleanup);
        // msg is not negative here, so the tail does not reset a second time.
        if (!pSrc && !pSrc2 && !pDes) {
            IMVA_LOG(kLog, kSrc, "Reset.\n");
            cdcResetCDC();
            m2sResetM2S();
            cdcClearKeepState(0);
            cdcClearKeepState(1);
            break;
        }
        // The merge takes whole pages only; a window that starts away from the origin is refused.
        if (in.x || in.y) {
            IMVA_LOG(kLog, kSrc, "Error!! Out=%d, Status=%d\n", -4002, -1007);
            msg = Fail(&status, -1007, -4002);
            break;
        }
        if (!pSrc || !pSrc2 || !pDes) {
            IMVA_LOG(kLog, kSrc, "Error!!Illegal input buffer: pSrc=%p, pSrc2=%p, pDes=%p\n",
                     static_cast<const void*>(pSrc), static_cast<const void*>(pSrc2), static_cast<void*>(pDes));
            msg = Fail(&status, -1018, -4007);
            break;
        }
        // Modes 0 and 1 are refused, with the top bit ignored.
        if ((in.ScanMode & 0x7F) < 2) {
            IMVA_LOG(kLog, kSrc, "Error!!Bad value: pNi->InImage.ScanMode=0x%d\n", in.ScanMode);
            msg = Fail(&status, -1006, -4003);
            break;
        }
        // Sent before the settings are read, so that a type named there can replace it further
        // down.
        if (!g_sheetTypeSet) {
            m2sSetCarrierSheetType(1, 0);
            g_sheetTypeSet = true;
        }
        const uint8_t m = out.Merge2Side;
        // Bit 0 asks for the merge; the other bits only shape it and do nothing without it.
        if (!(m & 0x01)) {
            IMVA_LOG(kLog, kSrc, "Error!!Bad value: pNi->OutImage.Merge2Side=0x%X\n", m);
            msg = Fail(&status, -1015, -4003);
            break;
        }
        const int srcSeq = ImvaChannelSequence(in.ScanMode);
        // The chosen mode is written back, so the caller finds it in the record afterwards.
        if (out.OutMode == 0) out.OutMode = uint16_t(in.ScanMode & 0x7F);
        // The output keeps the source's channel order unless a page that is not 8-bit asks for
        // another: mode 8 gives order 2, 16 gives 5 and 4 gives 1.
        int dstSeq = srcSeq;
        if (in.BitsPerPixel != 8) {
            switch (out.OutMode & 0x7F) {
                case 8: dstSeq = 2; break;
                case 16: dstSeq = 5; break;
                case 4: dstSeq = 1; break;
                default: break;
            }
        }
        M2sMergeParams p{};
        /* Background level and fill colour. */
        const bool knownBg = in.BackgroundColor < 64 || in.BackgroundColor >= 240;
        p.nEnableBGColor = knownBg;
        p.nBGColorA = p.nBGColorB = knownBg ? in.BackgroundColor : 0;
        if (in.BitsPerPixel == 1) {
            p.byFillR = p.byFillG = p.byFillB = uint8_t(out.BW.BackgroundColor);
        } else if (in.BitsPerPixel == 8) {
            p.byFillR = p.byFillG = p.byFillB = out.Gray.BackgroundColor;
        } else if (in.BitsPerPixel == 24) {
            p.byFillR = out.Color.BackgroundColorR, p.byFillG = out.Color.BackgroundColorG;
            p.byFillB = out.Color.BackgroundColorB;
        } else {
            p.byFillR = p.byFillG = p.byFillB = 255;
        }
        bool fixed = (out.AutoCrop & 0x04) != 0;
        // A fixed size with a zero side is not refused: the mode is switched off with a warning
        // and the sheet is merged without a fixed size.
        if (fixed && (!out.ImageWidth || !out.ImageHeight)) {
            IMVA_LOG(kLog, kSrc,
                     "Warning!!Wrong parameter settings. pNi->OutImage.ImageWidth=%d, pNi->OutImage.ImageHeight=%d\n",
                     int(out.ImageWidth), int(out.ImageHeight));
            IMVA_LOG(kLog, kSrc, "Warning!!Disable fix size cropping mode.\n");
            fixed = false;
        }
        /* Rotation: the layout angle is the rear's turn. */
        const bool perSide = (m & 0x20) != 0;
        // Bits 1 and 2 together encode the angle: 01 is 90, 10 is 270, 11 is 180. With Merge2Side
        // 0x05, 0x05 & 0x06 is 0x04, so the rear is turned by 270.
        const int layout = (m & 0x06) == 0x02 ? 90 : (m & 0x06) == 0x04 ? 270 : (m & 0x06) == 0x06 ? 180 : 0;
        p.nRearRotateAngle = layout;
        // Values 1 to 5 deskew, and 3 to 5 add a fixed turn. Value 2 also gets a detected angle
        // further down; 6 gets that angle without deskewing.
        switch (out.Rotate) {
            case 1: p.nDoDeskew = 1; break;
            case 2: p.nDoDeskew = 1; break;
            case 3: case 4: case 5: {
                // With per-side rotation the turn goes to the front alone, otherwise to the merged
                // image.
                const int turn = out.Rotate == 3 ? 90 : out.Rotate == 4 ? 270 : 180;
                p.nDoDeskew = 1, p.nGetRotateAngle = 1;
                (perSide ? p.nFrontRotateAngle : p.nRotateAngle) = turn;
                break;
            }
            default: break;
        }
        /* Only a duplex sheet is merged; the orientation engine and the merge
         * read the pages from here on. */
        if (in.ScanType != 2) {
            msg = Fail(&status, -1007, -4002);
            break;
        }
        if ((msg = ImvaCheckRecord(kSrc, __func__, pNi, &status, ImvaPlaneDepth(pNi))) < 0) break;
        // A failed detection is no error: the angles set so far stay. With per-side rotation the
        // rear is detected by itself, and its angle replaces the layout angle instead of adding to
        // it.
        if (out.Rotate == 2 || out.Rotate == 6) {
            int angle = 0;
            if (DetectOrientation(pSrc, pNi, "Merge2Side", &angle)) {
                p.nGetRotateAngle = 1;
                (perSide ? p.nFrontRotateAngle : p.nRotateAngle) = angle;
            }
            if (perSide && DetectOrientation(pSrc2, pNi, "Merge2Side", &angle)) {
                p.nGetRotateAngle = 1;
                p.nRearRotateAngle = angle;
            }
        }
        const uint8_t crop = out.AutoCrop;
        p.nDoCrop = crop & 0x01;
        // Cropping within the image is dropped as soon as any rotation is asked for.
        p.nDoCropWithinImage = (crop & 0x02) && out.Rotate == 0;
        p.nDoFixedSizeCrop = fixed;
        // These two bits work in reverse: a set bit switches the feature off, so AutoCrop without
        // them leaves both on.
        p.nIsA5Sheet = !(crop & 0x08);
        p.nCheckCarrierSheet = !(crop & 0x10);
        // The rear can follow the front only when both cropping and deskewing are on; bit 6 of
        // AutoCrop then makes the sides independent.
        const bool both = p.nDoCrop && p.nDoDeskew;
        p.nDoCropReferFront = both && !(crop & 0x40);
        p.nDoDeskewReferFront = p.nDoCropReferFront;
        p.nDoVerticalMerge = (m & 0x80) != 0;
        p.nDisableSideRecognize = (m & 0x08) != 0;
        // Inverting the sides counts only while side recognition is disabled; otherwise bit 4 has
        // no effect.
        p.nDoSideInvert = p.nDisableSideRecognize && (m & 0x10);
        /* Vertical merge. */
        if (m & 0x80) {
            // Half turns are added to the angles above and not wrapped at 360. With Merge2Side
            // 0x83 and Rotate 3, the rear goes from 90 to 270, the front from 0 to 180 and the
            // merged image from 90 to 270. A rear layout angle of 270 would become 450.
            if (perSide) {
                p.nFrontVerticalNoFlip = 1;
                if (!p.nCheckCarrierSheet && p.nGetRotateAngle) p.nRotateAngle += 180;
            } else if (m & 0x40) {
                p.nFrontVerticalNoFlip = 1;
                if (p.nGetRotateAngle) p.nRotateAngle += 180;
            } else {
                p.nRearRotateAngle += 180;
                p.nFrontRotateAngle += 180;
                if (p.nGetRotateAngle) p.nRotateAngle += 180;
            }
        }
        /* Settings and the first sheet. */
        const bool first = g_settingsRead && GetInitializeCount() > 0 ? in.CurPages <= 2 : true;
        CropSettings& set = g_set;
        if (first || !g_settingsRead) {
            // Bit 0 switches the fill and bit 1 the adaptive mode, so 3 gives both. This stands
            // before ReadCropSettings, so on the first read the settings have the last word; on
            // later first sheets the record's bits replace them.
            set.fillBadPixels = out.BadPixelRemoval & 1;
            set.side[0].badAdaptive = set.side[1].badAdaptive = (out.BadPixelRemoval >> 1) & 1;
        }
        if (!g_settingsRead) {
            // Done once: neither a reset nor a failed merge clears the flag, so changed settings
            // are not picked up by later sheets.
            const ScannerId id = ImvaScannerId(pNi);
            g_resetSettings = ReadSwitch(id.text, "M2SResetSettings");
            ReadCropSettings(id.text, &set);
            if (set.carrierSheetType) m2sSetCarrierSheetType(1, uint32_t(set.carrierSheetType));
            g_settingsRead = true;
            /* The settings' tear mode is announced where they are read. */
            if (set.autoTear && (out.EdgeCleanup & 0x83) == 0x02)
                IMVA_LOG(kLog, kSrc, "Enable EDGE_AUTOTEARMODE by INI settings.\n");
        }
        /* Edge modes. */
        int padMode = 1, erode = 0, docType = 0;
        // Bit 1 alone gives padding mode 2 with erosion 1; bit 7 or the tear setting raises the
        // erosion to 5. With bit 0 set as well, the defaults of mode 1 and no erosion stay.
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
        // EdgeCleanup 0x04 gives 1 and 0x0C gives 3. The detect setting forces 3, and the support
        // setting then turns 3 back into 1, so with both on the result is 1.
        if (out.EdgeCleanup & 0x04) docType = (out.EdgeCleanup & 0x08) ? 3 : 1;
        if (set.detectTaiwanBorder >= 1) docType = (docType & ~3) | 3;
        if (set.supportTaiwanBorder >= 1 && (docType & 3) == 3) docType = 1;
        // The engine gets its per-side settings only here, and what it kept from earlier sheets is
        // cleared. Later sheets rely on both, so a new setting has to be passed inside this block.
        if (first || g_resetSettings) {
            for (int k = 0; k < 2; ++k) {
                cdcAdjustBgSettings(k, set.lumStep, set.lumVStep, set.blackLumStep, set.blackLumVStep, set.chrStep);
                cdcSetBadPixelsSettings(k, set.side[k].badAdaptive, set.side[k].badRegion);
                cdcClearKeepState(k);
            }
        }
        // The model text begins with the PID; the VID starts at its fifth character.
        p.wPID = Hex4(pNi->Model);
        p.wVID = Hex4(pNi->Model + 4);
        p.nAdaptiveMode = set.adaptiveMode;
        p.nIsFirstScan = first || g_resetSettings;
        p.nDisableCropWithCornersT_F = set.side[0].noCornersTop;
        p.nDisableCropWithCornersB_F = set.side[0].noCornersBottom;
        p.nDisableCropWithCornersT_R = set.side[1].noCornersTop;
        p.nDisableCropWithCornersB_R = set.side[1].noCornersBottom;
        p.nIsNotTopAlignedDoc = (crop & 0x80) || set.csNotTopAligned;
        // The setting counts only when the sheet is both cropped and deskewed; in other cases the
        // switch is on.
        p.nDoSwitchBackground = both ? set.switchBackground : 1;
        p.nDoSetPaddedColor = padMode;
        p.nDoFillBadPixels = set.fillBadPixels;
        p.nDoErodeDarkBorder = erode;
        p.nDoDetectDocType = docType;
        p.nIsPageMode = 1;
        p.nDoUseIREdgeOnly = 1;
        // The setting and the record's bit are joined with "or": either can turn the feature on,
        // and neither can turn off what the other asked for. The same holds for the two flags
        // below that use BackgroundType.
        p.nUserDefinedBGColor = set.userDefinedBGColor || (in.BackgroundType & 1);
        p.nNonuniformBlackBG = set.nonuniformBlackBG || (in.BackgroundType & 2);
        p.nDoUseBgLum = set.useBackgroundLum;
        p.nDoDetectBGOnBottomOnly = set.bgOnBottomOnly || (in.BackgroundType & 4);
        const long* sf = set.shadowFront; /* top, left, right, bottom */
        const long* sr = set.shadowRear;
        // The engine wants top, bottom, left, right, so the values are reordered: settings of 1,
        // 2, 3, 4 become 1, 4, 2, 3.
        const long shadowF[4] = {sf[0], sf[3], sf[1], sf[2]}, shadowR[4] = {sr[0], sr[3], sr[1], sr[2]};
        for (int k = 0; k < 4; ++k) p.lShadow_F[k] = shadowF[k], p.lShadow_R[k] = shadowR[k];
        p.lDetectSideRange_F = set.side[0].detectSideRange;
        p.lDetectSideRange_R = set.side[1].detectSideRange;
        p.lBitsPerPixel = in.BitsPerPixel;
        p.lSrcChannelSeq = srcSeq;
        p.lDstChannelSeq = dstSeq;
        p.lWidth = in.Pixel, p.lHeight = in.Line, p.lBytesPerLine = StepOf(pNi);
        p.lXResolution = in.XRes, p.lYResolution = in.YRes;
        p.lResolutionUnit = 300;
        // The settings and the caller's adjustment add up. Vertical amounts are converted with
        // YRes and horizontal ones with XRes, which matters when the two differ.
        p.lExtraCrop_Top = set.extraTop + ToUnit(out.AdjCrop.Top, in.YRes);
        p.lExtraCrop_Bottom = set.extraBottom + ToUnit(out.AdjCrop.Bottom, in.YRes);
        p.lExtraCrop_Left = set.extraLeft + ToUnit(out.AdjCrop.Left, in.XRes);
        p.lExtraCrop_Right = set.extraRight + ToUnit(out.AdjCrop.Right, in.XRes);
        p.lExtraCropCompensationDocMax = set.compensationDocMax;
        p.lExtraCropCompensation = set.compensation;
        // One non-zero margin in the record replaces all four from the settings, so a side left at
        // zero there is then taken as zero.
        if (out.Edge.Top || out.Edge.Left || out.Edge.Right || out.Edge.Bottom) {
            p.lEdgeFill_Top = EdgeUnit(out.Edge.Top, in.YRes), p.lEdgeFill_Bottom = EdgeUnit(out.Edge.Bottom, in.YRes);
            p.lEdgeFill_Left = EdgeUnit(out.Edge.Left, in.XRes), p.lEdgeFill_Right = EdgeUnit(out.Edge.Right, in.XRes);
        } else {
            p.lEdgeFill_Top = set.edgeTop, p.lEdgeFill_Bottom = set.edgeBottom;
            p.lEdgeFill_Left = set.edgeLeft, p.lEdgeFill_Right = set.edgeRight;
        }
        // Both hold the wanted size when it is fixed, else 0. The merge gets their addresses, and
        // what they hold afterwards goes into the record.
        long width = fixed ? long(out.ImageWidth) : 0, height = fixed ? long(out.ImageHeight) : 0, pitch = 0;
        long badA = 0, badB = 0;
        M2sMergeOutputs o{&badA, &badB, &width, &height, &pitch, nullptr, &status};
        *pDes = nullptr;
        // *pDes was cleared just before, so a pointer found there afterwards comes from this
        // merge. A buffer the caller left in it is neither reused nor freed here.
        msg = m2sMergeTwoSides(p, pSrc, pSrc2, pDes, nullptr, nullptr, nullptr, &o);
        // The next sheet may build on the per-side state only after a good merge.
        if (msg < 0 || g_resetSettings) {
            cdcClearKeepState(0);
            cdcClearKeepState(1);
        } else {
            cdcSetKeepState(0);
            cdcSetKeepState(1);
        }
        // Only a 1-bit page reports its row length in the record.
        if (in.BitsPerPixel == 1) out.BW.BytesPerLine = uint16_t(pitch);
        out.ImageWidth = uint32_t(width);
        out.ImageHeight = uint32_t(height);
    } while (false);
    if (pDes) {
        IMVA_LOG(kLog, kSrc, "Out: *pDes=%p\n", static_cast<void*>(*pDes));
        // pNi can be used without a test: with a non-null pDes, msg is not negative only when the
        // merge ran, and that needs a record.
        if (msg >= 0 && *pDes) {
            IMVA_LOG(kLog, kSrc, "Out: OutImage.ImageWidth=%d, OutImage.ImageHeight=%d\n",
                     int(pNi->OutImage.ImageWidth), int(pNi->OutImage.ImageHeight));
            const long w = pNi->OutImage.ImageWidth;
            // The row length is rounded up to whole bytes: 100 pixels of 1 bit take (100 + 7) / 8
            // = 13.
            Dump(*pDes, pNi, w, pNi->OutImage.ImageHeight, (w * pNi->InImage.BitsPerPixel + 7) / 8, "pDes");
        }
    }
    if (pStatus) *pStatus = status;
    // Refused arguments end here as well, so one bad call also drops the state built up by earlier
    // sheets.
    if (msg < 0) {
        IMVA_LOG(kLog, kSrc, "Reset.\n");
        cdcResetCDC();
        m2sResetM2S();
    }
    IMVA_LOG(kLog, kSrc, "Out: Msg=%ld, Status=%ld\n", msg, status);
    return msg;
}

}  // namespace imva
