/* Form-line removal of one black-and-white page: the only entry into the
 * module. */
#ifndef FLR_MAIN_H
#define FLR_MAIN_H

#include <cstdint>

namespace imva {

/* Removes the ruled lines of the kinds in lineKinds (bit value 1
 * horizontal, 2 vertical) from the 1-bit page (set bit white) into *ppDes,
 * allocated (bytesPerLine x height, release with FreeMemory) when null;
 * the output stride, equal to the input's, goes to *pOutBytesPerLine.
 * linePixelLengthIn300Dpi is the shortest line to remove at 300 dpi, or
 * -1. 0; -4 missing page or output; -2 no memory; another toolkit status
 * of a failing step. */
long FLRmain(const uint8_t* pSrc, int32_t width, int32_t height, int32_t bytesPerLine, uint16_t resolution,
             uint8_t** ppDes, uint16_t* pOutBytesPerLine, uint8_t lineKinds, int16_t linePixelLengthIn300Dpi);

}  // namespace imva

#endif
