/* Integer geometry of the orientation module: vector lengths relative to
 * the first one and twice a triangle's area. */
#ifndef AO_MAGNITUDES_H
#define AO_MAGNITUDES_H

#include <cstdint>

#include "Zek/Zek.h"

namespace imva {

/* vectors: 16 (x, y) int pairs. out receives 16 ints: 10000, then each
 * further length divided by s, the integer part of the first length /
 * 10000 (the buffer grows to 64 bytes by out's mode: tracked in module 0,
 * else the library allocator). -4 for a null argument or a first vector
 * shorter than 10000 (s = 0: nothing written), -2 when the buffer cannot
 * be had, else 0. */
int AOIntMagnitudes(const int32_t* vectors, zek_s_Buf* out);

/* |(x1 - x3)(y2 - y3) - (y1 - y3)(x2 - x3)|. */
int AOTriangleArea2(int x1, int y1, int x2, int y2, int x3, int y3);

}  // namespace imva

#endif
