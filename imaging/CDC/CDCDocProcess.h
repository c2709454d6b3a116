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

}  // namespace imva

#endif
