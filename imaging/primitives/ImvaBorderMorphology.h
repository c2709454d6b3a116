/* Binary morphology of byte masks (width x height bytes, rows packed) in the
 * band outside an inner rectangle, and of the pixels of an 8-bit image that
 * carry given bits.
 *
 * A pixel is set when it shares a bit with `value` (`mask`); only those bits
 * change. The set test always reads the image as it was on entry, so the
 * result does not depend on the visiting order. Window: columns x - rx ..
 * x + rx, rows y - ry .. y + ry, clipped to the image. */
#ifndef IMVA_BORDER_MORPHOLOGY_H
#define IMVA_BORDER_MORPHOLOGY_H

#include <cstdint>

namespace imva {

/* Centre pixels are those with x < left, x > right, y < top or y > bottom
 * (inclusive rectangle), clamped to the image; window pixels may lie inside
 * the rectangle. Dilation ORs `value` into the window of every set centre
 * pixel, erosion clears it in the window of every unset one. With no output
 * the mask is overwritten; with one the result goes there (allocated,
 * width x height bytes, when it holds no buffer; the caller then owns it)
 * and the mask is left alone. 0, or -4001 when the scratch copy or the
 * output cannot be allocated (nothing changed, the output holds no buffer). */
int ImvaDilateOutsideRect(uint8_t* mask, int32_t width, int32_t height, int32_t rx, int32_t ry, uint8_t value,
                          uint8_t** output, int32_t top, int32_t bottom, int32_t left, int32_t right);
int ImvaErodeOutsideRect(uint8_t* mask, int32_t width, int32_t height, int32_t rx, int32_t ry, uint8_t value,
                         uint8_t** output, int32_t top, int32_t bottom, int32_t left, int32_t right);

/* The same over every pixel of the image, with the output slot of the
 * colour-mode converters (no slot: in place through a temporary copy). */
int ImvaDilateBitPlane(uint8_t* image, int32_t width, int32_t height, int32_t rx, int32_t ry, uint8_t mask,
                       uint8_t** output);
int ImvaErodeBitPlane(uint8_t* image, int32_t width, int32_t height, int32_t rx, int32_t ry, uint8_t mask,
                      uint8_t** output);

}  // namespace imva

#endif
