/* Strip coder, encoding side: opens an image id for encoding and codes it
 * strip by strip into one JFIF stream (one entropy-coded segment, no restart
 * interval). The finished stream is copied out with ImvaJPGReadJFIF
 * (JPGStripStream.h), which also frees the id. Ids come from the shared pool
 * of JPGImageIds.h. All routines return JPGMsg_Ok or a negative codec code;
 * a failure releases the caller's id (it becomes 0). */
#ifndef JPG_STRIP_CODER_H
#define JPG_STRIP_CODER_H

#include <cstdint>

namespace imva {

/* Opens an encoding: sampling 0/16/32/48 (colour only), quality 0..100,
 * bitsPerPixel 8/24/32, channelSeq 0..5, width 1..65535, height 0..65535
 * (0 opens 65535 lines). */
int ImvaJPGJpegEncoder(int* pnJPGImageId, int64_t lCompactMode, int64_t lJpgSampling, int64_t lQuality,
                       int64_t bitsPerPixel, int64_t channelSeq, int64_t width, int64_t height,
                       int64_t xResolution, int64_t yResolution);

/* Codes lines lPosY .. lPosY + lLinesNum - 1 (pBuffer's first byte is line
 * lPosY). Strips come in order from line 0; all but the last are a multiple
 * of 16 lines. After the strip that reaches the last line *pulJFIFSize holds
 * the stream size. */
int ImvaJPGWriteStrip(int* pnJPGImageId, const uint8_t* pBuffer, int64_t lPosY, int64_t lLinesNum,
                      int64_t lBytesPerLine, uint64_t* pulJFIFSize);

/* All lines in one strip. */
int ImvaJPGWriteImage(int* pnJPGImageId, const uint8_t* pBuffer, int64_t lBytesPerLine, uint64_t* pulJFIFSize);

/* ImvaJPGJpegEncoder then ImvaJPGWriteImage; height 0 is refused here. */
int ImvaJPGJpegEncoderImage(int* pnJPGImageId, const uint8_t* pBuffer, int64_t lCompactMode,
                            int64_t lJpgSampling, int64_t lQuality, int64_t bitsPerPixel, int64_t channelSeq,
                            int64_t width, int64_t height, int64_t lBytesPerLine, int64_t xResolution,
                            int64_t yResolution, uint64_t* pulJFIFSize);

}  // namespace imva

#endif
