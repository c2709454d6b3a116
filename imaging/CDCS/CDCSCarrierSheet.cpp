/* The carrier-sheet engine: the crop-deskew engine locates the document (or
 * the sleeve) on the strip, the engine decides the output size and origin
 * of the side, and the reader renders it or copies the page through. */
#include "CDCSCarrierSheet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include "CDC/CDCCommon.h"
#include "CDC/CDCInfoSettings.h"
#include "CDC/CDCOpenBorders.h"
#include "CDC/CDCPageFix.h"
#include "CDC/CDCReadData.h"
#include "CDC/CDCSheetEngine.h"
#include "CDCSCropDeskew.h"
#include "CDCSMergeTwoSides.h"
#include "CDCSReadData.h"
#include "CDCSRecognition.h"
#include "core/ImvaDebug.h"

namespace imva {
namespace {

// Settles the geometry of one page side in a carrier sheet and later hands out its pixels.
// ImvaCarrierSheet_2D fills a SheetCall whose Geometry runs the steps in order; a step may leave
// the rest to PassThrough, and Outputs writes the results. With a merge, Capture stores each side
// in CDCSFront or CDCSRear and ImvaReadCDCSMergeImage joins them; otherwise ImvaReadCDCSImage_2D
// draws or copies the side. The readers depend on the modes left in CDCSState and the engine's
// records, so the geometry call comes first, and a duplex front before its rear.
constexpr const char* kSrc = "CDCSCarrierSheet.c";
constexpr const char* kFn = "ImvaCarrierSheet_2D";
constexpr uint32_t kL1 = 0x80000001u, kL3 = 0x80000003u, kL4 = 0x80000004u;

constexpr unsigned long Bit(int n) { return 1ul << n; }

/* The bits of the caller's flag word that the detection receives as they are. */
constexpr unsigned long kHandedOn = Bit(30) | Bit(0) | Bit(1) | Bit(2) | Bit(3) | Bit(4) | Bit(5) | Bit(6) | Bit(27) |
                                    Bit(7) | Bit(8) | Bit(14) | Bit(28) | Bit(16) | Bit(20) | Bit(21);

/* Dark-border erosion mode of a flag word; only with crop and deskew. */
int ErodeMode(unsigned long f) {
    // Bits 12, 0 and 1 are all needed; after that bit 15 wins over 22 and 22 over 29, so a word
    // with 0, 1, 12, 22 and 29 set gives mode 4.
    if (!(f & Bit(12)) || !(f & Bit(0)) || !(f & Bit(1))) return 0;
    return (f & Bit(15)) ? 3 : (f & Bit(22)) ? 4 : (f & Bit(29)) ? 5 : 1;
}

/* The fill colour as the side's pad: gray for one sample per pixel. */
void FillPad(int samples, long pad[3]) {
    if (samples == 1) {
        // The weighted sum is rounded and kept within one byte: red 200, green 100 and blue 50
        // give 124.2, so all three pads become 124.
        const int g = int(0.299 * CDCSState.byFillR + 0.587 * CDCSState.byFillG + 0.114 * CDCSState.byFillB + 0.5);
        pad[0] = pad[1] = pad[2] = std::min(std::max(g, 0), 255);
    } else {
        pad[0] = CDCSState.byFillR, pad[1] = CDCSState.byFillG, pad[2] = CDCSState.byFillB;
    }
}

/* The merged size once a side is captured: the sides matched by height
 * (by width in a vertical merge) with the margin cut in this call, then
 * the layout of both. */
int MergedSize(bool vertical, bool switchBg, int mx, int my, long* w, long* h) {
    // An inverted sheet has the rear as its first side, so the roles are settled before any size
    // is compared.
    CDCSImage* first = CDCSState.IsCSInvert ? &CDCSRear : &CDCSFront;
    CDCSImage* second = CDCSState.IsCSInvert ? &CDCSFront : &CDCSRear;
    // Sizes are matched once both sides are stored, and not with a switched background, whose
    // captures have no margin.
    if (!switchBg && first->nIsReady && second->nIsReady) {
        const int a = vertical ? first->nWidth : first->nHeight, b = vertical ? second->nWidth : second->nHeight;
        /* A side grows only into the margin cut off it: a captured side's
         * image starts that far into its block (the cut is the same on both
         * ends), a side kept as it came has none. */
        const CDCSImage* grown = a <= b ? first : second;
        const ptrdiff_t offset = grown->pbyImage - grown->pbyBuffer, bpl = std::max(grown->nBytesPerLine, 1);
        // Recovers the cut margin from the distance between image and block: with 9000 bytes a
        // line, 3 samples and a cut of 600 columns and 600 lines, the offset is 5401800, which
        // gives 600 lines, or 1800 / 3 = 600 columns.
        const int room = int(vertical ? offset % bpl / std::max(CDCSState.nSamplesPerPixel, 1) : offset / bpl);
        // The smaller side grows by the difference, but no further than the margin or the room, so
        // that the growth stays in captured pixels; a difference of 700 with a margin of 600
        // leaves 100 unmatched.
        const int g = std::min({std::abs(a - b), vertical ? mx : my, room});
        if (a <= b) {
            (vertical ? first->nWidth : first->nHeight) += g;
            // The first side of a vertical merge grows to the left, so its start moves back; in
            // the other cases growth extends to the right or down and the start stays.
            if (vertical) {
                /* the infrared plane moves with the image, so both stay aligned */
                first->pbyImage -= ptrdiff_t(g) * CDCSState.nSamplesPerPixel;
                if (first->pbyIRImage) first->pbyIRImage -= g;
            }
        } else {
            (vertical ? second->nWidth : second->nHeight) += g;
        }
    }
    IMVA_LOG_AS(kL4, kSrc, kFn, "cdcsGetCSSize\n");
    // Any return other than 1 leaves both sizes at 0, which Outputs turns into an empty output.
    const int r = cdcsGetCSSize(&CDCSState, first, second, &CDCSLayout, vertical);
    *w = r == 1 ? CDCSLayout.nWidth : 0;
    *h = r == 1 ? CDCSLayout.nHeight : 0;
    return r;
}

/* Widens the detected box by the merge margin g (source pixels) along the
 * deskewed axes, so that the captured side holds the margin around it. */
void WidenBox(CDC_INFO* info, double angle, int g) {
    // The angle is in degrees. An upright box moves each point straight outwards by g; at -2
    // degrees and g = 600, gc is 600 and gs 21, so the top point goes up 600 and right 21.
    const double s = std::sin(-angle * 0.01745329), c = std::cos(angle * 0.01745329);
    const int gc = int(c * g + 0.5), gs = int(s * g + 0.5);
    info->nBorderPos_T_Y -= gc, info->nBorderPos_B_Y += gc;
    info->nBorderPos_L_X -= gc, info->nBorderPos_R_X += gc;
    info->nBorderPos_T_X += gs, info->nBorderPos_L_Y -= gs;
    info->nBorderPos_R_Y += gs, info->nBorderPos_B_X -= gs;
}

/* The part of a captured side (w x h, margins mx, my) that the merge reads:
 * the side within its margins and the margin it may grow into, below it or,
 * in a vertical merge, left of it (the first side) or right of it (the
 * second). A part that ends near the capture's edge is taken to the edge,
 * so that the capture's edge slivers come out in it as on the whole
 * capture; none when it is too small for that. */
bool MergeWindow(long w, long h, int mx, int my, bool vertical, int reach, CdcPageWindow* win) {
    // Before the edge rule, 4000 x 5000 with margins of 600 gives a window of 600 to 3400 across
    // and 600 to 5000 down; in a vertical merge it is 0 to 4000 across and 600 to 4400 down. Which
    // side is captured isn't known here, so a vertical merge opens both.
    CdcPageWindow v{mx, my, int(w) - mx, int(h) - my};
    if (vertical) v.x0 = 0, v.x1 = int(w);
    else v.y1 = int(h);
    if (v.x0 < reach) v.x0 = 0;
    if (v.y0 < reach) v.y0 = 0;
    if (w - v.x1 < reach) v.x1 = int(w);
    if (h - v.y1 < reach) v.y1 = int(h);
    *win = v;
    return v.x1 - v.x0 > reach && v.y1 - v.y0 > reach;
}

/* Captures the side's deskewed image into its record; the margin is then
 * cut off by moving the image start. */
int Capture(CDCSImage& side, uint8_t* const* ppSrc, long srcW, long srcH, long srcBpl, long samples, int seq,
            const uint8_t* pIR, long irBpl, long outW, long outH, double margin, bool vertical) {
    cdcsFreeCSImage(&side);
    side.nWidth = int32_t(outW), side.nHeight = int32_t(outH);
    side.nBytesPerLine = int32_t(outW * samples);
    side.nIRBytesPerLine = pIR ? int32_t(outW) : 0;
    // One block holds the image and, behind it, the infrared plane: 2000 x 3000 with 3 samples
    // takes 3000 * (6000 + 2000) = 24000000 bytes, the infrared plane starting at 18000000. The
    // product is formed in 64 bits so that a large page doesn't overflow it.
    const uint64_t size = uint64_t(outH) * uint64_t(side.nBytesPerLine + side.nIRBytesPerLine);
    auto* block = static_cast<uint8_t*>(cdcAllocateMemoryInternal(nullptr, size));
    if (!block) {
        IMVA_LOG_AS(kL1, kSrc, kFn, "Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(size));
        // The sizes are set already, so the whole record is emptied; otherwise it would describe
        // an image without pixels.
        side = CDCSImage{};
        return kCdcNoMemory;
    }
    cdcsPreferLargePages(block, size);
    side.pbyBuffer = side.pbyImage = block;
    side.pbyIRImage = pIR ? block + size_t(outH) * side.nBytesPerLine : nullptr;
    CDC_INFO* info = cdcGetCDCInfo();
    const int erode = info->DoErodeDarkBorder;
    const double fill[4] = {info->EdgeFillT, info->EdgeFillL, info->EdgeFillR, info->EdgeFillB};
    // Taken before the fills are set to 0 just below, as the slivers are worked out from the same
    // record.
    const CdcEdgeSlivers slivers = cdcEdgeSliversOf(cdcGetBgInfo(), cdcGetInputInfo(), info);
    // Erosion and edge fills are held back from the capture and the settings put back after the
    // read; ImvaReadCDCSMergeImage runs them on the joined image instead, from the copies in
    // CDCSState.
    if (erode == 1 || erode == 2 || erode == 5) {
        info->DoErodeDarkBorder = 0;
        info->EdgeFillT = info->EdgeFillL = info->EdgeFillR = info->EdgeFillB = 0;
    }
    // w and h go in as the wanted size and may come back changed; the record takes them over
    // below.
    long pad[3] = {0, 0, 0}, padDoc = 0, w = outW, h = outH;
    uint8_t irPad = 255;
    CdcReadArgs a{};
    a.src = ppSrc;
    a.dst = side.pbyImage;
    a.padValue = pad;
    a.depth = 8, a.channels = samples, a.srcSequence = a.dstSequence = seq;
    a.srcWidth = srcW, a.srcHeight = srcH, a.srcBytesPerLine = srcBpl, a.dstBytesPerLine = side.nBytesPerLine;
    a.irSrc = pIR, a.irDst = side.pbyIRImage, a.irPad = &irPad;
    a.irSrcBytesPerLine = irBpl, a.irDstBytesPerLine = side.nIRBytesPerLine;
    a.padDocColour = &padDoc, a.dstWidth = &w, a.dstHeight = &h;
    /* Only the part the merge reads is drawn, when nothing else reads the capture. */
    CdcPageWindow window{};
    // Without a window the whole capture is drawn; that is also the way out when MergeWindow finds
    // the part too small.
    if (margin > 0 &&
        MergeWindow(outW, outH, int(CDCSState.nXResolution * margin), int(CDCSState.nYResolution * margin), vertical,
                    cdcSliverReach(slivers), &window))
        a.window = &window;
    IMVA_LOG_AS(kL4, kSrc, kFn, "ImvaReadCDCImage_2D\n");
    const int r = ImvaReadCDCImage_2D(a);
    side.nDoPadDocBGColor = padDoc != 0;
    for (int k = 0; k < 3; ++k) side.nDstImagePadVal[k] = int32_t(pad[k]);
    side.byIRDstImagePadVal = irPad;
    // Restored ahead of the error check, so that a failed read doesn't leave erosion and fills
    // switched off for later calls.
    info->DoErodeDarkBorder = erode;
    info->EdgeFillT = fill[0], info->EdgeFillL = fill[1], info->EdgeFillR = fill[2], info->EdgeFillB = fill[3];
    if (r < 1) {
        cdcsFreeCSImage(&side);
        return r;
    }
    side.nWidth = int32_t(w), side.nHeight = int32_t(h), side.nIsReady = 1;
    if (samples != 4) {
        const bool rear = &side == &CDCSRear;
        MDBG_IMG(1, side.pbyImage, side.nWidth, side.nHeight, side.nBytesPerLine, samples == 1 ? 2 : 4,
                 CDCSState.nXResolution, CDCSState.nYResolution,
                 rear ? "ImvaM2S_0002_pOutputSide.tif" : "ImvaM2S_0001_pOutputSide.tif");
    }
    if (margin > 0) {
        // At a resolution of 300 and a margin of 2.0 the cut is 600 on each end, so 3700 x 4500
        // becomes 2500 x 3300. Only the start pointers move: pbyBuffer keeps the block's
        // beginning, and MergedSize reads the room from the distance between the two.
        const int mx = int(CDCSState.nXResolution * margin), my = int(CDCSState.nYResolution * margin);
        side.nWidth -= 2 * mx, side.nHeight -= 2 * my;
        side.pbyImage += ptrdiff_t(mx) * samples + ptrdiff_t(my) * side.nBytesPerLine;
        if (side.pbyIRImage) side.pbyIRImage += mx + ptrdiff_t(my) * side.nIRBytesPerLine;
        /* the side's own edges lie within the captured margin */
        cdcPaintEdgeSlivers(slivers, side.pbyImage, side.nWidth, side.nHeight, side.nBytesPerLine, int(samples),
                            seq);
    }
    return 1;
}

/* The crop box in the record's order (T, L, R, B x, then y) and the rest below it. */
struct EngineBox {
    int pos[8];
    double rest;
};

// The order of the eight values is shared with RestoreEngineBox; a change in one needs the same
// change in the other.
EngineBox TakeEngineBox(const CDC_INFO* i) {
    return {{i->nBorderPos_T_X, i->nBorderPos_L_X, i->nBorderPos_R_X, i->nBorderPos_B_X, i->nBorderPos_T_Y,
             i->nBorderPos_L_Y, i->nBorderPos_R_Y, i->nBorderPos_B_Y},
            i->dExtraCropCompensationPage};
}

// Undoes UseSampleBox on the path without a recognised sheet; KeepEngineBox calls it before
// SetParameters prepares the box for output.
void RestoreEngineBox(CDC_INFO* i, const EngineBox& b) {
    i->nBorderPos_T_X = b.pos[0], i->nBorderPos_L_X = b.pos[1], i->nBorderPos_R_X = b.pos[2];
    i->nBorderPos_B_X = b.pos[3], i->nBorderPos_T_Y = b.pos[4], i->nBorderPos_L_Y = b.pos[5];
    i->nBorderPos_R_Y = b.pos[6], i->nBorderPos_B_Y = b.pos[7];
    i->dExtraCropCompensationPage = b.rest;
}

/* The border points on the sample grid, as the engine's searches found them. */
void UseSampleBox(CDC_INFO* i) {
    // Overwrites the points that TakeEngineBox saves, so it has to run after it.
    i->nBorderPos_T_X = i->nSmpBorderPos_T_X, i->nBorderPos_T_Y = i->nSmpBorderPos_T_Y;
    i->nBorderPos_L_X = i->nSmpBorderPos_L_X, i->nBorderPos_L_Y = i->nSmpBorderPos_L_Y;
    i->nBorderPos_R_X = i->nSmpBorderPos_R_X, i->nBorderPos_R_Y = i->nSmpBorderPos_R_Y;
    i->nBorderPos_B_X = i->nSmpBorderPos_B_X, i->nBorderPos_B_Y = i->nSmpBorderPos_B_Y;
}

struct Recognised {
    int type, black;
    double height;
};

/* Recognises the sheet's pattern on the sample grid and stores the result
 * for the page: the front (or a simplex page) stores what it found, a
 * duplex rear keeps the front's unless only the small sheet may be there. */
Recognised Recognise(int rear, bool duplex, int sheetType, int rough, double docW, double docH, int* status) {
    // The search starts from the page's stored result. A simplex page or a duplex front has been
    // cleared to 0 and may go through all four searches, whereas a duplex rear starts from the
    // front's type: 17 leads straight to T5, 1 or 2 to T1T2, and with a non-zero type other than
    // these or 32 no search runs.
    int type = CDCSState.IsCarrierSheet, inv = CDCSState.IsCSInvert, black = 0;
    int lx = CDCSState.CSLeftX, ly = CDCSState.CSLeftY, rx = CDCSState.CSRightX, ry = CDCSState.CSRightY;
    double height = CDCSState.CSPtnHeight;
    int r = 1;
    bool ranT6 = false;
    // Runs once; break leaves the chain at the first search that fails, and the page state below
    // is then left as it was.
    do {
        if (type == 0 || type == 32) {
            IMVA_LOG_AS(kL4, kSrc, kFn, "cdcsCSRecognition_T6\n");
            r = cdcsCSRecognition_T6(0, rear, duplex, sheetType, docW, docH, &type, &inv, &black, &lx, &ly, &rx, &ry,
                                     &height);
            if (r < 1) break;
            ranT6 = true;
        }
        if (type == 17 || (ranT6 && type == 0)) {
            IMVA_LOG_AS(kL4, kSrc, kFn, "cdcsCSRecognition_T5\n");
            r = cdcsCSRecognition_T5(0, rear, duplex, sheetType, &type, &inv, &lx, &ly, &rx, &ry, &height);
            if (r < 1) break;
        }
        if (type == 0 && rough == 0) {
            IMVA_LOG_AS(kL4, kSrc, kFn, "cdcsCSRecognition_T3T4\n");
            r = cdcsCSRecognition_T3T4(rear, duplex, sheetType, &type, &inv, &lx, &ly, &rx, &ry, &height);
            if (r < 1) break;
        }
        if (type == 0 || type == 1 || type == 2) {
            // Up to 2 the types pass unchanged as the mask; above that odd values give 1 and even
            // ones 2, so 5 gives 1 and 6 gives 2.
            const int mask = sheetType <= 2 ? sheetType : (sheetType & 1) ? 1 : 2;
            IMVA_LOG_AS(kL4, kSrc, kFn, "cdcsCSRecognition_T1T2\n");
            r = cdcsCSRecognition_T1T2(0, rear, duplex, mask, &type, &inv, &lx, &ly, &rx, &ry, &height);
            if (r < 1) break;
        }
    } while (false);
    *status = r;
    if (r < 1) return {0, 0, height};
    const int W = cdcGetCDCInfo()->nWidth;
    const bool duplexRear = rear && duplex;
    // Mean shift between the rear's pattern and the front's mirrored one, measured before the
    // stored points are overwritten. With W = 2000, front points at 300 and 1500 mirror to 1700
    // and 500; a rear at 510 and 1712 is off by 10 and 12, so (22 + 1) >> 1 gives 11.
    if (duplexRear && type && CDCSState.IsCarrierSheet && !(type == 32 && black))
        CDCSState.CSRearOffsetX = ((lx - (W - CDCSState.CSRightX)) + (rx - (W - CDCSState.CSLeftX)) + 1) >> 1;
    if (!duplexRear) {
        CDCSState.IsCarrierSheet = type;
        if (CDCSState.nIsMergeMode) CDCSState.IsCSInvert = inv;
        CDCSState.CSLeftX = lx, CDCSState.CSLeftY = ly, CDCSState.CSRightX = rx, CDCSState.CSRightY = ry;
    } else if ((sheetType & 32) && (type == 0 || type == 32)) {
        CDCSState.IsCarrierSheet = type;
        const int off = CDCSState.CSRearOffsetX;
        // Mirrors the rear's points back to the front's view: with W = 2000, rx = 1712, lx = 510
        // and an offset of 11, left is 299 and right 1501. Left takes ry and right ly because the
        // mirror swaps the ends.
        CDCSState.CSLeftX = W - rx + off, CDCSState.CSLeftY = ry;
        CDCSState.CSRightX = W - lx + off, CDCSState.CSRightY = ly;
    }
    if (CDCSState.IsCarrierSheet) CDCSState.CSPtnHeight = height;
    return {type, black, height};
}

void ClearRecognition() {
    CDCSState.IsCarrierSheet = CDCSState.IsCSInvert = 0;
    CDCSState.CSLeftX = CDCSState.CSLeftY = CDCSState.CSRightX = CDCSState.CSRightY = 0;
    CDCSState.CSRearOffsetX = 0;
}

}  // namespace

// Rounds the start up and the end down to 2 MiB, so that the hint covers whole large pages inside
// the block. A 5 MiB block starting 1 MiB past such a boundary has 4 MiB between them; a block
// holding no whole large page gets no call. A refusal by madvise is ignored, as the memory stays
// usable without it.
void cdcsPreferLargePages(uint8_t* block, uint64_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t kLarge = uintptr_t(2) << 20;
    const uintptr_t from = (reinterpret_cast<uintptr_t>(block) + kLarge - 1) & ~(kLarge - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(block) + uintptr_t(size)) & ~(kLarge - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)block, (void)size;
#endif
}

// The double modulo brings negative angles into 0 to 359, and each eighth of the turn then picks
// the nearest quarter: 44 gives 0, 45 gives 90, 315 gives 0, and -90 becomes 270.
int cdcsNormaliseAngle(long angle) {
    static const int kTurns[8] = {0, 90, 90, 180, 180, 270, 270, 0};
    const long r = ((angle + 360) % 360 + 360) % 360;
    return kTurns[r / 45];
}

int cdcsIsSheet() { return CDCSState.IsCarrierSheet; }

// The sheet records are emptied even if ImvaResetCDC fails; its code is what comes back. The
// closing cdcSetRearSide(0) also undoes the caller's setting, so StartPage has to set it to 1
// again.
int cdcsResetCDCS() {
    cdcSetRearSide(1);
    /* the sheet crop's values belong with the engine's records of the set */
    cdcsResetCropState();
    const int r = ImvaResetCDC();
    CDCSState = CDCSInfo{};
    cdcsFreeCSImage(&CDCSFront);
    cdcsFreeCSImage(&CDCSRear);
    CDCSLayout = CDCSMergeLayout{};
    cdcSetRearSide(0);
    return r;
}

int ImvaCheckHasCDCSMergeIRImage() {
    IMVA_LOG(kL3, kSrc, "In\n");
    cdcSetRearSide(1);
    // Both sides must have the plane, the same rule by which ImvaReadCDCSMergeImage merges it.
    const int has = CDCSFront.nIsReady && CDCSRear.nIsReady && CDCSFront.pbyIRImage && CDCSRear.pbyIRImage;
    cdcSetRearSide(0);
    IMVA_LOG(kL3, kSrc, "Out: nDoHasIRImage=%d\n", has);
    return has;
}

namespace {

/* One call of the carrier-sheet core: its arguments, the derived modes and
 * what each step hands on to the next, one member function a step. */
struct SheetCall {
    // The members up to pfSkewedAngle have no default and are filled by position in
    // ImvaCarrierSheet_2D, so their order must match the list there.
    const CSParam* pCSParam;
    const CDC_CROP_SETTINGS* pCDCParam;
    const CDC_BORDER_SETTINGS* pSideParam;
    uint8_t* const* ppSrc;
    long lSrcWidth, lSrcHeight, lSrcBytesPerLine, lBitsPerSample, lSamplesPerPixel;
    int lSrcChannelSeq;
    long lXResolution, lYResolution;
    const uint8_t* pIRImage;
    long lIRBytesPerLine;
    CDC_BAD_PIXEL_INFO* pPageInfo;
    float* pfSkewedAngle;

    // request counts the source lines still wanted below the strip; it is replaced from step to
    // step, and a failing call hands out the last value.
    long request = 0, outW = 0, outH = 0, offX = 0, offY = 0;
    int result = 1, rear = 0;
    // Notes for the steps after a break-off: checked says that rear is valid, terminated that
    // cdcSetCSTerminateState has run, passThrough that PassThrough must follow.
    bool checked = false, terminated = false, pageMode = false, passThrough = false;
    bool merge = false, vertical = false, switchBg = false, duplexFront = false, mergedDone = false;
    double margin = 0;
    /* the modes of the flag word */
    unsigned long f = 0;
    bool duplex = false, mergeOnlyWithSheet = false, sideOff = false;
    int forcedInvert = 0, cropWithin = 0, sheetType = 0, erode = 0, passCrop = 0, rough = 0;
    double unit = 1;
    /* what the detection found */
    long detW = 0, detH = 0;
    CDC_INFO* info = nullptr;
    double angle = 0;
    int bottomLeft = 0, bottom = 0, bgFlag = 0, bgLevel = 0;
    EngineBox engineBox{};
    int blackSheet = 0, small = 0;
    double height = 0.835;

    bool CheckArguments(long* plDstWidth, long* plDstHeight) {
        if (!pCSParam || !pCDCParam || !pSideParam || !plDstWidth || !plDstHeight) {
            IMVA_LOG_AS(kL1, kSrc, kFn, "Error!! Wrong parameters - Bad CDCInfo or bad output.\n");
            result = kCdcWrongParams;
            return false;
        }
        if (!ppSrc || lSrcWidth < 1 || lSrcHeight < 1 || lSrcBytesPerLine < 1) {
            IMVA_LOG_AS(kL1, kSrc, kFn, "Error!! Wrong parameters - Bad srcImage.\n");
            result = kCdcWrongParams;
            return false;
        }
        // Infrared pointer and line length must come together or not at all.
        if ((pIRImage != nullptr) != (lIRBytesPerLine > 0)) {
            IMVA_LOG_AS(kL1, kSrc, kFn, "Error!! Wrong parameters - Bad pIRImage.\n");
            result = kCdcWrongParams;
            return false;
        }
        // The cast turns a negative sequence into a large number, so one comparison covers both
        // ends.
        if (lBitsPerSample != 8 || (lSamplesPerPixel != 1 && lSamplesPerPixel != 3 && lSamplesPerPixel != 4) ||
            unsigned(lSrcChannelSeq) > 5 || lXResolution < 50 || lYResolution < 50) {
            IMVA_LOG_AS(kL1, kSrc, kFn, "Error!! Wrong parameters.\n");
            result = kCdcUnsupported;
            return false;
        }
        f = static_cast<unsigned long>(pCDCParam->nCDCFlags);
        if ((f & Bit(10)) && (f & Bit(7))) {
            IMVA_LOG_AS(kL1, kSrc, kFn, "Error!! Wrong parameters - Wrong settings.\n");
            result = kCdcUnsupported;
            return false;
        }
        if ((f & Bit(10)) && pCSParam->nIsDuplex == 0) {
            IMVA_LOG_AS(kL1, kSrc, kFn, "Error!! Wrong parameters - Wrong settings.\n");
            result = kCdcWrongParams;
            return false;
        }
        // The unit divides the edge fills and the side range later, so 0 must not pass.
        if (pCDCParam->lResolutionUnit < 1) {
            IMVA_LOG_AS(kL1, kSrc, kFn, "Error!! Wrong parameters.\n");
            result = kCdcWrongParams;
            return false;
        }
        return true;
    }

    /* New page: a duplex rear inherits the front's state. */
    bool StartPage() {
        checked = true;
        rear = pSideParam->nIsRearSide != 0;
        duplex = pCSParam->nIsDuplex == 1;
        // A simplex page or a duplex front starts afresh. Any other call returns here, since
        // clearing would drop the captured front and the sheet the rear relies on.
        if (!(pCSParam->nIsDuplex == 0 || (duplex && !rear))) return true;
        // The first document resets the engine's records as well; result takes the code of that
        // reset, and a value below 1 ends the call.
        if (pCDCParam->nIsFirstDoc) {
            IMVA_LOG_AS(kL3, kSrc, kFn, "Reset CDCS function.\n");
            result = cdcsResetCDCS();
            cdcSetRearSide(1);
            if (result < 1) return false;
        }
        ClearRecognition();
        cdcsFreeCSImage(&CDCSFront);
        cdcsFreeCSImage(&CDCSRear);
        CDCSLayout = CDCSMergeLayout{};
        return true;
    }

    /* The modes of the flag word and the settings of the page. */
    void ReadModes() {
        merge = (f & Bit(10)) != 0;
        pageMode = (f & Bit(4)) != 0;
        switchBg = (f & Bit(3)) != 0;
        mergeOnlyWithSheet = (f & Bit(17)) != 0;
        vertical = merge && (f & Bit(11));
        sideOff = merge && (f & Bit(18));
        forcedInvert = merge && (f & Bit(18)) && (f & Bit(19));
        duplexFront = duplex && !rear;
        cropWithin = !(f & Bit(1)) && (f & Bit(0)) && (f & Bit(23));
        if (cropWithin && (pCDCParam->nDetectDocType & 1)) {
            IMVA_LOG_AS(kL1, kSrc, kFn,
                        "Warning!! Disable DoCropWithinImage mode because of Taiwan ID card recognition.\n");
            cropWithin = 0;
        }
        CDCSState.nIsMergeMode = merge;
        CDCSState.nIsNotTopAlignedDoc = (f & Bit(9)) && (f & Bit(25));
        // Types outside 0 to 63 count as none; the cast covers negative values too.
        sheetType = static_cast<unsigned long>(pCSParam->CarrierSheetType) <= 63 ? int(pCSParam->CarrierSheetType) : 0;
        erode = ErodeMode(f);
        CDCSState.nSamplesPerPixel = int(lSamplesPerPixel);
        CDCSState.nChannelSeq = lSrcChannelSeq;
        CDCSState.nBitsPerSample = 8;
        CDCSState.nXResolution = int(lXResolution);
        CDCSState.nYResolution = int(lYResolution);
        /* Angles: the rear of a merged sheet keeps the front's. */
        if (!merge || duplexFront) {
            CDCSState.nOrientationAngle = cdcsNormaliseAngle(pCDCParam->lOrientationAngle);
            CDCSState.nFrontRotateAngle = cdcsNormaliseAngle(pCSParam->nFrontRotateAngle);
            CDCSState.nRearRotateAngle = cdcsNormaliseAngle(pCSParam->nRearRotateAngle);
        } else if (duplex && rear) {
            // On a merged rear the orientation is the front's, except that it is 0 when the merge
            // hangs on a sheet and one was found, as ApplyMergeRules does for the front.
            if (mergeOnlyWithSheet && CDCSState.IsCarrierSheet) CDCSState.nOrientationAngle = 0;
            CDCSState.nRearRotateAngle = cdcsNormaliseAngle(pCSParam->nRearRotateAngle);
        }
        /* Other settings. */
        unit = double(pCDCParam->lResolutionUnit);
        CDCSState.nFrontVerticalNoFlip = pCSParam->nFrontVerticalNoFlip != 0;
        CDCSState.dEdgeFill_Top = pCDCParam->lEdgeFill_Top / unit;
        CDCSState.dEdgeFill_Left = pCDCParam->lEdgeFill_Left / unit;
        CDCSState.dEdgeFill_Right = pCDCParam->lEdgeFill_Right / unit;
        CDCSState.dEdgeFill_Bottom = pCDCParam->lEdgeFill_Bottom / unit;
        CDCSState.nDoSetPaddedColor = int(pCDCParam->nDoSetPaddedColor);
        CDCSState.byFillR = int(pCDCParam->byFillR);
        CDCSState.byFillG = int(pCDCParam->byFillG);
        CDCSState.byFillB = int(pCDCParam->byFillB);
        // Modes 3 and 4 are stored as 0, so the merged image isn't cleaned for them.
        CDCSState.nErodeDarkBorder = erode == 1 || erode == 5 ? erode : 0;
        CDCSState.nFixedSizeCb = CDCSState.nFixedSizeCr = 0;
        // 2.0 times the resolution is the extra border in pixels, 600 at 300, that a captured side
        // can later grow into.
        margin = merge && !switchBg ? 2.0 : 0;
    }

    /* The model's defaults; false (the side passes through) when neither
     * crop, deskew nor a background switch is asked. */
    bool ModelDefaults() {
        int series = 0;
        double gapMin = 0, gapMax = 0;
        IMVA_LOG_AS(kL4, kSrc, kFn, "cdcCheckSeries\n");
        cdcCheckSeries(pCDCParam->wVID, pCDCParam->wPID, &series);
        IMVA_LOG_AS(kL4, kSrc, kFn, "cdcCheckModelCS\n");
        // May change sheetType through its pointer, so rough is worked out after it.
        cdcCheckModelCS(int(pCDCParam->nDoInternalSettings), pCDCParam->wVID, pCDCParam->wPID, series, &sheetType,
                        &gapMin, &gapMax, &passCrop);
        if (!(f & (Bit(0) | Bit(1) | Bit(3)))) {
            passThrough = true;
            return false;
        }
        // Set when the types contain both 1 and 4, or else 8: 5 and 8 give 1, 4 gives 0. While
        // set, it keeps T3T4 from running.
        rough = (sheetType & 5) == 5 ? 1 : (sheetType >> 3) & 1;
        return true;
    }

    /* The settings the crop-deskew engine's detection runs with. */
    CDC_CROP_SETTINGS DetectionSettings() const {
        // Starts from zeros, so a setting that isn't copied here reaches the detection as 0.
        CDC_CROP_SETTINGS cp{};
        cp.wVID = pCDCParam->wVID;
        cp.wPID = pCDCParam->wPID;
        cp.nDoInternalSettings = 1;
        cp.nAdaptiveMode = pCDCParam->nAdaptiveMode;
        cp.nIsFirstDoc = pCDCParam->nIsFirstDoc;
        cp.nLinePairsMode = pCDCParam->nLinePairsMode;
        unsigned long flags = f & kHandedOn;
        if (CDCSState.nIsNotTopAlignedDoc && (f & Bit(5))) flags |= f & Bit(26);
        // Bits 12 and 29 aren't in kHandedOn and come back for modes 1 and 5 only; modes 3 and 4
        // aren't passed on.
        if (erode == 1) flags |= Bit(12);
        if (erode == 5) flags |= Bit(12) | Bit(29);
        cp.nCDCFlags = long(flags);
        cp.lResolutionUnit = pCDCParam->lResolutionUnit;
        cp.lEOPGapLength = long(pCDCParam->lResolutionUnit * 0.0333 + 0.5);
        cp.nDoSetPaddedColor = pCDCParam->nDoSetPaddedColor;
        cp.byFillR = pCDCParam->byFillR, cp.byFillG = pCDCParam->byFillG, cp.byFillB = pCDCParam->byFillB;
        cp.lExtraCrop_Top = pCDCParam->lExtraCrop_Top, cp.lExtraCrop_Left = pCDCParam->lExtraCrop_Left;
        cp.lExtraCrop_Right = pCDCParam->lExtraCrop_Right, cp.lExtraCrop_Bottom = pCDCParam->lExtraCrop_Bottom;
        cp.lExtraCropCompensationDocMax = pCDCParam->lExtraCropCompensationDocMax;
        cp.lExtraCropCompensation = pCDCParam->lExtraCropCompensation;
        cp.DoRoughCropForCS = rough;
        cp.lEdgeFill_Top = pCDCParam->lEdgeFill_Top, cp.lEdgeFill_Left = pCDCParam->lEdgeFill_Left;
        cp.lEdgeFill_Right = pCDCParam->lEdgeFill_Right, cp.lEdgeFill_Bottom = pCDCParam->lEdgeFill_Bottom;
        cp.nDetectDocType = pCDCParam->nDetectDocType;
        cp.dDocLong = pCDCParam->dDocLong, cp.dDocShort = pCDCParam->dDocShort;
        cp.dDocBorderL = pCDCParam->dDocBorderL, cp.dDocBorderS = pCDCParam->dDocBorderS;
        return cp;
    }

    /* The engine's detection on the strip; false (the side passes through)
     * when it settles no box. */
    bool Detect() {
        const CDC_CROP_SETTINGS cp = DetectionSettings();
        long unusedX = 0, unusedY = 0;
        IMVA_LOG_AS(kL4, kSrc, kFn, "ImvaCropDeskewCont_2D\n");
        const int detected = ImvaCropDeskewCont_2D(&cp, pSideParam, ppSrc, 8, lSamplesPerPixel, lSrcChannelSeq,
                                                   lSrcWidth, lSrcHeight, lSrcBytesPerLine, lXResolution,
                                                   lYResolution, pIRImage, lIRBytesPerLine, pPageInfo, nullptr,
                                                   &request, &unusedX, &unusedY, &detW, &detH);
        info = cdcGetCDCInfo();
        // Kept aside because later steps work on the same record; OutputSize writes these values
        // back at the end.
        angle = info->dAngleLast[rear];
        bottomLeft = info->nLastImageBottomLeftPos[rear], bottom = info->nLastImageBottomPos[rear];
        if (pfSkewedAngle) *pfSkewedAngle = float(angle);
        IMVA_LOG_AS(kL4, kSrc, kFn, "cdcsGetCSParameters\n");
        cdcsGetCSParameters(rear, &CDCSState);
        bgFlag = rear ? CDCSState.nRearBgDetected : CDCSState.nFrontBgDetected;
        bgLevel = rear ? CDCSState.nRearBgLevel : CDCSState.nFrontBgLevel;
        // A detected background of level 31 or more clears rough, which lets T3T4 run.
        if (bgFlag && bgLevel >= 31) rough = 0;
        result = detected;
        // A detection without a box isn't the end of the call: the side goes out whole, and
        // without a merge the detection's code remains the result.
        if (detected != 1 || detW < 1 || detH < 1) {
            info->dCropCompensation[rear] = 0;
            passThrough = true;
            return false;
        }
        return true;
    }

    /* The engine leaves the box on its sample grid with its shadows and
     * inward steps; the sheet's recognition and the crop inside it work on
     * the points as the searches found them. */
    bool RecogniseSheet() {
        // Recognise writes its status into result; the detection's code is put back once it
        // succeeds.
        const int detected = result;
        engineBox = TakeEngineBox(info);
        UseSampleBox(info);
        cdcsKeepDetectedSides(cdcGetInputInfo()->nIsFirstStrip);
        small = (f & Bit(13)) != 0;
        // Without bit 9 there is no search, but a duplex rear still sees the sheet stored by its
        // front.
        if (!(f & Bit(9))) return true;
        const Recognised got = Recognise(rear, duplex, sheetType, rough, double(detW) / lXResolution,
                                         double(detH) / lYResolution, &result);
        if (result < 1) return false;
        result = detected;
        blackSheet = got.type == 32 && got.black;
        if (got.type == 32) small = 0;
        height = got.height;
        return true;
    }

    /* Merge rules. */
    void ApplyMergeRules() {
        if (mergeOnlyWithSheet && !CDCSState.IsCarrierSheet) {
            // The margin goes with the merge; left at 2.0, KeepEngineBox would widen a box that is
            // written out directly.
            merge = vertical = false;
            CDCSState.nIsMergeMode = 0;
            margin = 0;
        } else if (mergeOnlyWithSheet && !rear) {
            CDCSState.nOrientationAngle = 0;
        }
        if (merge) {
            // A forced side order replaces the recognised one before the next test reads it.
            if (sideOff) CDCSState.IsCSInvert = forcedInvert;
            // Adds half a turn: 540 is 180 + 360, so 90 becomes 270 and 180 becomes 0.
            if (!rear && vertical && pCDCParam->nGetRotateAngle && !CDCSState.IsCSInvert)
                CDCSState.nOrientationAngle = (CDCSState.nOrientationAngle + 540) % 360;
        }
    }

    /* The document inside the sleeve, then its box in source pixels and the
     * lines still needed below the strip. */
    bool CropInsideSheet() {
        const int dark = bgFlag && bgLevel < 24;
        if (dark) small = 0;
        double tail = 0;
        double sideRange = pSideParam->lDetectSideRange / unit;
        if (sideRange < 0.06) sideRange = 0.06;
        IMVA_LOG_AS(kL4, kSrc, kFn, "cdcsCSCropDeskew\n");
        result = cdcsCSCropDeskew(&tail, rear, duplex, pIRImage != nullptr, sideRange, passCrop, dark, small,
                                  CDCSState.nIsMergeMode, CDCSState.IsCarrierSheet, blackSheet,
                                  CDCSState.nIsNotTopAlignedDoc, CDCSState.CSLeftX, CDCSState.CSLeftY,
                                  CDCSState.CSRightX, CDCSState.CSRightY, CDCSState.CSRearOffsetX, height);
        if (result < 1) return false;
        // tail is the length the crop adds below: 0.15 at a resolution of 300 gives 45.5, so 45
        // lines. Page mode leaves it out, while the 0.2 that follows, 60 lines, is added in both
        // cases.
        if (!pageMode) {
            const int grow = int(lYResolution * tail + 0.5);
            bottomLeft += grow, bottom += grow;
        }
        const int rest = int(lYResolution * 0.2 + 0.5);
        bottomLeft += rest, bottom += rest;
        // Here the margin goes in with the parameters, whereas KeepEngineBox passes 0 and widens
        // the box afterwards.
        request = SetParameters(margin);
        return true;
    }

    /* Without a recognised sheet the engine's own box is the side's, with
     * its shadows and inward steps: the size checks, the extra crop, the
     * move to image pixels and the lines still needed below the strip
     * follow here; the merge margin is added in image pixels after them. */
    void KeepEngineBox() {
        RestoreEngineBox(info, engineBox);
        request = SetParameters(0.0);
        if (margin > 0) WidenBox(info, angle, int(CDCSState.nXResolution * margin));
    }

    /* The box made ready for the output step; the lines still needed. */
    long SetParameters(double enlarge) {
        const int cut[4] = {pSideParam->lShadow_Top == 0, pSideParam->lShadow_Left == 0,
                            pSideParam->lShadow_Right == 0, pSideParam->lShadow_Bottom == 0};
        int lines = 0;
        IMVA_LOG_AS(kL4, kSrc, kFn, "cdcsSetCSParameters\n");
        cdcsSetCSParameters(rear, CDCSState.IsCarrierSheet, CDCSState.IsCSInvert, CDCSState.nIsMergeMode, erode, cut,
                            int(lSrcWidth), int(lSrcHeight), &lines, enlarge);
        return lines;
    }

    /* Length rules of the fixed-size card modes. */
    void ApplyCardLengthRules() {
        const double l1 = info->nBorderPos_R_X > info->nBorderPos_L_X
                              ? double(info->nBorderPos_R_X - info->nBorderPos_L_X) / CDCSState.nXResolution
                              : 0;
        const double l2 = info->nBorderPos_B_Y > info->nBorderPos_T_Y
                              ? double(info->nBorderPos_B_Y - info->nBorderPos_T_Y) / CDCSState.nYResolution
                              : 0;
        const double length = std::max(l1, l2);
        // The longer box side decides: 1300 pixels at 300 are 4.33 and switch modes 1 and 3 off,
        // 1000 are 3.33 and keep them; mode 2 isn't touched.
        if (length >= 4.2) {
            if ((info->DetectDocType & 3) == 1) {
                IMVA_LOG_AS(kL4, kSrc, kFn, "Disable CDCLFS_TaiwanID mode. dCroppedImageLength=%f\n", length);
                info->DetectDocType &= ~1;
            } else if ((info->DetectDocType & 3) == 3) {
                IMVA_LOG_AS(kL4, kSrc, kFn, "Disable CDCLFS_TaiwanIDwBorder mode. dCroppedImageLength=%f\n", length);
                info->DetectDocType &= ~3;
            }
        }
        // The mode is read again after the switch-off. Mode 1 raises the pending compensation to
        // at least 0.04 and mode 3 to at least 0.1; otherwise a negative value becomes 0 and a
        // positive one stays.
        double& pending = info->dCropCompensation[rear];
        const int mode = info->DetectDocType & 3;
        if (mode == 1)
            pending = std::max(pending, 0.04);
        else if (mode == 3)
            pending = std::max(pending, 0.1);
        else
            pending = pending > 0 ? pending : 0;
    }

    /* Output size; false (the side passes through) when it is empty. */
    bool OutputSize() {
        IMVA_LOG_AS(kL4, kSrc, kFn, "cdcGetCSOutputImageSize\n");
        result = cdcGetCSOutputImageSize(CDCSState.nIsMergeMode, int(lSrcWidth), int(lSrcHeight), cropWithin,
                                         CDCSState.nOrientationAngle, &outW, &outH);
        cdcSetCSTerminateState(rear);
        // Keeps Outputs from ending the state a second time.
        terminated = true;
        // Puts back the detection's angle and the bottoms, grown by CropInsideSheet where a sheet
        // was found, after the calls above, so that the record keeps these values.
        info->dAngleLast[rear] = angle;
        info->nLastImageBottomLeftPos[rear] = bottomLeft;
        info->nLastImageBottomPos[rear] = bottom;
        if (outW < 1 || outH < 1) {
            info->dCropCompensation[rear] = 0;
            passThrough = true;
            return false;
        }
        return true;
    }

    /* A merged page keeps the side for the merge; its size is the merged
     * one once both sides are there. */
    void CaptureForMerge() {
        CDCSImage& side = rear ? CDCSRear : CDCSFront;
        result = Capture(side, ppSrc, lSrcWidth, lSrcHeight, lSrcBytesPerLine, lSamplesPerPixel, lSrcChannelSeq,
                         pIRImage, lIRBytesPerLine, outW, outH, margin, vertical);
        // Capture has used the side's own size; from here outW and outH mean the merged image and
        // stay 0 on a failure.
        outW = outH = 0;
        if (result < 1) return;
        const int mx = int(CDCSState.nXResolution * margin), my = int(CDCSState.nYResolution * margin);
        result = MergedSize(vertical, switchBg, mx, my, &outW, &outH);
        // A failed size after the capture is then a finished call in Outputs, which asks for no
        // more lines.
        mergedDone = true;
    }

    /* Output origin in the source. */
    void OutputOrigin() {
        const CDC_OUTPUT_INFO* out = cdcGetOutputInfo();
        const double a = angle * 0.01745329;
        // Turns the crop's start back by the skew angle and rounds it: at 2 degrees, (1000, 500)
        // becomes 1016.8 and 464.8, so 1017 and 465.
        offX = long(out->CropPosX_Beg * std::cos(a) + out->CropPosY_Beg * std::sin(a) + 0.5);
        offY = long(out->CropPosY_Beg * std::cos(a) - out->CropPosX_Beg * std::sin(a) + 0.5);
    }

    /* The side's geometry: detection, the sheet's recognition, the crop
     * inside it, the output size and origin; a step that settles nothing
     * ends it. */
    void Geometry(long* plDstWidth, long* plDstHeight) {
        // Each step that returns false ends the chain, either with result below 1 or with
        // passThrough set; the entry and Outputs tell the two apart.
        if (!CheckArguments(plDstWidth, plDstHeight) || !StartPage()) return;
        ReadModes();
        if (!ModelDefaults() || !Detect() || !RecogniseSheet()) return;
        ApplyMergeRules();
        if (CDCSState.IsCarrierSheet) {
            if (!CropInsideSheet()) return;
        } else {
            KeepEngineBox();
        }
        if (info->nBottomOpen)
            request = std::max(request, long(cdcOpenBottomRequest(int(lSrcHeight), int(lYResolution))));
        ApplyCardLengthRules();
        if (!OutputSize()) return;
        // merge is tested only now, because ApplyMergeRules may have switched it off.
        if (merge)
            CaptureForMerge();
        else
            OutputOrigin();
    }

    /* The side goes out as it came. */
    void PassThrough() {
        // Read by ImvaReadCDCSImage_2D, which then copies the page; the next geometry call clears
        // it.
        CDCSState.nIsPassThrough = 1;
        request = 0;
        ClearRecognition();
        CDCSImage& side = rear ? CDCSRear : CDCSFront;
        /* A merge asked only for a recognised sheet is no merge on a page
         * without one: the side goes out by itself, as its reader expects. */
        if (merge && (pCDCParam->nCDCFlags & long(Bit(17))) && !CDCSState.IsCarrierSheet) {
            merge = vertical = false;
            CDCSState.nIsMergeMode = 0;
        }
        long pad[3];
        FillPad(int(lSamplesPerPixel), pad);
        // Stays 1 when nothing has to be stored, so a page without a merge counts as a success
        // below.
        int stored = 1;
        if (merge) {
            IMVA_LOG_AS(kL4, kSrc, kFn, "cdcsSetCSImage_2D\n");
            stored = cdcsSetCSImage_2D(&side, ppSrc, int32_t(lSamplesPerPixel), int32_t(lSrcWidth),
                                       int32_t(lSrcHeight), int32_t(lSrcBytesPerLine), pIRImage,
                                       int32_t(lIRBytesPerLine));
        }
        // The merge reader takes the pad values from the first side's record, so they are set
        // although no rendering took place.
        for (int k = 0; k < 3; ++k) side.nDstImagePadVal[k] = int(pad[k]);
        side.nDoPadDocBGColor = 0;
        side.byIRDstImagePadVal = 255;
        offX = offY = 0;
        if (stored < 1) {
            result = stored;
            outW = outH = 0;
        } else if (merge) {
            outW = outH = 0;
            // Margins of 0 make the growth in MergedSize 0, so the sides keep their sizes.
            result = MergedSize(vertical, switchBg, 0, 0, &outW, &outH);
            mergedDone = true;
        } else {
            outW = lSrcWidth, outH = lSrcHeight;
        }
    }

    /* The outputs, none without an output size. */
    void Outputs(long* plHasOutput, long* plSrcRequestLines, long* plDstOffsetX, long* plDstOffsetY,
                 long* plDstWidth, long* plDstHeight) {
        /* A call that failed on its way keeps the lines asked so far (the
         * detection's, from the crop parameters on the crop's); one that
         * finished without an output size asks for none. */
        const bool failed = result < 1 && !passThrough && !mergedDone;
        if (failed) {
            outW = outH = offX = offY = 0;
        } else if (outW < 1 || outH < 1 || (mergedDone && result < 1)) {
            outW = outH = offX = offY = request = 0;
        }
        // Calls that stopped before OutputSize end the state here; before StartPage the side isn't
        // known and 0 is used.
        if (!terminated) cdcSetCSTerminateState(checked ? rear : 0);
        if (pageMode) request = 0;
        const bool hasOutput = outW >= 1 && outH >= 1;
        if (plHasOutput) {
            *plHasOutput = hasOutput;
            // A merged duplex front may have no size yet, and that isn't an error. The test hangs
            // on plHasOutput, so the geometry-only call, which passes null, doesn't get this code
            // here.
            if (!hasOutput && result >= 1 && !(merge && duplexFront)) {
                IMVA_LOG_AS(kL1, kSrc, kFn, "Error!! No output image.\n");
                result = kCdcNoOutput;
            }
        }
        if (plSrcRequestLines) *plSrcRequestLines = request;
        if (plDstOffsetX) *plDstOffsetX = offX;
        if (plDstOffsetY) *plDstOffsetY = offY;
        if (plDstWidth) *plDstWidth = outW;
        if (plDstHeight) *plDstHeight = outH;
    }
};

}  // namespace

int ImvaCarrierSheet_2D(const CSParam* pCSParam, const CDC_CROP_SETTINGS* pCDCParam,
                        const CDC_BORDER_SETTINGS* pSideParam, uint8_t* const* ppSrc, long lSrcWidth, long lSrcHeight,
                        long lSrcBytesPerLine, long lBitsPerSample, long lSamplesPerPixel, int lSrcChannelSeq,
                        long lXResolution, long lYResolution, const uint8_t* pIRImage, long lIRBytesPerLine,
                        long* plHasOutput, CDC_BAD_PIXEL_INFO* pPageInfo, float* pfSkewedAngle,
                        long* plSrcRequestLines, long* plDstOffsetX, long* plDstOffsetY, long* plDstWidth,
                        long* plDstHeight) {
    IMVA_LOG(kL3, kSrc, "In\n");
    cdcSetRearSide(1);
    if (pPageInfo && pPageInfo->nInitialised != 1) *pPageInfo = CDC_BAD_PIXEL_INFO{1, 0};
    if (pfSkewedAngle) *pfSkewedAngle = 0;
    // Cleared on each call, so that a pass-through of the last side doesn't decide how this one is
    // read.
    CDCSState.nIsPassThrough = 0;
    SheetCall call{pCSParam, pCDCParam, pSideParam, ppSrc, lSrcWidth, lSrcHeight, lSrcBytesPerLine, lBitsPerSample,
                   lSamplesPerPixel, lSrcChannelSeq, lXResolution, lYResolution, pIRImage, lIRBytesPerLine,
                   pPageInfo, pfSkewedAngle};
    call.Geometry(plDstWidth, plDstHeight);
    if (call.passThrough) call.PassThrough();
    call.Outputs(plHasOutput, plSrcRequestLines, plDstOffsetX, plDstOffsetY, plDstWidth, plDstHeight);
    cdcSetRearSide(0);
    IMVA_LOG(kL3, kSrc, "MSGOut: %d\n", call.result);
    return call.result;
}

int ImvaReadCDCSImage_2D(const CdcReadArgs& a) {
    IMVA_LOG(kL3, kSrc, "In\n");
    cdcSetRearSide(1);
    const CDC_INFO* info = cdcGetCDCInfo();
    int result;
    // In merge mode the sides lie in their captures, and ImvaReadCDCSMergeImage is the reader to
    // call.
    if (CDCSState.nIsMergeMode) {
        IMVA_LOG(kL1, kSrc, "Error!! Wrong calling sequence.\n");
        result = kCdcWrongProcedure;
    } else if (a.depth != 8 || (a.channels != 1 && a.channels != 3 && a.channels != 4) ||
               static_cast<unsigned long>(a.srcSequence) > 5 || static_cast<unsigned long>(a.dstSequence) > 5) {
        IMVA_LOG(kL1, kSrc, "Error!! Wrong parameters.\n");
        result = kCdcUnsupported;
    } else if (!info->IsNoOutput && (!a.dst || a.dstBytesPerLine < 1)) {
        // Without a buffer nothing is drawn and the call still succeeds; with IsNoOutput set the
        // missing buffer is let through to the branches below.
        IMVA_LOG(kL1, kSrc, "Warning!! No output image buffer.\n");
        result = kCdcOk;
    } else if (CDCSState.nIsPassThrough) {
        IMVA_LOG(kL4, kSrc, "cdcResetCDCPage_2D\n");
        result = cdcResetCDCPage_2D(a.src, a.dst, 8, a.channels, a.srcSequence, a.dstSequence, a.srcWidth,
                                    a.srcHeight, a.srcBytesPerLine, a.dstBytesPerLine, a.irSrc, a.irDst,
                                    a.irSrcBytesPerLine, a.irDstBytesPerLine);
        if (a.padDocColour) *a.padDocColour = 0;
        if (a.padValue) FillPad(int(a.channels), a.padValue);
        if (a.irPad) *a.irPad = 255;
    } else {
        long padDoc = 0, docType = 0, w = a.dstWidth ? *a.dstWidth : 0, h = a.dstHeight ? *a.dstHeight : 0,
             corners = 0;
        // The reader writes into locals, and the caller's values for these five change only on
        // success. Width and height go in with the caller's values, and a result the caller didn't
        // ask for still has a place to land.
        CdcReadArgs own = a;
        own.padDocColour = &padDoc, own.docType = &docType, own.dstWidth = &w, own.dstHeight = &h;
        own.haveCorners = &corners;
        IMVA_LOG(kL4, kSrc, "ImvaReadCDCImage_2D\n");
        result = ImvaReadCDCImage_2D(own);
        if (result >= 1) {
            if (a.padDocColour) *a.padDocColour = padDoc;
            if (a.docType) *a.docType = docType;
            if (a.dstWidth) *a.dstWidth = w;
            if (a.dstHeight) *a.dstHeight = h;
            if (a.haveCorners) *a.haveCorners = corners != 0;
        }
    }
    cdcSetRearSide(0);
    IMVA_LOG(kL3, kSrc, "MSGOut: %d\n", result);
    return result;
}

int ImvaReadCDCSMergeImage(uint8_t* pDstImage, long* plDstImagePadVal, long lDstChannelSeq, long lDstBytesPerLine,
                           uint8_t* pIRDstImage, uint8_t* pbyIRDstImagePadVal, long lIRDstBytesPerLine,
                           long* plDoPadDocBGColor, long* plDstWidth, long* plDstHeight) {
    IMVA_LOG(kL3, kSrc, "In\n");
    cdcSetRearSide(1);
    const CDC_INFO* info = cdcGetCDCInfo();
    const long W = CDCSLayout.nWidth, H = CDCSLayout.nHeight;
    const CDCSImage* first = CDCSState.IsCSInvert == 1 ? &CDCSRear : &CDCSFront;
    const CDCSImage* second = CDCSState.IsCSInvert == 1 ? &CDCSFront : &CDCSRear;
    int result = 1, chans = 1;
    if (!CDCSState.nIsMergeMode) {
        IMVA_LOG(kL1, kSrc, "Error!! Wrong calling sequence.\n");
        result = kCdcWrongProcedure;
    } else if (CDCSState.nSamplesPerPixel == 1 ? lDstChannelSeq != 0 : static_cast<unsigned long>(lDstChannelSeq - 1) > 4) {
        // One sample needs sequence 0, more need 1 to 5; 0 wraps to a huge number after the
        // subtraction and is refused as well.
        IMVA_LOG(kL1, kSrc, "Error!! Wrong parameters.\n");
        result = kCdcUnsupported;
    } else if (!pDstImage || lDstBytesPerLine < 1 || (pIRDstImage != nullptr) != (lIRDstBytesPerLine > 0)) {
        IMVA_LOG(kL1, kSrc, "Error!! Wrong parameters.\n");
        result = kCdcWrongParams;
    } else if (!first->nIsReady || !second->nIsReady) {
        IMVA_LOG(kL1, kSrc, "Error!! No output image.\n");
        result = kCdcNoOutput;
    }
    if (result == 1) {
        // Sequences 1 and 3 are written with three samples, 2, 4 and 5 with four, whatever the
        // captures hold.
        if (CDCSState.nSamplesPerPixel != 1) chans = lDstChannelSeq == 1 || lDstChannelSeq == 3 ? 3 : 4;
        if (plDoPadDocBGColor) *plDoPadDocBGColor = first->nDoPadDocBGColor != 0;
        if (plDstImagePadVal)
            for (int k = 0; k < 3; ++k) plDstImagePadVal[k] = first->nDstImagePadVal[k];
        if (pbyIRDstImagePadVal) *pbyIRDstImagePadVal = first->byIRDstImagePadVal;
        // Filled with 255 first, so the plane is defined even when a side has no infrared image
        // and the merge gets none.
        if (pIRDstImage) memset(pIRDstImage, 255, size_t(H) * size_t(lIRDstBytesPerLine));
        const bool ir = pIRDstImage && first->pbyIRImage && second->pbyIRImage;
        IMVA_LOG(kL4, kSrc, "cdcsGetCSMergeImage\n");
        result = cdcsGetCSMergeImage(pDstImage, chans, int32_t(lDstChannelSeq), int32_t(lDstBytesPerLine),
                                     ir ? pIRDstImage : nullptr, int32_t(ir ? lIRDstBytesPerLine : 0), &CDCSState,
                                     first, second, &CDCSLayout);
        // The captures are released whether or not the merge succeeded, so it can't be tried again
        // from them.
        cdcsFreeCSImage(&CDCSFront);
        cdcsFreeCSImage(&CDCSRear);
        const int erode = CDCSState.nErodeDarkBorder;
        // The erosion held back in Capture runs here, once, on the joined image.
        if (result >= 1 && (erode == 1 || erode == 2 || erode == 5))
            result = ImvaEdgeClean(info->AdaptiveMode, erode == 5, pDstImage, 8, chans,
                                   int(lDstChannelSeq), int(W), int(H), lDstBytesPerLine, CDCSState.nXResolution,
                                   CDCSState.nYResolution, pIRDstImage, lIRDstBytesPerLine, CDCSState.dEdgeFill_Top,
                                   CDCSState.dEdgeFill_Left, CDCSState.dEdgeFill_Right, CDCSState.dEdgeFill_Bottom);
    }
    // The sizes are handed out on errors too, taken from the layout before any check.
    if (plDstWidth) {
        *plDstWidth = W;
        IMVA_LOG(kL3, kSrc, "DstWidth=%d\n", int(W));
    }
    if (plDstHeight) {
        *plDstHeight = H;
        IMVA_LOG(kL3, kSrc, "DstHeight=%d\n", int(H));
    }
    cdcSetRearSide(0);
    IMVA_LOG(kL3, kSrc, "MSGOut: %d\n", result);
    return result;
}

int ImvaCarrierSheet(const CSParam* pCSParam, const CDC_CROP_SETTINGS* pCDCParam,
                     const CDC_BORDER_SETTINGS* pSideParam, const uint8_t* pSrc, long lSrcWidth, long lSrcHeight,
                     long lSrcBytesPerLine, long lBitsPerSample, long lSamplesPerPixel, int lSrcChannelSeq,
                     long lXResolution, long lYResolution, const uint8_t* pIRImage, long lIRBytesPerLine,
                     long* plHasOutput, CDC_BAD_PIXEL_INFO* pPageInfo, float* pfSkewedAngle, long* plSrcRequestLines,
                     long* plDstOffsetX, long* plDstOffsetY, long* plDstWidth, long* plDstHeight) {
    IMVA_LOG(kL3, kSrc, "In\n");
    int r;
    if (lSrcHeight < 1 || lSrcBytesPerLine < 1 || !pSrc) {
        IMVA_LOG(kL1, kSrc, "Error!! Wrong parameters.\n");
        r = kCdcWrongParams;
    } else if (uint8_t** lines = cdcLineArray(pSrc, lSrcHeight, lSrcBytesPerLine, kSrc, __func__)) {
        r = ImvaCarrierSheet_2D(pCSParam, pCDCParam, pSideParam, lines, lSrcWidth, lSrcHeight, lSrcBytesPerLine,
                                lBitsPerSample, lSamplesPerPixel, lSrcChannelSeq, lXResolution, lYResolution,
                                pIRImage, lIRBytesPerLine, plHasOutput, pPageInfo, pfSkewedAngle, plSrcRequestLines,
                                plDstOffsetX, plDstOffsetY, plDstWidth, plDstHeight);
        cdcFree(lines);
    } else {
        r = kCdcNoMemory;
    }
    IMVA_LOG(kL3, kSrc, "MSGOut: %d\n", r);
    return r;
}

int ImvaReadCDCSImage(const uint8_t* pSrc, const uint8_t* pSrcBottom, const CdcReadArgs& a) {
    // Shares the rules of ImvaReadCDCSImage_2D, which is passed in as the reader: geometry first,
    // and no merge.
    return cdcReadContiguousImage(kSrc, __func__, pSrc, pSrcBottom, a, ImvaReadCDCSImage_2D);
}

namespace {

/* The crop-deskew engine's geometry-only path on a page in a carrier
 * sheet: a zeroed sheet record of the callers' sheet types. */
int InfoGeometry(int sheetTypes, const CDC_CROP_SETTINGS* settings, const CDC_BORDER_SETTINGS* side,
                 uint8_t* const* src, long width, long height, long bytesPerLine, long channels, int sequence,
                 long xRes, long yRes, const uint8_t* ir, long irBytesPerLine, CDC_BAD_PIXEL_INFO* bad, float* angle,
                 long* originX, long* originY, long* dstWidth, long* dstHeight) {
    // The zeroed record means simplex, so a call that passes the argument checks starts a new page
    // and clears the last recognition and captures.
    CSParam sheet{};
    sheet.CarrierSheetType = sheetTypes;
    return ImvaCarrierSheet_2D(&sheet, settings, side, src, width, height, bytesPerLine, 8, channels, sequence, xRes,
                               yRes, ir, irBytesPerLine, nullptr, bad, angle, nullptr, originX, originY, dstWidth,
                               dstHeight);
}

// The install runs as this constant is initialised, and the comma yields true. g_engine starts as
// constant nulls, set before any such initialiser runs, so the entries can't be wiped afterwards.
// They are listed in the member order of CdcSheetEngine.
const bool kSheetEngineInstalled =
    (cdcInstallSheetEngine({[] { return m2sSetCarrierSheetType(0, 0); }, &InfoGeometry, &ImvaReadCDCSImage_2D,
                            &cdcsIsSheet}),
     true);

}  // namespace

}  // namespace imva
