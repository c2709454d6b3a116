/* The reduction ratio of the camera module's first finder and trimming. */
#ifndef CDFC_SCALE_RATIO_H
#define CDFC_SCALE_RATIO_H

#include <cstdint>

namespace imva {

/* The smaller side / 300, 1 below 1 and 10 above 20. */
int32_t CDFCScaleRatio(int32_t width, int32_t height);

}  // namespace imva

#endif
