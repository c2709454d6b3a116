/* Masked operations on 8-bit planes: saturating subtraction, 3x3 erosion and
 * dilation (repeatable, combined into opening and closing), 3x3 Gaussian
 * smoothing and edge marking. A null mask or a mask stride of 0 or less
 * includes every pixel. Erosion, dilation, opening, closing and the Gaussian
 * may run in place (source = destination). */
#ifndef COM_IMAGE_PROCESS_H
#define COM_IMAGE_PROCESS_H

#include <cstdint>

namespace imva {

/* out = a - b where a > b, else 0, on every channel of the included pixels;
 * `out` may be either input. */
int comSub_M(const uint8_t* a, const uint8_t* b, const uint8_t* mask, uint8_t* out, int channels, int width,
             int height, int aStride, int bStride, int maskStride, int outStride);

int comErode3x3_C1M(const uint8_t* src, uint8_t* dst, const uint8_t* mask, int width, int height, int srcStride,
                    int dstStride, int maskStride, int iterations);
int comDilate3x3_C1M(const uint8_t* src, uint8_t* dst, const uint8_t* mask, int width, int height, int srcStride,
                     int dstStride, int maskStride, int iterations);
int comOpen3x3_C1M(const uint8_t* src, uint8_t* dst, const uint8_t* mask, int width, int height, int srcStride,
                   int dstStride, int maskStride, int iterations);
int comClose3x3_C1M(const uint8_t* src, uint8_t* dst, const uint8_t* mask, int width, int height, int srcStride,
                    int dstStride, int maskStride, int iterations);

/* (4 c + 2 (n + s + w + e) + corners + 8) >> 4 on included pixels; excluded
 * pixels take the source value. */
int comGaussianFilter3x3_C1M(const uint8_t* src, uint8_t* dst, const uint8_t* mask, int width, int height,
                             int srcStride, int dstStride, int maskStride);

/* ORs `bit` into dst where the 3x3 horizontal or vertical gradient exceeds
 * 3 x threshold; rows and columns at the plane border are never touched.
 * Source and destination must differ. */
int cdcEdgeDetection_C1M(const uint8_t* src, uint8_t* dst, const uint8_t* mask, int width, int height,
                         int srcStride, int dstStride, int maskStride, int threshold, uint8_t bit);

}  // namespace imva

#endif
