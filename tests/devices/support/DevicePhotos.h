/* Photo records for the device libraries' tests, made by the photo encoder,
 * and the pictures of a BMP and of libWelkor's decode to compare with. */
#ifndef VEXO_DEVICE_PHOTOS_H
#define VEXO_DEVICE_PHOTOS_H

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "PhotoEncoder.h"

namespace device_test {

using Record = std::array<uint8_t, 1024>;
constexpr int kBmpSize = 38862;

const welkor_enc::Portrait& TestPortrait();
/* The portrait's stream at the largest data length that fits; flat: on a
 * flat background colour instead of the four-point gradient. */
welkor_enc::StreamSpec PortraitSpec(bool grey = false, int levels = 3, bool shape = true, bool flat = false);
Record RecordOf(welkor_enc::StreamSpec spec);
Record PortraitRecord(bool grey = false, int levels = 3, bool flat = false);
/* base with 1 to 40 of its payload bytes (behind the marks) random, or with
 * its whole payload random. */
Record Mutated(const Record& base, std::mt19937& rng, bool whole);

/* libWelkor's picture of a record (R, G, B, top row first); empty when it
 * does not decode. */
std::vector<uint8_t> WelkorPicture(const Record& record);
/* A 102 x 126 24-bit BMP's picture, R, G, B, top row first. */
std::vector<uint8_t> BmpPicture(const uint8_t* bmp);
/* The largest difference of two pictures' bytes, and how many differ. */
int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int* count = nullptr);

}  // namespace device_test

#endif
