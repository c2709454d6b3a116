/* The dynamic threshold: a gray or colour page becomes a black-and-white
 * page whose threshold follows the page's background, edges and resolution. */
#ifndef IMVA_LTHRESHOLD_H
#define IMVA_LTHRESHOLD_H

#include <cstdint>

#include "ImvaRecords.h"

namespace imva {

/* Binarises `input` (described by ni->InImage) into `output`
 * (ni->OutImage.BW.BytesPerLine bytes a line, set bit white). Returns 0, or
 * a negative result with *status: -4001/-1012 memory, -4002/-1008 a layout
 * it does not take, -4005/-1007 a page too small. OutImage.BW.Mode 10 runs
 * the region analysis, which gives every region of the page its own
 * threshold. `lines` and `option` are not read. */
int64_t DoScanEye(uint8_t* output, const uint8_t* input, NIDATA* ni, int32_t lines, int64_t* status,
                  int32_t option);

/* The stop hook of the module, run by the library's initialisation and
 * termination: the module values go back to their start. */
void ltStop();

/* The module values the dynamic threshold keeps between calls. */
struct LtModuleValues {
    int32_t dyThreshold;
    int32_t bkmin;
    int32_t bkmax;
    int32_t bkMargin;
};
LtModuleValues& LtValues();

}  // namespace imva

#endif
