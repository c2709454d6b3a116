/* What a page of the test driver becomes after the pipeline steps that are
 * on by default: the backend's default tone curve (gamma 1.8), computed here
 * from its formula. */
#ifndef VEXO_TEST_SCANEXPECT_H
#define VEXO_TEST_SCANEXPECT_H

#include <cmath>
#include <cstdint>

#include "StubPattern.h"

namespace vexo_test {

inline uint8_t Gamma18(uint8_t v) {
    return (uint8_t)(std::pow((double)((float)v / 255.0f), (double)(100.0f / 180.0f)) * 255.0 + 0.5);
}

inline uint8_t ExpectedByte(uint32_t x, uint32_t y, uint32_t side, int channel) {
    return Gamma18(stubdrv::PatternValue(x, y, side, channel));
}

}  // namespace vexo_test

#endif
