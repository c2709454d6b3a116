/* Page helpers of the orientation module: filling the ends of every row up
 * to the first pixel of a value, and the buffer of a crop rectangle. */
#ifndef AO_CROP_BUFFER_H
#define AO_CROP_BUFFER_H

#include <cstdint>

namespace imva {

/* For every row of a packed 8- or 24-bit image, sets pixels to value from
 * the left end until one already has it, and likewise from the right end (a
 * 24-bit pixel: all three bytes set, tested on its first byte). 0, or -1
 * for another depth. */
int ImvaFillRowEnds(uint8_t* image, int depth, int width, int height, uint8_t value);

/* A zeroed buffer of (right - left) x (bottom - top) pixels, one byte each
 * at depth 8, else three, with its width and height. -1002 when left >=
 * right or top >= bottom, -1001 when it cannot be had, else 0. */
int ImvaAllocCropBuffer(uint8_t** out, int* width, int* height, int depth, int top, int bottom, int left, int right);

}  // namespace imva

#endif
