/* The end of a histogram peak for the dynamic threshold: where the peak
 * above a valley falls off again. */
#ifndef LT_PEAK_END_H
#define LT_PEAK_END_H

#include <cstdint>

namespace imva {

/* Over a histogram of at least 258 bins, from bin max(start, *valley + 1)
 * (start not negative, valley a bin): climbs to the first bin of at least `level`
 * counts whose next two bins are lower and whose next bin is not empty,
 * moving the valley (and the level with it) to deeper bins on the way,
 * then walks down to the peak's end. A narrow end (within 2 bins) that
 * rises again at once continues to a further peak; the highest peak is
 * kept. *peak and *end are 256 when no peak is found. */
void FindPeakEnd(const int32_t* histogram, int32_t* peak, int32_t* end, int32_t* valley, int32_t start,
                 int32_t level, int32_t hysteresis);

}  // namespace imva

#endif
