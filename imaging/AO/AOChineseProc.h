/* Stroke-based orientation votes for Chinese text: each glyph of a contour
 * list is cut out of the page, turned by the page's turn angle, binarised
 * into a small glyph image and voted on by the stroke pipeline; the votes
 * go to the angle table at 0, 90, 180 and 270 degrees. */
#ifndef AO_CHINESE_PROC_H
#define AO_CHINESE_PROC_H

#include <cstdint>

#include "AOStroke.h"
#include "AOTypes.h"

namespace imva {

/* Page: 1-bit (pixel code 1, 0 black), 24-bit (4) or 8-bit (any other
 * code), with its bytes per line. A and B place the contour coordinates in
 * the page (A is added to rows, B to columns). Votes are added to
 * wideAngle[0], [90], [180], [270] until one entry exceeds 95. Returns the
 * last StrokeProc result, 0 when no glyph reached it (also for a page whose
 * bytes per line cannot hold its rows, or when memory is short). */
int32_t AOChineseProc(const uint8_t* page, int32_t A, int32_t B, int32_t unused1, const AOContourList* contours,
                      int32_t width, int32_t height, int32_t bytesPerLine, int32_t pixelCode, int32_t unused2,
                      double angle, int32_t* wideAngle);

/* The stroke width of a glyph (gw x gh, row step S, ink 0) from the medians
 * of its horizontal and vertical ink runs; sets the two lines that divide
 * the ink into thirds across the rows and across the columns. */
int32_t AOChineseGlyphZones(const uint8_t* glyph, int32_t gw, int32_t gh, int32_t S, AOWord* word);

}  // namespace imva

#endif
