/* The colour module: gray-document adjustment, colour dropout (filter
 * colour, exact colour, up to three listed colours by HSV ranges), colour
 * keep, automatic colour detection and edge cleanup. The entries write into
 * the caller's buffers and borrow fields of the caller's NIDATA only for the
 * time of a call. */
#ifndef IMVA_COLOR_H
#define IMVA_COLOR_H

#include <cstdint>

#include "ImvaColorRecords.h"
#include "ImvaRecords.h"

namespace imva {

/* Histogram stretch of a gray or colour page into the 8-bit gray page pDst
 * (Pixel x Line, may be a gray pSrc). 0, or -4001 without memory. */
long GrayDocument(const uint8_t* pSrc, uint8_t* pDst, NIDATA* pNi, uint16_t percent, int32_t Brightness,
                  int32_t Contrast, uint16_t gamma, int32_t autocontrast);

/* Hue in degrees (0 to 360), saturation and value in per cent. */
void RGB2HSVDegree(uint8_t r, uint8_t g, uint8_t b, int32_t* h, int32_t* s, int32_t* v);
/* Hue in 1536 steps a turn, saturation and value 0 to 255. */
void RGB2HSVByte(uint8_t r, uint8_t g, uint8_t b, int32_t* h, int32_t* s, int32_t* v);
void GetHSVRange(uint8_t r, uint8_t g, uint8_t b, uint8_t tolerance, HSVRange* range);
bool InHSVRange(const HSVRange& range, int32_t h, int32_t s, int32_t v);

/* Single-colour kernels; the caller sets ImageWidth and ImageHeight. */
long DropOutGray(const uint8_t* lpBufIn, uint8_t* lpBufOut, NIDATA* pNi);
long DropOutBW(const uint8_t* lpBufIn, uint8_t* lpBufOut, NIDATA* pNi);
long KeepOnGray(const uint8_t* lpBufIn, uint8_t* lpBufOut, NIDATA* pNi);
long KeepOnBW(const uint8_t* lpBufIn, uint8_t* lpBufOut, NIDATA* pNi);
long MultiDropOutGray(const uint8_t* lpBufIn, uint8_t* lpBufOut, NIDATA* pNi, const CustomDropColor* color);
long MultiDropOutBW(const uint8_t* lpBufIn, uint8_t* lpBufOut, NIDATA* pNi, const CustomDropColor* color);

/* Colour page to gray (OutMode bit 1) or black and white (bit 0) with one
 * colour dropped, or kept. 0 or a negative code; *pStatus always written. */
long DoAdvColorDrop(const uint8_t* lpBufIn, uint8_t* lpBufOut, NIDATA* pNi, long* pStatus);
long DoAdvColorKeep(const uint8_t* lpBufIn, uint8_t* lpBufOut, NIDATA* pNi, long* pStatus);
/* Up to three listed colours dropped at once; the list comes back cleaned
 * (empty entries removed, DropNum lowered). */
long DoAdvColorDrop_CustomMode(const uint8_t* lpBufIn, uint8_t** ppBufOut, CustomColorStructure* pCustom,
                               NIDATA* pNi, long* pStatus);

/* Whether a 24-bit page carries colour: status -1002 colour (nothing
 * written), -1001 not colour (with an output pointer, *ppDst receives the
 * gray or black-and-white page, Group 4 coded once when BW.Compression is 1
 * or 2; the coded block replaces *ppDst). */
long AutoColor(const uint8_t* pSrc, uint8_t** ppDst, NIDATA* pNi, int32_t colorthreshold, long* pStatus);
/* The dominant hue, saturation and value of a page; fills one 16-bit
 * record (hue, saturation, value) per pixel into pHSV. */
void AutoColor_DominantColor(const uint8_t* pSrc, uint16_t* pHSV, const NIDATA* pNi, int32_t* pHue, int32_t* pSat,
                             int32_t* pVal, int32_t BytesPerPixel);

/* Paints the margins of OutImage.Edge with the background colour. */
long DoEdgeCleanup(const uint8_t* pSrc, uint8_t* pDst, NIDATA* pNi, long* pStatus);

}  // namespace imva

#endif
