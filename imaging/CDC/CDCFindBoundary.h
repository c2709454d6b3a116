/* The first strip's preprocessing into the sample grid and its edge maps,
 * the initial document box, and the lines kept for the next strip or page. */
#ifndef CDC_FIND_BOUNDARY_H
#define CDC_FIND_BOUNDARY_H

#include <cstdint>

#include "CDCRecords.h"

namespace imva {

int cdcFindInitPositions(CDC_INFO* info);

struct CdcStrip {
    uint8_t* const* lines;
    int channels, sequence, width, marginL, marginR;
    int first, end, total; /* the region [first, end) of the page; lines up to total follow it */
    int stride;
    const uint8_t* ir;
    int irStride;
};
int cdcPreprocessing(CDC_BAD_PIXEL_INFO* bad, CDC_BACKGROUND_INFO* bg, CDC_INPUT_INFO* in, CDC_INFO* info,
                     int nonuniformBlack, int badAdaptive, uint8_t badRegion, const CdcStrip& strip,
                     double sideMargin);

int cdcSetTopImageNext(CDC_INPUT_INFO* in, uint8_t* const* lines, int count, int bytesPerLine, const uint8_t* ir,
                       int irBytesPerLine);
int cdcSetTopExImageNext(CDC_INPUT_INFO* in, uint8_t* const* lines, int width, int count, int bytesPerLine,
                         const uint8_t* ir, int irBytesPerLine);

}  // namespace imva

#endif
