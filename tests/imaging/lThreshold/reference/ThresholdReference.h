/* The first version of the dynamic threshold's driver and its stages. */
#ifndef VEXO_TEST_LT_THRESHOLDREFERENCE_H
#define VEXO_TEST_LT_THRESHOLDREFERENCE_H

#include <cstdint>

#include "Imvara.h"
#include "lThreshold/LTInternal.h"

namespace imva_reference {

int64_t DoScanEye(uint8_t* output, const uint8_t* input, NIDATA* ni, int32_t lines, int64_t* status, int32_t option);

namespace first {

/* The gray page G, the k x k block means R and the dark level. */
void ConvertNdpiGamma(uint8_t* G, const uint8_t* input, uint8_t* R, const NIDATA* ni, uint8_t* level,
                      uint32_t share, int32_t k, uint8_t lightFlag);

/* The edge marks of the reduced page and their class. */
int32_t MarkEdges(const uint8_t* R, uint8_t* M, int64_t w, int64_t h, int32_t T, int32_t DyT);

/* The cell rule of one edge cell, and the cell and margin passes. */
void EdgeCell(const imva::lt::CellImages& im, int64_t y, int64_t x, int32_t k, int32_t mode, imva::lt::Side side);
void BinarizeCells(const imva::lt::CellImages& im, const NIDATA* ni, int32_t M, int32_t modeArg, int32_t k);

}  // namespace first

}  // namespace imva_reference

#endif
