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
/* The depth the crop engines read the caller's lines with: pixels of 1, 3
 * or 4 bytes; other depths they turn away themselves, reading nothing (0). */
inline int32_t CropEngineDepth(const NIDATA* ni) {
    const int bytes = (ni->InImage.BitsPerPixel + 7) / 8;
    return bytes == 1 || bytes == 3 || bytes == 4 ? ni->InImage.BitsPerPixel : 0;
}
/* The same for a page of either paper path: the multi-document engine of
 * the flatbed (InImage.ScanType 0) takes 8- and 24-bit pages only. */
inline int32_t PaperPathDepth(const NIDATA* ni) {
    const uint8_t bits = ni->InImage.BitsPerPixel;
    if (ni->InImage.ScanType == 0) return bits == 8 || bits == 24 ? bits : 0;
    return CropEngineDepth(ni);
}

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
