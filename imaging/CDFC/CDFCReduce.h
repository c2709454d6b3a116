/* The camera module's reduction of a photograph by an integer ratio. */
#ifndef CDFC_REDUCE_H
#define CDFC_REDUCE_H

#include <cstdint>

namespace imva {

/* The scale ratio of the module: the smaller side / 300, 1 below 1 and 10
 * above 20. */
int32_t CDFCScaleRatio(int32_t width, int32_t height);

/* dw x dh pixels of `channels` bytes, each the mean of its ratio x ratio
 * block of the source (rows of width x channels bytes). */
void CDFCReduce(const uint8_t* source, int32_t width, int32_t channels, int32_t ratio, uint8_t* destination,
                int32_t dw, int32_t dh);

}  // namespace imva

#endif
