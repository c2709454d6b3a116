/* The reduction ratio of the camera module. */
#include "CDFCScaleRatio.h"

#include <algorithm>

namespace imva {

int32_t CDFCScaleRatio(int32_t width, int32_t height) {
    int32_t ratio = std::min(width, height) / 300;
    if (ratio > 20) ratio = 10;
    if (ratio < 1) ratio = 1;
    return ratio;
}

}  // namespace imva
