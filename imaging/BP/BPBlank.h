/* The three page decisions of the blank-page module and what they share.
 * Answers: 0 not blank, 1 blank, 2 out of memory on the Group 4 size route,
 * 3 a depth the decisions do not take, -4007 a size or resolution that does
 * not fit, -4001 out of memory and -4000 no usable levels on the histogram
 * route. */
#ifndef BP_BLANK_H
#define BP_BLANK_H

#include <cstdint>

#include "BPHistogramRoute.h"
#include "ImvaRecords.h"

namespace imva {

/* The standard decision: the Group 4 size route when OutImage.RefBlankSize
 * is set, else the histogram route. bpp: 1, 8, 24 or 32 (the layout of
 * InImage.ScanMode 8 or 16). Writes the rounded background colour back
 * into InImage.BackgroundColor. */
int blank_page2(const uint8_t* image, int bytesPerLine, int width, int height, int resolution, uint8_t bpp,
                NIDATA* ni, double t, double unused);

/* The same with an infrared page of 8-bit rows irWidth apart, which
 * whitens the marks it shows bright on the histogram route. */
int blank_page_IR(const uint8_t* image, int bytesPerLine, int width, int height, const uint8_t* irImage,
                  int irBytesPerLine, int irWidth, int irHeight, int resolution, uint8_t bpp, NIDATA* ni, double t,
                  double unused);

/* The first-generation decision of the brand behaviour: mode 1, 8, 24 or 32
 * (the 32-bit layouts by InImage.ScanMode). */
int blank_page(const uint8_t* vec, uint64_t bytesPerLine, uint64_t width, uint64_t high, uint16_t resolution,
               uint8_t mode, double user, double gamma, NIDATA* ni);

/* Whether a page of this geometry can be read: sizes above 0, a resolution
 * of 50 or more, rows long enough for the depth, sizes the allocator can
 * serve. */
bool BPGeometryFits(int64_t width, int64_t height, int64_t bytesPerLine, int bpp, int resolution);

/* Whether the decisions take a depth: 1, 8, 24 (InImage.ScanMode 4) or 32
 * (InImage.ScanMode 8 or 16). */
bool BPDepthTaken(int bpp, const NIDATA* ni);

/* Whether a page is smaller than the measures take: under 200 x 100 pixels. */
bool BPSmallPage(const BlankInput& in);

/* The judgement of a small page: the minority of bright pixels (levels above
 * 128; set bits of a 1-bit page) or dark ones, against 2 x in.t percent of
 * the page's pixels (all of them when in.t is exactly 1). 1 blank, 0 not
 * blank, 2 out of memory. */
int BPSmallPageCount(const BlankInput& in);

/* The Group 4 size measure of a page of at least 200 x 100 pixels (after
 * the content-area search while the background value is not white): 1
 * blank, 0 not blank, 2 out of memory. */
int BPG4SizeMeasure(const BlankInput& in);

/* Debug images of a decision's input: "<prefix>_<n>.tif". */
void BPDumpInput(const BlankInput& in, const char* prefix);
/* The dump of a page judged blank, while image dumps are on. */
void BPBlankDump(const BlankInput& in, const char* decision);

}  // namespace imva

#endif
