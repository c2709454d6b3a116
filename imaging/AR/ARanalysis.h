/* Automatic resolution: a page scanned at 300 dpi is kept at 300 dpi when
 * it is shorter than 157 mm and reduced to 200 dpi otherwise, converted in
 * the same pass to the requested output mode (1 black-and-white, 2 gray,
 * 4 colour) and scaled bilinearly. */
#ifndef AR_ANALYSIS_H
#define AR_ANALYSIS_H

#include <cstdint>

#include "ImvaRecords.h"

namespace imva {

/* pIn: Line packed rows of Pixel x (BitsPerPixel / 8) bytes. *ppOut null:
 * the output is allocated for the caller (FreeMemory). Writes the chosen
 * dpi into *pResolution and the output size into *pImageWidth and
 * *pImageHeight; clears OutImage.Option.
 * 0; -4001 no memory; -4002 a gray page asked for colour (the output is an
 * unscaled copy at 300 dpi); the scaler's and conversions' codes as they
 * come. Any other mode combination produces no image and returns 0. */
int32_t AutoResolutionMain(const uint8_t* pIn, int32_t Pixel, int32_t Line, uint16_t XRes, int32_t BitsPerPixel,
                           int32_t CurPages, uint8_t** ppOut, uint32_t* pImageWidth, uint32_t* pImageHeight,
                           uint16_t OutMode, NIDATA* pNi, int64_t* pResolution);

}  // namespace imva

#endif
