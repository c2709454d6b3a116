/* Forward shape-adaptive integer wavelet: the transform whose inverse the
 * decoder runs, segment by segment with 5/3 lifting and the inverse scaling. */
#ifndef WELKOR_FORWARD_WAVELET_H
#define WELKOR_FORWARD_WAVELET_H

#include <cstdint>

#include "ShapeWavelet.h"

namespace welkor_enc {

/* Transforms one segment x[0..m-1] starting at parity phase into its low and
 * high values. */
void AnalyzeSegment(const int32_t* x, int m, int phase, int32_t* low, int32_t* high);
/* samples (W' x H', 0 outside the mask) to coefficients over levels; mask is
 * the undecomposed 0/1 mask of the same size. */
welkor::matrix_t ForwardTransform(const welkor::matrix_t& samples, const welkor::matrix_t& mask, int levels);

}  // namespace welkor_enc

#endif
