/* The main peak of a 256-level histogram and how far it reaches on each
 * side before the histogram falls to almost nothing. */
#ifndef SC_PEAK_EXTENT_H
#define SC_PEAK_EXTENT_H

#include <cstdint>

namespace imva {

/* The peak is the highest hill confirmed by ten levels below its top (level
 * 0 when none is). A level is near-empty when its count is below both
 * (int)(total x 0.0027) and the peak's count. *rightReach = distance to the
 * first near-empty level above the peak (255 - peak when none);
 * *leftReach = that distance below the peak plus one (peak + 1 when none;
 * not written with the peak at 0); *flag = 1 when *rightReach - *leftReach,
 * as they then stand, lies in -6..6. Returns 0. */
int64_t HistogramPeakExtent(const int32_t histogram[256], int32_t total, int32_t* flag, int32_t* rightReach,
                            int32_t* leftReach);

}  // namespace imva

#endif
