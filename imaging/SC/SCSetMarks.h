/* Emptying a contour set for reuse and marking its contours on a page. */
#ifndef SC_SET_MARKS_H
#define SC_SET_MARKS_H

#include <cstdint>

#include "SCContours.h"

namespace imva {

/* The counts of the set's four buffers to 0; the buffers stay. 0. */
int64_t SCResetContours(SCContourSet* set);

/* ORs the first colour into the pixels of every outer contour and the
 * second into those of every inner contour of a 24-bit page whose stride
 * is given in pixels. */
void SCMarkContours(uint8_t* image, int32_t stride, int32_t unused, const int32_t first[3], const int32_t second[3],
                    const SCContourSet* set);

}  // namespace imva

#endif
