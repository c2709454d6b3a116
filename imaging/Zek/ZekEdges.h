/* Edge marks of an 8-bit image: 2 x 2 difference edges (within a band or
 * above a threshold) and Sobel edges. The output (width x height bytes) is
 * allocated zero-filled with ZekAllocate(module, ..., group) when *output
 * is null; a pixel that is an edge becomes 255, any other keeps its value.
 * 0, -4 for a null output pointer (or, for the difference edges, a null
 * image), -2 when the output cannot be had. */
#ifndef ZEK_EDGES_H
#define ZEK_EDGES_H

#include <cstdint>

namespace imva {

/* Block with top-left P, right R, lower D, diagonal Q: |P + R - D - Q|,
 * |P + D - R - Q| or |P + Q - R - D| within [low, high] (Band) or at least
 * threshold. */
int ZekEdgeCrossBand(int module, const uint8_t* image, int32_t width, int32_t height, uint8_t** output, int32_t low,
                     int32_t high, uint64_t group);
int ZekEdgeCross(int module, const uint8_t* image, int32_t width, int32_t height, uint8_t** output,
                 int32_t threshold, uint64_t group);
/* |gx| + |gy| of the 3 x 3 Sobel kernels above threshold, inner pixels only
 * (16-bit arithmetic, threshold as a 16-bit signed value). */
int ZekEdgeSobel(int module, const uint8_t* image, int32_t width, int32_t height, uint8_t** output,
                 int32_t threshold, uint64_t group);

}  // namespace imva

#endif
