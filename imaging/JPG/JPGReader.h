/* JFIF and EXIF stream reader: parses a whole JPEG stream into a JFIFINFO
 * record, splitting its entropy-coded data into one segment per restart
 * interval with byte stuffing removed. */
#ifndef JPG_READER_H
#define JPG_READER_H

#include <cstdint>

#include "JPGJfif.h"

namespace imva {

/* Largest image the reader accepts for decoding: width x height x components
 * must stay below 2^31 bytes. */
constexpr int64_t kJpgMaxDecodedBytes = (int64_t{1} << 31) - 1;

/* Parses `size` bytes of `data` into `info` (cleared and jpgResetJpeg'ed by
 * the caller). With nDoReadInfoOnly non-zero only the header values are
 * wanted. Returns JPGMsg_Ok or a negative codec code. */
int jpgReadJFIFInfo(JFIFINFO* info, const uint8_t* data, uint32_t size, int nDoReadInfoOnly);

/* Finds the next marker at or after *position and leaves *position just after
 * its code; for markers other than SOI and EOI stores the following 16-bit
 * length in *length (when given) without moving further. -1 at the end. */
int jpgReadJpegTagSize(const uint8_t* data, uint32_t* position, uint32_t* length, uint32_t size);

}  // namespace imva

#endif
