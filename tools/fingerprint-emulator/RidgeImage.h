/* Synthetic fingerprint images: ridges around a core (whorl, loop or arch,
 * by seed) inside an elliptic finger area on a white background, with a
 * little noise. The same seed gives the same image. */
#ifndef VEXO_FINGER_EMU_RIDGE_IMAGE_H
#define VEXO_FINGER_EMU_RIDGE_IMAGE_H

#include <cstdint>

#include "Wire.h"

namespace vexo_finger_emu {

constexpr int kImageWidth = 256;
constexpr int kImageHeight = 288;
constexpr size_t kImageBytes = size_t(kImageWidth) * kImageHeight;

/* 256 x 288 grey pixels, 8 bits each, rows top to bottom. */
Bytes RidgeImage(uint32_t seed);

/* The serial form: two pixels a byte, left pixel in the high nibble. */
Bytes PackImage(const Bytes& pixels);
/* Back to 8 bits a pixel: the high nibble kept, the low nibble 0. */
Bytes UnpackImage(const Bytes& packed);

}  // namespace vexo_finger_emu

#endif
