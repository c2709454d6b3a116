/* Shear of a rectangle of an 8-bit image so that lines at a given angle
 * become horizontal (whole columns move up or down) or vertical (whole rows
 * move left or right), with the shift of every column or row. */
#ifndef ZEK_SHEAR_H
#define ZEK_SHEAR_H

#include <cstdint>

#include "ZekProjection.h"
#include "ZekRecords.h"

namespace imva {

/* Angle in thousandths of a degree: below 45000 or from 135000 (after
 * normalising into 0 .. 180000, -180000 giving 180000) a column shear, else
 * a row shear. The output's image is filled in (bytes per line = width, 8
 * bits, the source's resolutions) over its buffer part, which grows by its
 * allocation mode when short; uncovered pixels hold `fill`. The shift table
 * (optional; grown by its mode) receives one shift per column or row. 0;
 * -2 no memory; -3 a source not of 8 bits; -4 no output, or a block that
 * must grow with an allocation mode other than 1 or 2. */
int ZekShearRegion(int module, const zek_s_Image* source, const zek_s_Rect* region, int32_t angle,
                   zek_s_ImageBuf* output, zek_s_Buf* shiftTable, uint8_t fill);

}  // namespace imva

#endif
