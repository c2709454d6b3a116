/* The first version of the camera module's rotation. */
#ifndef VEXO_TEST_CDFC_DESKEWONLYREFERENCE_H
#define VEXO_TEST_CDFC_DESKEWONLYREFERENCE_H

#include <cstdint>

#include "CDFC/CropDeskewForCamera.h"

namespace imva_reference {

int32_t CDFCDeskewOnly(const uint8_t* source, int32_t width, int32_t height, int32_t left, int32_t top, int32_t right,
                       int32_t bottom, double angle, uint8_t* destination, int32_t type, int32_t xOffset,
                       int32_t yOffset, NIDATA* data);

}  // namespace imva_reference

#endif
