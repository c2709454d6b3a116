/* Dark-border cutting: how far the crop box must shrink on each side so
 * that no dark band along the skewed document stays inside it. */
#ifndef CDC_DOC_PROCESS_H
#define CDC_DOC_PROCESS_H

#include <cstdint>

#include "CDCRecords.h"

namespace imva {

int cdcCutBorderIndep(int* cut, const uint8_t* image, int a, int b, int first, int end, int c, int d, long e, long f,
                      int positions, int g, int h, int l, int m, int o, int t, double angle);
/* Cut lengths (top, left, right, bottom) in analysis pixels; with selected
 * set only the sides whose enable is non-zero are measured. */
int cdcCutDarkBorder(int selected, const CDC_INFO* info, const int* enables, int cut[4], int l, double angle);
/* Corner building blocks. A corner is its corner pixel and two signed steps
 * (stepX along the edge, stepY inward); a profile or template holds the
 * depth per column from the corner, with index 0 at the pointer given and M
 * margin entries on each side. Results: 1 done, -2 bad arguments, -9 no
 * memory. */
/* Clears both flags when the band of depth lines along one side is dark. */
int cdcCheckBorderColor(double ratio, int* doDetect1, int* doDetect2, const uint8_t* start, int bytesPerPixel,
                        const int* channel, int depth, int length, long stepIn, long stepAlong, int resX, int resY,
                        int minDarkLines, int minDarkPixels);
/* Measures the dark depth of L + M columns of one corner; sets *hasDetected
 * and cleans the profile when it is a corner and not a border. */
int cdcDetectCornerOfImage(int* hasDetected, int type, int* profile, const uint8_t* corner, int bytesPerPixel,
                           const int* channel, int width, int height, long stepX, long stepY, int resX, int resY,
                           int L, int M, int D, int G);
/* The round (1) or straight-cut (2) corner template, sized from the profile
 * when one is given. */
int cdcCreateCornerFilter(int type, int* filter, const int* profile, int L, int M, int D, int minWidth,
                          int minHeight);
/* Sets *hasChecked when the profile matches the template within the shifts. */
int cdcCheckCorner(double excessWeight, int* hasChecked, int type, const int* profile, int N, int maxDepth,
                   const int* filter, int segment, int minRise, int shiftX, int shiftY, int keepCount, int minDepth,
                   int minFilterScore, int minProfileScore);
/* Smooths the profile over 2 * radius + 1 entries (its margins are
 * overwritten) and paints the corner it describes with the fill bytes. */
int cdcFillCornerOfImage(int* profile, uint8_t* corner, int bytesPerPixel, int width, int height, long stepX,
                         long stepY, int L, const uint8_t* fill, int radius);
/* Writes 1 to *doCutCorner when the triangle of one of the four corners of a
 * one-byte mask holds enough bytes below 2 (outside the document), else 0;
 * -2 for a null pointer or a size or stride below 1. */
int cdcDetectOutOfDocumentCorners(int* doCutCorner, const uint8_t* mask, int width, int height, int bytesPerLine,
                                  int cornerWidth, int cornerHeight, double ratio);

}  // namespace imva

#endif
