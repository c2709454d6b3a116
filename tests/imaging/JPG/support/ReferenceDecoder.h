/* An independent reading of what the codec's baseline decoder computes: the
 * quantised coefficients of a stream as the system libjpeg reads them, then
 * a plain, slow transcription of the fast integer inverse DCT of Arai, Agui
 * and Nakajima (multipliers of 12 fraction bits, constants of 8, products
 * shifted without rounding, the column and row short cuts, final shift by
 * 5), chroma replicated to the luma grid and YCbCr to RGB through colour
 * tables of 12 fraction bits with one arithmetic shift per channel. */
#ifndef REFERENCE_DECODER_H
#define REFERENCE_DECODER_H

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

namespace jpgtest {

/* The scale factors of the scaled AAN DCT in 14-bit fixed point, computed
 * here from their definition (16384 x s(row) x s(column), s(0) = 1,
 * s(k) = sqrt(2) cos(k pi / 16)). */
int AanScale(int index);

/* One 8x8 block through the transcribed inverse DCT: coefficients and
 * quantisation values in natural order, samples row by row. */
void ReferenceIdct(const int16_t* coefficients, const uint16_t* quant, uint8_t* samples);

/* YCbCr to RGB of one pixel as the decoder's colour tables give it. */
void ReferenceYccToRgb(int y, int cb, int cr, uint8_t* rgb);

/* The whole picture: one byte per pixel for gray streams, R G B for colour
 * streams. Empty when libjpeg cannot read the stream's coefficients. */
cv::Mat ReferenceDecode(const std::vector<uint8_t>& jpeg);
/* The same picture with its rows packed (empty on failure). */
std::vector<uint8_t> ReferencePixels(const uint8_t* jpeg, size_t size);

}  // namespace jpgtest

#endif
