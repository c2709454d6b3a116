/* Drawing and mask routines of punch-hole removal: mask rectangles on an
 * 8-bit plane, hole outlines, frames and rectangles on 24-bit images whose
 * stride is given in pixels (pixel (x, y) at byte 3 x (x + y x stride)), and
 * the straight-run test of an outline. Colour components given as ints are
 * clamped to 0..255. */
#ifndef PHR_DRAW_H
#define PHR_DRAW_H

#include <cstdint>

#include "PHRTemplates.h"

namespace imva {

/* ORs (Set) or clears (Clear) the mask bits in every byte of the
 * rectangle, corners inclusive. */
void phrSetMaskRect(int x0, int y0, int x1, int y1, uint8_t mask, uint8_t* plane, int bytesPerLine);
void phrClearMaskRect(int x0, int y0, int x1, int y1, uint8_t mask, uint8_t* plane, int bytesPerLine);

/* The ring of diameter x1 - x0 + 1 from the outline table, offset from
 * (x0, y0); a diameter the table does not hold draws nothing. */
void phrDrawCircle(int x0, int y0, int x1, int unused1, const PHRTemplateTable* table, uint8_t* image, int stride,
                   int unused2, int r, int g, int b);
/* Every pixel of the rectangle within 2 pixels of its border. */
void phrDrawFrame(int x0, int y0, int x1, int y1, uint8_t* image, int stride, int unused, int r, int g, int b);
/* An obround outline: two half rings of the table joined by 3-pixel sides
 * (tall when the box is narrower than high, else wide). */
void phrDrawObround(int x0, int y0, int x1, int y1, const PHRTemplateTable* table, uint8_t* image, int stride,
                    int unused, int r, int g, int b);
/* 1 when more than half of the n points (x, y pairs) close a straight
 * horizontal or vertical run of three, else 0. */
int phrIsStraightContour(const int32_t* points, int n);
/* A 1-pixel outline: rows y0 and y1 from column x0 for widthCount pixels,
 * columns x0 and x1 from row y0 for heightCount pixels. */
void phrDrawRectangle(int x0, int y0, int x1, int y1, int widthCount, int heightCount, uint8_t r, uint8_t g,
                      uint8_t b, uint8_t* image, int stride);

}  // namespace imva

#endif
