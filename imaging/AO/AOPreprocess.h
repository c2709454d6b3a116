/* The orientation analysis pipeline: window layout, foreground range,
 * binarisation, contour tracing, text-line direction, window recognition
 * and the decision from the vote table. */
#ifndef AO_PREPROCESS_H
#define AO_PREPROCESS_H

#include <cstdint>

#include "AOTypes.h"

namespace imva {

/* Pipeline mode bits. */
constexpr uint32_t kAOModeTable = 1;   /* no early decision; windows with seams */
constexpr uint32_t kAOModeArea = 2;    /* only the working area */
constexpr uint32_t kAOModeExclude = 4; /* ignore the excluded area */
constexpr uint32_t kAOModeSweep = 8;   /* windows with seams; swept ranges on non-1-bit pages */

/* An inclusive rectangle in page pixels. */
struct AOArea {
    int32_t left, top, right, bottom;
};

/* Measures the page's orientation in whole degrees (0 to 359, or -1.0 for
 * none) into *degree. 0, or -4001 when memory runs out (*degree 0.0).
 * Runs do not overlap: the call holds the engine's lock. */
int32_t AOP_Main(const uint8_t* image, int32_t width, int32_t height, int32_t XRes, int32_t pixelCode,
                 int32_t bytesPerLine, int32_t reserved, uint32_t mode, AOArea work, AOArea excluded,
                 double* degree);
/* The working area of a run: the whole page unless mode bit 1 asks for
 * the caller's area, which is then clipped to the page; and the excluded
 * area: none unless mode bit 2 asks for it (not clipped). */
AOArea AOPWorkingArea(uint32_t mode, AOArea area, int32_t width, int32_t height);
AOArea AOPExcludedArea(uint32_t mode, AOArea area);
/* Clears the per-run match lists of every script block. */
void AOPClearSignatureMatches();

/* Window layouts; 0 or -4001 (array null; step and count stored). */
int32_t AOPLayoutWindows(int32_t width, int32_t height, int32_t XRes, AOArea work, AOArea excluded, int32_t* step,
                         AOPWindow** windows, int32_t* count);
int32_t AOPLayoutSeamWindows(int32_t width, int32_t height, int32_t XRes, AOArea work, AOArea excluded,
                             int32_t* step, AOPWindow** windows, int32_t* count);

/* Samples the window into its histogram (added to) and chooses the
 * foreground range (low, high), exclusive bounds. 0, or -1 for an unknown
 * pixel code (nothing written). */
int32_t AOPWindowThreshold(const uint8_t* image, int32_t width, int32_t height, int32_t XRes, int32_t pixelCode,
                           int32_t bytesPerLine, int32_t step, int32_t left, int32_t top, int32_t right,
                           int32_t bottom, int32_t* histogram, int32_t* low, int32_t* high);
int32_t AOPSmoothHistogram(int32_t* histogram);
void AOPFindPeaksValleys(const int32_t* smoothed, int32_t* valleys, int32_t* valleyCount, int32_t* mainPeak);
void AOPPeakBounds(const int32_t* smoothed, const int32_t* valleys, int32_t valleyCount, int32_t mainPeak,
                   int32_t* lower, int32_t* upper);

/* Draws the window into the working raster (255 foreground, zero border).
 * 0, or 3 when the range selects 9 samples or fewer, or leaves 9 or fewer
 * (raster untouched). */
int32_t AOPBinarizeWindow(const uint8_t* image, int32_t width, int32_t height, int32_t pixelCode,
                          int32_t bytesPerLine, int32_t step, int32_t left, int32_t top, int32_t right,
                          int32_t bottom, uint8_t* raster, int32_t low, int32_t high, const int32_t* histogram,
                          uint8_t invert);

/* Neighbour offsets in the 600-wide raster, clockwise from the upper left. */
extern const int32_t kAONeighbourOffsets[8];

/* Follows the border of the region at (x, y) from start direction 0 or 4,
 * marking it in the trace raster and writing its points at the list's
 * count; returns the steps taken including the start and the return to it.
 * Points beyond the list's capacity are not written: a result that does
 * not fit the list marks a contour to be dropped. */
int32_t AOPTraceContour(int32_t x, int32_t y, const uint8_t* raster, int32_t startDirection, const int32_t* offsets,
                        uint8_t* trace, AOPointList* list);
int32_t AOPContourBox(const AOPoint* points, int32_t count, int32_t* maxX, int32_t* minX, int32_t* maxY,
                      int32_t* minY, int32_t* centreX, int32_t* centreY, int32_t* width, int32_t* height);
int32_t AOPCollectContours(const uint8_t* raster, int32_t XRes, const int32_t* offsets, uint8_t* trace,
                           AOPointList* points, AOContourList* outer, AOContourList* inner);
/* The same, keeping only contours inside the working area and clear of the
 * excluded area (page pixels, put into the raster by the window's corner
 * and the step). */
int32_t AOPCollectContoursInArea(const uint8_t* raster, int32_t XRes, const int32_t* offsets, uint8_t* trace,
                                 int32_t windowLeft, int32_t windowTop, int32_t step, AOArea work, AOArea excluded,
                                 AOPointList* points, AOContourList* outer, AOContourList* inner);
/* The collection of a window drawn by AOPBinarizeWindow (0 and 255 only):
 * the contours and points of the two collections above (the whole window
 * when `work` is null). The neighbours of every pixel are read from a mask
 * image made first in `masks` (kAORasterBytes), and traced pixels are
 * marked in the raster itself (255 becomes 1). */
void AOPCollectWindowContours(uint8_t* raster, uint8_t* masks, const AOArea* work, const AOArea* excluded,
                              int32_t windowLeft, int32_t windowTop, int32_t step, AOPointList* points,
                              AOContourList* outer, AOContourList* inner);
/* Regroups records of eleven 32-bit words in place by their ninth word
 * (the size) against the eighth (the reference); *count becomes the number
 * placed. */
int32_t AOPGroupBySize(int32_t (*records)[11], int32_t total, int32_t* count);

/* Text-line direction of the candidates: 0 to 90 or 270 to 359, written
 * only when an estimate is made. */
int32_t AOPEstimateLineDirection(const AOPositionCandidate* candidates, int32_t n, int32_t* projections,
                                 int32_t* profile, int32_t profileLength, int32_t* direction);

/* Analyses the context's window: 0 when it settled the run (result degree
 * and success mark written), -4005 otherwise. */
int32_t AOPRecognizeWindow(AOPContext* context);
/* The halves of AOPRecognizeWindow. Drawing writes only the context's
 * raster, trace buffer, point and contour lists and candidate lists, and
 * AOPFindWindowMatches, into a context with match buffers, only its line
 * direction, recogniser working data and matches found: contexts with
 * buffers of their own draw windows side by side. The recognition adds to
 * the run's votes and match lists: the matches found ahead, or those it
 * finds candidate after candidate. */
struct AOPDrawnWindow {
    AOPContext* context;
    bool drawn;         /* false: a class 2 window or a failed foreground check */
    bool found;         /* line direction and matches found */
    int32_t positions;  /* position candidates */
    int32_t signatures; /* signature candidates */
};
AOPDrawnWindow AOPDrawWindow(AOPContext* context);
void AOPFindWindowMatches(AOPDrawnWindow* drawn);
int32_t AOPRecognizeDrawnWindow(const AOPDrawnWindow& drawn);
/* Runs the passes over the windows in order (1: each window's own range,
 * found first; 2: inverted; with `sweep`, 3 and 4: the swept ranges) until
 * a window decides; true when one did. */
bool AOPRunPasses(AOPContext& context, int32_t windows, bool sweep);
/* The block of a colour page's gray plane, width x height bytes, not yet
 * filled; null for other codes or when memory runs out. The caller frees
 * it with FreeMemory. */
uint8_t* AOPLuminanceBlock(int32_t width, int32_t height, int32_t pixelCode);
/* Rows top to bottom - 1 of the gray plane: the colour page's pixel values
 * (AOPackedValue). */
void AOPLuminanceRows(const uint8_t* image, int32_t width, int32_t pixelCode, uint8_t* plane, int32_t top,
                      int32_t bottom);
/* One table-mode pass over the windows with one range setting (each
 * window's own, or low and high), on all threads; the votes and the result
 * are those of recognising the windows one after another. True once a
 * window decided. */
bool AOPTablePass(AOPContext& context, int32_t windows, bool ownRange, int32_t low, int32_t high, uint8_t invert);
/* A table pass's range setting: each window's own, or low and high. */
struct AOPTableRange {
    bool ownRange;
    int32_t low, high;
    uint8_t invert;
};
/* What the table passes make first, on their own threads: with `colour`
 * the gray plane that the context reads (a block of AOPLuminanceBlock) from
 * the colour page `colour` of code `colourCode`; then, with `ranges`,
 * every window's histogram and foreground range (AOPWindowThreshold). */
struct AOPTableStart {
    const uint8_t* colour;
    int32_t colourCode;
    bool ranges;
};
/* The table passes of the `count` range settings, with the votes and the
 * result of AOPTablePass run for each in order until one decides; the
 * windows of all of them are recognised side by side, after what `start`
 * asks for. */
bool AOPTablePasses(AOPContext& context, int32_t windows, const AOPTableRange* ranges, int32_t count,
                    const AOPTableStart& start);
/* The decisive vote count of the table and its winning angle (-1 and 0
 * for an empty table). */
int32_t AOPPickAngle(const int32_t* votes, int32_t* angle);

}  // namespace imva

#endif
