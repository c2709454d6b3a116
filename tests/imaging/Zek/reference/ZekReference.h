/* The first versions of the toolkit routines that form-line removal runs
 * per pixel, which the faster ones are held to byte for byte. */
#ifndef VEXO_TEST_ZEK_REFERENCE_H
#define VEXO_TEST_ZEK_REFERENCE_H

#include <cstdint>

#include "Zek/Zek.h"
#include "Zek/ZekLines.h"

namespace imva_reference {

using imva::zek_s_Buf;
using imva::zek_s_Image;
using imva::zek_s_Rect;
using imva::zek_s_Region;

int ZekBWTo2ValueGray(int module, zek_s_Image* source, zek_s_Image* result, int32_t resultBytesPerLine,
                      int keepPolarity);
int ZekGrayToBW_V2(int module, const uint8_t* gray, int32_t width, int32_t height, uint16_t grayBytesPerLine,
                   uint16_t resultBytesPerLine, uint8_t low, uint8_t high, void* result, uint32_t capacity,
                   int resultMode, uint64_t group);
// The bits of which choose the steep projection, the flat one or both; the buffers of one not
// chosen may be null. The offsets say where each row or column starts in its counters.
int ZekSkewProjection(int module, const zek_s_Image* image, const zek_s_Rect* rect, int32_t angle, uint8_t mask,
                      int mode, zek_s_Buf* steep, zek_s_Buf* lineOffsets, zek_s_Buf* flat, zek_s_Buf* columnOffsets,
                      int which);
// Both lists are required working space and come back empty. Returns Zek_SEEDMISMATCH when the
// seed pixel already has newValue.
int ZekFillRegionByValue(int module, zek_s_Image* image, int32_t seedX, int32_t seedY, uint8_t newValue,
                         zek_s_Region* region, zek_s_Buf* seedList, zek_s_Buf* nextList);
// The tables and work may be null, and temporaries then take their place. Buffers that are passed
// in get overwritten, not read as ready tables.
int ZekFFT(int module, const zek_s_Buf* in, zek_s_Buf* out, int32_t log2Length, int direction, int inputKind,
           zek_s_Buf* cosTable, zek_s_Buf* sinTable, zek_s_Buf* work);

}  // namespace imva_reference

#endif
