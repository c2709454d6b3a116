/* Colour reconstruction, background painting and the picture writers. */
#ifndef WELKOR_COLOUR_WRITER_H
#define WELKOR_COLOUR_WRITER_H

#include <cstdint>

#include "Context.h"

WELKOR_NS_BEGIN

/* Copies the plane's coefficients, cut to bytes, into its sample plane; the
 * colour writer reads those inside the mask. */
void ADtoSD(common_struct* ctx, int plane);
void yuv2rgb(uint8_t y, uint8_t cb, uint8_t cr, uint8_t& r, uint8_t& g, uint8_t& b);

/* Colour writer: R, G, B per pixel, background painted outside the picture
 * mask and the seam softened; one write of the whole picture, top row first. */
void Write_Color_Raw(common_struct* ctx);
/* Grey writer: one byte per pixel, one write per row. */
void Write_Gray_Raw(common_struct* ctx);

/* Paints a width x height 3-byte image (row tables) with the colour gradient
 * of a polygon through the points by a scan-line fill, extended to the
 * borders; rows the fill leaves out are black. Fails when no two points lie
 * on different rows. */
void interpolation(uint8_t** image, int width, int height, const color_point* points, int count);

WELKOR_NS_END

#endif
