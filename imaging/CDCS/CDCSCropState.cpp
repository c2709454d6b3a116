#include <cstring>

#include "CDCCommon.h"
#include "CDCSCropDeskew.h"

namespace imva {

/* One set per engine record set; the carrier-sheet code works in the second. */
static CDCS_CROP_STATE g_cropState[2];

CDCS_CROP_STATE* cdcsGetCropState() { return &g_cropState[cdcGetRecordSet() ? 1 : 0]; }

void cdcsResetCropState() { std::memset(cdcsGetCropState(), 0, sizeof(CDCS_CROP_STATE)); }

}  // namespace imva
