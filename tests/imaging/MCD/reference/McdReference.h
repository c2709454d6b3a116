/* The first version of the engine's per-pixel stages. */
#ifndef VEXO_TEST_MCD_MCDREFERENCE_H
#define VEXO_TEST_MCD_MCDREFERENCE_H

#include <cstdint>

#include "ImvaRecords.h"
#include "MCD/MCDCommon.h"
#include "MCD/MCDInternal.h"

namespace imva_reference {

// Declares the page stages, from deskew and gray conversion to scaling and the candidate search,
// as free functions in a namespace of their own, so that a test can call them beside engine
// functions of the same names without a clash. Sources are const, and results leave through
// pointers or references.
int MCDDeskew(const uint8_t* input_image, unsigned long width, unsigned long height, int x0, int y0, int x1, int y1,
              int docCount, double angle, uint8_t* output_image, int docIndex, int bytesPerPixel, uint8_t back_R,
              uint8_t back_G, uint8_t back_B, uint8_t back_gray_out, NIDATA* pNi);
int MCDDeskewOnly(const uint8_t* input_image, unsigned long width, unsigned long height, int x0, int y0, int x1,
                  int y1, double angle, uint8_t* output_image, int bytesPerPixel, int offX, int offY, NIDATA* pNi);
long MCDRGBToGray(const uint8_t* src, long width, long height, uint8_t* pGray, const NIDATA* pNi, int option,
                  const MULTIBANDIMAGE* pMultiBand, long BandNum);
// No size is passed for dst, so its capacity rests with the caller.
long MCDDilation(const uint8_t* src, long width, long height, uint8_t* dst);
long MCDErosion(const uint8_t* src, long width, long height, uint8_t* dst);
long MCDMarkBackground(const uint8_t* src, long width, long height, uint8_t* pMark, int nDebugLevel, int IsIDCardFlag,
                       int* pThreshold, const NIDATA* pNi, int* mean_background_upper, int* mean_background_lower,
                       int nReserved);
long MCDScaleImage(const uint8_t* src, long width, long height, uint16_t XRes, uint16_t YRes, uint8_t** pDst,
                   long* dstWidth, long* dstHeight, double* Ratio_X, double* Ratio_Y, long* pMemorySize);
// The target size and ratios are plain values here but pointers in MCDScaleImage, so they must be
// settled before this call.
long MCDScaleImage_300dpi(const uint8_t* src, long width, long height, uint16_t XRes, uint16_t YRes, uint8_t** pDst,
                          long dstWidth, long dstHeight, double Ratio_X, double Ratio_Y, long* pMemorySize);
// The candidates and both timers are non-const references, so the caller supplies live objects
// that can be changed.
int MCDFindCandidates(const imva::MCDBoundaryInputs& in, imva::MCDCandidates& c, bool whiteVariant,
                      imva::MCDTimer& entry, imva::MCDTimer& step);

}  // namespace imva_reference

#endif
