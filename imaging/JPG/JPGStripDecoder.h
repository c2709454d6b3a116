/* Strip coder, decoding side: decodes an image id that ImvaJPGWriteJFIF
 * opened, one strip of lines per call, straight into the caller's buffer in
 * 8 (gray), 24 or 32 bits per pixel (colour, channel order 0..5). Restart
 * segments are decoded in parallel; the output does not depend on the
 * thread count. The strip that reaches the last line, and every failure,
 * release the id. */
#ifndef JPG_STRIP_DECODER_H
#define JPG_STRIP_DECODER_H

#include <cstdint>

namespace imva {

/* Decodes lines lPosY .. min(height, lPosY + lLinesNum) - 1 into pBuffer
 * (first byte = line lPosY). Strips come in order; lPosY is a multiple of
 * the MCU height and lLinesNum a multiple of 16 unless the strip reaches the
 * last line. With a restart interval the first strip may begin at any MCU
 * row; without one it begins at line 0. */
int ImvaJPGJpegDecoderStrip(int* pnJPGImageId, uint8_t* pBuffer, int64_t lImgBitsPerPixel, int64_t lImgChannelSeq,
                            int64_t lPosY, int64_t lLinesNum, int64_t lBytesPerLine);

/* The whole image in one strip; a null pointer (-2) or an id that is not
 * open (-6) leave the id as it is. */
int ImvaJPGJpegDecoder(int* pnJPGImageId, uint8_t* pBuffer, int64_t lImgBitsPerPixel, int64_t lImgChannelSeq,
                       int64_t lBytesPerLine);

}  // namespace imva

#endif
