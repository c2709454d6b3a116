/* Tracing the boundary of a 255 region of a binary (0 / 255) image. */
#ifndef BSC_TRACE_BOUNDARY_H
#define BSC_TRACE_BOUNDARY_H

#include <cstdint>

namespace imva {

/* Walks the boundary clockwise from (startX, startY), at most 12 x (width +
 * height) steps, marking every boundary pixel 1 in the mark plane (width x
 * height bytes, first filled with 255; the start is marked 1). A trace that
 * returns to the start adds 1 to *closed; any other has its marks (but the
 * start's) set back to 255. *steps receives the steps taken. 0, or -4001
 * when the work buffer cannot be had (nothing is then changed). */
int ImvaTraceBoundary(const uint8_t* image, int width, int height, int startX, int startY, uint8_t* mark,
                      int* closed, int* steps);

}  // namespace imva

#endif
