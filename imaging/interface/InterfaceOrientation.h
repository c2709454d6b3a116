/* The orientation step of the single-page crop-deskew core. */
#ifndef IMVA_INTERFACE_ORIENTATION_H
#define IMVA_INTERFACE_ORIENTATION_H

#include <cstdint>

#include "ImvaRecords.h"

namespace imva {

/* After a sheet-feeder crop: when the caller asks for orientation
 * (OutImage.Rotate 2 or 6, OutImage.AutoCrop bit 0x04 clear, AO.AOMode
 * not 6) and the cropped page in *pDes is at least four inches each way,
 * turns it upright in place with AutoOrientation and returns that call's
 * result (its status in *status, its size in the caller's record);
 * otherwise returns `result` unchanged. */
long OrientCroppedPage(uint8_t** pDes, NIDATA* pNi, long result, long* status);

/* The crop engine's turn for a page whose caller asks for orientation
 * (OutImage.Rotate 2 or 6): the installed orientation engine's whole-degree
 * angle d of the source gives -(d mod 360) degrees; 0 when no engine is
 * installed or it finds no angle. */
int DetectedCropRotation(const uint8_t* pSrc, const NIDATA* pNi);
/* The same turn into *angle; false (nothing written) when no engine is
 * installed or it finds no angle. function names the caller in the log. */
bool DetectOrientation(const uint8_t* pSrc, const NIDATA* pNi, const char* function, int* angle);

}  // namespace imva

#endif
