/* The first version of the crop-deskew engine's document edge search. */
#ifndef VEXO_TEST_CDC_DOCEDGESREFERENCE_H
#define VEXO_TEST_CDC_DOCEDGESREFERENCE_H

#include <cstdint>

namespace imva_reference {

int cdcGetDocEdges(int bgMarking, int verticalPass, int fixedMargin, int margin, const uint8_t* src, int srcWidth,
                   int srcHeight, int srcStep, uint8_t* dst, int width, int height, int dstStep, int bgEnable,
                   int bgLum, int noiseH, int noiseV, int bgLumL, int bgLumR, int lineBg, const int* lineA,
                   const int* lineB);

}  // namespace imva_reference

#endif
