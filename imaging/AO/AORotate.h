/* Lookup tables and image routines of the stroke analysis: glyph rotation
 * with binarisation in 1/128 pixel, general rotation in 1/2048 pixel, a
 * rectangle allocator and margin filling. */
#ifndef AO_ROTATE_H
#define AO_ROTATE_H

#include <cstdint>

namespace imva {

/* table[k] = k * step for k = 0 .. n - 1. */
void AOStepTable(int64_t* table, int64_t n, int64_t step);
/* rows[r][c] = r * c. */
void AOProductTable(int64_t** rows, int64_t rowCount, int64_t columnCount);

/* Samples the source (width W, also its row stride; H rows) at row
 * originRow + (k*b - j*a)/128 and column originColumn + (k*a + j*b)/128
 * for output row k = 0 .. y1 - y0 and column j = 0 .. x1 - x0, where
 * A[k] = k*a and B[k] = k*b; writes 255 where the bilinear value reaches
 * the threshold, 0 below it and 128 outside the source. P holds the
 * products 0..128 x 0..255; rowOffset[r] = r * W. 0. */
int32_t AORotateBinarize(const int64_t* A, const int64_t* B, const int64_t* rowOffset, int64_t* const* P,
                         const uint8_t* source, uint8_t* destination, int32_t W, int32_t H, int32_t destinationStride,
                         int32_t originRow, int32_t originColumn, int32_t y0, int32_t y1, int32_t x0, int32_t x1,
                         uint8_t threshold);

/* Output rows y0 .. y1 - 1 and columns x0 .. x1 - 1 of the image turned by
 * `angle` degrees, packed; positions outside the source take the fill byte.
 * 0; -1 for a depth other than 8 or 24; -1000 when a table cannot be
 * allocated. */
int32_t AORotateImage(const uint8_t* source, uint8_t* destination, int32_t bitsPerPixel, int32_t width,
                      int32_t height, int32_t y0, int32_t y1, int32_t x0, int32_t x1, uint8_t fill, double angle);

/* A zero-filled buffer for the rectangle, stored with its size. 0; -1002
 * unless right > left and bottom > top; -1001 when memory is short. */
int32_t AOAllocRect(uint8_t** buffer, int32_t* width, int32_t* height, int32_t bitsPerPixel, int32_t top,
                    int32_t bottom, int32_t left, int32_t right);

/* Sets every row's leading and trailing pixels that differ from the value
 * to it, up to the first pixel from each end that holds it. 0; -1 for a
 * depth other than 8 or 24. */
int32_t AOFillMargins(uint8_t* image, int32_t bitsPerPixel, int32_t width, int32_t height, uint8_t value);

}  // namespace imva

#endif
