/* Block-mean reduction of the camera module. */
#include "CDFCReduce.h"

#include <algorithm>

namespace imva {

// Picks a reduction ratio from the smaller side and shrinks an image by averaging square blocks of
// pixels, channel by channel. The caller supplies the reduced size, so dw x ratio must stay within
// the width and dh x ratio within the source rows; leftover columns and rows are ignored.
int32_t CDFCScaleRatio(int32_t width, int32_t height) {
    int32_t ratio = std::min(width, height) / 300;
    if (ratio > 20) ratio = 10;
    if (ratio < 1) ratio = 1;
    return ratio;
}

void CDFCReduce(const uint8_t* src, int32_t width, int32_t channels, int32_t ratio, uint8_t* dst, int32_t dw,
                int32_t dh) {
    const int64_t area = int64_t(ratio) * ratio;
    for (int32_t y = 0; y < dh; ++y)
        for (int32_t x = 0; x < dw; ++x)
            for (int32_t ch = 0; ch < channels; ++ch) {
                int64_t sum = 0;
                for (int32_t j = 0; j < ratio; ++j) {
                    const uint8_t* row = src + (int64_t(y) * ratio + j) * width * channels;
                    for (int32_t i = 0; i < ratio; ++i) sum += row[(int64_t(x) * ratio + i) * channels + ch];
                }
                // The mean is truncated: 10, 11, 11, 11 gives 43 / 4 = 10.
                dst[(int64_t(y) * dw + x) * channels + ch] = uint8_t(sum / area);
            }
}

}  // namespace imva
