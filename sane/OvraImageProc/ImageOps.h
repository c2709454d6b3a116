/* The backend's own pixel operations on a page in memory: rows top first,
 * BytesPerLine apart; 24-bit pixels red, green, blue; 8-bit grey 0 black to
 * 255 white; 1-bit rows with the leftmost pixel in the most significant bit.
 * 8- and 24-bit pages carry no row padding. Each works in place unless said. */
#ifndef VEXO_SANE_IMAGEOPS_H
#define VEXO_SANE_IMAGEOPS_H

#include <cstdint>

#include "ImvaRecords.h"

extern "C" {
/* 16 patterns of 8 x 8 thresholds; pixel (x, y) compares with [p][y % 8][x % 8]. */
__attribute__((visibility("default"))) extern const unsigned char HTTABLE[16][8][8];
}

namespace ovrsane {

void InvertImage(uint8_t* pImage, uint32_t dwImageSize);
long GrayToBW(uint8_t* pData, Image_Info* pInfo, uint8_t nThreshold);
long ColorToGray(uint8_t* pData, Image_Info* pInfo);
long DropColorToGray(uint8_t* pData, Image_Info* pInfo, int mode);
long BWToGray(uint8_t* pDest, const uint8_t* pSrc, uint16_t width, uint16_t height);
long RotateCW90Image(uint8_t* pData, Image_Info* pInfo);
long RotateCCW90Image(uint8_t* pData, Image_Info* pInfo);
long Rotate180Image(uint8_t* pData, Image_Info* pInfo);
long MirrorImage(uint8_t* pData, Image_Info* pInfo);
long DoHalftone(uint8_t* pData, Image_Info* pInfo, int number);
long DoBlur(uint8_t* pDest, const uint8_t* pSrc, uint8_t bIntensity, const Image_Info* pInfo);
int DoImageSharpen(uint8_t* pSrc, uint8_t power, const Image_Info* pInfo);
/* A border of wAddPixel pixels around the page in a new buffer (freed with free()). */
long EdgeExtend(const uint8_t* pInData, uint8_t** pOutData, Image_Info* pInfo, uint8_t r, uint8_t g, uint8_t b,
                uint16_t wAddPixel);
long RegistrationProcess(uint8_t* Src, long Line, long Pixel, long BytesPerLine);

/* Writes the page at another resolution into `dst` (which must hold it) and
 * updates the record; source and destination must not overlap. */
void AlterImageResolution(const uint8_t* src, uint8_t* dst, Image_Info* info, uint16_t dstRes);

}  // namespace ovrsane

#endif
