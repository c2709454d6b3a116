/* Helpers of the photo decoder tests: decoding a stream through the stages,
 * picture comparison and seeded test data. */
#ifndef WELKOR_PHOTO_TEST_SUPPORT_H
#define WELKOR_PHOTO_TEST_SUPPORT_H

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "PhotoEncoder.h"
#include "ShapeWavelet.h"

namespace photo_test {

/* Loads a stream into the decoder's stream buffer and rewinds it. */
void LoadStream(const std::vector<uint8_t>& stream);
/* Decodes a stream to its R, G, B picture, top row first; false on failure. */
bool DecodeStream(const std::vector<uint8_t>& stream, welkor_enc::Picture& picture);
/* Decodes a stream up to the coefficient planes (before the inverse transform). */
std::vector<welkor::matrix_t> DecodeCoefficients(const std::vector<uint8_t>& stream);

/* unpack through the shipped libWelkor.so. */
int UnpackWithLibrary(const uint8_t* message, uint8_t* out, int mode);

double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);
/* Turns unpack's bottom-up output into a top-down picture. */
std::vector<uint8_t> TopDown(const uint8_t* out, int width = 102, int height = 126);

/* Random coefficients at count positions of the object (decomposed mask 1),
 * magnitudes below 2^bits. */
welkor::matrix_t SparseCoefficients(const welkor::matrix_t& decomposed, int count, int bits, std::mt19937& rng);

/* A convex blob contour: the boundary of the filled ellipse, traced. */
welkor_enc::Contour EllipseContour(int cx, int cy, int rx, int ry, int width, int height);

}  // namespace photo_test

#endif
