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
/* Writes 1 to *doCutCorner when the triangle of one of the four corners of a
 * one-byte mask holds enough bytes below 2 (outside the document), else 0;
 * -2 for a null pointer or a size or stride below 1. */
int cdcDetectOutOfDocumentCorners(int* doCutCorner, const uint8_t* mask, int width, int height, int bytesPerLine,
                                  int cornerWidth, int cornerHeight, double ratio);

}  // namespace imva

#endif
