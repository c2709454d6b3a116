/* The crop-deskew engine's module state: the busy flag, the one-shot modes,
 * the two record sets, per-side settings, the allocators and the channel
 * order table, and the engine's resets. */
#ifndef CDC_COMMON_H
#define CDC_COMMON_H

#include <cstdint>
#include <vector>

#include "CDCRecords.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"

namespace imva {

/* Log levels of the engine (bit 31 set, as the library's modules do). */
constexpr uint32_t kCdcL1 = 0x80000001u, kCdcL2 = 0x80000002u, kCdcL3 = 0x80000003u, kCdcL4 = 0x80000004u,
                   kCdcL5 = 0x80000005u, kCdcL6 = 0x80000006u, kCdcL7 = 0x80000007u, kCdcL9 = 0x80000009u;

constexpr double kDegToRad = 0.01745329;
constexpr double kRadToDeg = 57.2957805;

/* trunc(x + 0.5), the engine's rounding (not the nearest integer below 0). */
inline int CdcRound(double x) { return static_cast<int>(x + 0.5); }

void cdcRun();
void cdcRelease();
void cdcSetWholeImageMode(int value);
int cdcGetWholeImageMode();
void cdcSetSwitchBackgroundMode(int value);
int cdcGetSwitchBackgroundMode();
void cdcSetRearSide(int value);
int cdcGetRecordSet();
CDC_BACKGROUND_INFO* cdcGetBgInfo();
CDC_INPUT_INFO* cdcGetInputInfo();
CDC_INFO* cdcGetCDCInfo();
CDC_DOC_INFO* cdcGetDocInfo();
CDC_OUTPUT_INFO* cdcGetOutputInfo();
void cdcSetKeepState(int side);
void cdcClearKeepState(int side);
int cdcGetKeepState(int side);
void cdcSetBadPixelsSettings(int side, int adaptive, uint8_t regionThreshold);
void cdcGetBadPixelsSettings(int side, int* adaptive, uint8_t* regionThreshold);
void cdcAdjustBgSettings(int side, int lumStep, int lumVStep, int blackLumStep, int blackLumVStep, int chrStep);
/* The five difference steps of a side: lum, lumV, black lum, black lumV, chr. */
void cdcGetBgSteps(int side, int steps[5]);
int cdcGetPageBackground(int* level);
void cdcSetPageBackground(int found, int level);
void cdcResetPageBackground();
void cdcGetFixedSize(int* cb, int* cr);
void cdcSetFixedSize(int cb, int cr);
void cdcResetFixedSize();
/* The card option (a flag and a value): enable non-zero sets the flag and
 * stores the value, which is returned; 0 clears both and returns 0. */
int cdcSetCardOption(int enable, int value);
void cdcGetCardOption(int* flag, int* value);
/* Output size of the page whose geometry was last decided. */
void cdcSetOutputSize(long width, long height);
void cdcGetOutputSize(long* width, long* height);
/* Blocks of the library allocator, sized in 64 bits: a size beyond the
 * allocator's 32-bit count gets no block (null), as when memory runs out. */
void* cdcAllocateMemoryInternal(void* old, uint64_t size);
void* cdcAllocateMemory(void* old, uint64_t size);
/* Frees a block of the engine (null is ignored) and clears the pointer. */
template <typename T>
void cdcFree(T*& block) {
    if (block) {
        FreeMemoryInternal(static_cast<void*>(block));
        block = nullptr;
    }
}
int cdcGetRGBChannelSequence(int channels, int sequence, int positions[4]);
/* The engine's state as an input step found it: one record set and the
 * module's modes and page values, so that the step can be run again from
 * where it began. */
struct CdcSavedState {
    int set, current;
    CDC_BACKGROUND_INFO bg;
    CDC_INPUT_INFO in;
    CDC_INFO info;
    CDC_DOC_INFO doc;
    CDC_OUTPUT_INFO out;
    int pageMode, switchBgMode;
    long outWidth, outHeight;
    int keepState[2];
    int pageBgFound, pageBgLevel, fixedCb, fixedCr, cardFlag, cardValue;
};
void cdcSaveState(int set, CdcSavedState* saved);
/* Puts the saved values back, keeping the blocks the record set holds now
 * with their sizes: a step run again from its page start frees and rebuilds
 * those of its side and leaves the other side's as they are. */
void cdcRestoreState(const CdcSavedState& saved);
/* A strip's layout becomes the side's: the lines it carries from a strip of
 * another width, depth or pitch are dropped (logged), as they cannot be read
 * with this one's. */
void cdcTakeCarriedLayout(CDC_INPUT_INFO* in, int side, const CdcLineLayout& layout);
/* Copies of the lines a side of a record set carries into its next strip:
 * those kept below its last page and the seam of its last strip, with their
 * layout, so that a step that continues the side can be run again from them.
 * A side with infrared lines is not kept (complete 0). */
struct CdcCarriedLines {
    std::vector<uint8_t> below, seam;
    int belowRows = 0, seamRows = 0;
    CdcLineLayout layout{};
    bool complete = false;
};
void cdcKeepCarriedLines(int set, int side, CdcCarriedLines* kept);
/* Makes the kept lines and their layout what the side carries again, in
 * place of what it carries now; 1, or -9 without memory (the side then
 * carries nothing). */
int cdcPutCarriedLines(int set, int side, const CdcCarriedLines& kept);
int ImvaResetCDC();
void cdcResetCDC();
/* Resets one side of record set 0 and clears its keep-state flag, leaving the
 * other side's carried state as it is. */
void cdcResetSide(int side);

void ImvaCDCAdjustBgSettings(int rear, int lumStep, int lumVStep, int blackLumStep, int blackLumVStep, int chrStep);
void ImvaCDCSetDefaultBackgroundColor(int depth, int enable, int color, int userDefined, int nonuniformBlack);
void ImvaCDCSetDefaultBackgroundLumDiff(int depth, int enable, int lumDiff);

}  // namespace imva

#endif
