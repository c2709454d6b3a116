/* Band lists: a page handed over as horizontal bands, turned into a table of
 * line pointers without copying. */
#ifndef IMVA_BANDS_H
#define IMVA_BANDS_H

#include <cstdint>

#include "ImvaRecords.h"

namespace imva {

uint8_t** ConvertMULTIBANDToImage2D(int32_t bands, const MULTIBANDIMAGE* list, uint32_t lines,
                                    uint32_t bytesPerLine);
uint8_t** ConvertMULTIBANDToImage2D_Offset(int32_t bands, const MULTIBANDIMAGE* list, int32_t bits,
                                           uint16_t x, uint16_t y, uint32_t width, uint32_t lines,
                                           uint32_t bytesPerLine);

}  // namespace imva

#endif
