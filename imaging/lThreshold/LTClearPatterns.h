/* Clearing patterns and edge-pixel routines of the dynamic threshold over
 * raw pixel pointers: an output pixel is cleared to 0 where the threshold
 * of its cell is at least the input pixel. Cells are rows and columns
 * relative to the pixel; thresholds are the left, right, up, down and
 * centre bytes. */
#ifndef LT_CLEAR_PATTERNS_H
#define LT_CLEAR_PATTERNS_H

#include <cstdint>

namespace imva {

/* The work-buffer limit of the dynamic threshold's main routine. */
int64_t GetWorkBufferLimit();

void ClearCross1(const uint8_t* in, uint8_t* out, int64_t stride, const uint8_t* left, const uint8_t* right,
                 const uint8_t* up, const uint8_t* down, const uint8_t* centre);
void ClearCross2(const uint8_t* in, uint8_t* out, int64_t stride, const uint8_t* left, const uint8_t* right,
                 const uint8_t* up, const uint8_t* down, const uint8_t* centre);
void ClearCross3Rows(const uint8_t* in, uint8_t* out, int64_t stride, const uint8_t* left, const uint8_t* right,
                     const uint8_t* up, const uint8_t* down, const uint8_t* centre);
void ClearBlock6(const uint8_t* in, uint8_t* out, int64_t stride, const uint8_t* left, const uint8_t* right,
                 const uint8_t* up, const uint8_t* down, const uint8_t* centre);
/* Rows and columns -3..+5, all by the up threshold. */
void ClearSquare9(const uint8_t* in, uint8_t* out, int64_t stride, const uint8_t* left, const uint8_t* right,
                  const uint8_t* up, const uint8_t* down, const uint8_t* centre);
/* Rows and columns -n..2n - 1, all by the up threshold. */
void ClearSquare3N(const uint8_t* in, uint8_t* out, int64_t stride, const uint8_t* left, const uint8_t* right,
                   const uint8_t* up, const uint8_t* down, const uint8_t* centre, int n);

/* Local level of the input window (rows and columns -2..+2, or -2..+3),
 * starting from the reference's cross mean (also stored as the centre
 * threshold): at most three rounds of the mean of the two classes. 1 with
 * all five thresholds at the level, or 0 when a class is empty, the means
 * lie less than 6 apart or the lower one is 0. */
int LocalThreshold25(const uint8_t* in, uint8_t* out, const uint8_t* ref, const uint8_t* flag, int64_t refStride,
                     int64_t imageStride, int unused, uint8_t* left, uint8_t* right, uint8_t* up, uint8_t* down,
                     uint8_t* centre);
int LocalThreshold36(const uint8_t* in, uint8_t* out, const uint8_t* ref, const uint8_t* flag, int64_t refStride,
                     int64_t imageStride, int unused, uint8_t* left, uint8_t* right, uint8_t* up, uint8_t* down,
                     uint8_t* centre);

/* Edge-pixel routines: a pixel flagged 0x44 takes the reference's cross
 * mean as all five thresholds; one with a flagged pixel in its 7 x 7 window
 * takes the local level. The member's cells are then cleared. 1, or 0 when
 * the window gives no reason to threshold. Side 1 leaves row +3 columns
 * +1..+3 out of the 7 x 7 count, side 0 row -3 columns -3..-1. */
int EdgePixel7x7Low(const uint8_t* in, uint8_t* out, const uint8_t* ref, const uint8_t* flag, int64_t flagStride,
                    int64_t imageStride, int unused, uint8_t* left, uint8_t* right, uint8_t* up, uint8_t* down,
                    uint8_t* centre, int side);
int EdgePixel2x2Flagged(const uint8_t* in, uint8_t* out, const uint8_t* ref, const uint8_t* unused1, int64_t refStride,
                        int64_t imageStride, int unused2, uint8_t* left, uint8_t* right, uint8_t* up, uint8_t* down,
                        uint8_t* centre);
int EdgePixel3x3Cells(const uint8_t* in, uint8_t* out, const uint8_t* ref, const uint8_t* flag, int64_t flagStride,
                      int64_t imageStride, int unused, uint8_t* left, uint8_t* right, uint8_t* up, uint8_t* down,
                      uint8_t* centre);
int EdgePixel4x4Cells(const uint8_t* in, uint8_t* out, const uint8_t* ref, const uint8_t* flag, int64_t flagStride,
                      int64_t imageStride, int unused, uint8_t* left, uint8_t* right, uint8_t* up, uint8_t* down,
                      uint8_t* centre);

}  // namespace imva

#endif
