/* The page start of the strip core: a side's state is dropped and the
 * scanner background of the new page measured on the lines above (or below)
 * the document. */
#ifndef CDC_PAGE_START_H
#define CDC_PAGE_START_H

#include <cstdint>

#include "CDCRecords.h"

namespace imva {

struct CdcPageStart {
    int side, top, bottom;
    uint8_t* const* lines;
    int channels, sequence, width, stride, xRes, yRes;
    int bottomOnly;            /* flag-word bit 31 */
    int useLum, useChr;        /* in/out */
    int internal, series;
    uint16_t vid, pid;
    long roughCrop, roughCropForCS;
    int padMode;
    int fill[3];
    double sideRange;
    int defaultColour, enable, userDefined, nonuniformBlack;
    /* only measure a line-pair background on all lines from top to bottom:
     * the result is that of the background colour search */
    int linePairsMode = 0;
};
int cdcPageStart(CdcPageStart& p, CDC_BACKGROUND_INFO* bg, CDC_INPUT_INFO* in, CDC_INFO* info, CDC_DOC_INFO* doc,
                 CDC_OUTPUT_INFO* out);

}  // namespace imva

#endif
