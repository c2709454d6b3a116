/* The first version of the orientation pipeline's window drawing, contour
 * tracing, window recognition and pass loop (imva's AOPBinarizeWindow,
 * AOPTraceContour, AOPCollectContours, AOPCollectContoursInArea,
 * AOPRecognizeWindow and AOP_Main, with the same arguments). */
#ifndef VEXO_TEST_AO_AOPIPELINEREFERENCE_H
#define VEXO_TEST_AO_AOPIPELINEREFERENCE_H

#include <cstdint>

#include "AOPreprocess.h"

namespace imva_reference {

int32_t FirstBinarizeWindow(const uint8_t* image, int32_t width, int32_t height, int32_t pixelCode,
                            int32_t bytesPerLine, int32_t step, int32_t left, int32_t top, int32_t right,
                            int32_t bottom, uint8_t* raster, int32_t low, int32_t high, const int32_t* histogram,
                            uint8_t invert);
int32_t FirstTraceContour(int32_t x, int32_t y, const uint8_t* raster, int32_t startDirection, const int32_t* offsets,
                          uint8_t* trace, imva::AOPointList* list);
int32_t FirstCollectContours(const uint8_t* raster, int32_t XRes, const int32_t* offsets, uint8_t* trace,
                             imva::AOPointList* points, imva::AOContourList* outer, imva::AOContourList* inner);
int32_t FirstCollectContoursInArea(const uint8_t* raster, int32_t XRes, const int32_t* offsets, uint8_t* trace,
                                   int32_t windowLeft, int32_t windowTop, int32_t step, imva::AOArea work,
                                   imva::AOArea excluded, imva::AOPointList* points, imva::AOContourList* outer,
                                   imva::AOContourList* inner);
int32_t FirstRecognizeWindow(imva::AOPContext* context);
int32_t FirstPipeline(const uint8_t* image, int32_t width, int32_t height, int32_t XRes, int32_t pixelCode,
                      int32_t bytesPerLine, int32_t reserved, uint32_t mode, imva::AOArea work,
                      imva::AOArea excluded, double* degree);

}  // namespace imva_reference

#endif
