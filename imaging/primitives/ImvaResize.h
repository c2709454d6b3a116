/* Resampling with a change of colour mode (codes as in ImvaColorModes.h;
 * rows packed in both images). The output is a pointer to a buffer pointer:
 * one holding no buffer gets one allocated, zero-filled, for the caller
 * (released with FreeMemory); a buffer already there is the destination and
 * must be large enough. The pad byte of a 4-byte output is never written.
 * A pair without a rule (a gray source with a colour output, or an accepted
 * mode other than 2, 4, 8 and 16) writes nothing and returns 0. */
#ifndef IMVA_RESIZE_H
#define IMVA_RESIZE_H

#include <cstdint>

namespace imva {

/* Nearest neighbour: output (i, j) takes source column i x sw / ow and row
 * j x sh / oh. 0; -4003 for a missing output, a mode not accepted or a
 * negative size; -4001 when the column table or the output cannot be
 * allocated (the output then holds no buffer). */
int ImvaResizeNearest(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, int32_t sourceMode,
                      int32_t outputWidth, int32_t outputHeight, int32_t outputMode, uint8_t** output);

/* Bilinear with 7-bit fractions: destination column j maps to source
 * position j x sw / dw (corners aligned at the top left), the right and
 * lower neighbours clamped to the last pixel; each channel is
 * interpolated, truncated by >> 14, and then weighted to gray when the
 * output is gray. Same statuses as ImvaResizeNearest. */
int ImvaBilinearResize(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, int32_t sourceMode,
                       int32_t destWidth, int32_t destHeight, int32_t destMode, uint8_t** output);

}  // namespace imva

#endif
