/* The first version of the orientation pipeline's window recognition and
 * pass loop (imva's AOPRecognizeWindow and AOP_Main, with the same
 * arguments), on the first window drawing and contour collection of
 * AOReference.h. */
#ifndef VEXO_TEST_AO_AOPIPELINEREFERENCE_H
#define VEXO_TEST_AO_AOPIPELINEREFERENCE_H

#include <cstdint>

#include "AO/AOPreprocess.h"
#include "AOReference.h"

namespace imva_reference {

int32_t FirstRecognizeWindow(imva::AOPContext* context);
int32_t FirstPipeline(const uint8_t* image, int32_t width, int32_t height, int32_t XRes, int32_t pixelCode,
                      int32_t bytesPerLine, int32_t reserved, uint32_t mode, imva::AOArea work,
                      imva::AOArea excluded, double* degree);

}  // namespace imva_reference

#endif
