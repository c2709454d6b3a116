/* Border cropping on the sample grid: shadow detectors, the rotated-border
 * compensation and the four border sweeps. Each sweep writes its border
 * point into CDC_INFO and reports the shadow offset it measured. */
#ifndef CDC_CROPPING_H
#define CDC_CROPPING_H

#include <cstdint>

#include "CDCRecords.h"

namespace imva {

/* Arguments of the shadow detectors; see their definitions for the roles. */
struct CdcShadowArgs {
    int direction;       /* +1 top/left, -1 bottom/right */
    int mode;            /* left/right only: 0 own border, 1 corner check */
    const uint8_t* lum;
    int W, H, step;
    int listLength, origin;
    const int* list;     /* sample positions */
    const int* table;    /* border table, indexed by position */
    int used, margin, inside, outside;
    int flatRun, shortRun, longRun, longSum, shortSum, largeStep, deepDrop, leastRise;
};
int cdcDetectShadowTB(const CdcShadowArgs& a, int* result);
int cdcDetectShadowLR(const CdcShadowArgs& a, int* result);

int cdcCompensateRotatedBorder(const uint8_t* edge, int width, int height, int step, double angle, int* top,
                               int* left, int* right, int* bottom, int depth, int longestGap, int shortestRun);

/* The fixed roles of the top and bottom sweeps (the 44 arguments). */
struct CdcCropTB {
    uint8_t mask;
    int preCheck, noShadow, noSideShadow, corner;
    int b, c, d, e, f;
    double g, k;
    double startMargin1, startMargin2; /* bottom only */
    const int* comp;
    int o, t, u, v, w, count, J, K, count2, L, M, N, O, P, Q, R, S, U, V, Wd, X, Y, Z;
    int longSum, shortSum, largeStep, deepDrop, leastRise;
};
int cdcCroppingTop(const CdcCropTB& a, CDC_INFO* info, int found[4], int shadow[4]);
int cdcCroppingBottom(const CdcCropTB& a, CDC_INFO* info, int found[4], int shadow[4]);

struct CdcCropLR {
    uint8_t maskA, maskB;
    int noShadow;
    double angle, k;
    const int* comp;
    int o;
    float tolerance;
    double marginA, marginB;
    int capacity;
    double fill;
    int edgeColumns, minEdges, reach, window, count, sideMargin, scoreThreshold;
    int inside, outside, shortRun, flatRun, runSum, largeStep, deepDrop;
};
int cdcCroppingLeft(const CdcCropLR& a, CDC_INFO* info, int* found, int* shadow);
/* checkLeft: a border found within 0.8 inch of the left border counts as
 * none; a caller that searches both sides at once leaves it off and checks
 * with cdcCheckRightAgainstLeft against the left border as it stood. */
int cdcCroppingRight(const CdcCropLR& a, CDC_INFO* info, int* found, int* shadow, bool checkLeft = true);
void cdcCheckRightAgainstLeft(CDC_INFO* info, int leftX, int leftY, int* found, int* shadow);

}  // namespace imva

#endif
