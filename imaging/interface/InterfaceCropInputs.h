/* The inputs of the crop-deskew engines for one input call of the strip-wise
 * interface: NIDATA's crop, rotation, edge, background and margin settings
 * and the scanner's settings turned into the engine's switches and lengths
 * (lengths in units of 300 dpi). */
#ifndef IMVA_INTERFACE_CROP_INPUTS_H
#define IMVA_INTERFACE_CROP_INPUTS_H

#include <cstdint>

#include "CDC/CDCCropDeskewCont.h"
#include "CDCS/CDCSMergeTwoSides.h"
#include "InterfaceCropSettings.h"

namespace imva {

/* Four characters of NIDATA.Model read as a hexadecimal number (any other
 * character counts as 0). */
uint16_t Hex4(const char* p);
/* A length of the caller's resolution in units of 300 dpi, rounded away from zero. */
long ToUnit(long value, long resolution);
/* An edge margin of the caller's resolution in units of 300 dpi. */
long EdgeUnit(long value, long resolution);

/* Bytes per line of the caller's image: its own step, at least the packed line. */
long StepOf(const NIDATA* ni);

/* OutImage.Rotate: the rotation angle handed to the engine (degrees) and
 * the deskew switch. Without an installed orientation engine the detected
 * orientation (2 and 6) is 0. */
void CropRotation(uint8_t rotate, int* angle, int* deskew);

/* The crop-deskew engine's inputs for side (0 front, 1 rear). */
CdcContParams CropEngineInputs(const NIDATA* ni, const CropSettings& set, int side, bool firstDoc, int channelSeq,
                               int angle, int deskew);

/* The carrier-sheet engine's inputs: the crop-deskew inputs p and the sheet
 * and merge switches. */
M2sCarrierSheetParams CarrierSheetInputs(const CdcContParams& p, const NIDATA* ni, const CropSettings& set, int side,
                                         int angle);

}  // namespace imva

#endif
