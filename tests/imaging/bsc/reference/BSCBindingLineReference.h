/* The binding line and the edge map before the edge map ran over the
 * threads: the reference of the equality tests. */
#ifndef VEXO_TEST_BSCBINDINGLINEREFERENCE_H
#define VEXO_TEST_BSCBINDINGLINEREFERENCE_H

#include <cstdint>

#include "bsc/BSCInternal.h"

namespace imva {
namespace bsc_reference {

int BSCDetectBindingLine(const uint8_t* work, int32_t width, int32_t height, BSCLine* line);
void BSCBuildEdgeMap(const uint8_t* work, int32_t width, int32_t height, const BSCLine& line, uint8_t* edges);

}  // namespace bsc_reference
}  // namespace imva

#endif
