/*
 * Holds the sheet-crop values in two static slots and picks one by the engine's selected record
 * set, so the set must be selected before the values are read, cleared or filled.
 */
#include <cstring>

#include "CDC/CDCCommon.h"
#include "CDCSCropDeskew.h"

namespace imva {

/* One set per engine record set; the carrier-sheet code works in the second. */
static CDCS_CROP_STATE g_cropState[2];

CDCS_CROP_STATE* cdcsGetCropState() { return &g_cropState[cdcGetRecordSet() ? 1 : 0]; }

void cdcsResetCropState() { std::memset(cdcsGetCropState(), 0, sizeof(CDCS_CROP_STATE)); }

void cdcsKeepDetectedSides(int firstStrip) {
    const CDC_INFO* info = cdcGetCDCInfo();
    CDCS_CROP_STATE* cs = cdcsGetCropState();
    // Two zero start points count as not kept, so after a reset even a later strip fills them.
    if (firstStrip || (cs->nStartLeftX == 0 && cs->nStartRightX == 0)) {
        cs->nStartLeftX = info->nBorderPos_L_X;
        cs->nStartRightX = info->nBorderPos_R_X;
    }
    cs->nInnerLeftX = info->nBorderPos_L_X;
    cs->nInnerRightX = info->nBorderPos_R_X;
    cs->nAltLeftX = info->nBorderPos_L_X;
    cs->nAltLeftY = info->nBorderPos_L_Y;
    cs->nAltRightX = info->nBorderPos_R_X;
    cs->nAltRightY = info->nBorderPos_R_Y;
}

}  // namespace imva
