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

int cdcIsLinePairsBGImage(const uint8_t* const* lines, int depth, int channels, int sequence, int width, int count,
                          int stride, int resX, int resY, int* isLinePair);
int cdcGetLinePairsBackground(int* line, int width, const uint8_t* const* lines, int depth, int channels,
                              int sequence, int count, int stride, int resX, int resY, int first, int length);
int cdcCompensateLinePairsBg(const int* oldLine, int* newLine, const uint8_t* const* lines, int depth, int channels,
                             int sequence, int width, int count, int stride, int resX, int resY, int maxBand,
                             int threshold);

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
int cdcDetectScanAreaVertical(const uint8_t* const* lines, int depth, int channels, int sequence, int width,
                              int height, int fromBottom, int checkFirstRow, int minHeight, int* result);

}  // namespace imva

#endif
