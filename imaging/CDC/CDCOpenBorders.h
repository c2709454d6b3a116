/* Borders of the crop box that are not the paper's edges: the document goes
 * on past them (it fills that side of the strip, or continues below it), or
 * its edge cannot be told from the backing there. */
#ifndef CDC_OPEN_BORDERS_H
#define CDC_OPEN_BORDERS_H

#include "CDCRecords.h"

namespace imva {

struct CdcOpenBorders {
    bool top = false, left = false, right = false, bottom = false;
    /* the bottom went out to the grid's last row */
    bool bottomToEnd = false;
    /* the document reaches the last rows of the grid: its bottom edge may lie
     * below the lines fed */
    bool bottomReachesEnd = false;
};

/* Tests the four border points of the sample grid (analysis units, slope
 * tanV): a border whose samples just outside it have the level of the
 * document's paper is open (the document goes on past it), and goes out over
 * the paper and its print to the last line before the backing (its level
 * `backing`; -1 when none was measured), or to the grid's edge, so that
 * nothing of the document is cut there. `rows` is the number of grid rows
 * that hold lines. */
CdcOpenBorders cdcOpenBorders(CDC_INFO* info, double tanV, int rows, int backing);

/* The lines a strip whose document reaches its end asks for: as many as
 * take the view to the longest sheet-fed page the library crops whole. */
int cdcOpenBottomRequest(int receivedLines, int yRes);

/* 1 when the last step of record set `set` on side `side` found a document
 * that reaches the end of the strip. */
int cdcBottomOpenByStrip(int set, int side);

}  // namespace imva

#endif
