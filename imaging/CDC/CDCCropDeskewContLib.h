/* The strip-wise crop-deskew core and the output core of the engine. */
#ifndef CDC_CROP_DESKEW_CONT_LIB_H
#define CDC_CROP_DESKEW_CONT_LIB_H

#include <cstdint>

#include "CDCRecords.h"

namespace imva {

/* One strip of a page: decides the page's geometry once a document is found.
 * Results: 1, 2 (too small), 102 (no edge), or a negative failure. */
int ImvaCropDeskewCont_2D(const CDC_CROP_SETTINGS* params, const CDC_BORDER_SETTINGS* side, uint8_t* const* src,
                          long depth, long channels, long sequence, long width, long height, long bytesPerLine,
                          long xRes, long yRes, const uint8_t* ir, long irBytesPerLine, CDC_BAD_PIXEL_INFO* bad,
                          float* angle, long* requestLines, long* originX, long* originY, long* dstWidth,
                          long* dstHeight);
/* The same for a strip in one contiguous buffer of bytesPerLine bytes a
 * line: -2 without a source, -9 without memory for its line array, else the
 * line-array core's result. Nothing in the library calls it. */
int ImvaCropDeskewCont(const CDC_CROP_SETTINGS* params, const CDC_BORDER_SETTINGS* side, const uint8_t* src,
                       long depth, long channels, long sequence, long width, long height, long bytesPerLine, long xRes,
                       long yRes, const uint8_t* ir, long irBytesPerLine, CDC_BAD_PIXEL_INFO* bad, float* angle,
                       long* requestLines, long* originX, long* originY, long* dstWidth, long* dstHeight);
/* The skew angle (degrees) the last strip left for its side. Nothing in the
 * library calls it. */
double ImvaGetSkewedAngle();

/* Renders the page whose geometry the strip core decided. */
struct CdcReadArgs {
    uint8_t* const* src;
    uint8_t* const* srcReq;
    uint8_t* dst;
    long* padValue; /* three values, out */
    long depth, channels, srcSequence, dstSequence;
    long srcWidth, srcHeight, srcHeightReq, srcBytesPerLine, dstBytesPerLine;
    const uint8_t* irSrc;
    const uint8_t* irSrcReq;
    uint8_t* irDst;
    uint8_t* irPad;
    long irSrcBytesPerLine, irDstBytesPerLine;
    long* padDocColour;
    long* docType;
    long* dstWidth;
    long* dstHeight;
    long* haveCorners;
    /* The part of the page the caller reads afterwards, or null for all of
     * it: with nothing else that reads the whole page, pixels outside it
     * may be left unwritten. */
    const struct CdcPageWindow* window = nullptr;
};
int ImvaReadCDCImage_2D(const CdcReadArgs& a);
/* The same for a page (and the lines that follow it) in contiguous buffers
 * of a.srcBytesPerLine bytes a line; a.src and a.srcReq are not read.
 * Nothing in the library calls it. */
int ImvaReadCDCImage(const uint8_t* pSrc, const uint8_t* pSrcReq, const CdcReadArgs& a);
/* count line pointers step bytes apart from first, or null without memory
 * (logged with file and function). */
uint8_t** cdcLineArray(const uint8_t* first, long count, long step, const char* file, const char* function);
/* The contiguous form of a reading core: line arrays over pSrc (a.srcHeight
 * lines) and, when both are given, pSrcBottom (a.srcHeightReq lines), then
 * core; -2 without a source, -9 without memory for an array. The log lines
 * name file and function. */
int cdcReadContiguousImage(const char* file, const char* function, const uint8_t* pSrc, const uint8_t* pSrcBottom,
                           const CdcReadArgs& a, int (*core)(const CdcReadArgs&));
/* The dark-border erosion's threshold from a measured mid-gray document
 * background (luminance 97 to 160): 0.65 of its luminance, rounded; returns
 * 1 with *threshold set, else 0 with *threshold 0. */
int cdcDocColourThreshold(const CDC_BACKGROUND_INFO* bg, int* threshold);

/* Ends the current page of the selected set without cropping: copies the
 * lines through (reordering the channels) and drops the page's records. */
int cdcResetCDCPage_2D(uint8_t* const* src, uint8_t* dst, long bitsPerSample, long channels, long srcSequence,
                       long dstSequence, long width, long height, long srcBytesPerLine, long dstBytesPerLine,
                       const uint8_t* irSrc, uint8_t* irDst, long irSrcBytesPerLine, long irDstBytesPerLine);
/* The same for a contiguous source (first line, srcBytesPerLine apart): -2
 * without lines, -9 without memory for the line array. Nothing in the
 * library calls it. */
int cdcResetCDCPage(const uint8_t* src, uint8_t* dst, long bitsPerSample, long channels, long srcSequence,
                    long dstSequence, long width, long height, long srcBytesPerLine, long dstBytesPerLine,
                    const uint8_t* irSrc, uint8_t* irDst, long irSrcBytesPerLine, long irDstBytesPerLine);

}  // namespace imva

#endif
