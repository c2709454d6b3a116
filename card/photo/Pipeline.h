/* The decoding pipeline behind unpack, over the stream in newbuffer. */
#ifndef WELKOR_PIPELINE_H
#define WELKOR_PIPELINE_H

#include <cstdint>
#include <vector>

#include "Build.h"

WELKOR_NS_BEGIN

/* Decodes the stream in newbuffer from MemIndex into a width x height R, G, B
 * picture, top row first; false when the stream is outside the format. */
bool DecodePicture(std::vector<uint8_t>& rgb, int& width, int& height);
/* Decodes into out (3 x width x height bytes), bottom row first; with
 * write_file 1 also writes "zp.bmp". Returns 1, or -1 on failure. */
int RdDpDpRd(int write_file, uint8_t* out);
/* Writes a 24-bit BMP of the picture rows (R, G, B, top row first). */
bool RAW2BMP(const char* path, int width, int height, uint8_t** rows);

WELKOR_NS_END

#endif
