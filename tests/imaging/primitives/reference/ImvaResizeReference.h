/* The resizes before the bilinear resize ran over the threads: the
 * reference of the equality tests. */
#ifndef VEXO_TEST_IMVARESIZEREFERENCE_H
#define VEXO_TEST_IMVARESIZEREFERENCE_H

#include <cstdint>

namespace imva {
namespace resize_reference {

int ImvaResizeNearest(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, int32_t sourceMode,
                      int32_t outputWidth, int32_t outputHeight, int32_t outputMode, uint8_t** output);
int ImvaBilinearResize(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, int32_t sourceMode,
                       int32_t destWidth, int32_t destHeight, int32_t destMode, uint8_t** output);

}  // namespace resize_reference
}  // namespace imva

#endif
