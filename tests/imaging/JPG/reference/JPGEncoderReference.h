/* The encoder core before its MCU rows were shared out over threads: the
 * reference that the banded coding must match bit for bit. */
#ifndef VEXO_TEST_JPGENCODERREFERENCE_H
#define VEXO_TEST_JPGENCODERREFERENCE_H

#include <cstdint>

#include "JPG/JPGJfif.h"

namespace imva {
namespace jpgencoder_reference {

using JPGColourRows = int32_t[3][256];

// The nine tables arrive as bare pointers, so their length goes unchecked here; three
// JPGColourRows, each of three rows of 256 entries, have room for all nine.
void jpgCreateRGBToYCbCr(int32_t* R_Y, int32_t* R_Cb, int32_t* R_Cr, int32_t* G_Y, int32_t* G_Cb,
                         int32_t* G_Cr, int32_t* B_Y, int32_t* B_Cb, int32_t* B_Cr, int bits);
void jpgSetBuffer(const uint8_t* src, uint8_t* dst, int bitsPerSample, int channels, int width, int lines,
                  long srcStride, int paddedWidth, int paddedLines, long dstStride);
// The parameter list matches jpgSampling_C3, so a caller can switch between the two. Colour tables
// are references to whole 3 x 256 arrays, so the compiler rejects one of another size.
void jpgSampling_C1(int keep, const uint8_t* origin, int32_t (*blocks)[257], int bytesPerPixel,
                    const uint32_t* channelPos, long stride, int components, int mcuWidth, int mcuHeight,
                    const JPGColourRows& tablesR, const JPGColourRows& tablesG, const JPGColourRows& tablesB,
                    int bits, const int8_t* hRatio, const int8_t* vRatio);
void jpgSampling_C3(int keep, const uint8_t* origin, int32_t (*blocks)[257], int bytesPerPixel,
                    const uint32_t* channelPos, long stride, int components, int mcuWidth, int mcuHeight,
                    const JPGColourRows& tablesR, const JPGColourRows& tablesG, const JPGColourRows& tablesB,
                    int bits, const int8_t* hRatio, const int8_t* vRatio);
// bytePos and bitPos are references, so the caller keeps the write position from MCU to MCU.
// Baseline JPEG codes a DC coefficient as the difference from the same component's previous block,
// so MCUs sharing a dcPred go in scan order.
void jpgEncodeMCU(JPGECS* seg, uint32_t& bytePos, int32_t& bitPos, const JFIFINFO* info,
                  int32_t (*blocks)[257], int32_t* dcPred);

int jpgEncoderSetUp(JFIFINFO* info, long compactMode, long sampling, long quality, long bitsPerPixel,
                    long channelSeq, long width, long height, long xResolution, long yResolution);
int jpgEncoderWriteLines(JFIFINFO* info, const uint8_t* buffer, long posY, long lines, long bytesPerLine);
// Takes jpgEncoderSetUp's arguments except compactMode, plus a buffer and its line pitch; with no
// posY or line count, one call stands for the whole image.
int jpgEncoderEncodeImage(JFIFINFO* info, const uint8_t* buffer, long sampling, long quality, long bitsPerPixel,
                          long channelSeq, long width, long height, long bytesPerLine, long xResolution,
                          long yResolution);

}  // namespace jpgencoder_reference
}  // namespace imva

#endif
