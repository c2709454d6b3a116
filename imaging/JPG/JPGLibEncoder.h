/* Strip encoder through the run-time libjpeg: raw rows in, one baseline JPEG
 * stream in memory out. Results are the library's result words (0 success),
 * the status word receives the status when its pointer is given. */
#ifndef JPG_LIBENCODER_H
#define JPG_LIBENCODER_H

#include <cstdint>

namespace imva {

/* Opens a compression coder slot. lQuality is the packed quality byte (bits
 * 0-3 level, 4-6 sampling index), lChannelSeq the layout of the caller's rows
 * (0 gray, 1 RGB, 2 RGBX, 3 BGR, 4 BGRX, 5 XRGB). *pbyId: in 0 or an old coder
 * to replace, out the new id or 0. */
long jpgLibJPEGEncoderInitialize(uint8_t* pbyId, long lQuality, long lChannelSeq, long lBitsPerPixel,
                                 long lWidth, long lHeight, long lResolutionX, long lResolutionY, long* pStatus);
/* Compresses lLinesNum rows, lBytesPerLine bytes apart; rows past the image
 * height are dropped. */
long jpgLibJPEGEncoderWriteStrip(uint8_t* pbyId, const uint8_t* pbyBuffer, long lLinesNum, long lBytesPerLine,
                                 long* pStatus);
/* Completes the stream into *pbyJFIF (allocated for the caller when null, to be
 * freed with FreeMemory), stores its length and closes the coder slot. */
long jpgLibJPEGEncoderFinish(uint8_t* pbyId, uint8_t** pbyJFIF, unsigned long* pulJFIFBufferSize, long* pStatus);

}  // namespace imva

#endif
