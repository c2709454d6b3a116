/* Measurement of the scanner background: striped (line-pair) backgrounds,
 * the background zone at the top of a page, the background value with its
 * noise levels and colour cast, the black-background test, the background
 * colour search of a page start and the scan-area search. */
#ifndef CDC_GET_BACKGROUND_H
#define CDC_GET_BACKGROUND_H

#include <cstdint>

#include "CDCRecords.h"

namespace imva {

/* Y = (77 R + 150 G + 29 B + 128) >> 8 of a pixel (a gray sample as it is). */
int cdcPixelY(const uint8_t* p, int channels, const int pos[4]);
/* The format check of the line-pair routines: 8 bits and 1, 3 or 4 samples
 * in a channel order up to 5 (else -4, "Unsopported mode"); pos gets the
 * red, green and blue positions (all 0 for gray). */
int cdcLinePairMode(int depth, int channels, int sequence, int pos[4]);
/* A work block of the library allocator for the background routines, or
 * null with the allocation error logged under the calling routine's name. */
void* cdcBackgroundWorkBlock(const char* function, uint64_t bytes);

int cdcIsLinePairsBGImage(const uint8_t* const* lines, int depth, int channels, int sequence, int width, int count,
                          int stride, int resX, int resY, int* isLinePair);
int cdcGetLinePairsBackground(int* line, int width, const uint8_t* const* lines, int depth, int channels,
                              int sequence, int count, int stride, int resX, int resY, int first, int length);
int cdcCompensateLinePairsBg(const int* oldLine, int* newLine, const uint8_t* const* lines, int depth, int channels,
                             int sequence, int width, int count, int stride, int resX, int resY, int maxBand,
                             int threshold);
/* A per-column correction line from `count` lines of a background strip
 * (first line `first`, `stride` apart): in a zone 0.7 inch wide at each side
 * and one 0.5 inch wide in the middle each column becomes target minus its
 * mean level, every other column 0; the 63 columns of a side zone next to
 * the gap before the middle zone ramp down to it (k/64). 1, -2, -4, -9. Nothing
 * in the library calls it. */
int cdcGetBgCompensatedLine(int* line, int width, const uint8_t* first, int depth, int channels, int sequence,
                            int count, int stride, int resX, int resY, int target);

int cdcGetBackground(const uint8_t* src, uint8_t* dst, int width, int height, int depth, int channels, int sequence,
                     int srcStride, int resX, int resY, int wanted, int dstStride, int lumThreshold,
                     int chrThreshold, int* bgHeight, int* isBlackDoc);

int cdcGetWBPoint(const uint8_t* image, int depth, int channels, int sequence, int width, int lines, int stride,
                  int resX, int resY, int* cbStep, int* crStep);

struct CdcBgValue {
    int edgeMode, valid, value, valueL, valueR, lumDiff, lumVDiff, chrDiff;
    float sideFraction;
};
int cdcGetBackgroundValue(int sideMarking, int chrFlag, int sidesFlag, int cbStep, int crStep, const uint8_t* chrSrc,
                          const uint8_t* lumSrc, const uint16_t* map, int depth, int channels, int sequence,
                          int chrWidth, int chrStride, int lumWidth, int lumStride, int lines, int resX, int resY,
                          CdcBgValue* out);
int cdcGetBackgroundValueSide(const uint8_t* image, const uint16_t* map, int depth, int channels, int sequence,
                              int width, int stride, int lines, int resX, int resY, int defaultValue, int* valid,
                              int* left, int* leftDev, int* right, int* rightDev);
int cdcCheckBlackBackground(const uint8_t* image, int depth, int channels, int sequence, int width, int lines,
                            int stride, int resX, int resY, int* getBackground, int* value, int* valueL,
                            int* valueR, int blackLevel, int margin, double band, double share);

int cdcFindBackgroundColor(CDC_BACKGROUND_INFO* bg, CDC_INPUT_INFO* in, int fullWidth, int rear, int useLum,
                           int useChr, int detectSide, int isLinePair, const uint8_t* background,
                           const uint8_t* work, int depth, int channels, int sequence, int width, int stride,
                           int lineSize, int workStride, int rows, int resX, int resY, int padMode,
                           const int fill[3]);
/* Within how many levels a sample matches a reference level v of the scan
 * area's background: 3 below 96, 5 up to 159, 6 from 160. */
int cdcScanAreaTolerance(int v);
int cdcDetectScanAreaVertical(const uint8_t* const* lines, int depth, int channels, int sequence, int width,
                              int height, int fromBottom, int checkFirstRow, int minHeight, int* result);
/* The columns at the left (or, with fromRight, the right) edge of a strip
 * that show the colour of its first (last) column on every line: the first
 * column that differs on any line, plus 1; 0 when every column matches or
 * width - result would not exceed minWidth. 1; 2 no image, -4 format, -2
 * no result place. Nothing in the library calls it. */
int cdcDetectScanAreaHorizontal(const uint8_t* const* lines, int depth, int channels, int sequence, int width,
                                int height, int bytesPerLine, int fromRight, int minWidth, int* result);

}  // namespace imva

#endif
