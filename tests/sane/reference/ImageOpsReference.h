/* The backend's colour to grey, grey to black-and-white and resolution change
 * as they were written first, plainly and pixel by pixel: the reference that
 * the tuned operations must match byte for byte. */
#ifndef VEXO_TEST_IMAGEOPSREFERENCE_H
#define VEXO_TEST_IMAGEOPSREFERENCE_H

#include <cstdint>

#include "ImvaRecords.h"

namespace ovrsane_reference {

long GrayToBW(uint8_t* pData, Image_Info* pInfo, uint8_t nThreshold);
long ColorToGray(uint8_t* pData, Image_Info* pInfo);
void AlterImageResolution(const uint8_t* src, uint8_t* dst, Image_Info* info, uint16_t dstRes);

}  // namespace ovrsane_reference

#endif
