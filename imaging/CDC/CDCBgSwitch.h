/* The background decision of the output with a switched background: for a
 * source position inside the strip, whether it shows the scanner background
 * (then the output pixel takes the padding colour) or the document. */
#ifndef CDC_BG_SWITCH_H
#define CDC_BG_SWITCH_H

#include <cstdint>

#include "CDCRecords.h"

namespace imva {

struct CdcRender;

struct CdcBgSwitch {
    /* region-of-interest map (0 = background) by its row table (roiRows + 1
     * entries, the last repeating the one before), in 1/4096 steps per source pixel */
    const uint8_t** roiLine = nullptr;
    int roiRows = 0, roiCols = 0, stepX = 0, stepY = 0, topRows = 0;
    /* else a line-pair backing: its two lines (a luminance per source column),
     * the edge map of the sample grid (rows below edgeRows have none yet),
     * sample positions in 1/2048 and the neighbours counted along the row:
     * every step-th column up to count steps away, background when side of
     * them match on one side or total in all */
    const int* line1 = nullptr;
    const int* line2 = nullptr;
    int lumDiff = 0, width = 0, channels = 1, lumPos[3] = {0, 1, 2};
    const uint8_t* edge = nullptr;
    int edgeStep = 0, smpWidth = 0, edgeRows = 0, smpRowOfStrip = 0, invX = 2048, invY = 2048;
    int step = 0, count = 0, total = 0, side = 0;
    /* else the document rectangle, rotation in 1/2048 */
    int docX = 0, docY = 0, docW = 0, docH = 0, cosD = 0, sinD = 0;
    /* blocks the switched call took, which the render releases with its
     * tables: the zero pixel compensation of a side without its own and the
     * map's row table; status: a block that could not be had, which the
     * render reports with its outputs */
    int* ownComp = nullptr;
    const uint8_t** ownRoiLine = nullptr;
    int status = 1;

    /* row: the source row r; map: the output's column map (width + 1 entries). */
    bool IsBackground(int c, int r, const uint8_t* row, const uint16_t* map) const {
        if (roiLine) {
            int y = int((long(r) + topRows) * stepY >> 12), x = int(long(c) * stepX >> 12);
            y = y < 0 ? 0 : y > roiRows ? roiRows : y;
            x = x < 0 ? 0 : x >= roiCols ? roiCols - 1 : x;
            return roiLine[y][x] == 0;
        }
        if (line1) return IsLinePairBackground(c, r, row, map);
        const int dx = c - docX, dy = r - docY;
        const int u = (dx * cosD + dy * sinD) >> 11, w = (dy * cosD - dx * sinD) >> 11;
        return u < 0 || u >= docW || w < 0 || w >= docH;
    }
    bool IsLinePairBackground(int c, int r, const uint8_t* row, const uint16_t* map) const;
};

/* The output image of a strip as cdcGetOutputImage renders it, with the
 * pixels that show the scanner background padded. With next rows held below
 * the strip, the sample images, edge maps and region borders are first
 * extended over them; a failing step there is logged and its status
 * returned, the image is rendered all the same. */
int cdcGetOutputImageWithBgSwitch(CDC_BACKGROUND_INFO* bg, CDC_INPUT_INFO* in, CDC_INFO* info, CDC_DOC_INFO* doc,
                                  CDC_OUTPUT_INFO* out, const CdcRender& r);

}  // namespace imva

#endif
