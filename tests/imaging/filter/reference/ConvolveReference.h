/* The plane convolution and the gray blur as they were before the box
 * kernel took column sums, tap by tap and sample by sample: the reference
 * the faster paths must match byte for byte. */
#ifndef VEXO_TEST_CONVOLVEREFERENCE_H
#define VEXO_TEST_CONVOLVEREFERENCE_H

#include <cstdint>

namespace convolve_reference {

void ConvolveAtCenter(const uint8_t* pSrc, uint8_t* pDst, const int32_t* pKernel, int32_t lKernelWidth,
                      int32_t lKernelHeight, int32_t lKernelSize, int32_t lPixelStep, int32_t lWidth, int32_t lHeight,
                      int32_t lSrcBytesPerLine, int32_t lDstBytesPerLine, int32_t lShift);
/* The gray blur: the fixed kernel's smoothed plane blended into every sample. */
void BlurGray(const uint8_t* pSrc, uint8_t* pDst, int32_t lWidth, int32_t lHeight, int32_t lSrcBytesPerLine,
              int32_t lDstBytesPerLine, const int32_t* pKernel, int32_t lKernelWidth, int32_t lAmount);

}  // namespace convolve_reference

#endif
