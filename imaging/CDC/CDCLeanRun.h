/* The gray and the colour run of a rendered row that only interpolates:
 * every pixel lies inside the source, and nothing but the bilinear sample
 * (and, masked, the output mask) is written. */
#ifndef VEXO_IMAGING_CDC_LEANRUN_H
#define VEXO_IMAGING_CDC_LEANRUN_H

#include <cstdint>

namespace imva {

struct CdcLeanRun {
    const uint8_t* const* lines; /* source rows by row number, carried rows above at negative numbers */
    const uint16_t* map;         /* source column of each column, one past the last repeating it */
    bool identity;               /* map[c] == c below the last column */
    int W;                       /* source width */
    int C, S;                    /* source position step per output pixel, 11-bit fixed point */
    long oStep, mStep;           /* output and mask step per pixel */
    int bgVal, bgDiff;           /* dark background level and its tolerance */
};

/* `count` pixels from source position (posX, posY) into o, each marked in m
 * (when given) 255, or with `dark` 1 where its level is the background's. */
void cdcLeanGrayRun(const CdcLeanRun& r, int posX, int posY, uint8_t* o, uint8_t* m, bool dark, int count);

/* The same for sources of `sc` (3 or 4) bytes a pixel into three-byte
 * pixels: output byte dp[k] is the sample of source byte sp[k]; with `dark`
 * the mark compares the pixel's level. */
void cdcLeanColourRun(const CdcLeanRun& r, int sc, const int sp[3], const int dp[3], int posX, int posY, uint8_t* o,
                      uint8_t* m, bool dark, int count);

}  // namespace imva

#endif
