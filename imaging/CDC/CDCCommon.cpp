/*
 * Holds the engine's state for the whole process: two record sets, a few settings per side and
 * some page-wide values. cdcSetRearSide() selects the set that the record getters hand out, so it
 * has to be called before them. cdcRun() and cdcRelease() bracket a piece of work so that one
 * caller at a time uses this state. A set can be saved and restored around a trial run, and the
 * reset functions return it to its starting values, also through the lifecycle table at the end.
 */
#include "CDCCommon.h"

#include <unistd.h>

#include <atomic>
#include <cstring>

#include "CDCInfoSettings.h"
#include "core/ImvaLifecycle.h"
#include "core/ImvaMemory.h"

namespace imva {
namespace {

constexpr const char* kSrc = "CDCCommon.c";

// The five records that belong together; saving, restoring and resetting treat them as one unit.
struct RecordSet {
    CDC_BACKGROUND_INFO bg;
    CDC_INPUT_INFO in;
    CDC_INFO info;
    CDC_DOC_INFO doc;
    CDC_OUTPUT_INFO out;
};

/* The busy flag is taken by one indivisible test-and-set. */
std::atomic_flag g_busy = ATOMIC_FLAG_INIT;
int g_pageMode = 0;
int g_switchBgMode = 0;
long g_outWidth = 0, g_outHeight = 0;
// Index of the selected set. Pointers obtained from the getters stay with the set that was
// selected at that moment and do not follow a later switch.
int g_set = 0;
RecordSet g_sets[2];
int g_keepState[2] = {0, 0};
int g_badAdaptive[2] = {0, 0};
uint8_t g_badRegion[2] = {0, 0};
int g_lumStep[2] = {0, 0}, g_lumVStep[2] = {0, 0}, g_chrStep[2] = {0, 0};
int g_blackLumStep[2] = {12, 12}, g_blackLumVStep[2] = {16, 16};
int g_pageBgFound = 0, g_pageBgLevel = 0;
int g_fixedCb = 0, g_fixedCr = 0;
int g_cardFlag = 0, g_cardValue = 0;

// Turns any nonzero value into 1, which keeps the two-element arrays within bounds for every
// argument.
int Side(int value) { return value != 0 ? 1 : 0; }

// Limits to the range from -limit to limit: with 24, a value of 30 becomes 24 and -30 becomes -24.
int Clamp(int value, int limit, const char* name) {
    if (value > limit || value < -limit) {
        IMVA_LOG(kCdcL1, kSrc, "Warning!!%s is too big. Set with the maximum vlaue=%d\n", name, limit);
        return value > 0 ? limit : -limit;
    }
    return value;
}

}  // namespace

// Takes the busy flag, or tries again every 10 ms until it is free. The flag does not know its
// owner, so a second call from the same thread before cdcRelease() waits for itself. Each call
// therefore needs its own release, on error paths too.
void cdcRun() {
    if (g_busy.test_and_set(std::memory_order_acquire)) {
        IMVA_LOG(kCdcL1, kSrc, "Waiting...\n");
        while (g_busy.test_and_set(std::memory_order_acquire)) usleep(10000);
    }
}

// The release order pairs with the acquire in cdcRun(), so the next holder sees all that was
// written while the flag was held.
void cdcRelease() { g_busy.clear(std::memory_order_release); }

void cdcSetWholeImageMode(int value) { g_pageMode = value != 0; }
int cdcGetWholeImageMode() { return g_pageMode; }
void cdcSetSwitchBackgroundMode(int value) { g_switchBgMode = value != 0; }
int cdcGetSwitchBackgroundMode() { return g_switchBgMode; }
void cdcSetRearSide(int value) { g_set = value != 0; }
int cdcGetRecordSet() { return g_set; }
CDC_BACKGROUND_INFO* cdcGetBgInfo() { return &g_sets[g_set].bg; }
CDC_INPUT_INFO* cdcGetInputInfo() { return &g_sets[g_set].in; }
CDC_INFO* cdcGetCDCInfo() { return &g_sets[g_set].info; }
CDC_DOC_INFO* cdcGetDocInfo() { return &g_sets[g_set].doc; }
CDC_OUTPUT_INFO* cdcGetOutputInfo() { return &g_sets[g_set].out; }

void cdcSetKeepState(int side) { g_keepState[Side(side)] = 1; }
void cdcClearKeepState(int side) { g_keepState[Side(side)] = 0; }
int cdcGetKeepState(int side) { return g_keepState[Side(side)]; }

void cdcSetBadPixelsSettings(int side, int adaptive, uint8_t regionThreshold) {
    g_badAdaptive[Side(side)] = adaptive != 0;
    g_badRegion[Side(side)] = regionThreshold;
}

void cdcGetBadPixelsSettings(int side, int* adaptive, uint8_t* regionThreshold) {
    if (adaptive) *adaptive = g_badAdaptive[Side(side)];
    if (regionThreshold) *regionThreshold = g_badRegion[Side(side)];
}

// The log shows the values as passed, the globals hold the limited ones: a black step of 60 is
// logged as 60 and stored as 48.
void ImvaCDCAdjustBgSettings(int rear, int lumStep, int lumVStep, int blackLumStep, int blackLumVStep,
                             int chrStep) {
    const int s = Side(rear);
    IMVA_LOG(kCdcL6, kSrc, "nIsRearSide=%d\n", s);
    IMVA_LOG(kCdcL6, kSrc, "nLumDiffStep=%d, nLumVDiffStep=%d\n", lumStep, lumVStep);
    IMVA_LOG(kCdcL6, kSrc, "nBlackLumDiffStep=%d, nBlackLumVDiffStep=%d\n", blackLumStep, blackLumVStep);
    IMVA_LOG(kCdcL6, kSrc, "nChrDiffStep=%d\n", chrStep);
    g_lumStep[s] = Clamp(lumStep, 24, "nLumDiffStep");
    g_lumVStep[s] = Clamp(lumVStep, 24, "nLumVDiffStep");
    g_blackLumStep[s] = Clamp(blackLumStep, 48, "nBlackLumDiffStep");
    g_blackLumVStep[s] = Clamp(blackLumVStep, 48, "nBlackLumVDiffStep");
    g_chrStep[s] = Clamp(chrStep, 16, "nChrDiffStep");
}

void cdcAdjustBgSettings(int side, int lumStep, int lumVStep, int blackLumStep, int blackLumVStep, int chrStep) {
    ImvaCDCAdjustBgSettings(Side(side), lumStep, lumVStep, blackLumStep, blackLumVStep, chrStep);
}

// The order in the array is fixed: luminance, luminance V, black luminance, black luminance V,
// chroma.
void cdcGetBgSteps(int side, int steps[5]) {
    const int s = Side(side);
    steps[0] = g_lumStep[s];
    steps[1] = g_lumVStep[s];
    steps[2] = g_blackLumStep[s];
    steps[3] = g_blackLumVStep[s];
    steps[4] = g_chrStep[s];
}

void ImvaCDCSetDefaultBackgroundColor(int depth, int enable, int color, int userDefined, int nonuniformBlack) {
    IMVA_LOG(kCdcL1, kSrc, "In\n");
    IMVA_LOG(kCdcL1, kSrc, "cdcDefaultBackgroundColor: nDepth=%d, nEnableBGColor=%d, nBGColor=%d\n", depth, enable,
             color);
    IMVA_LOG(kCdcL1, kSrc, "cdcDefaultBackgroundColor: nUserDefinedBGColor=%d, nNonuniformBlackBG=%d\n",
             userDefined, nonuniformBlack);
    cdcDefaultBackgroundColor(1, depth, enable, color, userDefined, nonuniformBlack, nullptr, nullptr, nullptr);
    IMVA_LOG(kCdcL6, kSrc, "Out\n");
}

void ImvaCDCSetDefaultBackgroundLumDiff(int depth, int enable, int lumDiff) {
    IMVA_LOG(kCdcL1, kSrc, "In\n");
    IMVA_LOG(kCdcL1, kSrc, "cdcDefaultBackgroundLumDiff: nDepth=%d, nEnableBGLumDiff=%d, nBGLumDiff=%d\n", depth,
             enable, lumDiff);
    cdcDefaultBackgroundLumDiff(1, depth, enable, lumDiff);
    IMVA_LOG(kCdcL6, kSrc, "Out\n");
}

// A null `level` only asks whether a background is known. If none is, *level is left as it was, so
// the caller must look at the result before using it.
int cdcGetPageBackground(int* level) {
    if (!level) return g_pageBgFound;
    if (!g_pageBgFound) return 0;
    *level = g_pageBgLevel;
    return 1;
}

void cdcSetPageBackground(int found, int level) {
    g_pageBgFound = found != 0;
    // The level is zeroed when nothing was found, so that no value from an earlier page remains.
    g_pageBgLevel = found != 0 ? level : 0;
}

void cdcResetPageBackground() { g_pageBgFound = g_pageBgLevel = 0; }

void cdcGetFixedSize(int* cb, int* cr) {
    if (cb) *cb = g_fixedCb;
    if (cr) *cr = g_fixedCr;
}

void cdcSetFixedSize(int cb, int cr) {
    g_fixedCb = cb;
    g_fixedCr = cr;
}

void cdcResetFixedSize() { g_fixedCb = g_fixedCr = 0; }

// Switching the option off also clears its value; the result is the value actually stored, not the
// one passed.
int cdcSetCardOption(int enable, int value) {
    g_cardFlag = enable != 0;
    g_cardValue = enable != 0 ? value : 0;
    return g_cardValue;
}

void cdcGetCardOption(int* flag, int* value) {
    if (flag) *flag = g_cardFlag;
    if (value) *value = g_cardValue;
}

void cdcSetOutputSize(long width, long height) {
    g_outWidth = width;
    g_outHeight = height;
}

void cdcGetOutputSize(long* width, long* height) {
    if (width) *width = g_outWidth;
    if (height) *height = g_outHeight;
}

namespace {

// The allocator takes a 32-bit size. Without this check a request of 4294967296 bytes would be cut
// to 0 and the caller would write past a far too small block.
bool FitsAllocator(uint64_t size) {
    if (size <= UINT32_MAX) return true;
    IMVA_LOG(kCdcL1, kSrc, "Error!! - Memory allocated. AllocatedSize=%llu\n", static_cast<unsigned long long>(size));
    return false;
}

}  // namespace

// If the size is refused, `old` is not passed on and still belongs to the caller.
void* cdcAllocateMemoryInternal(void* old, uint64_t size) {
    return FitsAllocator(size) ? AllocateMemoryInternal(old, uint32_t(size), 0) : nullptr;
}
void* cdcAllocateMemory(void* old, uint64_t size) {
    return FitsAllocator(size) ? AllocateMemory(old, uint32_t(size), 0) : nullptr;
}

int cdcGetRGBChannelSequence(int channels, int sequence, int positions[4]) {
    IMVA_LOG(kCdcL6, kSrc, "In\n");
    /* the sequence matters only for 3 and 4 channels; below 0 it has no row in the table */
    if ((channels != 1 && channels != 3 && channels != 4) || sequence > 5 || (channels != 1 && sequence < 0) ||
        !positions) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        return kCdcWrongParams;
    }
    // One-channel data keeps this identity order; the table replaces it only for 3 and 4 channels.
    for (int i = 0; i < 4; ++i) positions[i] = i;
    if (channels != 1) {
        static const int kTable[6][4] = {{0, 1, 2, 0}, {0, 1, 2, 0}, {0, 1, 2, 3},
                                         {2, 1, 0, 0}, {2, 1, 0, 3}, {1, 2, 3, 0}};
        // Each entry tells where a colour sits within the pixel: sequence 3 gives 2, 1, 0, so the
        // first colour is read from the third sample.
        memcpy(positions, kTable[sequence], sizeof kTable[0]);
    }
    IMVA_LOG(kCdcL6, kSrc, "Out\n");
    return kCdcOk;
}

// Takes one record set by value, together with the page-wide settings and the selected index. The
// background steps and the bad pixel settings are not part of it, so changes to them outlast a
// restore.
void cdcSaveState(int set, CdcSavedState* saved) {
    const RecordSet& r = g_sets[Side(set)];
    *saved = CdcSavedState{Side(set), g_set, r.bg, r.in, r.info, r.doc, r.out, g_pageMode, g_switchBgMode,
                           g_outWidth, g_outHeight, {g_keepState[0], g_keepState[1]}, g_pageBgFound,
                           g_pageBgLevel, g_fixedCb, g_fixedCr, g_cardFlag, g_cardValue};
}

// Puts the saved values back but keeps the buffers as they are now. Blocks may have been released
// or replaced since the save, so an old address could point to freed memory and the new block
// would be lost. A new buffer field in the records has to be added to the lists below, along with
// its size.
void cdcRestoreState(const CdcSavedState& saved) {
    RecordSet& r = g_sets[saved.set];
    CDC_BACKGROUND_INFO bg = saved.bg;
    CDC_INPUT_INFO in = saved.in;
    CDC_INFO info = saved.info;
    CDC_OUTPUT_INFO out = saved.out;
    for (int s = 0; s < 2; ++s) {
        bg.pBgPixelComp[s] = r.bg.pBgPixelComp[s], bg.nBgWidth[s] = r.bg.nBgWidth[s];
        bg.pBgLine[s] = r.bg.pBgLine[s], bg.pBgLineCopy[s] = r.bg.pBgLineCopy[s];
        // Carried lines keep their present blocks, and with them the row counts and the layout
        // that describe those blocks.
        in.pTopImageNext[s] = r.in.pTopImageNext[s], in.pTopIRImageNext[s] = r.in.pTopIRImageNext[s];
        in.nTopImageNextRows[s] = r.in.nTopImageNextRows[s];
        in.pTopExImage[s] = r.in.pTopExImage[s], in.pTopExIRImage[s] = r.in.pTopExIRImage[s];
        in.nTopExImageRows[s] = r.in.nTopExImageRows[s];
        in.pTopExImageNext[s] = r.in.pTopExImageNext[s], in.pTopExIRImageNext[s] = r.in.pTopExIRImageNext[s];
        in.nTopExImageNextRows[s] = r.in.nTopExImageNextRows[s];
        in.carried[s] = r.in.carried[s];
    }
    // The calibration tables and the bad pixel columns follow the same rule: pointer and extent
    // stay together.
    in.pCalLLOI = r.in.pCalLLOI, in.pCalRows = r.in.pCalRows, in.pCalCols = r.in.pCalCols;
    in.nCalRowsBefore = r.in.nCalRowsBefore, in.nCalRowsAfter = r.in.nCalRowsAfter;
    in.pPOI = r.in.pPOI, in.pPOIColFlags = r.in.pPOIColFlags, in.pPOIColMap = r.in.pPOIColMap;
    in.nPOIWidth = r.in.nPOIWidth;
    /* the sample grid with its geometry */
    info.pnSmpLineBg = r.info.pnSmpLineBg, info.pnSmpLineComBg = r.info.pnSmpLineComBg;
    info.pSmpImageOrg = r.info.pSmpImageOrg, info.pSmpImageLum = r.info.pSmpImageLum;
    info.pEdge = r.info.pEdge, info.pEdgeOrigin = r.info.pEdgeOrigin, info.pIREdgeOrigin = r.info.pIREdgeOrigin;
    info.pROI = r.info.pROI, info.pROIOrigin = r.info.pROIOrigin, info.nROIStep = r.info.nROIStep;
    info.nWidth = r.info.nWidth, info.nHeight = r.info.nHeight;
    info.nMarginL = r.info.nMarginL, info.nMarginR = r.info.nMarginR;
    info.nHeightEx = r.info.nHeightEx, info.SmpHeightExtra = r.info.SmpHeightExtra;
    info.nSmpStep = r.info.nSmpStep, info.nEdgeStep = r.info.nEdgeStep;
    info.nEdgeOriginOffset = r.info.nEdgeOriginOffset, info.nEdgeSize = r.info.nEdgeSize;
    out.pbyOutMaskROI = r.out.pbyOutMaskROI, out.nOutMaskROIStep = r.out.nOutMaskROIStep;
    // Written back only now, because the merging above still reads the live pointers from r.
    r.bg = bg, r.in = in, r.info = info, r.doc = saved.doc, r.out = out;
    // The selection returns to what it was at the save, which need not be the set restored here.
    g_set = saved.current;
    g_pageMode = saved.pageMode, g_switchBgMode = saved.switchBgMode;
    g_outWidth = saved.outWidth, g_outHeight = saved.outHeight;
    g_keepState[0] = saved.keepState[0], g_keepState[1] = saved.keepState[1];
    g_pageBgFound = saved.pageBgFound, g_pageBgLevel = saved.pageBgLevel;
    g_fixedCb = saved.fixedCb, g_fixedCr = saved.fixedCr;
    g_cardFlag = saved.cardFlag, g_cardValue = saved.cardValue;
}

// Resets the set selected at the time of the call and then selects set 0; the other set is not
// touched. The reference has to be taken before g_set changes, or the reset would always hit set
// 0.
int ImvaResetCDC() {
    IMVA_LOG(kCdcL3, kSrc, "In\n");
    RecordSet& r = g_sets[g_set];
    g_set = 0;
    cdcResetInfo(1, &r.bg, &r.in, &r.info, &r.doc, &r.out);
    cdcResetInfo(0, &r.bg, &r.in, &r.info, &r.doc, &r.out);
    // These defaults come after both cdcResetInfo() calls, so they are what remains whatever those
    // calls write.
    r.bg.nDoUseBackgroundLum = 1;
    r.bg.nDoUseBackgroundChr = 1;
    r.in.dEOPGap = 0.04;
    r.in.IsPageMode = 0;
    r.bg.doGetBackgroundRegionEdge = 0;
    r.out.nFrontSizeValid = 0;
    r.out.nFrontOutWidth = 0;
    r.out.nFrontOutHeight = 0;
    IMVA_LOG(kCdcL3, kSrc, "MSGOut: %d\n", 1);
    return 1;
}

// Adds the page-wide values and the settings of both sides to ImvaResetCDC(). The keep-state flags
// and the busy flag are left alone here; they have lifecycle steps of their own.
void cdcResetCDC() {
    IMVA_LOG(kCdcL6, kSrc, "In\n");
    ImvaResetCDC();
    cdcResetPageBackground();
    cdcResetFixedSize();
    cdcSetCardOption(0, 0);
    cdcSetBadPixelsSettings(0, 0, 0);
    cdcSetBadPixelsSettings(1, 0, 0);
    g_pageMode = 0;
    g_switchBgMode = 0;
    ImvaCDCAdjustBgSettings(0, 0, 0, 0, 0, 0);
    ImvaCDCAdjustBgSettings(1, 0, 0, 0, 0, 0);
    IMVA_LOG(kCdcL6, kSrc, "Out\n");
}

// Works on set 0 whichever set is selected, and leaves set 0 selected. Only this side's keep flag
// is cleared, so the other side can still hold its state, but the page and background switch modes
// go off for both.
void cdcResetSide(int side) {
    const int s = Side(side);
    IMVA_LOG(kCdcL3, kSrc, "Reset side %d\n", s);
    RecordSet& r = g_sets[0];
    // Set ahead of cdcResetInfo(), which is handed this record.
    r.in.IsRearSide = s;
    cdcResetInfo(s, &r.bg, &r.in, &r.info, &r.doc, &r.out);
    g_set = 0;
    g_pageMode = 0;
    g_switchBgMode = 0;
    g_keepState[s] = 0;
}

namespace {
/* The module reset clears the engine, both keep-state flags and the busy flag. */
const LifecycleSteps kLifecycle{
    {LifecycleStep::CropDeskew, &cdcResetCDC},
    {LifecycleStep::CropDeskewKeepFront, [] { cdcClearKeepState(0); }},
    {LifecycleStep::CropDeskewKeepBack, [] { cdcClearKeepState(1); }},
    {LifecycleStep::CropDeskewBusy, &cdcRelease}
};
}  // namespace

}  // namespace imva
