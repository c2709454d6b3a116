/* Black-and-white to two-valued gray and back, at either end of form-line
 * removal's 8-bit work. 1-bit rows hold 8 pixels a byte, the leftmost in
 * the most significant bit. */
#ifndef ZEK_CONVERT_H
#define ZEK_CONVERT_H

#include <cstdint>

#include "ZekRecords.h"

namespace imva {

/* Expands the 1-bit source into the 8-bit result (set bit 128, clear bit
 * 0, the row's bytes past the width 0), with the given bytes per line (at
 * least the width) and the source's size and resolutions. The result's
 * pixels are renewed by its iAllocMode (1 tracked in its group, 2 a plain
 * block, else the caller's buffer). With keepPolarity 0 the source rows are
 * inverted in place first (and stay inverted). 0; -2 no memory (cpData
 * null); -4 a missing record or bytes per line below the width. */
int ZekBWTo2ValueGray(int module, zek_s_Image* source, zek_s_Image* result, int32_t resultBytesPerLine,
                      int keepPolarity);

/* Packs an 8-bit image into 1 bit a pixel: every bit set, then cleared
 * where low <= gray <= high. Result mode 1: `result` is a uint8_t** whose
 * buffer is used, or allocated (plain for group 2, else tracked in the
 * group) when null; modes 2 and 4: `result` is the buffer of `capacity`
 * bytes. 0; -13 a buffer smaller than resultBytesPerLine x height; -2 no
 * memory; -4 another mode or rows shorter than the width. */
int ZekGrayToBW_V2(int module, const uint8_t* gray, int32_t width, int32_t height, uint16_t grayBytesPerLine,
                   uint16_t resultBytesPerLine, uint8_t low, uint8_t high, void* result, uint32_t capacity,
                   int resultMode, uint64_t group);

}  // namespace imva

#endif
