/* The shadow removal's gain stages before they ran over the threads: the
 * reference of the equality tests. */
#ifndef VEXO_TEST_BSCSHADINGREFERENCE_H
#define VEXO_TEST_BSCSHADINGREFERENCE_H

#include <cstdint>

#include "bsc/BSCInternal.h"

namespace imva {
namespace bsc_reference {

void BSCMarkFrameAndLine(uint8_t* plane, int32_t width, int32_t height, const BSCLine& line, uint8_t value,
                         bool set);
void BSCSmoothHistogram(int32_t* histogram, int passes);
int BSCFindHistogramPeaks(const int32_t* histogram, int32_t* peaks, int32_t* highest);
int BSCEstimateShading(const uint8_t* work, int32_t width, int32_t height, uint8_t* scratch, const BSCLine& line,
                       int32_t** gains);
int BSCResizeGains(int32_t** gains, int32_t workWidth, int32_t workHeight, int32_t width, int32_t height);
int BSCSmoothGains(int32_t* gains, int32_t width, int32_t height, uint8_t vertical);
int BSCApplyShading(uint8_t* image, int32_t width, int32_t height, int32_t mode, const int32_t* gains);

}  // namespace bsc_reference
}  // namespace imva

#endif
