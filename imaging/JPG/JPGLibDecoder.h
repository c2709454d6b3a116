/* Strip decoder through the run-time libjpeg: a JPEG stream in memory in,
 * rows in the caller's pixel layout out, a strip at a time. Results are the
 * library's result words (0 success), the status word receives the status
 * when its pointer is given. */
#ifndef JPG_LIBDECODER_H
#define JPG_LIBDECODER_H

#include <cstdint>

namespace imva {

/* Opens a decompression coder slot on the stream (which must stay unchanged
 * while the slot is open) and reports bits per pixel, size and resolution;
 * every out-value pointer may be null. lChannelSeq asks for the row layout
 * (0 gray, 1 RGB, 2 RGBX, 3 BGR, 4 BGRX, 5 XRGB; a gray stream always gives 0,
 * a colour stream with 0 gives 1). *pbyId: in 0 or an old coder to replace,
 * out the new id or 0. */
long jpgLibJPEGDecoderInitialize(uint8_t* pbyId, const uint8_t* pbyJFIF, unsigned long ulJFIFSize,
                                 long lChannelSeq, long* plBitsPerPixel, long* plWidth, long* plHeight,
                                 long* plResolutionX, long* plResolutionY, long* pStatus);
/* Delivers the next lLinesNum rows (a first call with fewer than one: the
 * whole image) into *pbyBuffer, lBytesPerLine bytes apart; a null *pbyBuffer
 * gets a block for the rows, to be freed with FreeMemory. */
long jpgLibJPEGDecoderReadStrip(uint8_t* pbyId, uint8_t** pbyBuffer, long lLinesNum, long lBytesPerLine,
                                long* pStatus);
/* Ends the coder slot; the id becomes 0. */
long jpgLibJPEGDecoderFinish(uint8_t* pbyId, long* pStatus);
/* Image information of an open decoder (id 1 to 8) or, for id 0, of a stream
 * through a short-lived coder slot. */
long jpgLibJPEGDecoderGetImageInfo(uint8_t* pbyId, const uint8_t* pbyJFIF, unsigned long ulJFIFSize,
                                   long* plBitsPerPixel, long* plWidth, long* plHeight, long* plResolutionX,
                                   long* plResolutionY, long* pStatus);

}  // namespace imva

#endif
