/* Strip coder, stream side: copies the finished stream out of an encoded
 * image id, parses a JFIF stream for its information or into an image id
 * for strip-wise decoding (JPGStripDecoder.h), and moves the EXIF texts
 * (Software, Artist) into and out of a stream. Results are JPGMsg_Ok or a
 * negative codec code. Streams are at most 4 GiB - 1 bytes long. */
#ifndef JPG_STRIP_STREAM_H
#define JPG_STRIP_STREAM_H

#include <cstdint>

#include "JPGJfif.h"

namespace imva {

/* Copies the finished stream of the id into pJFIF (capacity ulJFIFSize) and
 * releases the id, whatever the outcome. */
int ImvaJPGReadJFIF(int* pnJPGImageId, uint8_t* pJFIF, uint64_t ulJFIFSize);

/* Parses the stream and fills every output that is given. With
 * nDoReadInfoOnly 0 it opens a new image id for decoding in *pnJPGImageId
 * (the caller's former id is released); otherwise pnJPGImageId may be null
 * and nothing stays open. */
int ImvaJPGWriteJFIF(int* pnJPGImageId, const uint8_t* pJFIF, uint64_t ulJFIFSize, int nDoReadInfoOnly,
                     int64_t* bitsPerPixel, int64_t* width, int64_t* height, int64_t* xResolution,
                     int64_t* yResolution, int64_t* lMCUCount, int64_t* lStripCount, int64_t* lStripMCUCount,
                     int64_t* lMCUWidth, int64_t* lMCUHeight);

/* The information of an open image; bitsPerPixel, width and height are
 * required. -6 for an id below 1, -2 for an id without an image. */
int ImvaJPGGetJFIFInfo(int* pnJPGImageId, int64_t* bitsPerPixel, int64_t* width, int64_t* height,
                       int64_t* xResolution, int64_t* yResolution, int64_t* lMCUCount, int64_t* lStripCount,
                       int64_t* lStripMCUCount, int64_t* lMCUWidth, int64_t* lMCUHeight);

/* Copies the stream into pJFIFDst with a new EXIF APP1 segment after the
 * APP0/APP14 segment (else after SOI), leaving out the first old APP1; a
 * plain copy when pEXIFImageInfo is null. Source and destination may be the
 * same buffer. The result must fit ulJFIFCapacityDst bytes (-2 otherwise,
 * nothing written); source size + kJpgMaxEXIFAPP1Size always suffices.
 * -302 without an SOI marker. */
int ImvaJPGWriteEXIFImageInfo(const EXIFImageInfo* pEXIFImageInfo, const uint8_t* pJFIFSrc, uint64_t ulJFIFSizeSrc,
                              uint8_t* pJFIFDst, uint64_t* pulJFIFSizeDst, uint64_t ulJFIFCapacityDst);

/* Fills Software and Artist from the first EXIF APP1 segment (at most 255
 * characters each, always zero-terminated); a field whose tag is absent is
 * not touched, and so is the record without a usable EXIF segment. -302 when
 * an entry or a text runs past the stream. */
int ImvaJPGReadEXIFImageInfo(EXIFImageInfo* pEXIFImageInfo, const uint8_t* pJFIF, uint64_t ulJFIFSize);

}  // namespace imva

#endif
