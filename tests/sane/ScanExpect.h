/* What a page of the test driver becomes after the pipeline steps that are
 * on by default: the backend's default tone curve (gamma 1.8), computed here
 * from its formula, and the document colour curve of colour scans. */
#ifndef VEXO_TEST_SCANEXPECT_H
#define VEXO_TEST_SCANEXPECT_H

#include <cmath>
#include <cstdint>

#include "StubPattern.h"

namespace vexo_test {

inline uint8_t Gamma18(uint8_t v) {
    return (uint8_t)(std::pow((double)((float)v / 255.0f), (double)(100.0f / 180.0f)) * 255.0 + 0.5);
}

/* The document colour curve that colour matching "Document" (the default)
 * puts on every byte of a colour scan: output level by input level. */
inline uint8_t DocumentCurve(uint8_t v) {
    static const uint8_t kCurve[256] = {
          0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   1,   2,   3,   4,   5,   6,
          7,   8,  10,  11,  13,  14,  16,  17,  19,  21,  22,  24,  26,  27,  29,  30,
         32,  33,  35,  36,  38,  39,  40,  41,  43,  44,  45,  46,  47,  48,  49,  50,
         51,  52,  52,  53,  54,  55,  56,  57,  58,  58,  59,  60,  61,  62,  62,  63,
         64,  65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,
         80,  81,  82,  83,  84,  85,  86,  87,  88,  89,  90,  91,  92,  93,  94,  95,
         96,  98,  99, 101, 103, 105, 107, 109, 111, 113, 116, 118, 120, 123, 125, 127,
        130, 133, 135, 138, 140, 143, 146, 148, 151, 154, 156, 159, 162, 164, 167, 170,
        172, 175, 177, 180, 182, 185, 187, 190, 192, 194, 197, 199, 201, 203, 205, 207,
        209, 211, 213, 214, 216, 218, 219, 221, 223, 224, 226, 227, 229, 230, 231, 232,
        234, 235, 236, 237, 238, 239, 240, 241, 242, 243, 244, 245, 246, 247, 248, 249,
        250, 251, 252, 253, 254, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
        255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
        255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
        255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
        255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    };
    return kCurve[v];
}

inline uint8_t ExpectedByte(uint32_t x, uint32_t y, uint32_t side, int channel) {
    return Gamma18(stubdrv::PatternValue(x, y, side, channel));
}

}  // namespace vexo_test

#endif
