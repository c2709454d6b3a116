/* The filter module: fixed smoothing kernels, the JFIF YCbCr conversion,
 * the edge-replicating integer convolution of one sample plane, the blur,
 * sharpen, unsharp-mask and selective-blur filters built on them, and the
 * page-level entry points of the export DoFilter.
 *
 * Module results: 1 done, -2 a parameter out of range, -9 out of memory,
 * -10 a null pointer. */
#ifndef IMVA_FILTER_H
#define IMVA_FILTER_H

#include <cstdint>

namespace imva {

constexpr int32_t kFilterOk = 1;
constexpr int32_t kFilterWrongParam = -2;
constexpr int32_t kFilterNoMemory = -9;
constexpr int32_t kFilterNull = -10;
/* Weights a kernel buffer must hold: 15 x 15. */
constexpr int32_t kMaxKernel = 225;

/* A (2 lRadius + 1)-square box (type 1) or Gaussian (type 2) kernel whose
 * weights sum to 2^lShift or slightly less. */
int32_t fGetFixedFilter(int32_t* pKernel, int32_t* plKernelWidth, int32_t* plKernelHeight, int32_t* plKernelSize,
                        int32_t lFilterType, int32_t lRadius, int32_t lShift);
/* Colour pixels (lChannelSeq names the byte order) to Y, Cb, Cr in bytes 0
 * to 2 and back, in fixed point with lShift fraction bits. Sequences 2, 4
 * and 5 need 4-byte pixels. */
int32_t fConvertRGBToYCbCr_8u_C3(const uint8_t* pSrc, uint8_t* pDst, int32_t lChannelSeq, int32_t lBitsPerSample,
                                 int32_t lPixelStep, int32_t lWidth, int32_t lHeight, int32_t lSrcBytesPerLine,
                                 int32_t lDstBytesPerLine, int32_t lShift);
int32_t fConvertYCbCrToRGB_8u_C3(const uint8_t* pSrc, uint8_t* pDst, int32_t lChannelSeq, int32_t lBitsPerSample,
                                 int32_t lPixelStep, int32_t lWidth, int32_t lHeight, int32_t lSrcBytesPerLine,
                                 int32_t lDstBytesPerLine, int32_t lShift);
/* Convolves the plane whose samples lie lPixelStep bytes apart with the
 * kernel (weight 0 meets the upper-left neighbour), edges replicated;
 * writes only that byte of each destination pixel. */
int32_t fConvolveAtCenter_8u(const uint8_t* pSrc, uint8_t* pDst, const int32_t* pKernel, int32_t lKernelWidth,
                             int32_t lKernelHeight, int32_t lKernelSize, int32_t lBitsPerSample, int32_t lPixelStep,
                             int32_t lWidth, int32_t lHeight, int32_t lSrcBytesPerLine, int32_t lDstBytesPerLine,
                             int32_t lShift);

/* The filters: one-channel forms (lChannels 1, lChannelSeq ignored) and
 * colour forms (lChannels 3 or 4; lChannelSeq 0 filters bytes 0 to 2 each on
 * its own, 1 to 5 the luma only). pSrc may equal pDst. */
int32_t ImvaFBlur_8u_C1(const uint8_t* pSrc, uint8_t* pDst, int32_t lChannelSeq, int32_t lBitsPerSample,
                        int32_t lChannels, int32_t lWidth, int32_t lHeight, int32_t lSrcBytesPerLine,
                        int32_t lDstBytesPerLine, int32_t lFilterType, int32_t lRadius, int32_t lAmount);
int32_t ImvaFBlur_8u_C3(const uint8_t* pSrc, uint8_t* pDst, int32_t lChannelSeq, int32_t lBitsPerSample,
                        int32_t lChannels, int32_t lWidth, int32_t lHeight, int32_t lSrcBytesPerLine,
                        int32_t lDstBytesPerLine, int32_t lFilterType, int32_t lRadius, int32_t lAmount);
int32_t ImvaFSharpen_8u_C1(const uint8_t* pSrc, uint8_t* pDst, int32_t lChannelSeq, int32_t lBitsPerSample,
                           int32_t lChannels, int32_t lWidth, int32_t lHeight, int32_t lSrcBytesPerLine,
                           int32_t lDstBytesPerLine, int32_t lFilterType, int32_t lRadius, int32_t lAmount);
int32_t ImvaFSharpen_8u_C3(const uint8_t* pSrc, uint8_t* pDst, int32_t lChannelSeq, int32_t lBitsPerSample,
                           int32_t lChannels, int32_t lWidth, int32_t lHeight, int32_t lSrcBytesPerLine,
                           int32_t lDstBytesPerLine, int32_t lFilterType, int32_t lRadius, int32_t lAmount);
int32_t ImvaFUnsharpMask_8u_C1(const uint8_t* pSrc, uint8_t* pDst, int32_t lChannelSeq, int32_t lBitsPerSample,
                               int32_t lChannels, int32_t lWidth, int32_t lHeight, int32_t lSrcBytesPerLine,
                               int32_t lDstBytesPerLine, int32_t lFilterType, int32_t lRadius,
                               int32_t lDiffThreshold, int32_t lAmount);
int32_t ImvaFUnsharpMask_8u_C3(const uint8_t* pSrc, uint8_t* pDst, int32_t lChannelSeq, int32_t lBitsPerSample,
                               int32_t lChannels, int32_t lWidth, int32_t lHeight, int32_t lSrcBytesPerLine,
                               int32_t lDstBytesPerLine, int32_t lFilterType, int32_t lRadius,
                               int32_t lDiffThreshold, int32_t lAmount);
int32_t ImvaFUnblurMask_8u_C1(const uint8_t* pSrc, uint8_t* pDst, int32_t lChannelSeq, int32_t lBitsPerSample,
                              int32_t lChannels, int32_t lWidth, int32_t lHeight, int32_t lSrcBytesPerLine,
                              int32_t lDstBytesPerLine, int32_t lFilterType, int32_t lRadius, int32_t lDiffThreshold,
                              int32_t lAmount);
int32_t ImvaFUnblurMask_8u_C3(const uint8_t* pSrc, uint8_t* pDst, int32_t lChannelSeq, int32_t lBitsPerSample,
                              int32_t lChannels, int32_t lWidth, int32_t lHeight, int32_t lSrcBytesPerLine,
                              int32_t lDstBytesPerLine, int32_t lFilterType, int32_t lRadius, int32_t lDiffThreshold,
                              int32_t lAmount);

/* Page-level filters with a strength byte of 0 to 15: the radius follows
 * the mean resolution; *pDst is allocated when null. Message code 0 or
 * negative, with *pStatus. */
long fBlur(const uint8_t* pSrc, uint8_t** pDst, long lBitsPerPixel, long lChannelSeq, long lWidth, long lHeight,
           long lBytesPerLine, long lXResolution, long lYResolution, uint8_t byFilter, long* pStatus);
long fSharpen(const uint8_t* pSrc, uint8_t** pDst, long lBitsPerPixel, long lChannelSeq, long lWidth, long lHeight,
              long lBytesPerLine, long lXResolution, long lYResolution, uint8_t byFilter, long* pStatus);
long fUnsharpMask(const uint8_t* pSrc, uint8_t** pDst, long lBitsPerPixel, long lChannelSeq, long lWidth,
                  long lHeight, long lBytesPerLine, long lXResolution, long lYResolution, uint8_t bySensitivity,
                  long* pStatus);

}  // namespace imva

#endif
