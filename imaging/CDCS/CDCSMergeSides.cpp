/* The merge of two sides: the carrier-sheet engine in merge mode on the
 * front and on the rear, the merged image drawn from both captured sides
 * and laid into the caller's output size. */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "CDC/CDCCommon.h"
#include "CDCSCarrierSheet.h"
#include "CDCSMergeState.h"
#include "CDCSMergeTwoSides.h"
#include "core/ImvaMemory.h"

namespace imva {
namespace {

// Runs the carrier-sheet engine on the front side and then on the rear, asks it for the merged
// image, and lays that image into the size the caller wants. The flat-buffer entry point builds
// line arrays and passes them to the _2D function, which checks the arguments, turns them into
// engine settings and flags, and picks the buffer to draw into. The engine works in that buffer,
// which may already be the output, so the layout step has to cope with source and destination
// being the same memory. Process-wide modes for background switching and whole-image output feed
// into the flags and are cleared when the _2D merge ends.
constexpr const char* kSrc = "CDCSMergeTwoSides.c";
constexpr uint32_t kErr = 0x80000001u, kTrace = 0x80000002u, kCall = 0x80000003u, kFree = 0x80000009u;
/* the layout logs as the merge it belongs to */
const char* const kMerge = "m2sMergeTwoSides_2D";

// The shift is done on an unsigned long because bit 31 is used below, and that bit would not fit a
// signed 32-bit long.
constexpr unsigned long Bit(int n) { return 1ul << n; }

// Shrinks an edge fill when the extra crop is negative by at least reach times the unit. The step
// is 2% of the unit, and the fill never drops below that step. With unit 300 and reach 0.06 the
// step is 6 and the crop must be -18 or less: a fill of 20 becomes 14, and a fill of 10 becomes 6
// rather than 4. A fill already at or below the step is left alone.
void AdjustEdgeFill(long unit, long extra, double reach, long* fill, const char* name, const char* fn) {
    const long t = long(unit * 0.02);
    if (extra < 0 && *fill > t && extra <= -long(unit * reach)) {
        *fill = std::max(t, *fill - t);
        IMVA_LOG_AS(kTrace, kSrc, fn, "In: Adjust EdgeFill range: %s=%ld\n", name, *fill);
    }
}

// Packs the merge options into the engine's flag word. Bits 6, 10 and 28 are set whatever the
// options are; bits 20 and 21 differ per side and are added later, in the loop over the two sides.
unsigned long MergeFlags(const M2sMergeParams& p) {
    const int erode = p.nDoErodeDarkBorder;
    unsigned long f = Bit(6) | Bit(10) | Bit(28);
    if (p.nDoCrop) f |= Bit(0);
    if (p.nDoDeskew) f |= Bit(1);
    if (p.nKeepShadow) f |= Bit(2);
    // The process-wide mode can switch this on even when the parameter is 0; the whole-image bit
    // below works the same way. Both modes must therefore still hold their values when the flags
    // are built.
    if (p.nDoSwitchBackground || cdcGetSwitchBackgroundMode()) f |= Bit(3);
    if (p.nIsPageMode || cdcGetWholeImageMode()) f |= Bit(4);
    // Two independent reasons lead to this bit: the direct request, or a carrier-sheet check on a
    // document that is not top aligned. The second reason also sets bits 25 and 26 further down.
    if (p.nDoUseBgLum || (p.nCheckCarrierSheet && p.nIsNotTopAlignedDoc)) f |= Bit(5);
    if (p.nDoDeskewReferFront) f |= Bit(8);
    if (p.nCheckCarrierSheet) f |= Bit(9);
    if (p.nDoVerticalMerge) f |= Bit(11);
    // Bit 12 is common to erode modes 1, 3, 4 and 5, and modes 3, 4 and 5 each add one bit of
    // their own: 15, 22 and 29. Mode 3 thus gives bits 12 and 15, while mode 2 sets none of them.
    if (erode == 1 || erode == 3 || erode == 4 || erode == 5) f |= Bit(12);
    if (p.nIsA5Sheet) f |= Bit(13);
    if (p.nDoFillBadPixels) f |= Bit(14);
    if (erode == 3) f |= Bit(15);
    if (p.nDoCropReferFront) f |= Bit(16);
    if (p.nDisableSideRecognize) f |= Bit(18);
    // Side inversion counts only together with disabled side recognition, so bit 19 never appears
    // without bit 18.
    if (p.nDisableSideRecognize && p.nDoSideInvert) f |= Bit(19);
    if (erode == 4) f |= Bit(22);
    // Cropping within the image is passed on only for a crop without deskew; asking for deskew
    // drops this bit.
    if (p.nDoCrop && p.nDoCropWithinImage && !p.nDoDeskew) f |= Bit(23);
    if (p.nCheckCarrierSheet && p.nIsNotTopAlignedDoc) f |= Bit(25) | Bit(26);
    if (erode == 5) f |= Bit(29);
    if (p.nDoUseIREdgeOnly) f |= Bit(30);
    if (p.nDoDetectBGOnBottomOnly) f |= Bit(31);
    return f;
}

/* Lays an engine image (pitch pe, w x h, b bytes a pixel) into the output
 * (pitch po, wo x ho): rows top-aligned, columns centred, the rest filled;
 * with noise the margins are roughened around the fill colour. The IR
 * image follows with one byte a pixel and no noise. Returns the step
 * result, or 0 with *memFail set when scratch memory runs out. */
struct Layout {
    const uint8_t* img;
    long pe;
    uint8_t* dst;
    long po;
    const uint8_t* ir;
    long pie;
    uint8_t* irDst;
    // A pitch of 0 here means there is no IR output, and the IR half of the layout is skipped.
    long pio;
    long w, h, wo, ho, b, seq;
    // Three fill values, matched by index to the channel offsets looked up for the pixel format.
    // One-byte pixels use just the first.
    const long* pad;
    uint8_t irPad;
    bool noise;
};

// Returns 0 when the layout is done or nothing had to be moved, and then leaves *status as it was.
// On failure it returns a negative result and sets *status: -4001 with -1012 for memory, -4005
// with -1015 for a channel order that cannot be resolved.
long PadToSize(const Layout& L, long* status) {
    // L0 is the left margin in the output and S the number of source columns skipped on the left;
    // at least one of them is 0. An 80 wide image in a 101 wide output gives L0=10, S=0 and X=90,
    // so the odd column falls to the right margin. A 100 wide image in an 80 wide output gives
    // L0=0, S=10 and X=80.
    const long L0 = L.wo >= L.w ? (L.wo - L.w) / 2 : 0, S = L.wo >= L.w ? 0 : (L.w - L.wo) / 2;
    const long X = L.wo >= L.w ? L0 + L.w : L.wo;
    // One block serves four rows: an image row, an output fill row, and the same pair for IR. The
    // pitches must cover w or wo pixels, because the rows are copied here by pixel count.
    const uint64_t size = uint64_t(L.pe) + uint64_t(L.po) + uint64_t(L.pie) + uint64_t(L.pio);
    auto* block = static_cast<uint8_t*>(cdcAllocateMemoryInternal(nullptr, size));
    if (!block) {
        IMVA_LOG_AS(kErr, kSrc, kMerge, "Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(size));
        *status = -1012;
        return -4001;
    }
    std::vector<int32_t> clamp;
    if (L.noise) {
        clamp.resize(288);
        // Clamping table with an offset of 16, so that slightly negative sums can still be used as
        // an index. A byte plus noise of -6 to 6 lands on index 10 to 277, inside the 288 entries.
        // For example 250+6 reads entry 272 and gives 255, and 3-6 reads entry 13 and gives 0.
        for (int i = 0; i < 288; ++i) clamp[size_t(i)] = std::min(std::max(i - 16, 0), 255);
    }
    uint8_t *row = block, *fill = block + L.pe, *irRow = fill + L.po, *irFill = irRow + L.pie;
    long result = 0;
    const bool same = L.wo == L.w && L.ho == L.h;
    // Skipped when image and output are the same memory with the same pitch and size, since the
    // pixels are then already in place. A pitch difference alone still needs the copy.
    if (L.img && L.dst && L.w >= 1 && L.h >= 1 && !(L.img == L.dst && L.pe == L.po && same)) {
        int pos[4] = {0, 0, 0, 0};
        // The fill row is built just for differing sizes. With equal sizes both margins are empty
        // and no row lies below the image, so the fill row is never read.
        if (!same) {
            if (L.b == 1) {
                memset(fill, int(L.pad[0]), size_t(L.po));
            } else if (cdcGetRGBChannelSequence(int(L.b), int(L.seq), pos) < 1) {
                *status = -1015;
                // No return here: the result stops the row loop and the IR part, and control still
                // reaches the release of the scratch block at the end.
                result = -4005;
            } else {
                for (long x = 0; x < L.wo; ++x) {
                    uint8_t* p = fill + x * L.b;
                    // Written before the three colours, so a colour wins should it share this
                    // offset.
                    p[pos[3]] = 0;
                    for (int k = 0; k < 3; ++k) p[pos[k]] = uint8_t(L.pad[k]);
                }
            }
        }
        // Roughens the pixels from column from up to, but not including, to. Each of the three
        // colour channels gets its own random draw, and a fourth byte keeps the value from the
        // fill row.
        auto rough = [&](uint8_t* p, long from, long to) {
            if (!L.noise) return;
            for (long x = from; x < to; ++x) {
                uint8_t* q = p + x * L.b;
                if (L.b == 1) {
                    q[0] = uint8_t(clamp[size_t(q[0] + rand() % 13 - 6 + 16)]);
                } else {
                    for (int k = 0; k < 3; ++k) q[pos[k]] = uint8_t(clamp[size_t(q[pos[k]] + rand() % 13 - 6 + 16)]);
                }
            }
        };
        // Rows must go from top to bottom. When the image is compacted in its own buffer, say from
        // a pitch of 400 to 300, output row 1 covers bytes 300 to 599 and source row 2 starts at
        // 800, still unread. This holds as long as the output pitch is not larger than the image
        // pitch.
        for (long r = 0; result == 0 && r < L.ho; ++r) {
            uint8_t* o = L.dst + r * L.po;
            if (r < L.h) {
                // The row goes through scratch because output and image may share memory: moving
                // it right by L0 would be an overlapping memcpy, and the left margin would
                // overwrite pixels not yet copied.
                memcpy(row, L.img + r * L.pe, size_t(L.w * L.b));
                memcpy(o + L0 * L.b, row + S * L.b, size_t((X - L0) * L.b));
                if (L0 > 0) memcpy(o, fill, size_t(L0 * L.b));
                if (X < L.wo) memcpy(o + X * L.b, fill + X * L.b, size_t((L.wo - X) * L.b));
                rough(o, 0, L0);
                rough(o, X, L.wo);
            } else {
                memcpy(o, fill, size_t(L.wo * L.b));
                rough(o, 0, L.wo);
            }
        }
    }
    // Uses the same L0, S and X as the colour image, with one byte a pixel, so both outputs stay
    // aligned column for column. A failed colour layout skips this part.
    if (result == 0 && L.pio > 0 && L.irDst && L.ir && L.w >= 1 && L.h >= 1 &&
        !(L.ir == L.irDst && L.pie == L.pio && same)) {
        memset(irFill, L.irPad, size_t(L.pio));
        for (long r = 0; r < L.ho; ++r) {
            uint8_t* o = L.irDst + r * L.pio;
            if (r < L.h) {
                memcpy(irRow, L.ir + r * L.pie, size_t(L.w));
                memcpy(o + L0, irRow + S, size_t(X - L0));
                if (L0 > 0) memcpy(o, irFill, size_t(L0));
                if (X < L.wo) memcpy(o + X, irFill + X, size_t(L.wo - X));
            } else {
                memcpy(o, irFill, size_t(L.wo));
            }
        }
    }
    if (L.noise) IMVA_LOG_AS(kFree, kSrc, kMerge, "In: Free memory-pnRGBMem=%p\n", static_cast<void*>(clamp.data()));
    IMVA_LOG_AS(kFree, kSrc, kMerge, "In: Free memory-pPadMem=%p\n", static_cast<void*>(block));
    FreeMemoryInternal(block);
    return result;
}

/* One line per argument, in the order of the merge's argument list, then
 * the crop-deskew engine's two modes. */
void LogArguments(const M2sMergeParams& p, const void* pSrcA, const void* pSrcB, const void* pDst,
                  const void* pIRSrcA, const void* pIRSrcB, const void* pIRDst, const M2sMergeOutputs* o) {
    auto value = [](const char* name, long v) { IMVA_LOG_AS(kTrace, kSrc, kMerge, "In: %s=%d\n", name, int(v)); };
    auto pointer = [](const char* name, const void* v) { IMVA_LOG_AS(kTrace, kSrc, kMerge, "In: %s=%p\n", name, v); };
    IMVA_LOG_AS(kTrace, kSrc, kMerge, "In: wVID=0x%4x\n", p.wVID);
    IMVA_LOG_AS(kTrace, kSrc, kMerge, "In: wPID=0x%4x\n", p.wPID);
    pointer("pSrcA", pSrcA);
    pointer("pSrcB", pSrcB);
    pointer("pDst", pDst);
    const struct {
        const char* name;
        long v;
    } first[] = {{"nAdaptiveMode", p.nAdaptiveMode},
                 {"nIsFirstScan", p.nIsFirstScan},
                 {"nDoCrop", p.nDoCrop},
                 {"nDoCropReferFront", p.nDoCropReferFront},
                 {"nDoCropWithinImage", p.nDoCropWithinImage},
                 {"nDisableCropWithCornersT_F", p.nDisableCropWithCornersT_F},
                 {"nDisableCropWithCornersB_F", p.nDisableCropWithCornersB_F},
                 {"nDisableCropWithCornersT_R", p.nDisableCropWithCornersT_R},
                 {"nDisableCropWithCornersB_R", p.nDisableCropWithCornersB_R},
                 {"nDoDeskew", p.nDoDeskew},
                 {"nDoDeskewReferFront", p.nDoDeskewReferFront},
                 {"nCheckCarrierSheet", p.nCheckCarrierSheet},
                 {"nIsA5Sheet", p.nIsA5Sheet},
                 {"nDoVerticalMerge", p.nDoVerticalMerge},
                 {"nDisableSideRecognize", p.nDisableSideRecognize},
                 {"nDoSideInvert", p.nDoSideInvert},
                 {"nIsNotTopAlignedDoc", p.nIsNotTopAlignedDoc},
                 {"nDoSwitchBackground", p.nDoSwitchBackground},
                 {"nDoSetPaddedColor", p.nDoSetPaddedColor},
                 {"nDoFillBadPixels", p.nDoFillBadPixels},
                 {"nDoErodeDarkBorder", p.nDoErodeDarkBorder},
                 {"nDoDetectDocType", p.nDoDetectDocType},
                 {"nIsPageMode", p.nIsPageMode},
                 {"nDoUseIREdgeOnly", p.nDoUseIREdgeOnly},
                 {"nEnableBGColor", p.nEnableBGColor},
                 {"nBGColorA", p.nBGColorA},
                 {"nBGColorB", p.nBGColorB},
                 {"nUserDefinedBGColor", p.nUserDefinedBGColor},
                 {"nNonuniformBlackBG", p.nNonuniformBlackBG},
                 {"nDoUseBgLum", p.nDoUseBgLum},
                 {"nDoDetectBGOnBottomOnly", p.nDoDetectBGOnBottomOnly},
                 {"nKeepShadow", p.nKeepShadow},
                 {"nFrontRotateAngle", p.nFrontRotateAngle},
                 {"nRearRotateAngle", p.nRearRotateAngle},
                 {"nFrontVerticalNoFlip", p.nFrontVerticalNoFlip},
                 {"nGetRotateAngle", p.nGetRotateAngle},
                 {"nRotateAngle", p.nRotateAngle},
                 {"lShadow_F_Top", p.lShadow_F[0]},
                 {"lShadow_F_Bottom", p.lShadow_F[1]},
                 {"lShadow_F_Left", p.lShadow_F[2]},
                 {"lShadow_F_Right", p.lShadow_F[3]},
                 {"lShadow_R_Top", p.lShadow_R[0]},
                 {"lShadow_R_Bottom", p.lShadow_R[1]},
                 {"lShadow_R_Left", p.lShadow_R[2]},
                 {"lShadow_R_Right", p.lShadow_R[3]},
                 {"lDetectSideRange_F", p.lDetectSideRange_F},
                 {"lDetectSideRange_R", p.lDetectSideRange_R},
                 {"lBitsPerPixel", p.lBitsPerPixel},
                 {"lSrcChannelSeq", p.lSrcChannelSeq},
                 {"lDstChannelSeq", p.lDstChannelSeq},
                 {"lWidth", p.lWidth},
                 {"lHeight", p.lHeight},
                 {"lBytesPerLine", p.lBytesPerLine},
                 {"lXResolution", p.lXResolution},
                 {"lYResolution", p.lYResolution}};
    for (const auto& a : first) value(a.name, a.v);
    pointer("pIRSrcA", pIRSrcA);
    pointer("pIRSrcB", pIRSrcB);
    pointer("pIRDst", pIRDst);
    value("lIRSrcBytesPerLine", p.lIRSrcBytesPerLine);
    pointer("plIRDstBytesPerLine", o ? o->plIRDstBytesPerLine : nullptr);
    const struct {
        const char* name;
        long v;
    } second[] = {{"lResolutionUnit", p.lResolutionUnit},
                  {"lExtraCrop_Top", p.lExtraCrop_Top},
                  {"lExtraCrop_Bottom", p.lExtraCrop_Bottom},
                  {"lExtraCrop_Left", p.lExtraCrop_Left},
                  {"lExtraCrop_Right", p.lExtraCrop_Right},
                  {"lExtraCropCompensationDocMax", p.lExtraCropCompensationDocMax},
                  {"lExtraCropCompensation", p.lExtraCropCompensation},
                  {"lEdgeFill_Top", p.lEdgeFill_Top},
                  {"lEdgeFill_Bottom", p.lEdgeFill_Bottom},
                  {"lEdgeFill_Left", p.lEdgeFill_Left},
                  {"lEdgeFill_Right", p.lEdgeFill_Right},
                  {"byFillR", p.byFillR},
                  {"byFillG", p.byFillG},
                  {"byFillB", p.byFillB},
                  {"nDoFixedSizeCrop", p.nDoFixedSizeCrop}};
    for (const auto& a : second) value(a.name, a.v);
    pointer("plBadPixelsCountA", o ? o->plBadPixelsCountA : nullptr);
    pointer("plBadPixelsCountB", o ? o->plBadPixelsCountB : nullptr);
    pointer("plDstWidth", o ? o->plDstWidth : nullptr);
    pointer("plDstHeight", o ? o->plDstHeight : nullptr);
    pointer("plDstBytesPerLine", o ? o->plDstBytesPerLine : nullptr);
    pointer("plStatus", o ? o->plStatus : nullptr);
    value("nSwitchBgMode", cdcGetSwitchBackgroundMode());
    value("nCDCPageMode", cdcGetWholeImageMode());
}

}  // namespace

// The sources are arrays of row pointers, while the output is one contiguous block. If *pDst is
// null the function allocates it and on success the caller owns it; otherwise the caller's buffer
// is used and never freed here. The IR output follows the same rule. With fixed-size cropping, the
// width and height outputs are also inputs.
long m2sMergeTwoSides_2D(const M2sMergeParams& p, uint8_t* const* pSrcA, uint8_t* const* pSrcB, uint8_t** pDst,
                         const uint8_t* pIRSrcA, const uint8_t* pIRSrcB, uint8_t** pIRDst, M2sMergeOutputs* o) {
    IMVA_LOG(kTrace, kSrc, "In\n");
    LogArguments(p, pSrcA, pSrcB, pDst, pIRSrcA, pIRSrcB, pIRDst, o);
    CDC_BAD_PIXEL_INFO info[2] = {{1, 0}, {1, 0}};
    CSParam cs{};
    cs.nIsDuplex = 1;
    cs.nRearRotateAngle = p.nRearRotateAngle;
    cs.CarrierSheetType = m2sSetCarrierSheetType(0, 0);
    cs.nFrontVerticalNoFlip = p.nFrontVerticalNoFlip != 0;
    cs.nFrontRotateAngle = p.nFrontRotateAngle;
    long fillT = p.lEdgeFill_Top, fillL = p.lEdgeFill_Left, fillR = p.lEdgeFill_Right, fillB = p.lEdgeFill_Bottom;
    // Top and bottom need an extra crop of at least 6% of the unit before their fill shrinks, left
    // and right just 4%. The adjusted values go to the engine, and the caller's parameters stay
    // unchanged.
    AdjustEdgeFill(p.lResolutionUnit, p.lExtraCrop_Top, 0.06, &fillT, "lEdgeFill_Top", __func__);
    AdjustEdgeFill(p.lResolutionUnit, p.lExtraCrop_Left, 0.04, &fillL, "lEdgeFill_Left", __func__);
    AdjustEdgeFill(p.lResolutionUnit, p.lExtraCrop_Right, 0.04, &fillR, "lEdgeFill_Right", __func__);
    AdjustEdgeFill(p.lResolutionUnit, p.lExtraCrop_Bottom, 0.06, &fillB, "lEdgeFill_Bottom", __func__);
    CDC_CROP_SETTINGS cp{};
    cp.wVID = p.wVID;
    cp.wPID = p.wPID;
    cp.nDoInternalSettings = 1;
    cp.nAdaptiveMode = p.nAdaptiveMode != 0;
    cp.nIsFirstDoc = p.nIsFirstScan != 0;
    cp.nCDCFlags = long(MergeFlags(p));
    cp.lResolutionUnit = p.lResolutionUnit;
    cp.nDoSetPaddedColor = p.nDoSetPaddedColor;
    cp.byFillR = p.byFillR, cp.byFillG = p.byFillG, cp.byFillB = p.byFillB;
    cp.nGetRotateAngle = p.nGetRotateAngle;
    cp.lOrientationAngle = p.nRotateAngle;
    cp.lExtraCrop_Top = p.lExtraCrop_Top, cp.lExtraCrop_Left = p.lExtraCrop_Left;
    cp.lExtraCrop_Right = p.lExtraCrop_Right, cp.lExtraCrop_Bottom = p.lExtraCrop_Bottom;
    cp.lExtraCropCompensationDocMax = p.lExtraCropCompensationDocMax;
    cp.lExtraCropCompensation = p.lExtraCropCompensation;
    cp.lEdgeFill_Top = fillT, cp.lEdgeFill_Left = fillL, cp.lEdgeFill_Right = fillR, cp.lEdgeFill_Bottom = fillB;
    // Only the low two bits matter: 1 and 3 pass through, and 0 and 2 turn detection off. A value
    // of 5 has low bits 1 and so gives 1.
    cp.nDetectDocType = (p.nDoDetectDocType & 3) == 1 ? 1 : (p.nDoDetectDocType & 3) == 3 ? 3 : 0;

    // The output depth follows the destination channel code, not the source depth. A 24-bit source
    // with code 0 gives 8 bits, with 1 or 3 gives 24, and with 2, 4 or 5 gives 32.
    const long bits = p.lBitsPerPixel == 8 ? 8
                      : p.lDstChannelSeq == 0 ? 8
                      : (p.lDstChannelSeq == 1 || p.lDstChannelSeq == 3) ? 24
                                                                          : 32;
    /* The source's channel code must fit its pixel size: a four-byte code
     * on three-byte pixels would read into the next pixel. */
    const long s = p.lSrcChannelSeq;
    // An unknown pixel size counts as fitting here, so that it can reach the depth check below and
    // be reported as unsupported rather than as a wrong parameter.
    const bool srcFits = p.lBitsPerPixel == 8    ? s == 0
                         : p.lBitsPerPixel == 24 ? s == 1 || s == 3
                         : p.lBitsPerPixel == 32 ? s == 2 || s == 4 || s == 5
                                                 : true;
    // The cast to unsigned turns a negative code into a huge number, so one comparison rejects
    // both ends of the range.
    const bool seqOk =
        srcFits && (p.lBitsPerPixel == 8 ? p.lDstChannelSeq == 0 : static_cast<unsigned long>(p.lDstChannelSeq) <= 5);
    // True when the IR pointer and the IR pitch disagree, one given without the other. Both sides
    // share one pitch, so passing both tests means there are two IR sources or none.
    const bool irA = (pIRSrcA != nullptr) != (p.lIRSrcBytesPerLine >= 1);
    const bool irB = (pIRSrcB != nullptr) != (p.lIRSrcBytesPerLine >= 1);
    int step = 1;
    long ret = 0, status = 0, W = 0, H = 0, Wout = 0, Hout = 0, Po = 0, Pio = 0;
    bool allocated = false, irAllocated = false, ownFailure = false;
    if (!seqOk) {
        IMVA_LOG(kErr, kSrc, "Error!! Wrong parameters.\n");
        step = kCdcWrongParams;
    } else if (!o || !o->plStatus || !pSrcA || !pSrcB || !pDst || !o->plDstWidth || !o->plDstHeight) {
        IMVA_LOG(kErr, kSrc, "Error!! Wrong parameters - Null pointers.\n");
        step = kCdcWrongParams;
    } else if (p.lBitsPerPixel != 8 && p.lBitsPerPixel != 24 && p.lBitsPerPixel != 32) {
        IMVA_LOG(kErr, kSrc, "Error!! Wrong parameters.\n");
        step = kCdcUnsupported;
    } else if (p.lWidth < 1 || p.lHeight < 1 || p.lBytesPerLine < (p.lBitsPerPixel * p.lWidth + 7) / 8 ||
               p.lXResolution < 1 || p.lYResolution < 1) {
        IMVA_LOG(kErr, kSrc, "Error!! Wrong parameters.\n");
        step = kCdcWrongParams;
    } else if (irA || irB) {
        IMVA_LOG(kErr, kSrc, "Error!! Wrong parameters - Bad pIRImage.\n");
        step = kCdcWrongParams;
    }
    uint8_t *scratch = nullptr, *irScratch = nullptr;
    // A single-pass block: each break jumps to the shared cleanup below, which relies on scratch,
    // allocated and ownFailure to know what has to be undone.
    do {
        if (step < 1) break;
        long hasOutput = 0, request = 0;
        for (int rear = 0; rear < 2; ++rear) {
            // A fresh copy for each side, so the corner bits 20 and 21 set for the front do not
            // carry over to the rear.
            CDC_CROP_SETTINGS side = cp;
            const int top = rear ? p.nDisableCropWithCornersT_R : p.nDisableCropWithCornersT_F;
            const int bottom = rear ? p.nDisableCropWithCornersB_R : p.nDisableCropWithCornersB_F;
            if (top) side.nCDCFlags |= long(Bit(20));
            if (bottom) side.nCDCFlags |= long(Bit(21));
            const long* sh = rear ? p.lShadow_R : p.lShadow_F; /* top, bottom, left, right */
            // The shadows are stored as top, bottom, left, right but handed over as top, left,
            // right, bottom, hence the index order 0, 2, 3, 1.
            const CDC_BORDER_SETTINGS border{rear != 0, sh[0], sh[2], sh[3], sh[1],
                                             rear ? p.lDetectSideRange_R : p.lDetectSideRange_F};
            // Must come before the engine call of the same side, since the two sides can have
            // different background colours.
            ImvaCDCSetDefaultBackgroundColor(8, p.nEnableBGColor, rear ? p.nBGColorB : p.nBGColorA,
                                             p.nUserDefinedBGColor, p.nNonuniformBlackBG);
            IMVA_LOG(kCall, kSrc, "ImvaCarrierSheet_2D\n");
            // Both passes share cs, and the rear pass overwrites hasOutput, W and H. The values
            // used after the loop are therefore those left by the second call.
            step = ImvaCarrierSheet_2D(&cs, &side, &border, rear ? pSrcB : pSrcA, p.lWidth, p.lHeight,
                                       p.lBytesPerLine, 8, p.lBitsPerPixel / 8, int(p.lSrcChannelSeq),
                                       p.lXResolution, p.lYResolution, rear ? pIRSrcB : pIRSrcA,
                                       p.lIRSrcBytesPerLine, &hasOutput, &info[rear], nullptr, &request, nullptr,
                                       nullptr, &W, &H);
            if (step < 1) {
                W = H = 0;
                break;
            }
        }
        if (step != 1 || !hasOutput) break;
        if (W < 1 || H < 1) {
            IMVA_LOG(kErr, kSrc, "Error!! No output image.\n");
            step = -7;
            break;
        }
        const bool fixed = p.nDoFixedSizeCrop != 0;
        if (fixed) {
            // Read now, because the same two variables receive the results at the end of the
            // function.
            Wout = *o->plDstWidth, Hout = *o->plDstHeight;
            if (Wout < 1 || Hout < 1) {
                IMVA_LOG(kErr, kSrc,
                         "Error!! Wrong parameters. nDoFixedSizeCrop=%d, plDstWidth[0]=%d, plDstHeight[0]=%d\n",
                         p.nDoFixedSizeCrop, int(Wout), int(Hout));
                step = kCdcWrongParams;
                break;
            }
            IMVA_LOG(kTrace, kSrc,
                     "In: FixedSizeCrop: nDoFixedSizeCrop=%d, plDstWidth[0]=%d, plDstHeight[0]=%d\n",
                     p.nDoFixedSizeCrop, int(Wout), int(Hout));
        } else {
            Wout = W, Hout = H;
        }
        // The output pitch is tight, without padding to a word boundary: 101 pixels at 24 bits
        // take 303 bytes.
        Po = bits * Wout / 8;
        long Pe = bits * W / 8;
        const bool ir = pIRSrcA && pIRSrcB && pIRDst && ImvaCheckHasCDCSMergeIRImage();
        long Pie = ir ? W : 0;
        Pio = ir ? Wout : 0;
        uint8_t *img = nullptr, *irImg = nullptr;
        // Records a failure of this function's own. The step still holds the engine's success at
        // this point, so ownFailure keeps the code below from deriving the result from it.
        auto fail = [&](uint64_t size) {
            IMVA_LOG(kErr, kSrc, "Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(size));
            ret = -4001, status = -1012, ownFailure = true;
        };
        if (!*pDst) {
            // The new buffer first holds the engine's image and then the laid-out result, so it
            // takes the larger pitch and the larger height of the two. For an image of 1000 by 500
            // and an output of 800 by 600 it has room for 1000 by 600 pixels.
            Pe = std::max(Pe, Po);
            const uint64_t size = uint64_t(Pe) * uint64_t(std::max(H, Hout));
            *pDst = static_cast<uint8_t*>(cdcAllocateMemory(nullptr, size));
            /* a block of the library's own allocator */
            if (*pDst && !HostAllocatorSet()) cdcsPreferLargePages(*pDst, size);
            if (!*pDst) {
                fail(size);
                Wout = Hout = Po = Pio = 0;
                break;
            }
            allocated = true;
            img = *pDst;
        } else if (Wout >= W && Hout >= H) {
            // The caller's buffer can hold the whole engine image, so the engine draws straight
            // into it at the output pitch and the margins are added in place.
            Pe = Po;
            img = *pDst;
        } else {
            const uint64_t size = uint64_t(Pe) * uint64_t(H);
            // The image exceeds the caller's size in at least one direction and would overrun the
            // buffer, so it is drawn into scratch and cut down by the layout. Scratch comes from
            // the internal allocator and must go back through FreeMemoryInternal, unlike blocks
            // meant for the caller.
            img = scratch = static_cast<uint8_t*>(cdcAllocateMemoryInternal(nullptr, size));
            if (!scratch) {
                fail(size);
                break;
            }
        }
        // The same three choices as for the colour image. A failure here can come after *pDst was
        // allocated, and the cleanup then releases that block too.
        if (ir) {
            if (!*pIRDst) {
                Pie = std::max(Pie, Pio);
                const uint64_t size = uint64_t(Pie) * uint64_t(std::max(H, Hout));
                *pIRDst = static_cast<uint8_t*>(cdcAllocateMemory(nullptr, size));
                if (!*pIRDst) {
                    fail(size);
                    break;
                }
                irAllocated = true;
                irImg = *pIRDst;
            } else if (Wout >= W && Hout >= H) {
                Pie = Pio;
                irImg = *pIRDst;
            } else {
                const uint64_t size = uint64_t(Pie) * uint64_t(H);
                irImg = irScratch = static_cast<uint8_t*>(cdcAllocateMemoryInternal(nullptr, size));
                if (!irScratch) {
                    fail(size);
                    break;
                }
            }
        }
        long pad[3] = {0, 0, 0}, padDoc = 0;
        uint8_t irPad = 255;
        IMVA_LOG(kCall, kSrc, "ImvaReadCDCSMergeImage\n");
        // Besides the pixels this supplies the fill colours, the IR fill value and padDoc, which
        // turns on the margin noise. W and H are passed by address and may come back changed.
        step = ImvaReadCDCSMergeImage(img, pad, p.lDstChannelSeq, Pe, irImg, &irPad, Pie, &padDoc, &W, &H);
        if (step < 1) break;
        if (!fixed) {
            // Without a fixed size the output follows the dimensions just returned. Pe keeps the
            // pitch the image was drawn with, so a smaller W makes the layout pack the rows closer
            // together.
            Wout = W, Hout = H;
            Po = bits * Wout / 8;
            if (ir) Pio = W;
        }
        if (Wout < 1 || Hout < 1) break;
        const Layout lay{img, Pe, *pDst, Po, irImg, Pie, pIRDst ? *pIRDst : nullptr, Pio, W, H, Wout, Hout,
                         bits / 8, p.lDstChannelSeq, pad, irPad, padDoc != 0};
        const long laid = PadToSize(lay, &status);
        if (laid < 0) ret = laid, ownFailure = true;
    } while (false);
    if (scratch) {
        IMVA_LOG(kFree, kSrc, "In: Free memory-pCDCDst=%p\n", static_cast<void*>(scratch));
        FreeMemoryInternal(scratch);
    }
    if (irScratch) {
        IMVA_LOG(kFree, kSrc, "In: Free memory-pCDCIRDst=%p\n", static_cast<void*>(irScratch));
        FreeMemoryInternal(irScratch);
    }
    if (ownFailure) {
        /* A failure of this call's own memory or layout leaves no output:
         * what it allocated for the caller goes, and the sizes are 0. */
        if (allocated && *pDst) {
            FreeMemoryBlock(*pDst);
            *pDst = nullptr;
        }
        if (irAllocated && *pIRDst) {
            FreeMemoryBlock(*pIRDst);
            *pIRDst = nullptr;
        }
        Wout = Hout = Po = Pio = 0;
    } else {
        if (step < 1) {
            // Frees just what this call allocated. The pointers are tested because rejected
            // arguments, among them a null pDst, also come through here.
            if (allocated && pDst && *pDst) {
                IMVA_LOG(kFree, kSrc, "In: Free memory-*pDst=%p\n", static_cast<void*>(*pDst));
                FreeMemoryBlock(*pDst);
                *pDst = nullptr;
            }
            if (irAllocated && pIRDst && *pIRDst) {
                IMVA_LOG(kFree, kSrc, "In: Free memory-*pIRDst=%p\n", static_cast<void*>(*pIRDst));
                FreeMemoryBlock(*pIRDst);
                *pIRDst = nullptr;
            }
            if (pDst) IMVA_LOG(kTrace, kSrc, "Out: *pDst=%p\n", static_cast<void*>(*pDst));
            if (pIRDst) IMVA_LOG(kTrace, kSrc, "Out: *pIRDst=%p\n", static_cast<void*>(*pIRDst));
            // A step above 1 is not handled as an error, but no size is reported for it;
            // m2sResultPair below turns it into the result and status.
            Wout = Hout = Po = Pio = 0;
        } else if (step > 1 || Wout < 1 || Hout < 1) {
            Wout = Hout = Po = Pio = 0;
        }
        const CdcStatusPair pair = m2sResultPair(step);
        ret = pair.result, status = pair.status;
    }
    if (o) {
        const struct {
            long* out;
            const char* name;
            long v;
        } outs[] = {{o->plBadPixelsCountA, "plBadPixelsCountA", long(info[0].nBadPixelsCount)},
                    {o->plBadPixelsCountB, "plBadPixelsCountB", long(info[1].nBadPixelsCount)},
                    {o->plDstWidth, "plDstWidth", Wout},
                    {o->plDstHeight, "plDstHeight", Hout},
                    {o->plDstBytesPerLine, "plDstBytesPerLine", Po},
                    {o->plIRDstBytesPerLine, "plIRDstBytesPerLine", Pio},
                    {o->plStatus, "plStatus", status}};
        // The outputs are written after failures too, with sizes and pitches of 0, so the caller
        // does not read stale values. Pointers that were not supplied are skipped.
        for (const auto& w : outs) {
            if (!w.out) continue;
            *w.out = w.v;
            IMVA_LOG(kTrace, kSrc, "Out: *%s=%d\n", w.name, int(w.v));
        }
    }
    // Makes both modes last for one merge. The function has a single exit, so they are cleared
    // after rejected arguments as well.
    cdcSetSwitchBackgroundMode(0);
    cdcSetWholeImageMode(0);
    IMVA_LOG(kTrace, kSrc, "MSGOut: %d\n", int(ret));
    return ret;
}

long m2sMergeTwoSides(const M2sMergeParams& p, const uint8_t* pSrcA, const uint8_t* pSrcB, uint8_t** pDst,
                      const uint8_t* pIRSrcA, const uint8_t* pIRSrcB, uint8_t** pIRDst, M2sMergeOutputs* o) {
    IMVA_LOG(kTrace, kSrc, "In\n");
    long status = 0, result;
    // Height and pitch are checked here already because the line arrays are built from them before
    // the _2D function does its own checks.
    if (!pSrcA || !pSrcB || p.lHeight < 1 || p.lBytesPerLine < 1) {
        IMVA_LOG(kErr, kSrc, "Error!! Wrong parameters.\n");
        status = -1013;
        result = -4003;
    } else {
        uint8_t** a = cdcLineArray(pSrcA, p.lHeight, p.lBytesPerLine, kSrc, __func__);
        // The second array is tried only if the first succeeded, so testing b alone covers the
        // failure of either.
        uint8_t** b = a ? cdcLineArray(pSrcB, p.lHeight, p.lBytesPerLine, kSrc, __func__) : nullptr;
        if (!b) {
            status = -1012;
            result = -4001;
        } else {
            // A copy of the caller's outputs with the status pointer redirected to a local. The
            // _2D function insists on a status pointer, while here the caller may leave it out;
            // the other results still go directly to the caller's variables.
            M2sMergeOutputs own = o ? *o : M2sMergeOutputs{};
            own.plStatus = &status;
            result = m2sMergeTwoSides_2D(p, a, b, pDst, pIRSrcA, pIRSrcB, pIRDst, &own);
        }
        // The line arrays belong to this function and are released after success and failure
        // alike.
        cdcFree(b);
        cdcFree(a);
    }
    if (o && o->plStatus) {
        *o->plStatus = status;
        IMVA_LOG(kTrace, kSrc, "Out: *plStatus=%d\n", int(status));
    }
    IMVA_LOG(kTrace, kSrc, "MSGOut: %d\n", int(result));
    return result;
}

}  // namespace imva
