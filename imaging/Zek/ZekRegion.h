/* Region fill of an 8-bit image and the bounding box of matching pixels. */
#ifndef ZEK_REGION_H
#define ZEK_REGION_H

#include <cstdint>

#include "ZekProjection.h"
#include "ZekRecords.h"

namespace imva {

struct zek_s_Region {
    int32_t iLeft;
    int32_t iRight;
    int32_t iTop;
    int32_t iBottom;
    int32_t iPixelNumber;
    int32_t iBoxWidth;
    int32_t iBoxHeight;
};

/* Gives the 8-connected region of the seed's value that holds the seed the
 * new value, with its exact box and pixel count. The two point lists
 * (iAllocMode 1 tracked in their groups, 2 plain) carry the scan and keep
 * their memory, emptied, for the next call. 0; -24 when the seed already
 * has the new value; -11 a list of another mode; -4 a seed outside the
 * image; -2 no memory (the image is then partly filled). */
int ZekFillRegionByValue(int module, zek_s_Image* image, int32_t seedX, int32_t seedY, uint8_t newValue,
                         zek_s_Region* region, zek_s_Buf* seedList, zek_s_Buf* nextList);

/* A box around the pixels of the rectangle that equal `value` (mode 1) or
 * differ from it (mode 2): the first match from the top sets top and one
 * column, the lowest line with a match the bottom (its leftmost match may
 * widen the box), then columns outside the box are searched in the lines
 * from top to the one above the bottom. So a box whose top and bottom are
 * one line keeps the single column first found, and the bottom line does
 * not widen the box to the right. 0; -4 not 8 bits or another mode; -5 no
 * match. */
int ZekMatchBoundingBox(const zek_s_Image* image, const zek_s_Rect* rect, zek_s_Rect* result, uint8_t value,
                        int mode);

}  // namespace imva

#endif
