/* The whole-page crop-deskew sequence: skew angle, border sweeps, edge
 * removal, shadows, margins and size checks, giving the crop box in source
 * units and the lines still needed below the strip. */
#ifndef CDC_CROP_DESKEW_H
#define CDC_CROP_DESKEW_H

#include "CDCRecords.h"

namespace imva {

struct CdcPageFlags {
    int getBackground;   /* a: the background was measured */
    int background;      /* b: its value */
    int cornersTop;      /* d */
    int cornersBottom;   /* e */
    int firstStrip;      /* f */
    int rear;            /* g */
    int pageMode;        /* h */
    int hasIR;           /* s0 */
    int detectHorizontal; /* l */
    int detectSide;      /* m */
    int detectSideDiff;  /* o */
    const int* shadowFlags;
    int recordSet;       /* c: the carrier-sheet record set is selected */
};
int cdcCropDeskew(const CdcPageFlags& p, CDC_INFO* info, int* requestLines, int sourceWidth, int scanTop,
                  int receivedHeight, double eopGap);
void cdcFindBottomCorner(const CDC_INFO* info, double angle, int* lines, int width, int height);

}  // namespace imva

#endif
