/* The arithmetic of the shading calibration and the colour matrix, shared by
 * both scanner drivers: the trimmed mean of a column of white samples, the
 * gain that brings a column to its white target, and the device's fixed-point
 * matrix word. */
#ifndef OVR_CALIBRATIONMATH_H
#define OVR_CALIBRATIONMATH_H

#include <cstdint>

namespace ovrshared {

/* The mean of the samples without the lowest and highest sixth (each about
 * (n - 1) / 6 values; the last sample always counts). Reorders the samples;
 * 0 for no samples. */
uint16_t BubbleSort(uint16_t* samples, uint8_t count);

/* The 14-bit fixed-point gain (0x4000 = 1.0) that lifts a column average to
 * the white target, bounded to 0x4000..0xFFFF; an average of 0 counts as 1.
 * The product target * 2^22 is taken in 64 bits, so that a target of 1024
 * or more saturates instead of wrapping. */
uint16_t ShadingGain(uint16_t target, uint16_t average);

/* The device's matrix word of a coefficient, already in device (big-endian)
 * byte order: bit 12 the sign, bits 10-11 the integer part modulo 4, bits 0-9
 * the fraction in thousandths (truncated). */
uint16_t ConvertDoubleToColorMatrixWord(double value);

}  // namespace ovrshared

#endif
