/* The library's general image resizer. */
#ifndef IMVA_SCALE_H
#define IMVA_SCALE_H

#include <cstdint>

namespace imva {

/* Methods of ImvaScaleImage. */
constexpr int32_t kScaleNearest = 1;        /* positions truncated */
constexpr int32_t kScaleNearestRounded = 2; /* positions rounded */
constexpr int32_t kScaleBilinear = 3;       /* 11-bit fixed-point weights */

/* Resizes an 8-, 24- or 32-bit image (bitsPerPixel) to outWidth x outHeight.
 * Modes are the NIDATA scan-mode codes of a 32-bit pixel: 8 R, G, B then an
 * ignored byte; 16 an ignored byte then R, G, B; an output mode of 4 with a
 * source mode of 8 or 16 drops the ignored byte (3-byte output pixels).
 * *out null: the output (outBytesPerLine x outHeight zero-filled bytes) is
 * allocated here and belongs to the caller (FreeMemory); otherwise the
 * caller's block is written.
 * 0 on success; -1006 bits per pixel not 8, 24 or 32; -1007 a 32-bit output
 * mode that is neither 4 nor the source mode, or a size or bytes per line
 * that cannot hold its rows; -1012 no memory (an output allocated here is
 * freed and *out set to null). A method other than 1, 2 and 3 returns 0
 * with the output as obtained. */
int32_t ImvaScaleImage(const uint8_t* src, uint32_t srcWidth, int32_t srcHeight, int32_t srcBytesPerLine,
                       uint32_t srcMode, uint8_t** out, uint32_t outWidth, int32_t outHeight,
                       int32_t outBytesPerLine, uint32_t outMode, int32_t bitsPerPixel, int32_t method);

/* Marks with 1 the rows of a source srcHeight rows high that a bilinear
 * ImvaScaleImage to outHeight rows reads (whatever the widths), the others
 * with 0: each output row's own, and the one below it where that weighs. */
void ImvaBilinearRowsRead(uint32_t srcHeight, int32_t outHeight, uint8_t* rows);

}  // namespace imva

#endif
