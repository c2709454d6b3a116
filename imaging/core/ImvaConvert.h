/* Small pixel conversions shared by the processing modules. */
#ifndef IMVA_CONVERT_H
#define IMVA_CONVERT_H

#include <cstdint>

#include "ImvaRecords.h"

namespace imva {

/* Rotation angles in 1/128 degree. */
constexpr int32_t kAngle90 = 11520;
constexpr int32_t kAngle180 = 23040;
constexpr int32_t kAngle270 = 34560;

// Reads the lines as packed, with no padding between them, and copies 8-bit input unchanged.
long Color2Gray(uint8_t* dst, const uint8_t* src, NIDATA* ni);
long Gray2BW(uint8_t* dst, const uint8_t* src, uint32_t lines, uint32_t inBytes, uint32_t outBytes,
             uint8_t threshold, uint8_t background);
long Color2BW(uint8_t* dst, const uint8_t* src, uint32_t lines, uint32_t inBytes, uint32_t outBytes,
              uint8_t threshold, uint8_t background, uint8_t filter);
// 100 is neutral for brightness, contrast and gamma; a gamma of 0 gives an all-zero table, even
// with invert set.
void BuildBrightnessContrastTable(uint8_t* table, uint32_t brightness, uint32_t contrast, uint8_t highlight,
                                  uint8_t shadow, uint16_t gamma, int invert);
// A 1-bit quarter turn keeps whole groups of 8 lines, so 100 lines become a width of 96. An
// unsupported angle or depth returns 0 with the outputs untouched.
long RotateImage(const uint8_t* src, uint8_t** dst, int32_t bits, int32_t width, int32_t height,
                 int32_t bytesPerLine, int32_t* outBytesPerLine, int32_t* outWidth, int32_t* outHeight,
                 int32_t angle);

}  // namespace imva

#endif
