/* The first versions of the orientation detector's window drawing, contour
 * tracing and collection, cyclic shift search, position descriptor and
 * template walk, window threshold and signature record searches. */
#ifndef VEXO_TEST_AO_AOREFERENCE_H
#define VEXO_TEST_AO_AOREFERENCE_H

#include <cstdint>

#include "AO/AOContourPositionRecognition.h"
#include "AO/AOPreprocess.h"
#include "AO/AOanalysis.h"
#include "AO/AOTypes.h"

namespace imva_reference {

// Declares functions in a namespace of their own, so their names cannot clash with any in imva,
// whose point, contour and signature types they take. Their parameters form a chain:
// AOPWindowThreshold has a writable histogram, low and high, AOPBinarizeWindow takes the same
// three as input and has a writable raster, and the contour functions take a raster as const.
// Results go back through the return value or through pointers the caller supplies.
int32_t AOPBinarizeWindow(const uint8_t* image, int32_t width, int32_t height, int32_t pixelCode,
                          int32_t bytesPerLine, int32_t step, int32_t left, int32_t top, int32_t right,
                          int32_t bottom, uint8_t* raster, int32_t low, int32_t high, const int32_t* histogram,
                          uint8_t invert);
int32_t AOPTraceContour(int32_t x, int32_t y, const uint8_t* raster, int32_t startDirection, const int32_t* offsets,
                        uint8_t* trace, imva::AOPointList* list);
int32_t AOPCollectContours(const uint8_t* raster, int32_t XRes, const int32_t* offsets, uint8_t* trace,
                           imva::AOPointList* points, imva::AOContourList* outer, imva::AOContourList* inner);
// Takes what AOPCollectContours takes plus the window's origin, its step and two areas. The areas
// are passed by value, so the caller's copies stay unchanged.
int32_t AOPCollectContoursInArea(const uint8_t* raster, int32_t XRes, const int32_t* offsets, uint8_t* trace,
                                 int32_t windowLeft, int32_t windowTop, int32_t step, imva::AOArea work,
                                 imva::AOArea excluded, imva::AOPointList* points, imva::AOContourList* outer,
                                 imva::AOContourList* inner);
int32_t AOBestCyclicShift(const imva::AOSignatureRecord* record, const imva::AOSignatureRecord* query);
int32_t AOBuildContourProfile(const imva::AOPoint* points, int32_t n, int32_t c, int32_t s,
                              imva::AOContourProfile* profile);
// Each row of set has exactly 22 values, which the compiler enforces; the number of rows is not
// part of the type.
int32_t AOMatchPositionTemplate(const int32_t* pathX, const int32_t* pathY, int32_t count, const int32_t (*set)[22]);
int32_t AOPWindowThreshold(const uint8_t* image, int32_t width, int32_t height, int32_t XRes, int32_t pixelCode,
                           int32_t bytesPerLine, int32_t step, int32_t left, int32_t top, int32_t right,
                           int32_t bottom, int32_t* histogram, int32_t* low, int32_t* high);
int32_t AOBestRecordByProjection(const imva::AOSignatureRecord* records, int32_t count,
                                 const imva::AOSignatureRecord* query, imva::AOProjectionResult* result);
// Returns nothing, so the number of entries can reach the caller only through found.
void AONearestRecordsL1(const imva::AOSignatureRecord* records, int32_t count, const imva::AOSignatureRecord* query,
                        imva::AONearestEntry* list, int32_t capacity, int32_t* found);

}  // namespace imva_reference

#endif
