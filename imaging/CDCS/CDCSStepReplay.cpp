/*
 * Copies the carrier-sheet step's globals and record set 1's crop state out and back, so that the
 * step can run again from the same start. Each function selects set 1 to reach that crop state,
 * then selects another set again before it returns.
 */
#include "CDCSStepReplay.h"

#include "CDCSMergeState.h"

namespace imva {

void m2sSaveState(M2sSavedState* saved) {
    cdcSaveState(1, &saved->cdc);
    saved->info = CDCSState;
    saved->layout = CDCSLayout;
    cdcSetRearSide(1);
    saved->crop = *cdcsGetCropState();
    cdcSetRearSide(saved->cdc.current);
    saved->dstWidth = lCSDstWidth;
    saved->dstHeight = lCSDstHeight;
}

void m2sRestoreState(const M2sSavedState& saved) {
    cdcRestoreState(saved.cdc);
    CDCSState = saved.info;
    CDCSLayout = saved.layout;
    cdcSetRearSide(1);
    *cdcsGetCropState() = saved.crop;
    // The set that was current at the save, whichever was selected when this call began.
    cdcSetRearSide(saved.cdc.current);
    lCSDstWidth = saved.dstWidth;
    lCSDstHeight = saved.dstHeight;
}

int m2sCornerCutByStrip(int side) {
    const int current = cdcGetRecordSet();
    cdcSetRearSide(1);
    // A nonzero side reads entry 1.
    const int cut = CDCSState.IsCarrierSheet && !CDCSState.nIsMergeMode && !CDCSState.nIsPassThrough &&
                    !cdcGetCDCInfo()->nCropFailed[side != 0] && cdcsGetCropState()->nCornerCutRow > 0;
    cdcSetRearSide(current);
    return cut;
}

}  // namespace imva
