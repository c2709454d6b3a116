/* Telling whether a page is a China ID card (front or rear side, upright
 * or upside down) from the ink density of fixed regions of the card's
 * layout on a copy normalised to at most 500 pixels on its longer side. */
#ifndef IMVA_IDCARD_H
#define IMVA_IDCARD_H

#include <cstdint>

#include "ImvaRecords.h"

namespace imva {

/* 1 an ID card, 0 not one, -4003 no source or a negative size, -4002 a
 * scan mode other than 2 (gray) and 4 (colour), -4001 out of memory, or
 * the scaling's status. Rows are packed (width or 3 x width bytes). */
int32_t DetectChinaIDCardMain(const uint8_t* pSrc, int32_t lWidth, int32_t lHeight, uint16_t wResolution,
                              long* pStatus, const NIDATA* pNi);

/* The same, telling the side: *side 1 front, 2 rear, 0 none; 1 or 0 for
 * card or none, or the failure. */
int32_t ChinaIDCardSide(const uint8_t* pSrc, int32_t lWidth, int32_t lHeight, uint16_t wResolution,
                        const NIDATA* pNi, int32_t* side);

/* Gray from 3-byte pixels: filter 1 to 3 takes that byte, another nonzero
 * filter the first, 0 the weighted mean; 8-bit input is copied. 0. */
int32_t DQColor2Gray(uint8_t* pDst, const uint8_t* pSrc, int32_t weightR, int32_t weightG, int32_t weightB,
                     int32_t bitsPerPixel, int32_t filter, int32_t pixels, int32_t lines);

/* The quadrant threshold from a 256-bin histogram and the mean grey. */
int32_t IDCardQuadrantThreshold(const uint32_t histogram[256], int32_t mean);

}  // namespace imva

#endif
