/* The strip crop-deskew's settings for a whole 24-bit page in one call:
 * crop and deskew in the adaptive mode, white pad, the background's colour
 * taken from the page. The crop and carrier-sheet benchmarks share them. */
#ifndef VEXO_BENCH_IMAGING_CROPPARAMS_H
#define VEXO_BENCH_IMAGING_CROPPARAMS_H

#include "CDC/CDCCropDeskewCont.h"
#include "ScanGenerator.h"

inline imva::CdcContParams WholePageCropParams(const scangen::Page& page, int dpi, int rear = 0) {
    imva::CdcContParams p{};
    p.nAdaptiveMode = 1;
    p.nDoCropping = p.nDoDeskewing = 1;
    p.nIsFirstDoc = 1;
    p.nIsRearSide = rear;
    p.nDoSetPaddedColor = 1;
    p.nDoUseBackgroundChr = 1;
    p.lSrcBitsPerPixel = 24;
    p.lSrcChannelSeq = 1;
    p.lSrcWidth = page.width;
    p.lSrcHeight = page.height;
    p.lSrcBytesPerLine = page.stride;
    p.lXResolution = p.lYResolution = dpi;
    p.lResolutionUnit = 300;
    p.byFillR = p.byFillG = p.byFillB = 255;
    return p;
}

#endif
