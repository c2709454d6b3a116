/* Copying a rectangle of rows, and the 10-bit fixed-point gray resize. */
#ifndef IMVA_RESIZE_GRAY_H
#define IMVA_RESIZE_GRAY_H

#include <cstdint>

namespace imva {

/* rowCount rows of rowLength bytes from (left, top) of the source, one
 * after another into the destination. 0. */
int ImvaCopyRect(int32_t left, int32_t bytesPerLine, int32_t unused, uint8_t* destination, int32_t rowLength,
                 int32_t rowCount, const uint8_t* source, int32_t top);

/* Equal sizes: mode 1 copies, another mode converts to 1 bit with Gray2BW
 * (threshold 128, background 255) and gives its result. Other sizes: mode
 * 1 resizes with one 10-bit step (source width / destination width) for
 * rows and columns, bilinear inside and linear along the last two rows and
 * columns, the source's last pixel in the bottom-right 2 x 2 (source rows
 * and columns beyond the source stand at its last one); other modes do
 * nothing. 0, or -4001 when the position tables cannot be had. */
int64_t ImvaResizeGray(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, uint8_t* destination,
                       int32_t destWidth, int32_t destHeight, int mode);

}  // namespace imva

#endif
