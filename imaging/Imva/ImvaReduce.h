/* Reductions of a page to a small working image: every step-th pixel of
 * every step-th row, converted to 8-bit gray or to a 0/1 bit matrix, and the
 * automatic thresholds of the bit matrices.
 *
 * Inputs are row-major without row padding (8, 24 and 32-bit) or packed
 * 1-bit rows (8 pixels a byte, leftmost pixel in the most significant bit)
 * a given number of bytes apart. Colour pixels are R, G, B; gray is
 * (19595 R + 38470 G + 7471 B) >> 16 and the colour level of the bit
 * matrices (R + G + B) / 3.
 *
 * Output sizes are size / step (0 for a step of 0 or less). Bottom-right
 * sampling aligns the step x step blocks to the image's bottom-right corner
 * and takes each block's bottom-right pixel; top-left sampling takes pixel
 * (i x step, j x step). Outputs are new blocks: images from ImvaAllocBytes
 * (free with ImvaFreeBytes), bit matrices from ImvaAllocMatrix8u (free with
 * ImvaFreeMatrix8u). The reductions return 1, or 0 when the allocation fails,
 * writing their outputs only on success. */
#ifndef IMVA_REDUCE_H
#define IMVA_REDUCE_H

#include <cstdint>

#include "ImvaRecords.h"

namespace imva {

inline uint8_t ImvaGrayOf(const uint8_t* rgb) {
    return static_cast<uint8_t>((19595u * rgb[0] + 38470u * rgb[1] + 7471u * rgb[2]) >> 16);
}

/* 24-bit to 24-bit, bottom-right sampling. */
int ImvaScaleDownColor(const uint8_t* image, uint64_t height, uint64_t width, uint8_t** out, uint64_t* outHeight,
                       uint64_t* outWidth, int32_t step);
/* 8-bit, bottom-right sampling; then the first output pixel takes the value
 * of the second when there are two. */
int ImvaScaleDownGray(const uint8_t* image, uint64_t height, uint64_t width, uint8_t** out, uint64_t* outHeight,
                      uint64_t* outWidth, int32_t step);
/* 24-bit to gray, every pixel. */
int ImvaColorToGray(const uint8_t* image, uint8_t** out, int32_t width, int32_t height);
/* 24-bit to gray, bottom-right sampling. */
int ImvaScaleDownColorToGray(const uint8_t* image, uint8_t** out, uint64_t width, uint64_t height,
                             uint64_t* outWidth, uint64_t* outHeight, int32_t step);
/* As ImvaScaleDownColorToGray for the pixel layout of InImage.ScanMode:
 * 4 R, G, B; 8 R, G, B, ignored; 16 ignored, R, G, B. Any other mode: -4002,
 * nothing allocated. */
int ImvaScaleDownScanModeToGray(const uint8_t* image, uint8_t** out, uint64_t width, uint64_t height,
                                uint64_t* outWidth, uint64_t* outHeight, int32_t step, const NIDATA* ni);
/* 1-bit to gray, every pixel: a set bit gives 0, a clear bit 255, and a
 * pixel whose byte lies at or beyond bytesPerLine 255. */
int ImvaBWToGray(const uint8_t* image, uint64_t bytesPerLine, uint8_t** out, int32_t width, int32_t height);
/* 1-bit to gray, top-left sampling, set bit 0, clear bit (or beyond the
 * row's bytes) 255. */
int ImvaScaleDownBWToGrayInverse(const uint8_t* image, uint64_t bytesPerLine, uint8_t** out, uint64_t width,
                                 uint64_t height, uint64_t* outWidth, uint64_t* outHeight, int32_t step);
/* 1-bit to gray, top-left sampling, set bit 255, clear bit 0; the width is
 * first rounded down to a multiple of 8. Bits beyond the row's bytes read
 * as clear. */
int ImvaScaleDownBWToGray(const uint8_t* image, uint8_t** out, uint64_t width, uint64_t height,
                          uint64_t bytesPerLine, uint64_t* outWidth, uint64_t* outHeight, int32_t step);
/* 1-bit to a bit matrix of height / vStep rows by width / hStep columns,
 * bottom-right sampling, 1 for a set bit. Rows are bytesPerLine bytes apart;
 * bits beyond the row's bytes read as clear. */
int ImvaScaleDownBWToBits(const uint8_t* image, uint64_t bytesPerLine, uint8_t*** out, uint64_t width,
                          uint64_t height, uint16_t vStep, uint16_t hStep);
/* 8-bit or 24-bit to a bit matrix, top-left sampling: 1 where the level is
 * above the threshold. A threshold of 0 asks for the automatic one. */
int ImvaScaleDownGrayToBits(const uint8_t* image, uint8_t*** out, uint64_t width, uint64_t height,
                            uint8_t threshold, uint16_t vStep, uint16_t hStep);
int ImvaScaleDownColorToBits(const uint8_t* image, uint8_t*** out, uint64_t width, uint64_t height,
                             uint8_t threshold, uint16_t vStep, uint16_t hStep);

/* Automatic threshold from the histogram of the samples at rows 0, vStep,
 * ... and columns 0, hStep, ...: the quarter of the levels that holds the
 * most samples decides where the walk for a thin level starts. 64 for an
 * image without samples. The colour form uses the colour level and the
 * quarters 64-128 and 129-191 in the middle. */
int ImvaAutoThresholdGray(const uint8_t* image, uint64_t width, uint64_t height, uint16_t vStep, uint16_t hStep);
int ImvaAutoThresholdColor(const uint8_t* image, uint64_t width, uint64_t height, uint16_t vStep, uint16_t hStep);

}  // namespace imva

#endif
