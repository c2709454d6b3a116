/* Whole-image front of the own codec towards the library's exported JPEG
 * functions: encode a whole image, decode a stream whole or in strips,
 * report a stream's information, write and read the EXIF texts. Results and
 * statuses are those of jpgGetImvaMessage (0 on success); pStatus may be
 * null. No image id stays open after a failure. */
#ifndef JPG_JPEG_H
#define JPG_JPEG_H

#include <cstdint>

#include "JPGEncoderHeader.h"

namespace imva {

/* lQuality: bits 0-3 a level L (quality 20 + L x 78 / 15), bits 4-6 the
 * sampling S (0: 2x1, 1: 1x1, 2: 1x2, 3: 2x2 luma; 4-7 refused). Allocates
 * *pJFIF (stream size + 4,000,000 bytes, freed with FreeMemory) when it is
 * null; a caller's buffer must hold the whole stream. */
long jpgEncoder(const uint8_t* pImage, uint8_t** pJFIF, long lCompactMode, long lQuality, long lBitsPerPixel,
                long lChannelSeq, long lWidth, long lHeight, long lBytesPerLine, long lXResolution,
                long lYResolution, unsigned long* pulJFIFSize, long* pStatus);

/* Decodes lines lPosY onwards into *pImage (allocated when null): the whole
 * image with lPosY 0 and lStripLines 0 (or at least the height), else strips
 * of a multiple of 16 lines with consecutive lPosY, the open decoding kept in
 * *pbyImageId until the last strip. Output: gray 8 bits; colour 32 bits for
 * lRGBChannelSeq 2, 4, 5, 24 bits B G R for 3, else 24 bits R G B. Damaged
 * entropy-coded data gives result 0 with status -1007. */
long jpgDecoder(uint8_t* pbyImageId, const uint8_t* pJFIF, uint8_t** pImage, unsigned long ulJFIFSize, long lPosY,
                long lStripLines, long lRGBChannelSeq, long* plBitsPerPixel, long* plWidth, long* plHeight,
                long* plBytesPerLine, long* plXResolution, long* plYResolution, long* pStatus);

/* Every output may be null; all given ones are written, 0 where the parse
 * did not reach. */
long jpgGetJFIFImageInfo(const uint8_t* pJFIF, unsigned long ulJFIFSize, long* plBitsPerPixel, long* plWidth,
                         long* plHeight, long* plXResolution, long* plYResolution, long* plMCUCount,
                         long* plStripCount, long* plStripMCUCount, long* plMCUWidth, long* plMCUHeight,
                         long* pStatus);

/* Copies the stream with a new EXIF APP1 segment into *pJFIFDst (allocated
 * with source size + 4,000,000 bytes when null; a caller's buffer must hold
 * the source plus kJpgMaxEXIFAPP1Size). Texts longer than 255 characters are
 * cut. */
long jpgWriteEXIFImageInfo(const uint8_t* pJFIFSrc, unsigned long ulJFIFSizeSrc, uint8_t** pJFIFDst,
                           unsigned long* pulJFIFSizeDst, const EXIFImageInfo* pInfo, long* pStatus);

/* Fills both texts (empty when the stream has no EXIF segment); the record
 * is left untouched on failure. */
long jpgReadEXIFImageInfo(const uint8_t* pJFIF, unsigned long ulJFIFSize, EXIFImageInfo* pInfo, long* pStatus);

}  // namespace imva

#endif
