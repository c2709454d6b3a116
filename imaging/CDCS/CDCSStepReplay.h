/* The carrier-sheet step's state before an input step, kept so that the
 * output step can work the document's geometry out again on the strip
 * joined with the lines the input step asked for. */
#ifndef CDCS_STEP_REPLAY_H
#define CDCS_STEP_REPLAY_H

#include "CDC/CDCCommon.h"
#include "CDCSCropDeskew.h"
#include "CDCSInfoSettings.h"

namespace imva {

struct M2sSavedState {
    CdcSavedState cdc;
    CDCSInfo info;
    CDCSMergeLayout layout;
    CDCS_CROP_STATE crop;
    long dstWidth, dstHeight;
};

/* The state of both engines as the next carrier-sheet step finds it. */
void m2sSaveState(M2sSavedState* saved);
/* Puts it back for the step to run again on a longer strip of the same
 * page: the side's page start is made again where the saved step made one. */
void m2sRestoreState(const M2sSavedState& saved);
/* 1 when the last step on side `side` cropped the document inside a
 * recognised sheet without merging, and its bottom-corner walk ran out of
 * the strip's rows, so that the lowest corner may lie in the lines it asked
 * for. */
int m2sCornerCutByStrip(int side);

}  // namespace imva

#endif
