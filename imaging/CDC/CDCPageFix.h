/* The engine's corrections of a finished page image: corner filling of a
 * card, edge cleaning and bad-column filling. The entries (cdc...) check and
 * bring the caller's image into the destination and report a status pair;
 * the cores (Imva...) work in place and return the engine's results. */
#ifndef CDC_PAGE_FIX_H
#define CDC_PAGE_FIX_H

#include <cstdint>

#include "CDCRecords.h"

namespace imva {

/* A page cropped and deskewed with the plain pad colour from a dark
 * backing: the runs of the backing's level from each edge inwards, at most
 * 0.03 inch deep and ended by paper, take that paper. The backing's level is
 * the measured one, or any dark level where the page's box reached past the
 * scan and the level measured was the paper's. The settings are taken while
 * the page's records hold them; nothing is painted on a light backing,
 * without deskew, with a fixed-size step or with the dark-border erosion. */
struct CdcEdgeSlivers {
    int on, lumDiff, backingLow, backingHigh, paperLow, bandX, bandY;
};
CdcEdgeSlivers cdcEdgeSliversOf(const CDC_BACKGROUND_INFO* bg, const CDC_INPUT_INFO* in, const CDC_INFO* info);
/* The part [x0, x1) x [y0, y1) of a page that its caller reads. */
struct CdcPageWindow {
    int x0, y0, x1, y1;
};
/* How far from an edge a sliver's run reads or paints. */
int cdcSliverReach(const CdcEdgeSlivers& f);
/* With a window, only the runs that start in it are measured and painted:
 * the window's pixels come out as without it when each of its sides lies on
 * the page's edge or at least cdcSliverReach from it, and it is deeper than
 * that reach; nothing outside it is read. */
void cdcPaintEdgeSlivers(const CdcEdgeSlivers& f, uint8_t* page, int width, int height, long bytesPerLine,
                         int channels, int sequence, const CdcPageWindow* window = nullptr);

/* Fills the dark background in the corners of a card-sized image: type 0
 * what is found, 1 round corners, 2 straight-cut corners (these two only
 * where the shape matches). ranges: top-left, top-right, bottom-left,
 * bottom-right, in inches; fill: R, G, B, fourth byte. 1 done, 2 not a card
 * (nothing filled), -2, -4, -9. */
int ImvaFillCorner(int type, int fixedShape, uint8_t* image, int bitsPerChannel, int bytesPerPixel, int sequence,
                   int width, int height, long stride, int resX, int resY, const double ranges[4],
                   const long fill[4]);
/* Edge cleaning: the widths (inches) limited to 0.02 .. 0.5 and the dark
 * borders of all four sides eroded in place; the entry brings the caller's
 * page into the destination first (the status table of cdcFillCorner). */
int ImvaEdgeClean(int adaptive, int strong, uint8_t* image, int bitsPerChannel, int bytesPerPixel, int sequence,
                  int width, int height, long stride, int resX, int resY, const uint8_t* ir, long irStride, double top,
                  double left, double right, double bottom);
long cdcEdgeClean(long adaptive, long strong, const uint8_t* src, uint8_t** dst, long srcBitsPerPixel, long srcSeq,
                  long dstSeq, long width, long height, long srcBytesPerLine, long doSetDstBytesPerLine,
                  long setDstBytesPerLine, long resX, long resY, const uint8_t* ir, long irBytesPerLine, double top,
                  double bottom, double left, double right, long* status);
long cdcFillCorner(long type, long fillFixedShape, const uint8_t* src, uint8_t** dst, long srcBitsPerPixel,
                   long srcSeq, long dstSeq, long width, long height, long srcBytesPerLine, long doSetDstBytesPerLine,
                   long setDstBytesPerLine, long resX, long resY, double top, double bottom, double left,
                   double right, uint8_t fillR, uint8_t fillG, uint8_t fillB, long* status);

/* Bad-column filling: every column the bad-pixel detector flags takes, line
 * by line, the pixel of the good column it names; *count receives the
 * number of flagged runs. The cores give 1, -2, -4 or -9. */
int ImvaFillBadPixel_2D(int adaptive, uint8_t regionThreshold, const uint8_t* const* lines, uint8_t* dst,
                        int bitsPerChannel, int bytesPerPixel, int sequence, int width, int height, long srcStride,
                        long dstStride, int resX, int resY, long* count);
int ImvaFillBadPixel(int adaptive, uint8_t regionThreshold, const uint8_t* src, uint8_t* dst, int bitsPerChannel,
                     int bytesPerPixel, int sequence, int width, int height, long srcStride, long dstStride, int resX,
                     int resY, long* count);
long cdcFillBadPixel_2D(long adaptive, uint8_t regionThreshold, const uint8_t* const* src, uint8_t** dst,
                        long srcBitsPerPixel, long srcSeq, long dstSeq, long width, long height, long srcBytesPerLine,
                        long doSetDstBytesPerLine, long setDstBytesPerLine, long resX, long resY, long* count,
                        long* status);
/* The same for a contiguous source; a null status does not stop the work. */
long cdcFillBadPixel(long adaptive, uint8_t regionThreshold, const uint8_t* src, uint8_t** dst, long srcBitsPerPixel,
                     long srcSeq, long dstSeq, long width, long height, long srcBytesPerLine,
                     long doSetDstBytesPerLine, long setDstBytesPerLine, long resX, long resY, long* count,
                     long* status);

/* The laminator sizes: types 1 and 3 the built-in card (3.14 x 1.89 inches,
 * borders 0.32), types 0 and 2 the caller's (sides of at least 1 inch,
 * borders below 0.04 inch off). 1, -2, -4. */
int cdcGetLFSDocSize(unsigned type, int* patternCount, double* docLong, double* docShort, double* borderL,
                     double* borderS, double callerLong, double callerShort, double callerBorderL,
                     double callerBorderS);
/* The pattern of a document of lengthA x lengthB pixels: both arrays 0 but
 * their ends, which expect an edge covering ratio of the other axis (at
 * least minCount). 1, -2. Nothing in the library calls it. */
int cdcSetLFSDocPattern(unsigned type, int index, int* patternA, int lengthA, int* patternB, int lengthB,
                        int minCount, double ratio);
/* The shift at which the sum of the histograms (hist2 may be null) shows
 * the pattern's two edges best, read in order (seq 1), reversed (-1), or in
 * order and then reversed (0); *seqOut the direction it was found in, 0 when
 * not found. 1, -2, -9. Nothing in the library calls it. */
int cdcDetectHistPosition(const int* hist, const int* hist2, int histLength, int seq, const int* pattern,
                          int patternLength, int maxShift, int pad, int resolution, int* doFind, int* seqOut,
                          int* pos, int* size);
/* The box of a document of the given size on a page that shows little more
 * than it, from straight edges within the borders; the whole page with
 * *doGetDoc 0 when not found. 1 searched, 106 page size rules it out, -2, -4, -9. */
int cdcBoundaryRemoveFixedSize(unsigned type, const uint8_t* src, int channels, int sequence, int width, int height,
                               int stride, int resX, int resY, int* doGetDoc, int* outX, int* outY, int* sizeX,
                               int* sizeY, double docLong, double docShort, double borderL, double borderS);
/* The laminator core: the document's box for size type 0 (the caller's
 * size), the ID card's for types 1 and 3 (3: widened by 0.1 inch; *docType
 * 1 front, 2 rear), the whole page for type 2. */
int ImvaLaminatorFixedSize(const uint8_t* src, long bitsPerSample, long channels, long sequence, long width,
                           long height, long stride, long resX, long resY, long ignored, long* doGetDoc, long* docType,
                           long* outX, long* outY, long* sizeX, long* sizeY, long checkBox, long lfsType,
                           double docLong, double docShort, double borderL, double borderS);
/* Cuts the document out of a page into *dst (a new block when null, or the
 * source itself), optionally at a fixed size centred on it. */
long cdcLaminatorFixedSize(const uint8_t* src, uint8_t** dst, long srcBitsPerPixel, long srcSeq, long srcWidth,
                           long srcHeight, long srcBytesPerLine, long dstSeq, long doSetDstBytesPerLine,
                           long setDstBytesPerLine, long* dstWidth, long* dstHeight, long resX, long resY,
                           long type, long doSetSize, long setWidth, long setHeight, double docLong,
                           double docShort, double borderL, double borderS, long* status);
/* The same search reporting only the box (and whether a document was
 * found); no image is written. */
long cdcGetLaminatorFixedSize(const uint8_t* src, long srcBitsPerPixel, long srcSeq, long srcWidth, long srcHeight,
                              long srcBytesPerLine, long* doGetDoc, long* dstX, long* dstY, long* dstSizeX,
                              long* dstSizeY, long resX, long resY, long type, double docLong, double docShort,
                              double borderL, double borderS, long* status);

}  // namespace imva

#endif
