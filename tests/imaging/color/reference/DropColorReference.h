/* The automatic dropout's distance pass (DoDropColor) and lighter-of-two
 * merge as they were first written, pixel by pixel: the reference that the
 * threaded and vectorised passes must match byte for byte. */
#ifndef VEXO_TEST_DROPCOLORREFERENCE_H
#define VEXO_TEST_DROPCOLORREFERENCE_H

#include <cstdint>

#include "color/AutoDropout.h"

namespace dropcolor_reference {

long DoDropColor(const uint8_t* pSrc, int32_t lWidth, int32_t lHeight, uint16_t usR, int32_t Mode,
                 const uint8_t* pLabel, int32_t KeepLabel, imva::DropColorEntry* pColorList, int32_t lColorCount,
                 int32_t BackGround_R, int32_t BackGround_G, int32_t BackGround_B, int32_t Keep_R, int32_t Keep_G,
                 int32_t Keep_B, int32_t Darken, uint8_t** ppOut, NIDATA* pNi, long* pStatus);
long MergeLighter(const uint8_t* pA, int32_t lWidth, int32_t lHeight, const uint8_t* pB, uint8_t** ppOut);

}  // namespace dropcolor_reference

#endif
