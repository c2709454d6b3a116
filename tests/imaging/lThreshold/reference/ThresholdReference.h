/* The first version of the dynamic threshold's driver and its stages. */
#ifndef VEXO_TEST_LT_THRESHOLDREFERENCE_H
#define VEXO_TEST_LT_THRESHOLDREFERENCE_H

#include <cstdint>

#include "Imvara.h"

namespace imva_reference {

int64_t DoScanEye(uint8_t* output, const uint8_t* input, NIDATA* ni, int32_t lines, int64_t* status, int32_t option);

}  // namespace imva_reference

#endif
