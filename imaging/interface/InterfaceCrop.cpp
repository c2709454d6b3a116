/* Cores of the strip-wise crop-deskew exports: the input side hands a strip
 * (or a whole page) to the crop-deskew engine with the settings of NIDATA
 * and "Imvara.ini"; the output side reads the finished page back. */
#include <cstdio>
#include <cstring>

#include "CDC/CDCCommon.h"
#include "CDC/CDCCropDeskewCont.h"
#include "CDC/CDCOpenBorders.h"
#include "CDCS/CDCSMergeTwoSides.h"
#include "CDCS/CDCSStepReplay.h"
#include "core/ImvaDebug.h"
#include "core/ImvaFrame.h"
#include "core/ImvaSettings.h"
#include "core/ImvaLifecycle.h"
#include "InterfaceCropInputs.h"
#include "InterfaceCropSettings.h"
#include "InterfaceINT.h"
#include "InterfaceOrientation.h"
#include "InterfaceMultiDoc.h"

namespace imva {
namespace {

// Cropping runs in two steps that share process-wide state. The input step turns the record and
// settings into engine parameters, runs the crop or the carrier-sheet engine and reports the page
// size and the extra lines it wants; the output step then reads the page from the same strip plus
// those lines. When a document may run past the strip, the input step also saves its starting
// state in g_replay, and the output step repeats the work on the joined lines. The whole-page call
// simply runs both steps in turn and then orients the result. Calls must not overlap, and an
// output step belongs to the input step before it.
constexpr const char* kSrc = "Interface_INT.c";
constexpr uint32_t kLog = 0x80000001u;

/* Process-wide state of the interface (one caller at a time: the busy flag). */
long g_imageNum = 1;
// The sheet type is looked up on the first input step that gets past the argument checks, then
// left alone for the life of the process.
bool g_sheetTypeSet = false;

/* The last input step whose document may go on below the strip (it reaches
 * the strip's end, or a sleeve's bottom-corner walk ran out of it), on a
 * page it started or one its side continues: the output step then works the
 * geometry out again on the strip joined with the lines it is given, as an
 * input step on that longer strip would, from the state and the carried
 * lines the step began with, before it reads the document. */
struct StripReplay {
    // True only between an input step that saved a full starting point and the next step of either
    // kind. Both steps clear it on entry, so one saved state is replayed at most once.
    bool armed = false;
    bool carrierSheet = false;
    int side = 0;
    bool resetSettings = false;
    // The shape of the strip the state was saved for. The output step compares these with its own
    // record, so that a state is not replayed on a strip of different dimensions.
    uint32_t lines = 0, pixels = 0;
    long step = 0;
    CdcContParams params{};
    M2sCarrierSheetParams sheetParams{};
    CdcSavedState state{};
    M2sSavedState sheetState{};
    CdcCarriedLines carried;
};
StripReplay g_replay;

/* Takes the engine's busy flag for a scope. */
struct Busy {
    Busy() { cdcRun(); }
    ~Busy() { cdcRelease(); }
};

// Returns the result after setting the status, so one assignment to msg records both codes before
// a break.
long Fail(long* status, long code, long result) {
    if (status) *status = code;
    return result;
}

/* Dumps a strip buffer from its column 0 and line 0, as the caller laid it
 * out: x + Pixel wide, `lines` lines high. */
void DumpWhole(const uint8_t* buffer, const NIDATA* ni, const char* format, uint64_t lines) {
    const auto& in = ni->InImage;
    char name[48];
    // The page number is cut to four digits, which keeps the name within the buffer and lets it
    // repeat after 10000 pages.
    snprintf(name, sizeof name, format, unsigned(in.CurPages % 10000));
    MDBG_IMG(0, buffer, int32_t(in.x + in.Pixel), int32_t(lines > INT32_MAX ? 0 : lines), int32_t(in.BytesPerLine),
             in.ScanMode & 0x7F, in.XRes, in.YRes, name);
}

const uint8_t* StripStart(const uint8_t* src, const NIDATA* ni) {
    const auto& in = ni->InImage;
    // The column offset is rounded up to whole bytes. With y = 2, a step of 3000 bytes, x = 10 and
    // 24 bits per pixel, the start lies 6000 + 30 = 6030 bytes into the buffer.
    return src + size_t(in.y) * StepOf(ni) + (size_t(in.BitsPerPixel) * in.x + 7) / 8;
}

/* Side of a call by the paper path; -1 for an unknown path. */
int SideOf(const NIDATA* ni, long imageNum, bool byPage) {
    switch (ni->InImage.ScanType) {
        case 1: return 0;
        case 3: return 1;
        // The two steps number duplex pages differently. The output step uses the caller's page
        // number (CurPages 4 is side 1), the input step its own running count (image 3 is side 0),
        // so a duplex caller has to alternate front and rear.
        case 2: return byPage ? (ni->InImage.CurPages % 2 == 0 ? 1 : 0) : (imageNum % 2 == 1 ? 0 : 1);
        default: return -1;
    }
}

bool FixedSize(const NIDATA* ni) {
    if (!(ni->OutImage.AutoCrop & 0x04)) return false;
    // Both dimensions must be set by the caller, so this has to be asked before a step writes its
    // computed size into the same fields. With one of them zero the page is cropped to its
    // detected size instead.
    if (ni->OutImage.ImageWidth && ni->OutImage.ImageHeight) return true;
    IMVA_LOG(kLog, kSrc, "Warning!!Wrong parameter settings. pNi->OutImage.ImageWidth=%d, pNi->OutImage.ImageHeight=%d\n",
             int(ni->OutImage.ImageWidth), int(ni->OutImage.ImageHeight));
    IMVA_LOG(kLog, kSrc, "Warning!!Disable fix size cropping mode.\n");
    return false;
}

/* Resets both engines after a failure or on a reset call. */
void ResetBoth() {
    // Leaves the keep-state flags alone; callers that want both sides to start afresh clear those
    // separately.
    cdcResetCDC();
    m2sResetM2S();
}

/* A failure resets the side it happened on; the other side's carried state
 * (a duplex feed interleaves them) stays. The carrier-sheet engine keeps
 * one page at a time and is reset whole. */
void ResetAfterFailure(int side, bool carrierSheet) {
    IMVA_LOG(kLog, kSrc, "Reset.\n");
    if (carrierSheet) m2sResetM2S();
    // A negative side means the call failed before its side was known, so nothing can be spared
    // and both sides are reset.
    if (side >= 0) {
        cdcResetSide(side);
    } else {
        ResetBoth();
        cdcClearKeepState(0);
        cdcClearKeepState(1);
    }
}

/* After an input step: the side's state is kept for its next strip unless
 * the step failed, reset the settings or found no document (a strip without
 * one leaves nothing to carry over: the side starts a page at its next strip
 * instead of refusing it). */
void UpdateKeepState(int side, long msg, bool resetSettings, long status) {
    if (msg < 0 || resetSettings || status == -1024)
        cdcClearKeepState(side);
    else
        cdcSetKeepState(side);
}

/* The output step of an armed carrier-sheet replay: the strip and the given
 * lines joined into one image, the input step run again on it from the
 * state it began with, and the document read from the joined image. */
long ReadJoined(const CdcReadParams& q, const uint8_t* strip, const uint8_t* below, uint8_t** pDes, bool fixed,
                NIDATA* pNi, long* type, long* width, long* height, long* status) {
    /* Lines as far apart as the strip's, as the lines the side carries are. */
    const size_t row = (size_t(q.lSrcBitsPerPixel) * size_t(q.lSrcWidth) + 7) / 8;
    const size_t step = size_t(q.lSrcBytesPerLine);
    // A strip of 200 lines with 40 requested lines gives 240 lines; at a step of 3000 bytes the
    // joined image takes 720000 bytes.
    const long lines = q.lSrcHeight + q.lSrcHeightReq;
    auto* joined = static_cast<uint8_t*>(cdcAllocateMemoryInternal(nullptr, uint64_t(step) * uint64_t(lines)));
    if (!joined) {
        IMVA_LOG(kLog, kSrc, "Error!! - Memory allocated. AllocatedSize=%llu\n",
                 static_cast<unsigned long long>(step * size_t(lines)));
        return Fail(status, -1012, -4001);
    }
    for (long i = 0; i < lines; ++i) {
        // The requested lines are expected to be as far apart as the strip's own. Only the pixel
        // bytes are copied and the rest of each line is zeroed, so the copy does not read past the
        // last row's pixels. This needs a step at least as long as the row.
        const uint8_t* from = i < q.lSrcHeight ? strip + size_t(i) * step : below + size_t(i - q.lSrcHeight) * step;
        memcpy(joined + size_t(i) * step, from, row);
        memset(joined + size_t(i) * step + row, 0, step - row);
    }
    CdcContResult r;
    long msg;
    // Set 1 holds the carrier-sheet engine's carried lines and set 0 the crop engine's. The input
    // step saves them under the same numbers, so the two places must agree.
    const int set = g_replay.carrierSheet ? 1 : 0;
    if (g_replay.carrierSheet)
        m2sRestoreState(g_replay.sheetState);
    else
        cdcRestoreState(g_replay.state);
    // The engine state and the carried lines belong together and both have to be back before the
    // engine runs; without the lines the step stops and the joined image is released.
    if (cdcPutCarriedLines(set, g_replay.side, g_replay.carried) != 1) {
        FreeMemoryInternal(joined);
        return Fail(status, -1012, -4001);
    }
    if (g_replay.carrierSheet) {
        // The saved parameters are copied and only height and step are changed, so the second run
        // differs from the first in nothing but the longer strip.
        M2sCarrierSheetParams cs = g_replay.sheetParams;
        cs.cdc.lSrcHeight = lines;
        cs.cdc.lSrcBytesPerLine = long(step);
        msg = m2sCarrierSheet(cs, joined, &r, status);
    } else {
        CdcContParams p = g_replay.params;
        p.lSrcHeight = lines;
        p.lSrcBytesPerLine = long(step);
        msg = cdcCropDeskewCont(p, joined, &r, status);
    }
    // The second run replaces the first one's outcome, so the side's keep state is decided again
    // from the new result.
    UpdateKeepState(g_replay.side, msg, g_replay.resetSettings, *status);
    IMVA_LOG(kLog, kSrc, "Out: again on %ld lines: pfSkewedAngle=%f, plSrcRequestLines=%ld, width=%ld, height=%ld\n",
             lines, double(r.angle), r.requestLines, r.dstWidth, r.dstHeight);
    // The document is read only if the second run found one without a status. Any other outcome
    // goes back to the caller as it is, after the joined image has been released.
    if (msg >= 0 && *status == 0) {
        if (!fixed) pNi->OutImage.ImageWidth = uint32_t(r.dstWidth), pNi->OutImage.ImageHeight = uint32_t(r.dstHeight);
        CdcReadParams joinedRead = q;
        joinedRead.lSrcHeight = lines;
        // The requested lines are already part of the joined image, so the read gets a count of 0
        // and a null pointer for them.
        joinedRead.lSrcHeightReq = 0;
        joinedRead.lSrcBytesPerLine = long(step);
        msg = g_replay.carrierSheet
                  ? m2sCSReadImage(joinedRead, joined, nullptr, pDes, nullptr, type, width, height, status)
                  : cdcReadImage(joinedRead, joined, nullptr, pDes, nullptr, type, width, height, status);
    }
    FreeMemoryInternal(joined);
    return msg;
}

}  // namespace

// The input step. Its body is a loop that runs once, so each refusal can break to the shared end,
// where the status is written, a failed side is reset and the result logged.
long INT_DeskewCropCont(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, LDOCUMENTINFO* pDocInfo, long* pStatus,
                        long* plRequestLines) {
    IMVA_LOG(kLog, kSrc, "In\n");
    Busy busy;
    long status = 0, msg = 0;
    int side = -1;
    bool carrierSheet = false;
    // Disarmed before any check, so an input step that fails cannot leave the state of an earlier
    // strip for the next output step.
    g_replay.armed = false;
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
        if (pSrc) DumpWhole(pSrc, pNi, "ImvaCDC_%04u_pSrc.tif", uint64_t(in.y) + in.Line);
        ImvaLogInput(kSrc, __LINE__, __func__, pNi);
        IMVA_LOG(kLog, kSrc, "In: pNi->OutImage.AutoCrop=0x%X, pNi->OutImage.Rotate=%d\n", out.AutoCrop, out.Rotate);
        IMVA_LOG(kLog, kSrc, "In: pNi->OutImage.Merge2Side=0x%X, pNi->OutImage.EdgeCleanup=0x%X\n", out.Merge2Side,
                 out.EdgeCleanup);
        // Page numbers 0 and 1 restart the count; other values just add one, so the count follows
        // the number of calls and not the page number given.
        g_imageNum = in.CurPages < 2 ? 1 : g_imageNum + 1;
        IMVA_LOG(kLog, kSrc, "nImageNum=%ld\n", g_imageNum);
        // A call with a record but neither source nor destination is a reset request: it clears
        // both engines and both sides and returns 0.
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
        // With bit 0x10 of AutoCrop clear, the strip goes through the carrier-sheet engine. The
        // output step tests the same bit, so the caller must leave it unchanged between the steps.
        carrierSheet = !(out.AutoCrop & 0x10);
        side = SideOf(pNi, g_imageNum, false);
        if (side < 0) {
            msg = Fail(&status, -1007, -4002);
            break;
        }
        /* The orientation engine and the crop engines read the strip from here on. */
        if ((msg = ImvaCheckRecord(kSrc, __func__, pNi, &status, ImvaPlaneDepth(pNi))) < 0) break;
        int angle = 0, deskew = 0;
        CropRotation(out.Rotate, &angle, &deskew);
        // Rotate values 2 and 6 take the angle from the page content, which overrides the angle
        // CropRotation has just set; its deskew choice stays.
        if (out.Rotate == 2 || out.Rotate == 6) angle = DetectedCropRotation(pSrc, pNi);
        // Has to be asked before CropSettingsFor, which may do the reading. The answer tells the
        // first read from later ones in the two tests below.
        const bool readBefore = CropSettingsRead();
        bool readNow = false;
        const CropSettings& set = CropSettingsFor(pNi, side, &readNow);
        /* The settings' tear mode is announced where they are read. */
        if (readNow && set.autoTear && (out.EdgeCleanup & 0x83) == 0x02)
            IMVA_LOG(kLog, kSrc, "Enable EDGE_AUTOTEARMODE by INI settings.\n");
        // A nonzero sheet type from the settings replaces the device value set above, and only on
        // the call that first reads the settings.
        if (!readBefore && set.carrierSheetType) m2sSetCarrierSheetType(1, uint32_t(set.carrierSheetType));
        // In duplex the first document covers images 1 and 2, one for each side; otherwise it is
        // image 1 alone. A first read of the settings or an initialize count of zero or less also
        // makes it a first document.
        bool firstDoc = in.ScanType == 2 ? g_imageNum < 3 : g_imageNum < 2;
        if (!readBefore || GetInitializeCount() <= 0) firstDoc = true;
        const CdcContParams p = CropEngineInputs(pNi, set, side, firstDoc, seq, angle, deskew);
        // The background and bad-pixel settings go to both sides, but only the current side
        // forgets its carried state, since the other one may be in the middle of a page.
        if (firstDoc || set.resetSettings) {
            for (int k = 0; k < 2; ++k) {
                cdcAdjustBgSettings(k, set.lumStep, set.lumVStep, set.blackLumStep, set.blackLumVStep, set.chrStep);
                cdcSetBadPixelsSettings(k, set.side[k].badAdaptive, set.side[k].badRegion);
            }
            cdcClearKeepState(side);
        }
        CdcContResult r;
        g_replay.params = p;
        if (carrierSheet) {
            const M2sCarrierSheetParams cs = CarrierSheetInputs(p, pNi, set, side, angle);
            g_replay.sheetParams = cs;
            // State and carried lines are saved before the engine runs, because the engine call
            // changes what a replay has to start from.
            m2sSaveState(&g_replay.sheetState);
            cdcKeepCarriedLines(1, side, &g_replay.carried);
            msg = m2sCarrierSheet(cs, StripStart(pSrc, pNi), &r, &status);
        } else {
            cdcSaveState(0, &g_replay.state);
            cdcKeepCarriedLines(0, side, &g_replay.carried);
            msg = cdcCropDeskewCont(p, StripStart(pSrc, pNi), &r, &status);
        }
        UpdateKeepState(side, msg, set.resetSettings, status);
        if (pDocInfo) {
            // The caller gets the angle with the opposite sign to the engine's, and a negative
            // bad-pixel count is reported as 0.
            pDocInfo->fSkewedAngle = -r.angle;
            pDocInfo->wBadPixelsCount = uint16_t(r.badPixels > 0 ? r.badPixels : 0);
        }
        *plRequestLines = r.requestLines;
        const bool goesOn = carrierSheet ? m2sCornerCutByStrip(side) || cdcBottomOpenByStrip(1, side)
                                         : cdcBottomOpenByStrip(0, side);
        // A replay is armed only after a clean step that asked for more lines, whose document may
        // reach past the strip, and whose carried lines were saved completely. In other cases the
        // output step reads the strip directly.
        if (msg >= 0 && status == 0 && r.requestLines > 0 && goesOn && g_replay.carried.complete) {
            g_replay.armed = true;
            g_replay.carrierSheet = carrierSheet;
            g_replay.side = side;
            g_replay.resetSettings = set.resetSettings;
            g_replay.lines = in.Line;
            g_replay.pixels = in.Pixel;
            g_replay.step = StepOf(pNi);
            IMVA_LOG(kLog, kSrc, "The document may go on below the strip: the output step works it out again.\n");
        }
        if (fixed) {
            IMVA_LOG(kLog, kSrc, "Out: Fixed Size Cropping mode.\n");
        } else {
            out.ImageWidth = uint32_t(r.dstWidth);
            out.ImageHeight = uint32_t(r.dstHeight);
        }
        // The front side of a merged carrier sheet returns success with status -1003 and size 0,
        // so callers have to look at the status before expecting an image.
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
    // The flag is copied and cleared at once, so a refused output step also uses up the saved
    // state.
    const bool replay = g_replay.armed;
    g_replay.armed = false;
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
            // The requested lines are probed with a copy of the record that has their own line
            // count and y = 0; the caller's record keeps describing the strip.
            NIDATA head = *pNi;
            head.InImage.Line = uint32_t(lSrcRequestLines);
            head.InImage.y = 0;
            if ((msg = ImvaProbeInput(pSrcRequest, &head, 0, &status)) < 0) break;
        }
        IMVA_LOG(kLog, kSrc, "In: pSrc=%p, pDes=%p, pNi=%p, pSrcRequest=%p, lSrcRequestLines=%ld\n",
                 static_cast<const void*>(pSrc), static_cast<void*>(pDes), static_cast<void*>(pNi),
                 static_cast<const void*>(pSrcRequest), lSrcRequestLines);
        if (pSrcRequest) DumpWhole(pSrcRequest, pNi, "ImvaCDC_%04u_pSrcRequest.tif", uint64_t(lSrcRequestLines));
        IMVA_LOG(kLog, kSrc, "In: pNi->InImage.ScanType=%d, pNi->InImage.ScanMode=%d\n", in.ScanType, in.ScanMode);
        IMVA_LOG(kLog, kSrc, "In: pNi->InImage.CurPages=%d\n", in.CurPages);
        IMVA_LOG(kLog, kSrc, "In: pNi->InImage.x=%d, pNi->InImage.Pixel=%d, lSrcRequestLines=%ld\n", in.x,
                 int(in.Pixel), lSrcRequestLines);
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
        // Mode 0 is filled in from the scan mode in the caller's record itself, so the caller sees
        // the mode that was used.
        if (out.OutMode == 0) out.OutMode = uint16_t(in.ScanMode & 0x7F);
        const int srcSeq = ImvaChannelSequence(in.ScanMode);
        int dstSeq = srcSeq;
        // 8-bit pages keep their order whatever OutMode says. For other depths modes 8, 16 and 4
        // give orders 2, 5 and 1, and any other mode keeps the source order.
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
        if ((msg = ImvaCheckRecord(kSrc, __func__, pNi, &status, ImvaPlaneDepth(pNi))) < 0) break;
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
        // With a fixed size the caller's dimensions go in as the wanted size; otherwise they start
        // at 0 and the read fills them in.
        long type = 0, width = fixed ? long(out.ImageWidth) : 0, height = fixed ? long(out.ImageHeight) : 0;
        // Only the column offset applies here, as the requested lines have no y of their own.
        const uint8_t* request = pSrcRequest ? pSrcRequest + (size_t(in.BitsPerPixel) * in.x + 7) / 8 : nullptr;
        if (merged && side == 0) {
            /* The front of a merged pair yields no image. */
            status = -1003;
            if (!fixed) out.ImageWidth = out.ImageHeight = 0;
            break;
        }
        if (merged) {
            // The merged image has no single source strip to take a depth from, so it follows from
            // the output order: 8 bits for order 0, 24 for orders 1 and 3, 32 for the rest.
            const long bits = dstSeq == 0 ? 8 : (dstSeq == 1 || dstSeq == 3) ? 24 : 32;
            msg = m2sCSReadMergedImage(pDes, bits, dstSeq, nullptr, fixed, &width, &height, &status);
        } else if (replay && request && lSrcRequestLines >= 1 && carrierSheet == g_replay.carrierSheet &&
                   side == g_replay.side && in.Line == g_replay.lines && in.Pixel == g_replay.pixels &&
                   StepOf(pNi) == g_replay.step) {
            msg = ReadJoined(q, StripStart(pSrc, pNi), request, pDes, fixed, pNi, &type, &width, &height, &status);
        } else if (carrierSheet) {
            msg = m2sCSReadImage(q, StripStart(pSrc, pNi), request, pDes, nullptr, &type, &width, &height, &status);
        } else {
            msg = cdcReadImage(q, StripStart(pSrc, pNi), request, pDes, nullptr, &type, &width, &height, &status);
        }
        if (msg < 0) {
            cdcClearKeepState(side);
            break;
        }
        // The read itself succeeded; types 1 and 2 are passed on as status only, while msg stays
        // non-negative.
        if (type == 1) status = -1038;
        if (type == 2) status = -1039;
        out.ImageWidth = uint32_t(width);
        out.ImageHeight = uint32_t(height);
    } while (false);
    if (pNi)
        IMVA_LOG(kLog, kSrc, "Out: OutImage.ImageWidth=%d, OutImage.ImageHeight=%d\n", int(pNi->OutImage.ImageWidth),
                 int(pNi->OutImage.ImageHeight));
    if (pNi && pDes) {
        IMVA_LOG(kLog, kSrc, "Out: *pDes=%p\n", static_cast<void*>(*pDes));
        if (msg >= 0 && *pDes) ImvaDumpOutput("ImvaCDC_%04u_pDes.tif", *pDes, pNi);
    }
    if (pStatus) *pStatus = status;
    if (msg < 0) ResetAfterFailure(side, carrierSheet);
    IMVA_LOG(kLog, kSrc, "Out: msg=%ld, status=%ld\n", msg, status);
    return msg;
}

// Crops a complete page in one call by running the input and output steps on the same buffer.
// Flatbed pages (scan type 0) take their own path instead.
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
        /* Each path checks the page's lines before its engine reads them. */
        if (pNi->InImage.ScanType == 0) {
            msg = INT_DeskewCropFlatbed(pSrc, pDes, pNi, pDocInfo, &status, true);
            break;
        }
        if ((msg = ImvaProbeInput(pSrc, pNi, 0, &status)) < 0) break;
        // Both modes are set again before the output step below, so each step is called under the
        // same pair of values.
        cdcSetWholeImageMode(1);
        cdcSetSwitchBackgroundMode(0);
        long lines = 0;
        // The requested line count is dropped because the whole page is already in the buffer. The
        // output step then gets no extra lines, which also keeps it from replaying.
        msg = INT_DeskewCropCont(pSrc, pDes, pNi, pDocInfo, &status, &lines);
        // Status -1003 means the front of a merged pair: there is no image to read yet, so the
        // call ends here with a non-negative result.
        if (msg < 0 || status == -1003) break;
        cdcSetWholeImageMode(1);
        cdcSetSwitchBackgroundMode(0);
        msg = INT_GetDeskewCropContImage(pSrc, pDes, pNi, nullptr, &status, 0);
        if (msg < 0 || status == -1003) break;
        // Orientation comes last because it works on the cropped page in *pDes, not on the scanned
        // strip.
        msg = OrientCroppedPage(pDes, pNi, msg, &status);
    } while (false);
    if (pStatus) *pStatus = status;
    if (pDocInfo) IMVA_LOG(kLog, kSrc, "Out: SkewedAngle=%f\n", double(pDocInfo->fSkewedAngle));
    IMVA_LOG(kLog, kSrc, "Out: msg=%ld, status=%ld\n", msg, status);
    return msg;
}

}  // namespace imva
