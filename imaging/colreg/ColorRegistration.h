/* Colour registration: one raster pass that turns the coloured fringes of
 * mis-registered colour channels along dark marks into neutral gray. */
#ifndef COLOR_REGISTRATION_H
#define COLOR_REGISTRATION_H

#include <cstdint>

#include "ImvaRecords.h"

namespace imva {

/* The page of pNi (3-byte pixels, rows BytesPerLine apart) into a new
 * page of Line x BytesPerLine bytes: copied into *ppDes when that holds a
 * buffer, else stored there for the caller (FreeMemory). 0, or -4001 with
 * *pStatus -1012 when memory runs out. */
long ColorRegistrationMain(const uint8_t* pSrc, uint8_t** ppDes, NIDATA* pNi, void* pExtra, long* pStatus);

}  // namespace imva

#endif
