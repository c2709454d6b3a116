/* Removal of small black specks from a packed black-and-white page. */
#ifndef IMVA_DESPECKLE_H
#define IMVA_DESPECKLE_H

#include <cstdint>

namespace imva {

/* Every pixel whose (2 ratio + 1)^2 window, clipped to the page, holds at
 * most dotsNumber black pixels becomes white; all counts are taken on the
 * page as it was, so one pass decides every pixel. Rows are (width + 7) / 8
 * bytes, the leftmost pixel in the top bit; with isZeroBlack a 0 bit is
 * black, otherwise a 1 bit is, and the result keeps the caller's convention.
 * When *output is the source the page is cleaned in place; otherwise
 * *output is resized through the library allocator and handed to the caller.
 * Returns 0, -2 when memory is short (or the page is too large to hold) and
 * -4 when kind is not 'b'. The source is only read. */
int32_t DespeckleImage(uint8_t* source, uint8_t** output, uint32_t width, uint32_t height, uint8_t ratio,
                       uint8_t dotsNumber, char kind, int isZeroBlack);

}  // namespace imva

#endif
